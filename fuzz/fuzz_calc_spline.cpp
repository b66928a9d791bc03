// CALCSPLINE(Xorig, Coef, Xcalc): k values in a column when Xorig is a
// column, else in a row; #VALUE! exactly where x lies outside the knots.
// Inside, a cell must be the cubic of the first interval that holds x (else
// the last) at t = x - its knot, by Horner's rule, to the bit (where that is
// not finite: #NUM! or any finite number), or #N/A where its work block
// failed.  Long inputs are
// checked at evenly spread x values, to keep each run short.
#include "bridge.h"
#include "harness.h"
#include "plain_sums.h"
#include "zantiq.h"

#include <cmath>

using namespace zantiq;
using namespace zantiq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Call call("CALCSPLINE", data, size);
    FpArgument& xorig = call.Fp("Xorig");
    FpArgument& coef = call.Fp("Coef");
    FpArgument& xcalc = call.Fp("Xcalc");

    const bool column = xorig.columns() < xorig.rows();
    const std::size_t n = column ? xorig.rows() : xorig.columns();
    const std::size_t k = column ? xcalc.rows() : xcalc.columns();
    Expected expected;
    expected.message = bridge::kMsgCalcSpline;
    expected.naCellsAfterMemory = true;
    expected.extraErrorCell = xlerrValue;
    if (n < 2 || xorig.cells() < n)
        expected.whyNot = "there are fewer than two knots";
    else if (coef.rows() != n - 1 || coef.columns() != 4)
        expected.whyNot = "Coef is not n - 1 rows by 4 columns";
    else if (k == 0 || xcalc.cells() < k)
        expected.whyNot = "Xcalc holds fewer values than the answer's length";
    else if (k > bridge::kMaxResultCells)
        expected.whyNot = "the answer would pass the result capacity";
    else
        expected.arrayAllowed = true;
    expected.rows = column ? k : 1;
    expected.columns = column ? 1 : k;

    if (call.Run(expected, [&] { return CALCSPLINE(xorig.get(), coef.get(), xcalc.get()); }) == nullptr)
        return 0;
    const double lo = xorig.values()[0];
    const double hi = xorig.values()[n - 1];
    for (std::size_t j = 0; j < k; ++j) {
        const double x = xcalc.values()[j];
        const XLOPER& cell = column ? call.Cell(j, 0) : call.Cell(0, j);
        const bool valueError = cell.xltype == xltypeErr && cell.val.err == xlerrValue;
        const bool outside = !(x >= lo && x <= hi);
        if (outside != valueError)
            call.Fail("cell %zu for x = %.17g is %s#VALUE! with the knots from %.17g to %.17g", j, x,
                      valueError ? "" : "not ", lo, hi);
    }
    const double* knots = xorig.values();
    const double* rows = coef.values();
    const std::size_t m = n - 1;
    constexpr std::size_t kSearchBudget = 200000;
    const std::size_t stride = k * m > kSearchBudget ? k * m / kSearchBudget + 1 : 1;
    for (std::size_t j = 0; j < k; j += stride) {
        const double x = xcalc.values()[j];
        const XLOPER& cell = column ? call.Cell(j, 0) : call.Cell(0, j);
        if (cell.xltype == xltypeErr && (cell.val.err == xlerrValue || cell.val.err == xlerrNA))
            continue;
        std::size_t i = 0;
        while (i + 1 < m && !(knots[i] <= x && x < knots[i + 1]))
            ++i;
        PlainSum sums;
        const PlainSum::Pair t = sums.Sub(PlainSum::Of(x), PlainSum::Of(knots[i]));
        const double* row = rows + i * 4;
        PlainSum::Pair expected = PlainSum::Of(row[3]);
        for (int power = 2; power >= 0; --power)
            expected = sums.Add(sums.Mul(expected, t), PlainSum::Of(row[power]));
        if (!sums.Accepts(cell, expected))
            call.Fail("cell %zu for x = %.17g is not %.17Lg, the cubic of interval %zu", j, x, expected.wide, i);
    }
    call.Release();
    return 0;
}
