// SplineArray: the natural cubic spline (second derivative 0 at both
// ends) through a list of points, after Burden and Faires, Numerical
// Analysis, Algorithm 3.4.  The second-order coefficients c solve a
// tridiagonal system; each b follows from the one before it.
//
// Widths, slopes and the system's entries are quotients and products of
// the data that can leave the range of doubles while the coefficients stay
// in it (widths of 1e-320, or x values that span more than the largest
// double).  Unless the widths and the y values are of ordinary magnitude
// and every coefficient came out finite, the spline is taken again in wide
// numbers, by the same steps.
//
// In doubles the steps run in three passes: the system built and
// eliminated row by row, the back substitution with each interval's c and
// d, the b of each interval from the one before it; the last two write
// each coefficient into its cell of the result array.  The elimination and
// the back substitution are each a chain of a quotient, a product and a
// difference per row; the widths, slopes and d's quotients are taken
// beside them, where the divider is free.  Every value is computed by the
// operations of the plain steps in their order, so the bits are theirs.
#include "numerics.h"

namespace zantiq::numerics {

namespace {

constexpr double kOneThird = 0.3333333333333333;

// The columns of a coefficient row.
enum CoefficientColumn : int { kA = 0, kB = 1, kC = 2, kD = 3 };

// The plain steps, one pass each: the spline in wide numbers.
template <typename Number>
int Spline(const double* x, const double* y, WORD m, double* coefficients)
{
    std::size_t n = static_cast<std::size_t>(m) + 1;
    auto* system = static_cast<Number*>(bridge::AllocBlock(n * 4 * sizeof(Number)));
    auto* widths = system ? static_cast<Number*>(bridge::AllocBlock(n * sizeof(Number))) : nullptr;
    auto* solution = widths ? static_cast<Number*>(bridge::AllocBlock(n * sizeof(Number))) : nullptr;

    int done = 0;
    if (solution != nullptr) {
        for (WORD i = 0; i < m; ++i)
            widths[i] = Number(x[i + 1]) - Number(x[i]);
        // Row i: h[i-1] c[i-1] + 2 (h[i-1] + h[i]) c[i] + h[i] c[i+1] = R[i].
        for (WORD i = 1; i < m; ++i) {
            Number* row = system + static_cast<std::size_t>(i) * 4;
            Number h = widths[i];
            Number previous = widths[i - 1];
            row[kSysDiagonal] = (h + previous) * 2.0;
            row[kSysUpper] = h;
            row[kSysLower] = previous;
            Number rise = Number(y[i + 1]) - Number(y[i]);
            Number previousRise = Number(y[i]) - Number(y[i - 1]);
            row[kSysRight] = (rise / h - previousRise / previous) * 3.0;
        }
        SolveTridiagonal(system, static_cast<WORD>(m - 1), solution);
        solution[m] = 0.0;  // the natural end: c[m] = 0

        // b and c of the interval before, kept at full range for the next b.
        Number b = (Number(y[1]) - Number(y[0])) / widths[0] - (solution[1] * widths[0]) * kOneThird;
        Number c = 0.0;
        double* row = coefficients;
        row[kA] = y[0];
        row[kB] = ToDouble(b);
        row[kC] = 0.0;
        for (WORD i = 1; i < m; ++i) {
            double* previous = row;
            row += 4;
            Number nextC = solution[i];
            Number nextB = b + (c + nextC) * widths[i - 1];
            previous[kD] = ToDouble((nextC - c) / (widths[i - 1] * 3.0));
            row[kA] = y[i];
            row[kB] = ToDouble(nextB);
            row[kC] = ToDouble(nextC);
            b = nextB;
            c = nextC;
        }
        // The last interval ends at c[m] = 0.
        row[kD] = ToDouble((Number(0.0) - c) / (widths[m - 1] * 3.0));
        done = 1;
    }

    bridge::FreeBlock(solution);
    bridge::FreeBlock(widths);
    bridge::FreeBlock(system);
    return done;
}

// A coefficient written straight into its cell of the result array.
inline void PutCell(XLOPER* cells, WORD row, int column, double value)
{
    XLOPER& cell = cells[static_cast<std::size_t>(row) * 4 + static_cast<std::size_t>(column)];
    cell.val.num = value;
    cell.xltype = xltypeNum;
}

// How the spline in doubles ended.
enum class DoublesOutcome { kNoWorkBlock, kDone, kSpoiled };

// The spline in doubles, its three work blocks taken as the wide steps
// take theirs.  Once the system is eliminated with every width and y value
// of ordinary magnitude, the result array is taken and each coefficient is
// written into its cell as it is computed, the cells' stores running beside
// the two chains; *array is then the finished array, or none after message
// 0.  kSpoiled, with no array left, where the plain steps' check would send
// the spline to the wide steps: a width or a y value not of ordinary
// magnitude, or a coefficient that is not finite.
DoublesOutcome SplineInDoubles(const double* x, const double* y, WORD m, XLOPER** array)
{
    *array = nullptr;
    const std::size_t n = static_cast<std::size_t>(m) + 1;
    // Each row's diagonal and right side after the elimination.
    auto* system = static_cast<double*>(bridge::AllocUnfilled(n * 2 * sizeof(double)));
    auto* widths = system ? static_cast<double*>(bridge::AllocUnfilled(n * sizeof(double))) : nullptr;
    auto* solution = widths ? static_cast<double*>(bridge::AllocUnfilled(n * sizeof(double))) : nullptr;
    auto release = [&] {
        bridge::FreeBlock(solution);
        bridge::FreeBlock(widths);
        bridge::FreeBlock(system);
    };
    if (solution == nullptr) {
        release();
        return DoublesOutcome::kNoWorkBlock;
    }

    std::uint64_t outside = OutsideOrdinary(MagnitudeBits(y[0])) | OutsideOrdinary(MagnitudeBits(y[1]));
    double previous = x[1] - x[0];
    widths[0] = previous;
    outside |= OutsideOrdinary(MagnitudeBits(previous));
    // The slope of the interval before; row i's quotient previousRise /
    // previous is the one row i - 1 took as rise / h.
    double previousSlope = (y[1] - y[0]) / previous;
    const double firstSlope = previousSlope;
    double diagonalBefore = 0.0;
    double rightBefore = 0.0;
    // Row i: h[i-1] c[i-1] + 2 (h[i-1] + h[i]) c[i] + h[i] c[i+1] = R[i],
    // less the multiple of row i - 1 that clears its lower entry h[i-1].
    for (WORD i = 1; i < m; ++i) {
        const double h = x[i + 1] - x[i];
        widths[i] = h;
        outside |= OutsideOrdinary(MagnitudeBits(h)) | OutsideOrdinary(MagnitudeBits(y[i + 1]));
        const double slope = (y[i + 1] - y[i]) / h;
        double diagonal = (h + previous) * 2.0;
        double right = (slope - previousSlope) * 3.0;
        if (i >= 2) {
            const double f = previous / diagonalBefore;
            if (MagnitudeAbove(f, kNegligibleMultiplier)) {
                diagonal = diagonal - f * previous;
                right = right - f * rightBefore;
            }
        }
        system[2 * i] = diagonal;
        system[2 * i + 1] = right;
        diagonalBefore = diagonal;
        rightBefore = right;
        previous = h;
        previousSlope = slope;
    }
    if ((outside >> 63) != 0) {
        release();
        return DoublesOutcome::kSpoiled;
    }
    XLOPER* result = bridge::NewUnwrittenArray(m, 4);
    if (result == nullptr) {
        release();
        return DoublesOutcome::kDone;
    }
    XLOPER* cells = result->val.array.lparray;

    // Back substitution from the natural end c[m] = 0; the d of each
    // interval as soon as both its c are known.
    std::uint64_t notFinite = 0;
    solution[m] = 0.0;
    double after = 0.0;
    for (WORD r = static_cast<WORD>(m - 1); r >= 1; --r) {
        const double c = r == m - 1 ? system[2 * r + 1] / system[2 * r]
                                    : (system[2 * r + 1] - widths[r] * after) / system[2 * r];
        solution[r] = c;
        const double d = (after - c) / (widths[r] * 3.0);
        PutCell(cells, r, kC, c);
        PutCell(cells, r, kD, d);
        notFinite |= NotFinite(MagnitudeBits(c)) | NotFinite(MagnitudeBits(d));
        after = c;
    }
    // Interval 0 starts at c[0] = 0.
    const double d0 = (after - 0.0) / (widths[0] * 3.0);
    PutCell(cells, 0, kC, 0.0);
    PutCell(cells, 0, kD, d0);
    notFinite |= NotFinite(MagnitudeBits(d0));

    // b of each interval from the one before.
    double b = firstSlope - (solution[1] * widths[0]) * kOneThird;
    double c = 0.0;
    PutCell(cells, 0, kA, y[0]);
    PutCell(cells, 0, kB, b);
    notFinite |= NotFinite(MagnitudeBits(b));
    for (WORD i = 1; i < m; ++i) {
        const double nextC = solution[i];
        b = b + (c + nextC) * widths[i - 1];
        PutCell(cells, i, kA, y[i]);
        PutCell(cells, i, kB, b);
        notFinite |= NotFinite(MagnitudeBits(b));
        c = nextC;
    }
    release();
    if ((notFinite >> 63) != 0) {
        // Not expected with ordinary widths and y values; the wide steps
        // then decide, as the plain steps' check would have sent them there.
        bridge::ReleaseResult(result);
        return DoublesOutcome::kSpoiled;
    }
    *array = result;
    return DoublesOutcome::kDone;
}

}  // namespace

XLOPER* SplineArray(const double* x, const double* y, WORD m, double* coefficients, bool* workFailed)
{
    *workFailed = false;
    XLOPER* array = nullptr;
    switch (SplineInDoubles(x, y, m, &array)) {
    case DoublesOutcome::kNoWorkBlock: *workFailed = true; return nullptr;
    case DoublesOutcome::kDone: return array;
    case DoublesOutcome::kSpoiled: break;
    }
    if (Spline<WideNumber>(x, y, m, coefficients) == 0) {
        *workFailed = true;
        return nullptr;
    }
    return bridge::NewNumberArray(m, 4, coefficients);
}

}  // namespace zantiq::numerics
