// FitStatistics: fitted values, residuals (fitted minus observed), the
// standard error of estimate, the coefficients' standard errors from the
// diagonal of (Z^T Z)^-1, and r^2 and r of a linear least-squares fit
// (Press et al., Numerical Recipes in C, 2nd ed., section 15.4).
#include "numerics.h"

#include <cmath>

namespace zantiq::numerics {

namespace {

double SumOfSquaresAboutMean(const double* y, std::size_t n, double mean)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += (y[i] - mean) * (y[i] - mean);
    return sum;
}

}  // namespace

void FitStatistics(const double* design, const double* y, const double* inverse, WORD n, WORD p,
                   PolyFit& fit)
{
    const std::size_t points = n;
    const std::size_t terms = p;
    const double* a = fit.coefficients;

    double sse = 0.0;
    double sy = 0.0;
    bool allEqual = true;
    for (std::size_t i = 0; i < points; ++i) {
        const double* zi = design + i * terms;
        double value = 0.0;
        for (std::size_t j = 0; j < terms; ++j)
            value += zi[j] * a[j];
        const double e = value - y[i];
        fit.fitted[i] = value;
        fit.residuals[i] = e;
        sse += e * e;
        sy += y[i];
        allEqual = allEqual && y[i] == y[0];
    }

    fit.s = std::sqrt(sse / static_cast<double>(points - terms));
    for (std::size_t j = 0; j < terms; ++j)
        fit.standardErrors[j] = std::sqrt(std::fabs(inverse[j * terms + j])) * fit.s;

    // The total sum of squares is taken about the mean: the one-pass
    // Syy - Sy^2 / n cancels away the spread of y values that are large
    // against it (y = 1e8 + 0..3 would give 8 for 5).  With every y equal
    // the total is 0 and so, for a curve with a constant term, is the
    // residual one: the fit meets every point, and r^2 = 1; so too when the
    // squares of the deviations fall below the smallest double.  An r^2
    // that rounding makes negative gives 0.
    const double count = static_cast<double>(points);
    const double total = allEqual ? 0.0 : SumOfSquaresAboutMean(y, points, sy / count);
    double rSquared;
    if (allEqual || total <= 0.0)
        rSquared = 1.0;
    else
        rSquared = 1.0 - sse / total;
    if (rSquared < 0.0)
        rSquared = 0.0;
    fit.rSquared = rSquared;
    fit.r = std::sqrt(rSquared);
}

}  // namespace zantiq::numerics
