// The Savitzky-Golay convolution weights and their divisors for windows of
// 5, 7, 9, 11 and 13 points: smoothing, first and second derivative of the
// least-squares quadratic (for smoothing and the second derivative equal to
// the cubic's), after A. Savitzky and M. J. E. Golay, Analytical Chemistry
// 36 (1964) 1627.
#include "numerics.h"

namespace zantiq::numerics {

// [DerivNum][SmoothNum - 1][position], leftmost (earliest) point first;
// positions from the window size on are 0 and never read.
const std::int16_t SGWeights[kSGDerivatives][kSGWindows][kSGMaxWindow] = {
    {
        {-3, 12, 17, 12, -3},
        {-2, 3, 6, 7, 6, 3, -2},
        {-21, 14, 39, 54, 59, 54, 39, 14, -21},
        {-36, 9, 44, 69, 84, 89, 84, 69, 44, 9, -36},
        {-11, 0, 9, 16, 21, 24, 25, 24, 21, 16, 9, 0, -11},
    },
    {
        {-2, -1, 0, 1, 2},
        {-3, -2, -1, 0, 1, 2, 3},
        {-4, -3, -2, -1, 0, 1, 2, 3, 4},
        {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5},
        {-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6},
    },
    {
        {2, -1, -2, -1, 2},
        {5, 0, -3, -4, -3, 0, 5},
        {28, 7, -8, -17, -20, -17, -8, 7, 28},
        {15, 6, -1, -6, -9, -10, -9, -6, -1, 6, 15},
        {22, 11, 2, -5, -10, -13, -14, -13, -10, -5, 2, 11, 22},
    },
};

// [DerivNum][SmoothNum - 1]: the divisor of each row of weights.
const std::int16_t SGNormalizers[kSGDerivatives][kSGWindows] = {
    {35, 21, 231, 429, 143},
    {10, 28, 60, 110, 182},
    {7, 42, 462, 429, 1001},
};

}  // namespace zantiq::numerics
