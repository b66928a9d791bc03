// CALCSPLINE, the worksheet function "CalcSpline": a cubic spline, given by
// its knots and the coefficient rows of CUBICSPLINES, evaluated at a list of
// x values.  An x outside the knots gives #VALUE! in its cell.
#include "numerics.h"
#include "zantiq.h"

using namespace zantiq;
using namespace zantiq::bridge;

namespace {

std::size_t CellCount(const FP* fp)
{
    return static_cast<std::size_t>(fp->rows) * fp->columns;
}

// True when no knot is below the one before it (and none is a NaN).
bool NeverDecreasing(const double* knots, WORD n)
{
    for (WORD i = 1; i < n; ++i) {
        if (!(knots[i - 1] <= knots[i]))
            return false;
    }
    return true;
}

// True when, over knots that never decrease, every t = x - knots[i] of an
// x inside them (knots[0] <= x <= knots[n - 1], knots[i] <= x in its
// interval i) is 0 or of ordinary magnitude: no knot is 0 or below 2^-140
// in magnitude, and knots[n - 1] - knots[0] is below 2^201.  Then t is
// either 0 or at least 2^-194 (an x of the knot's sign, at or above it, is
// at least one unit in the last place of the smaller of the two away, or
// half the knot's magnitude; one of the other sign at least the knot's
// magnitude), and at most the rounded width of all the knots.
bool EveryTOrdinary(const double* knots, WORD n)
{
    constexpr std::uint64_t kLowestKnotBits = std::uint64_t{1023 - 140} << 52;
    std::uint64_t below = 0;
    for (WORD i = 0; i < n; ++i)
        below |= numerics::MagnitudeBits(knots[i]) - kLowestKnotBits;
    return (below >> 63) == 0 &&
           numerics::MagnitudeBits(knots[n - 1] - knots[0]) < numerics::kOrdinaryHighBits;
}

// The cell's error, its value's other bytes zero.
void SetError(XLOPER* cell, WORD code)
{
    cell->val.num = 0.0;
    cell->xltype = xltypeErr;
    cell->val.err = code;
}

// Writes cell j for every x[j] (see CALCSPLINE), over knots that never
// decrease (kAscending) or any others; kPlain when besides every
// coefficient is of ordinary magnitude and so is every t (EveryTOrdinary).
// Returns bit 63 set when a value written is not finite; FinishResult then
// makes #NUM! of it, and of nothing else.
template <bool kAscending, bool kPlain>
std::uint64_t WriteValues(const double* knots, const double* coefficients, WORD m, const double* x, WORD k,
                          bool ordinary, XLOPER* cell)
{
    const double lo = knots[0];
    const double hi = knots[m];
    std::uint64_t notFinite = 0;
    std::size_t before = 0;  // the interval of the x before, when ascending
    for (WORD j = 0; j < k; ++j) {
        const double at = x[j];
        std::size_t i;
        if (kAscending && knots[before] <= at && at < knots[before + 1]) {
            // Inside the knots (lo <= knots[before], knots[before + 1] <= hi),
            // in the one interval that holds x; the last, when it is that
            // one, holds every x from its knot on.
            i = before;
        } else if (!(at >= lo && at <= hi)) {
            // Written so that a NaN, which compares as unordered, is outside.
            SetError(&cell[j], xlerrValue);
            continue;
        } else if (kAscending) {
            i = (before + 2 <= m && knots[before + 1] <= at && at < knots[before + 2])
                    ? before + 1
                    : numerics::AscendingSplineInterval(knots, m, at);
            before = i;
        } else {
            i = numerics::FirstSplineInterval(knots, m, at);
        }
        // Each value takes its own work block for the coefficients it uses;
        // its four doubles are copied in before they are read: no zero fill.
        auto* work = static_cast<double*>(AllocUnfilled(4 * sizeof(double)));
        if (work == nullptr) {
            SetError(&cell[j], xlerrNA);
            continue;
        }
        const double value = numerics::SplineValue(at, knots[i], coefficients + i * 4, work,
                                                   ordinary, kPlain, notFinite);
        FreeBlock(work);
        cell[j].val.num = value;
        cell[j].xltype = xltypeNum;
    }
    return notFinite;
}

}  // namespace

// xorig  in: the n knots, meant as one row or one column in increasing
//        order.  With fewer columns than rows it is a column: n is its row
//        count and the x values are the first rows of Xcalc, answered in a
//        column.  Otherwise n is its column count and the x values are the
//        first columns of Xcalc, answered in a row.  The knots are its first
//        n values.
// coef   in: n - 1 rows of a, b, c, d, as CUBICSPLINES gives them.
// xcalc  in: the x values, taken in row order.
// Returns the result array, or ErrorResult after a message: 13 when Coef is
// not n - 1 rows by 4 columns (or an argument has no cells, or there are
// fewer than two knots); 0 when the result would pass the capacity or
// cannot be had.  A cell whose x lies outside the knots (or is a NaN) holds
// #VALUE!; a cell whose work block cannot be had holds #N/A after message 0,
// and the next x is tried all the same; a value beyond the range of doubles
// is #NUM!.
ZANTIQ_EXPORT XLOPER* CALCSPLINE(FP* xorig, FP* coef, FP* xcalc)
{
    if (xorig == nullptr || coef == nullptr || xcalc == nullptr)
        return ReportFailure(kMsgCalcSpline);
    bool column = xorig->columns < xorig->rows;
    WORD n = column ? xorig->rows : xorig->columns;
    WORD k = column ? xcalc->rows : xcalc->columns;
    if (CellCount(xorig) == 0 || CellCount(coef) == 0 || CellCount(xcalc) == 0 || n < 2 ||
        coef->rows != n - 1 || coef->columns != 4)
        return ReportFailure(kMsgCalcSpline);
    WORD rows = column ? k : 1;
    WORD columns = column ? 1 : k;
    if (!ResultFits(rows, columns))
        return &ErrorResult;

    // Each cell is written once below, its number or its error.
    XLOPER* result = NewUnwrittenArray(rows, columns);
    if (result == nullptr)
        return &ErrorResult;

    const double* knots = FpValues(xorig);
    const double* coefficients = FpValues(coef);
    const double* x = FpValues(xcalc);
    WORD m = static_cast<WORD>(n - 1);
    // Checked once here rather than row by row for every x.
    const bool ordinary = numerics::AllOrdinary(coefficients, static_cast<std::size_t>(m) * 4);
    XLOPER* cell = result->val.array.lparray;
    // A loop of its own for each kind of knots, so that none tests its
    // kind for every x.
    std::uint64_t notFinite;
    if (!NeverDecreasing(knots, n))
        notFinite = WriteValues<false, false>(knots, coefficients, m, x, k, ordinary, cell);
    else if (ordinary && EveryTOrdinary(knots, n))
        notFinite = WriteValues<true, true>(knots, coefficients, m, x, k, ordinary, cell);
    else
        notFinite = WriteValues<true, false>(knots, coefficients, m, x, k, ordinary, cell);
    return (notFinite >> 63) != 0 ? FinishResult(result) : result;
}
