// CUBICSPLINES(Xvar, Yvar): n - 1 rows of a, b, c, d for n points.  The
// rows must keep the relations they are made by, to the bit: a is y at the
// interval's start, c is 0 on the first interval, b0 = (y1 - y0) / h0 -
// (c1 h0) 0.3333333333333333, each b the one before plus (c before + c) h
// before, each d (c after - c) / (h 3), the last d -(c / (h 3)) (where such
// a value is not finite: #NUM! or any finite number).
#include "bridge.h"
#include "harness.h"
#include "plain_sums.h"
#include "zantiq.h"

#include <cmath>

using namespace zantiq;
using namespace zantiq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Call call("CUBICSPLINES", data, size);
    FpArgument& x = call.Fp("Xvar");
    FpArgument& y = call.Fp("Yvar");

    const std::size_t n = x.length();
    auto isLine = [](const FpArgument& fp) { return fp.rows() <= 1 || fp.columns() <= 1; };
    Expected expected;
    expected.message = bridge::kMsgCubicSplines;
    expected.memoryThenOwn = true;
    if (!isLine(x) || !isLine(y))
        expected.whyNot = "Xvar or Yvar is neither one row nor one column";
    else if (n < 2 || x.cells() < n)
        expected.whyNot = "there are fewer than two x values";
    else if (y.cells() < n)
        expected.whyNot = "Yvar holds fewer values than Xvar";
    else if ((n - 1) * 4 > bridge::kMaxResultCells)
        expected.whyNot = "the answer would pass the result capacity";
    else
        expected.arrayAllowed = true;
    expected.rows = n - 1;
    expected.columns = 4;

    if (call.Run(expected, [&] { return CUBICSPLINES(x.get(), y.get()); }) == nullptr)
        return 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double* a = call.Number(i, 0);
        if (a == nullptr || *a != y.values()[i])
            call.Fail("a of interval %zu is not y %zu (%.17g)", i, i, y.values()[i]);
    }
    const double* c0 = call.Number(0, 2);
    if (c0 == nullptr || *c0 != 0.0)
        call.Fail("c of the first interval is not 0");

    const std::size_t m = n - 1;
    const double* xs = x.values();
    const double* ys = y.values();
    using Pair = PlainSum::Pair;
    auto width = [&](PlainSum& sums, std::size_t i) { return sums.Sub(PlainSum::Of(xs[i + 1]), PlainSum::Of(xs[i])); };
    // c of interval i, with the natural end c[m] = 0; none for an error cell.
    auto c = [&](std::size_t i) -> const double* {
        static const double zero = 0.0;
        return i == m ? &zero : call.Number(i, 2);
    };
    auto check = [&](const PlainSum& sums, std::size_t row, std::size_t column, Pair expected, const char* what) {
        if (!sums.Accepts(call.Cell(row, column), expected))
            call.Fail("%s of interval %zu is not %.17Lg", what, row, expected.wide);
    };
    if (const double* c1 = c(1)) {
        PlainSum sums;
        const Pair h0 = width(sums, 0);
        const Pair slope = sums.Div(sums.Sub(PlainSum::Of(ys[1]), PlainSum::Of(ys[0])), h0);
        check(sums, 0, 1, sums.Sub(slope, sums.Mul(sums.Mul(sums.Answer(*c1), h0), PlainSum::Of(0.3333333333333333))),
              "b");
    }
    for (std::size_t i = 0; i < m; ++i) {
        const double* ci = c(i);
        const double* next = c(i + 1);
        if (ci != nullptr && next != nullptr) {
            PlainSum sums;
            const Pair h = width(sums, i);
            check(sums, i, 3, sums.Div(sums.Sub(sums.Answer(*next), sums.Answer(*ci)), sums.Mul(h, PlainSum::Of(3.0))),
                  "d");
        }
        const double* b = call.Number(i, 1);
        if (i + 1 < m && b != nullptr && ci != nullptr && next != nullptr) {
            PlainSum sums;
            const Pair h = width(sums, i);
            check(sums, i + 1, 1,
                  sums.Add(sums.Answer(*b), sums.Mul(sums.Add(sums.Answer(*ci), sums.Answer(*next)), h)), "b");
        }
    }
    call.Release();
    return 0;
}
