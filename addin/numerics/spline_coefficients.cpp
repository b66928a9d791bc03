// SplineCoefficients: the natural cubic spline (second derivative 0 at both
// ends) through a list of points, after Burden and Faires, Numerical
// Analysis, Algorithm 3.4.  The second-order coefficients c solve a
// tridiagonal system; each b follows from the one before it.
#include "numerics.h"

namespace zantiq::numerics {

namespace {

constexpr double kOneThird = 0.3333333333333333;

// The columns of a coefficient row.
enum CoefficientColumn : int { kA = 0, kB = 1, kC = 2, kD = 3 };

}  // namespace

int SplineCoefficients(const double* x, const double* y, WORD m, double* coefficients)
{
    std::size_t n = static_cast<std::size_t>(m) + 1;
    auto* system = static_cast<double*>(bridge::AllocBlock(n * 4 * sizeof(double)));
    auto* widths = system ? static_cast<double*>(bridge::AllocBlock(n * sizeof(double))) : nullptr;
    auto* solution = widths ? static_cast<double*>(bridge::AllocBlock(n * sizeof(double))) : nullptr;

    int done = 0;
    if (solution != nullptr) {
        for (WORD i = 0; i < m; ++i)
            widths[i] = x[i + 1] - x[i];
        // Row i: h[i-1] c[i-1] + 2 (h[i-1] + h[i]) c[i] + h[i] c[i+1] = R[i].
        for (WORD i = 1; i < m; ++i) {
            double* row = system + static_cast<std::size_t>(i) * 4;
            double h = widths[i];
            double previous = widths[i - 1];
            row[kSysDiagonal] = (h + previous) * 2.0;
            row[kSysUpper] = h;
            row[kSysLower] = previous;
            row[kSysRight] = ((y[i + 1] - y[i]) / h - (y[i] - y[i - 1]) / previous) * 3.0;
        }
        SolveTridiagonal(system, static_cast<WORD>(m - 1), solution);
        solution[m] = 0.0;  // the natural end: c[m] = 0

        double* row = coefficients;
        row[kA] = y[0];
        row[kC] = 0.0;
        row[kB] = (y[1] - y[0]) / widths[0] - (solution[1] * widths[0]) * kOneThird;
        for (WORD i = 1; i < m; ++i) {
            double* previous = row;
            row += 4;
            row[kA] = y[i];
            row[kC] = solution[i];
            row[kB] = previous[kB] + (previous[kC] + row[kC]) * widths[i - 1];
            previous[kD] = (row[kC] - previous[kC]) / (widths[i - 1] * 3.0);
        }
        // The last interval ends at c[m] = 0.
        row[kD] = (0.0 - row[kC]) / (widths[m - 1] * 3.0);
        done = 1;
    }

    bridge::FreeBlock(solution);
    bridge::FreeBlock(widths);
    bridge::FreeBlock(system);
    return done;
}

}  // namespace zantiq::numerics
