// POLYCURVEFIT, the worksheet function "PolyCurvefit": the least-squares
// polynomial of a given order through (x, y) data, answered as one array of
// the fitted values, the residuals (fitted minus observed), and a lane of
// the coefficients, their standard errors, s, r^2, r and the singularity
// indicator.  The array runs down three columns when Xvar has at least as
// many rows as columns, otherwise along three rows (its exact transpose).
#include "numerics.h"
#include "zantiq.h"

#include <algorithm>
#include <cmath>

using namespace zantiq;
using namespace zantiq::bridge;
using zantiq::numerics::AllFinite;

namespace {

// Writes `value` at place `index` (from 0) of lane `lane` (0 fitted values,
// 1 residuals, 2 coefficients and statistics) of an answer `m` long.
void Place(XLOPER* cells, bool inColumns, std::size_t m, std::size_t index, std::size_t lane, double value)
{
    XLOPER& cell = inColumns ? cells[index * 3 + lane] : cells[lane * m + index];
    cell.val.num = value;
}

// A new m x 3 (or 3 x m) array holding the fit, or none after message 0.
XLOPER* AnswerOf(const numerics::PolyFit& fit, std::size_t n, std::size_t terms, std::size_t m, bool inColumns)
{
    const auto length = static_cast<WORD>(m);
    XLOPER* array = inColumns ? NewResultArray(length, 3, xltypeNum) : NewResultArray(3, length, xltypeNum);
    if (array == nullptr)
        return nullptr;
    XLOPER* cells = array->val.array.lparray;
    for (std::size_t i = 0; i < n; ++i) {
        Place(cells, inColumns, m, i, 0, fit.fitted[i]);
        Place(cells, inColumns, m, i, 1, fit.residuals[i]);
    }
    for (std::size_t j = 0; j < terms; ++j) {
        Place(cells, inColumns, m, j, 2, fit.coefficients[j]);
        Place(cells, inColumns, m, terms + j, 2, fit.standardErrors[j]);
    }
    Place(cells, inColumns, m, 2 * terms, 2, fit.s);
    Place(cells, inColumns, m, 2 * terms + 1, 2, fit.rSquared);
    Place(cells, inColumns, m, 2 * terms + 2, 2, fit.r);
    Place(cells, inColumns, m, 2 * terms + 3, 2, fit.singular);
    return array;
}

}  // namespace

// xvar, yvar  in: the x and y values, of one shape; point i is the i-th
//             value of each in storage order, n = the larger dimension.
// order       in: the polynomial order, compared unsigned (a negative
//             order typed as 16 bits is 32768 or more and fails).
// Returns the max(n, 2 order + 6) x 3 answer (3 x m when xvar is wider than
// tall), or ErrorResult after a message: 9 when the shapes differ, when
// there are fewer than order + 2 points, when a value used is not a finite
// number, or when the fit overflows; 0 when the answer would pass the
// capacity or memory runs out.  Nothing is left allocated on failure.
// Arguments without cells (a row count or column count of 0) get message 9.
ZANTIQ_EXPORT XLOPER* POLYCURVEFIT(FP* xvar, FP* yvar, WORD order)
{
    // Without cells the length n would still count the other dimension and
    // the points be read past the arguments' ends.
    if (xvar == nullptr || yvar == nullptr || xvar->rows == 0 || xvar->columns == 0)
        return ReportFailure(kMsgPolyCurveFit);
    const WORD n = std::max(xvar->rows, xvar->columns);
    const bool inColumns = xvar->rows >= xvar->columns;
    const std::size_t terms = static_cast<std::size_t>(order) + 1;
    if (yvar->rows != xvar->rows || yvar->columns != xvar->columns || terms >= n)
        return ReportFailure(kMsgPolyCurveFit);
    const double* x = FpValues(xvar);
    const double* y = FpValues(yvar);
    if (!AllFinite(x, n) || !AllFinite(y, n))
        return ReportFailure(kMsgPolyCurveFit);
    const std::size_t m = std::max<std::size_t>(n, 2 * terms + 4);
    if (!ResultFits(m, 3))
        return &ErrorResult;

    numerics::PolyFit fit{};
    fit.fitted = static_cast<double*>(AllocBlock(n * sizeof(double)));
    fit.residuals = fit.fitted ? static_cast<double*>(AllocBlock(n * sizeof(double))) : nullptr;
    fit.coefficients = fit.residuals ? static_cast<double*>(AllocBlock(terms * sizeof(double))) : nullptr;
    fit.standardErrors = fit.coefficients ? static_cast<double*>(AllocBlock(terms * sizeof(double))) : nullptr;

    XLOPER* result = &ErrorResult;
    if (fit.standardErrors != nullptr) {
        numerics::FitStatus status = numerics::FitPolynomial(x, y, n, order, fit);
        // Normal equations out of the range of doubles make the whole fit
        // meaningless; a single answer beyond it becomes #NUM! below.
        if (status == numerics::kFitOutOfRange) {
            ShowMessage(kMsgPolyCurveFit);
        } else if (status == numerics::kFitDone) {
            XLOPER* array = AnswerOf(fit, n, terms, m, inColumns);
            if (array != nullptr)
                result = array;
        }
    }

    FreeBlock(fit.standardErrors);
    FreeBlock(fit.coefficients);
    FreeBlock(fit.residuals);
    FreeBlock(fit.fitted);
    return FinishResult(result);
}
