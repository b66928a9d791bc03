// The weighted window sum of both smoothers: a direct convolution in which
// every output keeps its own sum, added in window order, so that the result
// does not depend on how the outputs are grouped.  Eight neighbouring
// outputs are computed together, their sums held side by side, so that each
// weight is applied once to a contiguous run of data.
#include "numerics.h"

namespace zantiq::numerics {

void WindowSums(const double* data, std::size_t n, const double* weights, std::size_t m, double divisor,
                double* output)
{
    constexpr std::size_t kGroup = 8;
    const std::size_t h = m / 2;
    const std::size_t end = n - h;  // one past the last point with a full window
    std::size_t i = h;
    for (; i + kGroup <= end; i += kGroup) {
        const double* x = data + (i - h);
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0, s6 = 0.0, s7 = 0.0;
        for (std::size_t k = 0; k < m; ++k, ++x) {
            const double w = weights[k];
            s0 += x[0] * w;
            s1 += x[1] * w;
            s2 += x[2] * w;
            s3 += x[3] * w;
            s4 += x[4] * w;
            s5 += x[5] * w;
            s6 += x[6] * w;
            s7 += x[7] * w;
        }
        double* out = output + i;
        out[0] = s0 / divisor;
        out[1] = s1 / divisor;
        out[2] = s2 / divisor;
        out[3] = s3 / divisor;
        out[4] = s4 / divisor;
        out[5] = s5 / divisor;
        out[6] = s6 / divisor;
        out[7] = s7 / divisor;
    }
    for (; i < end; ++i) {
        const double* x = data + (i - h);
        double sum = 0.0;
        for (std::size_t k = 0; k < m; ++k)
            sum += x[k] * weights[k];
        output[i] = sum / divisor;
    }

    for (std::size_t t = 1; t <= h; ++t) {
        output[h - t] = output[h - t + 1];
        output[n - h - 1 + t] = output[n - h - 2 + t];
    }
}

}  // namespace zantiq::numerics
