// The Savitzky-Golay filter: the convolution of the data with one row of
// the built-in weights, divided by that row's divisor (A. Savitzky and
// M. J. E. Golay, Analytical Chemistry 36 (1964) 1627).
#include "numerics.h"

namespace zantiq::numerics {

void ApplySGFilter(const double* data, WORD n, WORD smoothNum, WORD derivNum, double* output)
{
    const std::int16_t* row = SGWeights[derivNum][smoothNum - 1];
    const std::size_t window = 2 * static_cast<std::size_t>(smoothNum) + 3;
    if (n < window) {
        // No point has a full window: nothing is computed.
        for (std::size_t i = 0; i < n; ++i)
            output[i] = 0.0;
        return;
    }
    double weights[kSGMaxWindow];
    for (std::size_t k = 0; k < window; ++k)
        weights[k] = row[k];
    WindowSums(data, n, weights, window, SGNormalizers[derivNum][smoothNum - 1], output);
}

}  // namespace zantiq::numerics
