// FitPolynomial: the unweighted least-squares polynomial through the normal
// equations of the raw powers of x, solved by Gauss-Jordan elimination
// (Press et al., Numerical Recipes in C, 2nd ed., section 15.4, general
// linear least squares by the normal equations).
#include "numerics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zantiq::numerics {

namespace {

// design (n x (order + 1)): row i = 1, x_i, x_i^2, .., each power the one
// before times x_i (1 times x_i is x_i exactly), written straight into the
// row.  Four points at a time, so that four chains of products run side by
// side instead of each waiting on its last multiply.
void BuildDesignMatrix(const double* x, std::size_t n, std::size_t order, double* design)
{
    const std::size_t terms = order + 1;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        double* row0 = design + i * terms;
        double* row1 = row0 + terms;
        double* row2 = row1 + terms;
        double* row3 = row2 + terms;
        double p0 = 1.0, p1 = 1.0, p2 = 1.0, p3 = 1.0;
        row0[0] = row1[0] = row2[0] = row3[0] = 1.0;
        for (std::size_t k = 1; k < terms; ++k) {
            p0 *= x[i];
            p1 *= x[i + 1];
            p2 *= x[i + 2];
            p3 *= x[i + 3];
            row0[k] = p0;
            row1[k] = p1;
            row2[k] = p2;
            row3[k] = p3;
        }
    }
    for (; i < n; ++i) {
        double* row = design + i * terms;
        double power = 1.0;
        row[0] = power;
        for (std::size_t k = 1; k < terms; ++k) {
            power *= x[i];
            row[k] = power;
        }
    }
}

// Y values beyond these magnitudes are fitted scaled by a power of two.
// Between them no sum of the fit's y terms can leave the range of doubles:
// with finite normal equations |x^k| < 2^512, so Z^T y < n 2^912, and the
// squares of y and of the residuals, of the spread of y, stay from 2^-904
// to 2^802 n.
constexpr double kScaleYAbove = 0x1p400;
constexpr double kScaleYBelow = 0x1p-400;

// The power of two that brings the largest |y| to 1 .. 2, or 0 when it is
// between the bounds (or every y is 0).
int ScaleOfY(const double* y, std::size_t n)
{
    // The largest magnitude's bits are the largest bits.
    std::uint64_t largestBits = 0;
    for (std::size_t i = 0; i < n; ++i)
        largestBits = std::max(largestBits, MagnitudeBits(y[i]));
    double largest;
    std::memcpy(&largest, &largestBits, sizeof largest);
    if (largest > kScaleYAbove || (largest > 0.0 && largest < kScaleYBelow))
        return -std::ilogb(largest);
    return 0;
}

void ScaleValues(double* values, std::size_t count, int scale)
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = std::ldexp(values[i], scale);
}

// True when the normal equations are in range: every entry finite, and no
// diagonal power sum of x (over 0 for an x that is not 0) fell below the
// smallest normal double.
bool NormalEquationsInRange(const double* x, std::size_t n, const double* normal, const double* rhs,
                            std::size_t terms)
{
    if (!AllFinite(normal, terms * terms) || !AllFinite(rhs, terms))
        return false;
    bool someX = false;
    for (std::size_t i = 0; i < n && !someX; ++i)
        someX = x[i] != 0.0;
    for (std::size_t j = 1; someX && j < terms; ++j) {
        if (normal[j * terms + j] < DBL_MIN)
            return false;
    }
    return true;
}

}  // namespace

FitStatus FitPolynomial(const double* x, const double* y, WORD n, WORD order, PolyFit& fit)
{
    using bridge::AllocBlock;
    using bridge::FreeBlock;

    const std::size_t points = n;
    const std::size_t terms = static_cast<std::size_t>(order) + 1;
    auto* design = static_cast<double*>(AllocBlock(points * terms * sizeof(double)));
    auto* inverse = design ? static_cast<double*>(AllocBlock(terms * terms * sizeof(double))) : nullptr;
    auto* normal = inverse ? static_cast<double*>(AllocBlock(terms * terms * sizeof(double))) : nullptr;
    auto* rhs = normal ? static_cast<double*>(AllocBlock(terms * sizeof(double))) : nullptr;

    const int scale = ScaleOfY(y, points);
    auto* scaledY =
        (rhs != nullptr && scale != 0) ? static_cast<double*>(AllocBlock(points * sizeof(double))) : nullptr;
    const double* fitY = y;
    if (scaledY != nullptr) {
        std::copy(y, y + points, scaledY);
        ScaleValues(scaledY, points, scale);
        fitY = scaledY;
    }

    FitStatus status = kFitNoMemory;
    if (rhs != nullptr && (scale == 0 || scaledY != nullptr)) {
        BuildDesignMatrix(x, points, order, design);
        FormNormalEquations(design, fitY, points, terms, normal, rhs);
        // Powers of large x overflow here first, of small x underflow; the
        // elimination would make finite nonsense of either.
        double determinant = 0.0;
        if (!NormalEquationsInRange(x, points, normal, rhs, terms)) {
            status = kFitOutOfRange;
        } else if (GaussJordanSolve(normal, rhs, inverse, static_cast<WORD>(terms), determinant)) {
            std::copy(rhs, rhs + terms, fit.coefficients);
            FitStatistics(design, fitY, inverse, n, static_cast<WORD>(terms), fit);
            fit.singular = determinant < kSingularDeterminant ? 1.0 : 0.0;
            if (scale != 0) {
                ScaleValues(fit.coefficients, terms, -scale);
                ScaleValues(fit.standardErrors, terms, -scale);
                ScaleValues(fit.fitted, points, -scale);
                ScaleValues(fit.residuals, points, -scale);
                fit.s = std::ldexp(fit.s, -scale);
            }
            status = kFitDone;
        }
    }

    FreeBlock(scaledY);
    FreeBlock(rhs);
    FreeBlock(normal);
    FreeBlock(inverse);
    FreeBlock(design);
    return status;
}

}  // namespace zantiq::numerics
