// CUBICSPLINES, the worksheet function "CubicSplines": the natural cubic
// spline through the points (Xvar, Yvar), as one row a, b, c, d for each
// interval between neighbouring x values; the cubic on interval i is
// a + b t + c t^2 + d t^3 with t = x - x[i].  CALCSPLINE evaluates it.
#include "numerics.h"
#include "zantiq.h"

#include <algorithm>

using namespace zantiq;
using namespace zantiq::bridge;

namespace {

bool IsLine(const FP* fp)
{
    return fp->rows <= 1 || fp->columns <= 1;
}

std::size_t CellCount(const FP* fp)
{
    return static_cast<std::size_t>(fp->rows) * fp->columns;
}

}  // namespace

// xvar  in: the x values, one row or one column, in increasing order.
// yvar  in: the y values, one row or one column; its first values are used.
// Returns the (points - 1) x 4 result, or ErrorResult after a message: 12
// when either argument is not a single row or column, there are fewer than
// two points, Yvar holds fewer values than Xvar or the x values are not
// strictly increasing (a NaN among them included); 0 when the result would
// pass the capacity or memory runs out (followed by 12 when it is a work
// block of the spline that cannot be had).
// Nothing stays allocated on any failure.
ZANTIQ_EXPORT XLOPER* CUBICSPLINES(FP* xvar, FP* yvar)
{
    if (xvar == nullptr || yvar == nullptr || !IsLine(xvar) || !IsLine(yvar))
        return ReportFailure(kMsgCubicSplines);
    WORD n = std::max(xvar->rows, xvar->columns);
    // An argument without cells has a count of 0 but a length of n.
    if (n < 2 || CellCount(xvar) != n || CellCount(yvar) < n)
        return ReportFailure(kMsgCubicSplines);
    WORD m = static_cast<WORD>(n - 1);
    if (!ResultFits(m, 4))
        return &ErrorResult;
    const double* x = FpValues(xvar);
    const double* y = FpValues(yvar);
    // The spline is a function of x only over increasing x: a zero width
    // would be a division by zero, a negative one a curve that turns back.
    // Written so that a NaN, which compares as unordered, is refused too.
    for (WORD i = 0; i < m; ++i) {
        if (!(x[i] < x[i + 1]))
            return ReportFailure(kMsgCubicSplines);
    }

    // The rows of the wide steps, each written before it is read: no zero fill.
    auto* coefficients = static_cast<double*>(AllocUnfilled(static_cast<std::size_t>(n) * 4 * sizeof(double)));
    if (coefficients == nullptr)
        return &ErrorResult;

    bool workFailed = false;
    XLOPER* array = numerics::SplineArray(x, y, m, coefficients, &workFailed);
    if (workFailed)
        ShowMessage(kMsgCubicSplines);
    FreeBlock(coefficients);
    return array != nullptr ? array : &ErrorResult;
}
