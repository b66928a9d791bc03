// The weighted window sum of both smoothers: a direct convolution in which
// every output keeps its own sum, added in window order, so that the result
// does not depend on how the outputs are grouped.  Eight neighbouring
// outputs are computed together, their sums held side by side, so that each
// weight is applied once to a contiguous run of data: with SSE2 (every
// x86-64 processor, and the 32-bit Windows build) the weight is broadcast
// into both lanes of a register and multiplied into four pairs of data, each
// lane rounding its product and its sum as the plain double operations do.
// Where the processor has AVX2 or AVX-512, sixteen outputs at a time run in
// four or two of their registers, and divide there, with the same bits: one
// kernel over the vectors of lanes.h, at each path's width.
//
// A sum can overflow although its window's answer is in range (the Savitzky-
// Golay weights reach 89 times a value), and products can underflow before
// a divisor below 1 magnifies them; a divisor can be the overflowed sum of
// the user's weights.  Those outputs are taken again in wide numbers, in
// the same order.
#include "numerics.h"
#include "lanes.h"

#include <cfloat>
#include <cmath>


namespace zantiq::numerics {

namespace {

// The smallest magnitude among the values that are not 0; DBL_MAX when all are 0.
double SmallestMagnitude(const double* values, std::size_t count)
{
    double smallest = DBL_MAX;
    for (std::size_t i = 0; i < count; ++i) {
        const double magnitude = std::fabs(values[i]);
        if (magnitude != 0.0 && magnitude < smallest)
            smallest = magnitude;
    }
    return smallest;
}

// True when some datum times some weight may fall below the normal doubles.
bool ProductsMayUnderflow(const double* data, std::size_t n, const double* weights, std::size_t m)
{
    return SmallestMagnitude(data, n) < DBL_MIN / SmallestMagnitude(weights, m);
}

// One output in wide numbers: the same sum over the window, the same division.
double WideWindow(const double* x, const double* weights, std::size_t m, WideNumber divisor)
{
    WideNumber sum = 0.0;
    for (std::size_t k = 0; k < m; ++k)
        sum = sum + WideNumber(x[k]) * WideNumber(weights[k]);
    return ToDouble(sum / divisor);
}

// Takes again, in wide numbers, the outputs h .. end - 1 that a bound of the
// doubles may have spoiled: those that are not finite, or all of them when
// the divisor is not finite (then the sum of the weights, taken again in
// order) or below 1 in magnitude while products may have underflowed.
void MendOutOfRange(const double* data, std::size_t n, const double* weights, std::size_t m, double divisor,
                    double* output)
{
    const std::size_t h = m / 2;
    const std::size_t end = n - h;
    WideNumber wideDivisor = divisor;
    bool all = false;
    if (!std::isfinite(divisor)) {
        wideDivisor = 0.0;
        for (std::size_t k = 0; k < m; ++k)
            wideDivisor = wideDivisor + WideNumber(weights[k]);
        all = true;
    } else if (std::fabs(divisor) < 1.0) {
        all = ProductsMayUnderflow(data, n, weights, m);
    }
    if (!all && AllFinite(output + h, end - h))
        return;
    for (std::size_t i = h; i < end; ++i) {
        if (all || !std::isfinite(output[i]))
            output[i] = WideWindow(data + (i - h), weights, m, wideDivisor);
    }
}

// The outputs from `first` on (output i's window starts at data[i - h]),
// Width x Registers at a time while they fit below `end`: for each k in order, output j's lane
// sums += x[j + k] x weights[k], from 0.0, then each sum divided by the
// divisor.  Returns the first output left.
template <int Width, int Registers>
[[gnu::always_inline]] inline std::size_t GroupedWindows(const double* data, const double* weights,
                                                         std::size_t m, double divisor, double* output,
                                                         std::size_t h, std::size_t first, std::size_t end)
{
    constexpr std::size_t kGroup = Width * Registers;
    std::size_t i = first;
    for (; i + kGroup <= end; i += kGroup) {
        const double* x = data + (i - h);
        Vector<Width> sums[Registers] = {};
        for (std::size_t k = 0; k < m; ++k, ++x) {
            const double w = weights[k];
#pragma GCC unroll 8
            for (int r = 0; r < Registers; ++r) {
                Vector<Width> lanes;
                LoadLanes<Width>(lanes, x + r * Width);
                sums[r] = sums[r] + lanes * w;
            }
        }
#pragma GCC unroll 8
        for (int r = 0; r < Registers; ++r)
            StoreLanes<Width>(output + i + r * Width, sums[r] / divisor);
    }
    return i;
}

// Eight outputs at a time in four pairs (SSE2, every x86-64 processor and
// the 32-bit Windows build); sixteen in four AVX2 or two AVX-512 registers.
std::size_t WindowsPlain(const double* data, const double* weights, std::size_t m, double divisor,
                         double* output, std::size_t h, std::size_t first, std::size_t end)
{
    return GroupedWindows<2, 4>(data, weights, m, divisor, output, h, first, end);
}

#ifdef ZANTIQ_WIDE_VECTORS
__attribute__((target("avx2"))) std::size_t WindowsAvx2(const double* data, const double* weights,
                                                        std::size_t m, double divisor, double* output,
                                                        std::size_t h, std::size_t first, std::size_t end)
{
    return GroupedWindows<4, 4>(data, weights, m, divisor, output, h, first, end);
}

__attribute__((target("avx512f"))) std::size_t WindowsAvx512(const double* data, const double* weights,
                                                            std::size_t m, double divisor, double* output,
                                                            std::size_t h, std::size_t first, std::size_t end)
{
    return GroupedWindows<8, 2>(data, weights, m, divisor, output, h, first, end);
}
#endif

}  // namespace

void WindowSums(const double* data, std::size_t n, const double* weights, std::size_t m, double divisor,
                double* output)
{
    const std::size_t h = m / 2;
    const std::size_t end = n - h;  // one past the last point with a full window
    std::size_t i = h;
    switch (ActiveVectorPath()) {
#ifdef ZANTIQ_WIDE_VECTORS
    case VectorPath::kAvx512:
        i = WindowsAvx512(data, weights, m, divisor, output, h, h, end);
        break;
    case VectorPath::kAvx2:
        i = WindowsAvx2(data, weights, m, divisor, output, h, h, end);
        break;
#endif
    default:
        break;
    }
    i = WindowsPlain(data, weights, m, divisor, output, h, i, end);
    for (; i < end; ++i) {
        const double* x = data + (i - h);
        double sum = 0.0;
        for (std::size_t k = 0; k < m; ++k)
            sum += x[k] * weights[k];
        output[i] = sum / divisor;
    }
    MendOutOfRange(data, n, weights, m, divisor, output);

    for (std::size_t t = 1; t <= h; ++t) {
        output[h - t] = output[h - t + 1];
        output[n - h - 1 + t] = output[n - h - 2 + t];
    }
}

}  // namespace zantiq::numerics
