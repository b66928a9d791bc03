// SplineCoefficients: the natural cubic spline (second derivative 0 at both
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
#include "numerics.h"

namespace zantiq::numerics {

namespace {

constexpr double kOneThird = 0.3333333333333333;

// The columns of a coefficient row.
enum CoefficientColumn : int { kA = 0, kB = 1, kC = 2, kD = 3 };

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

// True when the spline in doubles may have been spoiled by a bound of the
// doubles: a coefficient is not finite, or a width or a y value is not of
// ordinary magnitude.
bool NeedsFullRange(const double* x, const double* y, WORD m, const double* coefficients)
{
    std::uint64_t outside = 0;
    for (WORD i = 0; i < m; ++i)
        outside |= OutsideOrdinary(MagnitudeBits(x[i + 1] - x[i]));
    return (outside >> 63) != 0 || !AllOrdinary(y, static_cast<std::size_t>(m) + 1) ||
           !AllFinite(coefficients, static_cast<std::size_t>(m) * 4);
}

}  // namespace

int SplineCoefficients(const double* x, const double* y, WORD m, double* coefficients)
{
    int done = Spline<double>(x, y, m, coefficients);
    if (done != 0 && NeedsFullRange(x, y, m, coefficients))
        done = Spline<WideNumber>(x, y, m, coefficients);
    return done;
}

}  // namespace zantiq::numerics
