// Smoothing with the user's weights: a moving weighted average, the
// weighted sum of each full window divided by the sum of the weights, the
// ends repeating the nearest smoothed value.
#include "numerics.h"

namespace zantiq::numerics {

bool SmoothWithWeights(const double* data, WORD n, WORD m, const double* weights, double weightSum,
                       double* output)
{
    // An even count has no centre; more weights than points leave no point
    // with a full window; a zero sum has nothing to divide by.
    if (m == 0 || m % 2 == 0 || m > n || weightSum == 0.0) {
        bridge::ShowMessage(bridge::kMsgSmoothWt);
        return false;
    }
    WindowSums(data, n, weights, m, weightSum, output);
    return true;
}

}  // namespace zantiq::numerics
