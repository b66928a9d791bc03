// The numerical cores behind the worksheet functions.
#pragma once

#include "bridge.h"
#include "wide_number.h"

#include <cstdint>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace zantiq::numerics {

// ==== Ordinary magnitudes ================================================
// (The numbers over the full exponent range, WideNumber: wide_number.h.)
// The bits of a double without its sign; as integers they order the
// magnitudes, and their top field is the biased exponent (2047 for an
// infinity or a NaN, 0 for 0 and the subnormal numbers).
inline std::uint64_t MagnitudeBits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits & 0x7fffffffffffffffu;
}

// Ordinary magnitudes: 2^-200 up to (not including) 2^201, about 6e-61 to
// 3e60.  A few sums, products and quotients of such numbers stay well inside
// the range of doubles.  The bounds as MagnitudeBits:
constexpr std::uint64_t kOrdinaryLowBits = std::uint64_t{1023 - 200} << 52;
constexpr std::uint64_t kOrdinaryHighBits = std::uint64_t{1023 + 201} << 52;
// An infinity's; a NaN's are above.
constexpr std::uint64_t kInfinityBits = std::uint64_t{0x7ff} << 52;

// The sign bit (bit 63) of these differences tells a magnitude's place; the
// loops below use nothing but subtractions and bit operations on them, so
// that they run as vector operations, without an early exit.
//   bit 63 of OutsideOrdinary: neither 0 nor of ordinary magnitude (below
//     the low bound magnitude - low is negative, from the high bound on
//     high - 1 - magnitude; 0 makes magnitude - 1 negative, which clears the
//     first).
//   bit 63 of NotFinite: an infinity or a NaN.
inline std::uint64_t OutsideOrdinary(std::uint64_t magnitude)
{
    return ((magnitude - kOrdinaryLowBits) & ~(magnitude - 1)) | (kOrdinaryHighBits - 1 - magnitude);
}
inline std::uint64_t NotFinite(std::uint64_t magnitude)
{
    return kInfinityBits - 1 - magnitude;
}

// True when `value` is 0 or of ordinary magnitude.
inline bool IsOrdinary(double value)
{
    return (OutsideOrdinary(MagnitudeBits(value)) >> 63) == 0;
}

inline bool AllOrdinary(const double* values, std::size_t count)
{
    std::uint64_t outside = 0;
    for (std::size_t i = 0; i < count; ++i)
        outside |= OutsideOrdinary(MagnitudeBits(values[i]));
    return (outside >> 63) == 0;
}

// ==== Vector paths ========================================================
// The inner loops of MODensity and of the eigen-solver's rotations come in
// a plain form, for any x86-64 processor (SSE2), and in AVX2 and AVX-512
// forms chosen at run time where the processor and its system have them,
// each written once over the vectors of lanes.h.
// Every form performs the same operations on every value in the same order,
// with no fused multiply-add (the add-in is built with -ffp-contract=off),
// so all of them give the same bits.
enum class VectorPath : unsigned char { kPlain, kAvx2, kAvx512 };
// The wide forms are built where GCC's (or clang's) target attributes
// reach x86 instructions; elsewhere only the plain one.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZANTIQ_WIDE_VECTORS 1
#endif

// The widest path of this processor, found once.
VectorPath WidestVectorPath();
// The path the loops take now: the widest, unless limited.
VectorPath ActiveVectorPath();
// Keeps the loops at `widest` or narrower (the tests run the plain loops
// this way on any machine); kAvx512 lifts the limit.
void LimitVectorPath(VectorPath widest);

// Cyclic Jacobi sweeps end after this many even if the last was not quiet:
// a converging matrix needs ten to twenty, and a few finite matrices would
// otherwise flip their off-diagonal residue at every sweep for ever.
constexpr int kMaxJacobiSweeps = 100;

// Eigenvalues and eigenvectors of the symmetric matrix whose upper triangle
// (row <= column) `a` reaches, by the cyclic Jacobi method with a threshold
// that follows the off-diagonal sum.
//   a  in: n row pointers to the matrix, rows of n; out: its upper
//      triangle rotated, the eigenvalues unsorted on the diagonal, and below
//      the diagonal its mirror image (the work space of the rotations, which
//      run along rows only).
//   vectors  out: n row pointers to an n x n matrix: eigenvector j is row j
//      (kept as rows so that every rotation and exchange runs along memory;
//      the answer of DIAGONALIZE shows them as columns).
//   d  out: the n eigenvalues, largest first, eigenvalue j for row j.
// A matrix whose largest entry is 2^1000 or more, or below 2^-900, is
// solved scaled by a power of two (exactly, and back at the end), so that
// no difference or rotated value leaves the range of doubles; an
// eigenvalue beyond the largest double then comes back as an infinity.
// Returns the number of rotations, counted in 16 bits.  No failure path;
// the entries must be finite.
WORD JacobiEigen(double** a, double** vectors, double* d, WORD n);

// Orders the eigenpairs by descending eigenvalue (a Shell sort that never
// exchanges equal values), moving the eigenvector rows with d.
void SortEigenPairs(double** vectors, double* d, WORD n);

// The convolution shared by the two smoothers (window_sums.cpp).  For each
// point i from h to n - h - 1, h = (m - 1) / 2, in increasing order: the
// sum, from 0.0, of data[i - h + k] x weights[k] for k = 0 .. m - 1 in that
// order, divided by `divisor`, into output[i].  Then, for t = 1 .. h, the
// ends: output[h - t] = output[h - t + 1], output[n - h - 1 + t] =
// output[n - h - 2 + t].
//   data     in: n values.
//   weights  in: m values, m odd and at most n.
//   output   out: all n values written.
// A point whose sum overflows, and every point when the divisor is not a
// finite number or is below 1 while a product of a datum and a weight may
// underflow, is taken again in wide numbers, in the same order, its answer
// an infinity only beyond the largest double.  A divisor that is not finite
// stands for the sum of the weights that overflowed: the weights are then
// added again, in order, in wide numbers.  No failure path.
void WindowSums(const double* data, std::size_t n, const double* weights, std::size_t m, double divisor,
                double* output);

// Savitzky-Golay convolution tables (sg_tables.cpp): weights and divisors
// by derivative (0 to 2) and by window (SmoothNum - 1, 0 to 4, for 5 to 13
// points), the weights leftmost point first.
constexpr int kSGDerivatives = 3;
constexpr int kSGWindows = 5;
constexpr int kSGMaxWindow = 13;
extern const std::int16_t SGWeights[kSGDerivatives][kSGWindows][kSGMaxWindow];
extern const std::int16_t SGNormalizers[kSGDerivatives][kSGWindows];

// Savitzky-Golay smoothing (derivNum 0) or first or second derivative per
// point step of the n values `data`, over the window of 2 smoothNum + 3
// points.
//   data    in: n values.
//   output  out: n values; each point with a full window gets its weighted
//      sum (weights in window order) divided by the divisor, the first and
//      last (window - 1) / 2 repeat the nearest of those.
// smoothNum must be 1 to 5 and derivNum 0 to 2.  With fewer points than the
// window every output is 0.  No failure path.
void ApplySGFilter(const double* data, WORD n, WORD smoothNum, WORD derivNum, double* output);

// True when m weights can smooth n points: m is odd and at most n (a point
// has a full window), and weightSum, the weights added in order, is not 0
// to the rounding of its terms: |weightSum| > m eps (|w_0| + ... +
// |w_(m-1)|), eps the double epsilon, both taken on the weights scaled
// exactly so that neither can overflow.  Weights that are not all finite
// are usable here.  Shows nothing.
bool UsableWeights(const double* weights, WORD m, WORD n, double weightSum);

// Smoothing with the user's weights: each point with a full window becomes
// the sum of data[i - h + j] x weights[j] for j = 0 .. m - 1, in that
// order, divided by weightSum; h = (m - 1) / 2, and the first and last h
// points repeat the nearest of those.
//   data       in: n values.
//   weights    in: m values, leftmost (earliest) point first.
//   weightSum  in: the weights added in order.
//   output     out: n values; left as they were on failure.
// Returns false after message 11 when the weights cannot be used (see
// UsableWeights).
bool SmoothWithWeights(const double* data, WORD n, WORD m, const double* weights, double weightSum,
                       double* output);

// ==== Polynomial least squares ===========================================

// The running determinant of a Gauss-Jordan solve is held at this ceiling;
// a negative one is never clamped.
constexpr double kDeterminantCeiling = 1e100;
// A determinant below this (absolute, not scaled by the size of x) marks
// the normal matrix as singular or nearly so.
constexpr double kSingularDeterminant = 1e-7;

// True when each of the `count` values is a finite number.
inline bool AllFinite(const double* values, std::size_t count)
{
    std::uint64_t notFinite = 0;
    for (std::size_t i = 0; i < count; ++i)
        notFinite |= NotFinite(MagnitudeBits(values[i]));
    return (notFinite >> 63) == 0;
}

// The outputs of a polynomial fit of n points with p = Order + 1 terms.
// The four arrays belong to the caller.
struct PolyFit {
    double* coefficients;    // p: a_0 .. a_Order, a_k multiplying x^k
    double* fitted;          // n: the fitted values
    double* residuals;       // n: fitted minus observed
    double* standardErrors;  // p: of each coefficient
    double s;                // standard error of estimate
    double rSquared;         // coefficient of determination, 0 .. 1
    double r;                // multiple correlation coefficient
    double singular;         // 1.0 when the determinant is below kSingularDeterminant
};

// What FitPolynomial achieved.
enum FitStatus : int {
    kFitNoMemory = 0,  // a block could not be taken; message 0 has been shown
    kFitDone = 1,      // every output is written
    kFitOutOfRange = 2,  // the normal equations leave the range of doubles (see FitPolynomial)
};

// Least-squares fit of a_0 + a_1 x + ... + a_Order x^Order through the
// normal equations of the raw powers of x.
//   x, y   in: the n points.
//   order  in: the polynomial order; order + 2 <= n.
//   fit    out: every member on kFitDone; otherwise the arrays may be
//          partly written.
// Y values whose largest magnitude is above 2^400 or below 2^-400 are
// fitted scaled by a power of two (one more block) and every answer but
// r^2, r and the indicator scaled back: the steps are homogeneous in y, so
// the bits are those of an unscaled fit without exponent bounds, and a
// value beyond the largest double comes back as an infinity.
// kFitOutOfRange: an entry of the normal equations is not finite (powers
// of x overflow), or a diagonal power sum of x falls below the smallest
// normal double while some x is not 0 (they underflow).
// Every block taken is released before it returns.
FitStatus FitPolynomial(const double* x, const double* y, WORD n, WORD order, PolyFit& fit);

// The normal equations of a least-squares fit.
//   design  in: Z, n x terms row after row.
//   y       in: the n observed values.
//   normal  out: N = Z^T Z, terms x terms row after row, in full.
//   rhs     out: b = Z^T y (terms).
// Entry (i, j) of N is the sum, from 0.0, of z_k[j] z_k[i] for k = 0 .. n - 1
// in that order, and b_i that of z_k[i] y_k; N is symmetric to the bit.  No
// failure path.
void FormNormalEquations(const double* design, const double* y, std::size_t n, std::size_t terms, double* normal,
                         double* rhs);

// Solves N a = b by Gauss-Jordan elimination with full pivoting.
//   normal       in: N, p x p row after row; left unchanged.
//   rhs          in: b (p); out: the solution.
//   inverse      out: p x p, N^-1.  When a step finds no pivot (every
//                remaining candidate is 0), the elimination stops there:
//                the unknowns not yet pivoted become 0, their rows and
//                columns of `inverse` 0, and the determinant 0.
//   determinant  out: det N, held at kDeterminantCeiling from above.
// Returns false, after message 0 and with the outputs untouched, only when
// its two bookkeeping blocks cannot be taken.
bool GaussJordanSolve(const double* normal, double* rhs, double* inverse, WORD p, double& determinant);

// The fitted values, residuals and statistics of a solved fit.
//   design   in: Z, n x p row after row, row i = (1, x_i, .., x_i^(p-1)).
//   y        in: the n observed values.
//   inverse  in: (Z^T Z)^-1, p x p.
//   fit      in: coefficients; out: fitted, residuals, standardErrors, s,
//            rSquared and r.  With every y equal r^2 = r = 1 (a curve with
//            a constant term meets every point); a negative r^2 from
//            rounding is held at 0.  No failure path.
void FitStatistics(const double* design, const double* y, const double* inverse, WORD n, WORD p,
                   PolyFit& fit);

// ==== Cubic splines ======================================================
// A row of the tridiagonal system of the spline: four doubles in this order.
enum SystemColumn : int { kSysDiagonal = 0, kSysUpper = 1, kSysRight = 2, kSysLower = 3 };

// The natural cubic spline through (x[i], y[i]), i = 0 ... m, as
// CUBICSPLINES answers it: the m x 4 result array, finished, row i the
// cubic a + b t + c t^2 + d t^3 (t = x - x[i]) of interval i.
//   x, y          in: m + 1 values each (m >= 1); no two neighbouring x equal.
//   coefficients  work: m x 4 doubles, the rows of the wide steps.
// Unless every width and y value is of ordinary magnitude and every
// coefficient came out finite, the spline is taken again in wide numbers
// (into `coefficients`), each coefficient an infinity only beyond the
// largest double.  Its blocks in this order: the three work blocks in
// doubles, the three in wide numbers (twice the size) when it is taken
// again in them, the result array; none is left behind.
// Returns the array, or none after message 0: with *workFailed when it was
// a work block, else for the result array.
XLOPER* SplineArray(const double* x, const double* y, WORD m, double* coefficients, bool* workFailed);

// A multiplier of the spline's elimination at or below this magnitude counts
// as 0: its row is left as it is.
constexpr double kNegligibleMultiplier = 1e-20;

// Gaussian elimination without pivoting of the tridiagonal system in rows
// 1 ... k of `system` (four doubles a row, see SystemColumn).
//   system    in/out: the rows, eliminated in place; the lower entry of row 1
//             and the upper entry of row k are not used.
//   solution  out: the unknowns at indices 1 ... k.
// k = 0 does nothing.  The same steps in wide numbers for the second form.
void SolveTridiagonal(double* system, WORD k, double* solution);
void SolveTridiagonal(WideNumber* system, WORD k, WideNumber* solution);

// The polynomial coefficients[0] + coefficients[1] t + ... of `degree` at t,
// by Horner's rule, one multiply and one add per degree; in doubles, or in
// wide numbers for a wide t.  Inline, as it is called once for every value
// a spline is evaluated at.
template <typename Number>
inline Number EvaluatePolynomial(Number t, const double* coefficients, WORD degree)
{
    Number value = coefficients[degree];
    for (WORD j = degree; j > 0; --j)
        value = Number(coefficients[j - 1]) + t * value;
    return value;
}

// The interval of x among knots[0 ... m] (m >= 1): the first i with
// knots[i] <= x < knots[i + 1], else the last one, m - 1.
WORD FirstSplineInterval(const double* knots, WORD m, double x);

// The same interval when the knots never decrease, found by halving the
// range instead of stepping through it.  (Over such knots an interval i
// that holds x is the only one, and no interval before the last holds an
// x at or above knots[m - 1]: CALCSPLINE tries the interval of the x before
// and its neighbour in line first.)
WORD AscendingSplineInterval(const double* knots, WORD m, double x);

// The cubic of one interval, its four coefficients at `row`, at x in wide
// numbers: t = x - knot and every product and sum without a bound on the
// exponent; an infinity only beyond the largest double.
double WideSplineValue(double x, double knot, const double* row);

// The cubic of one interval at x: its row of a, b, c, d copied into `work`
// (four doubles), t = x - knot and a + t (b + t (c + t d)) from the copy.
// With t or a coefficient not of ordinary magnitude, or a value that
// overflowed, t and the polynomial are taken in wide numbers, and bit 63
// of `notFinite` is set when that value is not finite (in doubles it is).
// `ordinary` tells that every coefficient of the spline is of ordinary
// magnitude (AllOrdinary of all the rows), so that no row needs the check;
// `plain`, that besides every t of the spline is 0 or of ordinary
// magnitude, so that only the value is checked.  Inline, as it is called
// once for every value a spline is evaluated at.
inline double SplineValue(double x, double knot, const double* row, double* work, bool ordinary, bool plain,
                          std::uint64_t& notFinite)
{
    for (int j = 0; j < 4; ++j)
        work[j] = row[j];
    const double t = x - knot;
    const double v = EvaluatePolynomial(t, work, 3);
    // Horner's products and sums stay in range with t and the coefficients
    // of ordinary magnitude, and v is then finite.
    const bool finite = MagnitudeBits(v) < kInfinityBits;
    if (plain) {
        if (finite) [[likely]]
            return v;
    } else if (finite && IsOrdinary(t) && (ordinary || AllOrdinary(work, 4))) {
        return v;
    }
    const double wide = WideSplineValue(x, knot, work);
    notFinite |= NotFinite(MagnitudeBits(wide));
    return wide;
}

}  // namespace zantiq::numerics
