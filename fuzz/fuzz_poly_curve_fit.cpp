// POLYCURVEFIT(Xvar, Yvar, Order): m = max(n, 2 Order + 6) rows of three
// lanes (fitted values, residuals, coefficients and statistics), or their
// transpose when Xvar is wider than tall.  The lanes must agree with the
// coefficients to the bit: each fitted value the sum from 0.0 of x^j a_j
// (powers by repeated multiplication), each residual fitted minus observed,
// s the square root of the residuals' sum of squares over n - p; every
// place not written is 0 and the singularity indicator 0 or 1.
#include "bridge.h"
#include "harness.h"
#include "plain_sums.h"
#include "zantiq.h"

#include <algorithm>
#include <cmath>

using namespace zantiq;
using namespace zantiq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Call call("POLYCURVEFIT", data, size);
    FpArgument& x = call.Fp("Xvar");
    FpArgument& y = call.Fp("Yvar");
    const WORD order = call.Word("Order");

    const std::size_t n = x.length();
    const std::size_t terms = static_cast<std::size_t>(order) + 1;
    const std::size_t m = std::max(n, 2 * terms + 4);
    const bool inColumns = x.rows() >= x.columns();
    Expected expected;
    expected.message = bridge::kMsgPolyCurveFit;
    if (x.rows() != y.rows() || x.columns() != y.columns())
        expected.whyNot = "Xvar and Yvar differ in shape";
    else if (terms + 1 > n)
        expected.whyNot = "there are fewer than Order + 2 points";
    else if (x.cells() < n)
        expected.whyNot = "Xvar and Yvar hold fewer values than points";
    else if (m * 3 > bridge::kMaxResultCells)
        expected.whyNot = "the answer would pass the result capacity";
    else
        expected.arrayAllowed = true;
    expected.rows = inColumns ? m : 3;
    expected.columns = inColumns ? 3 : m;

    if (call.Run(expected, [&] { return POLYCURVEFIT(x.get(), y.get(), order); }) == nullptr)
        return 0;
    auto lane = [&](std::size_t index, std::size_t which) {
        return inColumns ? call.Number(index, which) : call.Number(which, index);
    };
    // Y values beyond 2^400, or all below 2^-400, are fitted scaled by a
    // power of two: a y value that the scaling takes below the subnormal
    // numbers is known to the fit only to within the largest one.
    double largestY = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        largestY = std::max(largestY, std::fabs(y.values()[i]));
    const bool scaledY = largestY > std::ldexp(1.0, 400) || (largestY != 0.0 && largestY < std::ldexp(1.0, -400));
    // With the slack of PlainSum::Accepts (1e-11 of the scale), a spread of
    // 1e-5 allows 1e-16 of the largest y: a double's rounding of it.
    constexpr long double kScaledSpread = 1e-5L;
    for (std::size_t i = 0; i < n; ++i) {
        const double* fitted = lane(i, 0);
        if (fitted == nullptr)
            continue;
        PlainSum sums;
        PlainSum::Pair observed = PlainSum::Of(y.values()[i]);
        if (scaledY)
            observed = sums.Within(observed, largestY * kScaledSpread);
        const PlainSum::Pair expected = sums.Sub(sums.Answer(*fitted), observed);
        const XLOPER& residual = inColumns ? call.Cell(i, 1) : call.Cell(1, i);
        if (!sums.Accepts(residual, expected))
            call.Fail("residual %zu is not fitted minus observed %.17Lg", i, expected.wide);
    }
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t which = 0; which < 3; ++which) {
            bool used = which < 2 ? i < n : i < 2 * terms + 4;
            const double* value = lane(i, which);
            if (!used && (value == nullptr || *value != 0.0))
                call.Fail("place %zu of lane %zu is not 0", i, which);
        }
    }
    bool allNumbers = true;
    for (std::size_t j = 0; j < terms; ++j)
        allNumbers = allNumbers && lane(j, 2) != nullptr;
    PlainSum squareSums;
    PlainSum::Pair squares = PlainSum::Of(0.0);
    for (std::size_t i = 0; i < n && allNumbers; ++i) {
        PlainSum sums;
        PlainSum::Pair power = PlainSum::Of(1.0);
        PlainSum::Pair sum = PlainSum::Of(0.0);
        for (std::size_t j = 0; j < terms; ++j) {
            sum = sums.Add(sum, sums.Mul(power, sums.Answer(*lane(j, 2))));
            power = sums.Mul(power, PlainSum::Of(x.values()[i]));
        }
        // A fit of scaled y is worked out to within a rounding of the
        // largest y, and what the scaling takes below the subnormal numbers
        // is lost: so are the fitted values and s, to within that.
        if (scaledY)
            sum = sums.Within(sum, largestY * kScaledSpread);
        const XLOPER& fitted = inColumns ? call.Cell(i, 0) : call.Cell(0, i);
        if (!sums.Accepts(fitted, sum))
            call.Fail("fitted value %zu is not %.17Lg from the coefficients", i, sum.wide);
        const double* residual = lane(i, 1);
        allNumbers = residual != nullptr;
        if (residual != nullptr)
            squares = squareSums.Add(squares, squareSums.Mul(squareSums.Answer(*residual), squareSums.Answer(*residual)));
    }
    if (allNumbers) {
        PlainSum::Pair expected =
            squareSums.Sqrt(squareSums.Div(squares, PlainSum::Of(static_cast<double>(n - terms))));
        if (scaledY)
            expected = squareSums.Within(expected, largestY * kScaledSpread);
        const XLOPER& s = inColumns ? call.Cell(2 * terms, 2) : call.Cell(2, 2 * terms);
        if (!squareSums.Accepts(s, expected))
            call.Fail("s is not %.17Lg from the residuals", expected.wide);
    }
    const double* singular = lane(2 * terms + 3, 2);
    if (singular == nullptr || (*singular != 0.0 && *singular != 1.0))
        call.Fail("the singularity indicator is not 0 or 1");
    call.Release();
    return 0;
}
