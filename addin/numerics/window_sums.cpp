// The weighted window sum of both smoothers: a direct convolution in which
// every output keeps its own sum, added in window order, so that the result
// does not depend on how the outputs are grouped.  Eight neighbouring
// outputs are computed together, their sums held side by side, so that each
// weight is applied once to a contiguous run of data: with SSE2 (every
// x86-64 processor, and the 32-bit Windows build) the weight is broadcast
// into both lanes of a register and multiplied into four pairs of data, each
// lane rounding its product and its sum as the plain double operations do.
// Where the processor has AVX2 or AVX-512, sixteen outputs at a time run in
// four or two of their registers, and divide there, with the same bits.
//
// A sum can overflow although its window's answer is in range (the Savitzky-
// Golay weights reach 89 times a value), and products can underflow before
// a divisor below 1 magnifies them; a divisor can be the overflowed sum of
// the user's weights.  Those outputs are taken again in wide numbers, in
// the same order.
#include "numerics.h"

#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#ifdef ZANTIQ_WIDE_VECTORS
#include <immintrin.h>
#endif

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

// Outputs 0 .. 7 of `out` from the windows that start at x[0] .. x[7]: for
// each k in order, sum j += x[j + k] x weights[k], from 0.0, then each sum
// divided by the divisor.
void EightWindows(const double* x, const double* weights, std::size_t m, double divisor, double* out)
{
#if defined(__SSE2__)
    __m128d s01 = _mm_setzero_pd();
    __m128d s23 = _mm_setzero_pd();
    __m128d s45 = _mm_setzero_pd();
    __m128d s67 = _mm_setzero_pd();
    for (std::size_t k = 0; k < m; ++k, ++x) {
        const __m128d w = _mm_set1_pd(weights[k]);
        s01 = _mm_add_pd(s01, _mm_mul_pd(_mm_loadu_pd(x), w));
        s23 = _mm_add_pd(s23, _mm_mul_pd(_mm_loadu_pd(x + 2), w));
        s45 = _mm_add_pd(s45, _mm_mul_pd(_mm_loadu_pd(x + 4), w));
        s67 = _mm_add_pd(s67, _mm_mul_pd(_mm_loadu_pd(x + 6), w));
    }
    const __m128d d = _mm_set1_pd(divisor);
    _mm_storeu_pd(out, _mm_div_pd(s01, d));
    _mm_storeu_pd(out + 2, _mm_div_pd(s23, d));
    _mm_storeu_pd(out + 4, _mm_div_pd(s45, d));
    _mm_storeu_pd(out + 6, _mm_div_pd(s67, d));
#else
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
    out[0] = s0 / divisor;
    out[1] = s1 / divisor;
    out[2] = s2 / divisor;
    out[3] = s3 / divisor;
    out[4] = s4 / divisor;
    out[5] = s5 / divisor;
    out[6] = s6 / divisor;
    out[7] = s7 / divisor;
#endif
}

#ifdef ZANTIQ_WIDE_VECTORS
// Outputs h, h + 1, ... of the full windows, sixteen at a time while they
// fit below `end`, each formed as EightWindows forms it; both return the
// first output left.
__attribute__((target("avx2"))) std::size_t SixteenWindowsAvx2(const double* data, const double* weights,
                                                             std::size_t m, double divisor, double* output,
                                                             std::size_t h, std::size_t end)
{
    const __m256d d = _mm256_set1_pd(divisor);
    std::size_t i = h;
    for (; i + 16 <= end; i += 16) {
        const double* x = data + (i - h);
        __m256d s0 = _mm256_setzero_pd();
        __m256d s1 = _mm256_setzero_pd();
        __m256d s2 = _mm256_setzero_pd();
        __m256d s3 = _mm256_setzero_pd();
        for (std::size_t k = 0; k < m; ++k, ++x) {
            const __m256d w = _mm256_set1_pd(weights[k]);
            s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_loadu_pd(x), w));
            s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_loadu_pd(x + 4), w));
            s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_loadu_pd(x + 8), w));
            s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_loadu_pd(x + 12), w));
        }
        _mm256_storeu_pd(output + i, _mm256_div_pd(s0, d));
        _mm256_storeu_pd(output + i + 4, _mm256_div_pd(s1, d));
        _mm256_storeu_pd(output + i + 8, _mm256_div_pd(s2, d));
        _mm256_storeu_pd(output + i + 12, _mm256_div_pd(s3, d));
    }
    return i;
}

__attribute__((target("avx512f"))) std::size_t SixteenWindowsAvx512(const double* data, const double* weights,
                                                                  std::size_t m, double divisor,
                                                                  double* output, std::size_t h,
                                                                  std::size_t end)
{
    const __m512d d = _mm512_set1_pd(divisor);
    std::size_t i = h;
    for (; i + 16 <= end; i += 16) {
        const double* x = data + (i - h);
        __m512d s0 = _mm512_setzero_pd();
        __m512d s1 = _mm512_setzero_pd();
        for (std::size_t k = 0; k < m; ++k, ++x) {
            const __m512d w = _mm512_set1_pd(weights[k]);
            s0 = _mm512_add_pd(s0, _mm512_mul_pd(_mm512_loadu_pd(x), w));
            s1 = _mm512_add_pd(s1, _mm512_mul_pd(_mm512_loadu_pd(x + 8), w));
        }
        _mm512_storeu_pd(output + i, _mm512_div_pd(s0, d));
        _mm512_storeu_pd(output + i + 8, _mm512_div_pd(s1, d));
    }
    return i;
}
#endif

}  // namespace

void WindowSums(const double* data, std::size_t n, const double* weights, std::size_t m, double divisor,
                double* output)
{
    constexpr std::size_t kGroup = 8;
    const std::size_t h = m / 2;
    const std::size_t end = n - h;  // one past the last point with a full window
    std::size_t i = h;
    switch (ActiveVectorPath()) {
#ifdef ZANTIQ_WIDE_VECTORS
    case VectorPath::kAvx512:
        i = SixteenWindowsAvx512(data, weights, m, divisor, output, h, end);
        break;
    case VectorPath::kAvx2:
        i = SixteenWindowsAvx2(data, weights, m, divisor, output, h, end);
        break;
#endif
    default:
        break;
    }
    for (; i + kGroup <= end; i += kGroup)
        EightWindows(data + (i - h), weights, m, divisor, output + i);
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
