// Smoothing with the user's weights: a moving weighted average, the
// weighted sum of each full window divided by the sum of the weights, the
// ends repeating the nearest smoothed value.
#include "numerics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zantiq::numerics {

bool UsableWeights(const double* weights, WORD m, WORD n, double weightSum)
{
    // An even count has no centre; more weights than points leave no point
    // with a full window.
    if (m == 0 || m % 2 == 0 || m > n)
        return false;
    // A weight that is not finite is left to the answer's own rule.
    double largest = 0.0;
    for (WORD j = 0; j < m; ++j) {
        if (!std::isfinite(weights[j]))
            return true;
        largest = std::max(largest, std::fabs(weights[j]));
    }
    if (largest == 0.0)
        return false;
    // A sum within the rounding of its terms of 0 has nothing to divide by:
    // its value is rounding residue, 0.1 + 0.2 - 0.3 say.  The weights are
    // scaled by the power of two of the largest, exactly, so that neither
    // their magnitudes nor, where the sum in doubles overflowed, the sum
    // itself can overflow: 1e308, 1e308, -1e308, -1e308, 0 sums to 0.
    const int exponent = std::ilogb(largest);
    double magnitude = 0.0;
    for (WORD j = 0; j < m; ++j)
        magnitude += std::scalbn(std::fabs(weights[j]), -exponent);
    double scaledSum = 0.0;
    if (std::isfinite(weightSum)) {
        scaledSum = std::scalbn(weightSum, -exponent);
    } else {
        for (WORD j = 0; j < m; ++j)
            scaledSum += std::scalbn(weights[j], -exponent);
    }
    return std::fabs(scaledSum) > m * DBL_EPSILON * magnitude;
}

bool SmoothWithWeights(const double* data, WORD n, WORD m, const double* weights, double weightSum,
                       double* output)
{
    if (!UsableWeights(weights, m, n, weightSum)) {
        bridge::ShowMessage(bridge::kMsgSmoothWt);
        return false;
    }
    WindowSums(data, n, weights, m, weightSum, output);
    return true;
}

}  // namespace zantiq::numerics
