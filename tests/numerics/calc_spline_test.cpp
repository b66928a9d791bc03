// CALCSPLINE and its cores: values of a known spline, the interval that
// each x falls in, x values outside the knots, the orientation rule, the
// argument checks, the capacity, and every allocation failing in turn.
#include "numerics.h"
#include "addin_fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace zantiq::testing {
namespace {

using bridge::ErrorResult;

// The spline through (0, 0), (1, 1), (2, 0).
const std::vector<double> kKnots = {0, 1, 2};
const std::vector<double> kRows = {0, 1.5, 0, -0.5, 1, 0, -1.5, 0.5};

class CalcSplineTest : public AddinTest {
protected:
    // Evaluates the spline of `knots` (a column) and `rows` at `x` (a column).
    XLOPER* Run(const std::vector<double>& knots, const std::vector<double>& rows, const std::vector<double>& x)
    {
        FpArgument xorig(static_cast<WORD>(knots.size()), 1, knots);
        FpArgument coef(static_cast<WORD>(rows.size() / 4), 4, rows);
        FpArgument xcalc(static_cast<WORD>(x.size()), 1, x);
        return CALCSPLINE(xorig.get(), coef.get(), xcalc.get());
    }
};

// The spline's value at `at` in plain doubles: the first interval that holds
// it, else the last, and Horner's rule on its row.
double PlainHornerValue(const std::vector<double>& knots, const std::vector<double>& rows, double at)
{
    const std::size_t m = knots.size() - 1;
    std::size_t i = 0;
    while (i + 1 < m && !(knots[i] <= at && at < knots[i + 1]))
        ++i;
    const double t = at - knots[i];
    const double* row = &rows[i * 4];
    return row[0] + t * (row[1] + t * (row[2] + t * row[3]));
}

bool IsError(const XLOPER* result, unsigned row, unsigned column, WORD code)
{
    const XLOPER& cell = Cell(result, row, column);
    return cell.xltype == xltypeErr && cell.val.err == code;
}

TEST_F(CalcSplineTest, KnownSplineIsEvaluatedAndOutsideGivesValueError)
{
    XLOPER* result = Run(kKnots, kRows, {0.5, 1.5, 1, 0, 2, -0.1, 2.5, NAN});
    ASSERT_NE(result, &ErrorResult);
    EXPECT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
    ASSERT_EQ(result->val.array.rows, 8);
    ASSERT_EQ(result->val.array.columns, 1);
    EXPECT_NEAR(Number(result, 0, 0), 11.0 / 16, 1e-15);
    EXPECT_NEAR(Number(result, 1, 0), 11.0 / 16, 1e-15);
    EXPECT_NEAR(Number(result, 2, 0), 1.0, 1e-15);
    EXPECT_NEAR(Number(result, 3, 0), 0.0, 1e-15);
    EXPECT_NEAR(Number(result, 4, 0), 0.0, 1e-15);
    for (unsigned row : {5u, 6u, 7u})
        EXPECT_TRUE(IsError(result, row, 0, xlerrValue)) << "row " << row;
    EXPECT_TRUE(TakeAlerts().empty());
    XLAUTOFREE(result);
}

// Each interval's cubic is a + b t here, so the answer shows which interval
// and which t were used.
struct IntervalCase {
    const char* what;
    std::vector<double> knots;
    std::vector<double> rows;
    std::vector<double> x;
    std::vector<double> expected;
};

TEST_F(CalcSplineTest, EachXFallsInTheFirstIntervalHoldingItElseTheLast)
{
    const IntervalCase cases[] = {
        {"an inner knot belongs to its right-hand interval, the last knot to the last interval",
         {0, 1, 2},
         {10, 1, 0, 0, 20, 1, 0, 0},
         {0, 0.5, 0.999, 1, 1.25, 2},
         {10, 10.5, 10.999, 20, 20.25, 21}},
        {"an equal pair of knots leaves an empty interval",
         {0, 1, 1, 2, 3},
         {10, 1, 0, 0, 20, 1, 0, 0, 30, 1, 0, 0, 40, 1, 0, 0},
         {0.5, 1, 1.5, 2.5, 3, 1},
         {10.5, 30, 30.5, 40.5, 41, 30}},
        {"knots out of order: the first interval that holds x, else the last",
         {0, 3, 1, 4},
         {10, 1, 0, 0, 20, 1, 0, 0, 30, 1, 0, 0},
         {0.5, 2, 3, 3.5, 4},
         {10.5, 12, 32, 32.5, 33}},
        {"many knots, x in order, out of order and repeated",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0,
          6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0},
         {0.5, 1, 1.5, 2.5, 2.5, 11.5, 12, 0, 7.99, 5, 4, 3, 10.5, 9, 11.999},
         {0, 1, 1, 2, 2, 11, 11, 0, 7, 5, 4, 3, 10, 9, 11}},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.what);
        XLOPER* result = Run(c.knots, c.rows, c.x);
        ASSERT_NE(result, &ErrorResult);
        for (unsigned j = 0; j < c.x.size(); ++j)
            EXPECT_NEAR(Number(result, j, 0), c.expected[j], 1e-12) << "x = " << c.x[j];
        XLAUTOFREE(result);
    }
}

TEST_F(CalcSplineTest, DecreasingKnotsPutEveryXOutside)
{
    XLOPER* result = Run({2, 1, 0}, kRows, {0, 0.5, 1, 2, 3});
    ASSERT_NE(result, &ErrorResult);
    for (unsigned j = 0; j < 5; ++j)
        EXPECT_TRUE(IsError(result, j, 0, xlerrValue)) << "x " << j;
    XLAUTOFREE(result);
}

struct Orientation {
    const char* what;
    WORD knotRows, knotColumns;
    WORD xRows, xColumns;
    WORD resultRows, resultColumns;
};

TEST_F(CalcSplineTest, KnotsOrientationDecidesTheXValuesAndTheResultShape)
{
    const std::vector<double> x = {0.5, 1.5, 1, 0, 2, 0.25};
    const Orientation cases[] = {
        {"column knots, column of x", 3, 1, 5, 1, 5, 1},
        {"row knots, column of x: the first x only", 1, 3, 5, 1, 1, 1},
        {"row knots, row of x", 1, 3, 1, 5, 1, 5},
        {"column knots, row of x: the first x only", 3, 1, 1, 5, 1, 1},
        {"row knots, 2 x 3 block: its first 3 values", 1, 3, 2, 3, 1, 3},
    };
    const double expected[] = {11.0 / 16, 11.0 / 16, 1, 0, 0};
    for (const Orientation& c : cases) {
        SCOPED_TRACE(c.what);
        FpArgument xorig(c.knotRows, c.knotColumns, kKnots);
        FpArgument coef(2, 4, kRows);
        FpArgument xcalc(c.xRows, c.xColumns, x);
        XLOPER* result = CALCSPLINE(xorig.get(), coef.get(), xcalc.get());
        ASSERT_NE(result, &ErrorResult);
        ASSERT_EQ(result->val.array.rows, c.resultRows);
        ASSERT_EQ(result->val.array.columns, c.resultColumns);
        for (unsigned j = 0; j < static_cast<unsigned>(c.resultRows) * c.resultColumns; ++j)
            EXPECT_NEAR(result->val.array.lparray[j].val.num, expected[j], 1e-15) << "cell " << j;
        XLAUTOFREE(result);
    }
}

struct BadArguments {
    const char* what;
    WORD knotRows, knotColumns;
    WORD coefRows, coefColumns;
    WORD xRows, xColumns;
};

TEST_F(CalcSplineTest, BadArgumentsShowMessage13BeforeAnyAllocation)
{
    const BadArguments cases[] = {
        {"Coef of 2 x 3", 3, 1, 2, 3, 2, 1},
        {"Coef of 3 x 4 for 3 knots", 3, 1, 3, 4, 2, 1},
        {"Coef of 1 x 4 for 3 knots", 1, 3, 1, 4, 1, 2},
        {"one knot", 1, 1, 0, 4, 1, 1},
        {"Xcalc without cells", 3, 1, 2, 4, 2, 0},
        {"Xorig without cells", 3, 0, 2, 4, 2, 1},
    };
    std::vector<double> values(16, 0.5);
    for (const BadArguments& bad : cases) {
        SCOPED_TRACE(bad.what);
        FpArgument xorig(bad.knotRows, bad.knotColumns, kKnots);
        FpArgument coef(bad.coefRows, bad.coefColumns, values);
        FpArgument xcalc(bad.xRows, bad.xColumns, values);
        EXPECT_EQ(CALCSPLINE(xorig.get(), coef.get(), xcalc.get()), &ErrorResult);
        ExpectOneMessage(bridge::kMsgCalcSpline);
        EXPECT_EQ(AllocationCount(), 0);
    }
}

TEST_F(CalcSplineTest, AtMost6552XValuesFit)
{
    std::vector<double> x(6552);
    for (unsigned j = 0; j < x.size(); ++j)
        x[j] = 2.0 * j / 6551;
    x.push_back(1.0);
    EXPECT_EQ(Run(kKnots, kRows, x), &ErrorResult);
    ExpectOneMessageWith(bridge::kMsgResultTooLarge, {"6553", "1"});
    EXPECT_EQ(AllocationCount(), 0) << "refused before anything was allocated";

    x.pop_back();
    XLOPER* result = Run(kKnots, kRows, x);
    ASSERT_NE(result, &ErrorResult);
    EXPECT_EQ(result->val.array.rows, 6552);
    EXPECT_NEAR(Number(result, 6551, 0), 0.0, 1e-15);
    XLAUTOFREE(result);
}

// CALCSPLINE of the rows of CUBICSPLINES passes through the data again.
TEST_F(CalcSplineTest, SplineOfCubicSplinesReproducesItsData)
{
    const std::vector<double> x = {1, 2, 4, 7, 11, 16};
    const std::vector<double> y = {0.1, 0.9, 0.4, -0.3, 2.5, 1.0};
    FpArgument xvar(6, 1, x);
    FpArgument yvar(6, 1, y);
    XLOPER* spline = CUBICSPLINES(xvar.get(), yvar.get());
    ASSERT_NE(spline, &ErrorResult);
    std::vector<double> rows;
    for (unsigned i = 0; i < 20; ++i)
        rows.push_back(spline->val.array.lparray[i].val.num);
    XLAUTOFREE(spline);

    XLOPER* result = Run(x, rows, x);
    ASSERT_NE(result, &ErrorResult);
    for (unsigned j = 0; j < 6; ++j)
        EXPECT_NEAR(Number(result, j, 0), y[j], 1e-13) << "knot " << j;
    XLAUTOFREE(result);
}

// Every cell to the bit the plain evaluation: the first interval holding x
// (else the last), t = x - its knot, a + t (b + t (c + t d)).  Over the
// counting allocator each x takes its own work block; over the heap's
// methods each takes the kept block, and the bits are the same.
TEST_F(CalcSplineTest, EveryCellIsThePlainHornerValueToTheBit)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> step(0.01, 0.5);
    std::uniform_real_distribution<double> coefficient(-3.0, 3.0);
    std::vector<double> knots = {-2.0};
    while (knots.size() < 300)
        knots.push_back(knots.back() + step(random));
    std::vector<double> rows((knots.size() - 1) * 4);
    for (double& value : rows)
        value = coefficient(random);
    std::uniform_real_distribution<double> inside(knots.front(), knots.back());
    std::vector<double> x;
    for (int j = 0; j < 400; ++j)
        x.push_back(knots.front() + (knots.back() - knots.front()) * j / 399.0);
    for (int j = 0; j < 400; ++j)
        x.push_back(inside(random));
    x.insert(x.end(), knots.begin(), knots.end());

    std::vector<std::uint64_t> plain;
    for (double at : x)
        plain.push_back(std::bit_cast<std::uint64_t>(PlainHornerValue(knots, rows, at)));
    // The answer's bits, one per x (none for a cell that is not a number).
    auto evaluate = [&] {
        XLOPER* result = Run(knots, rows, x);
        std::vector<std::uint64_t> bits;
        if (result != &ErrorResult) {
            for (unsigned j = 0; j < x.size(); ++j)
                bits.push_back(std::bit_cast<std::uint64_t>(Number(result, j, 0)));
        }
        XLAUTOFREE(result);
        return bits;
    };
    EXPECT_EQ(evaluate(), plain);
    EXPECT_EQ(AllocationCount(), static_cast<long>(1 + x.size())) << "the array, then one block an x";
    RemoveCountingAllocator();
    std::vector<std::uint64_t> overHeap = evaluate();
    void* next = bridge::RawAlloc(8, true);
    bridge::FreeBlock(next);
    InstallCountingAllocator();
    EXPECT_EQ(overHeap, plain) << "over the heap's methods";
    EXPECT_EQ(next, bridge::KeptBlockStart()) << "every x gave the kept block back";
    EXPECT_TRUE(TakeAlerts().empty());
}

// Knots near the magnitudes where t = x - knot stops being ordinary: a knot
// at 0 with x down to the subnormal numbers, knots about 2^-140, widths
// about 2^201; ascending, with ties and x at and beside the knots.  Every
// cell is to the bit what Horner's rule in doubles gives on the same
// interval, which in doubles or in wide numbers it does here (each
// product far from overflow, the coefficients of ordinary magnitude).
TEST_F(CalcSplineTest, KnotsNearTheOrdinaryBoundsGiveTheHornerValueToTheBit)
{
    struct Magnitudes {
        const char* what;
        double first;  // the first knot
        double step;   // the mean step between knots
    };
    const Magnitudes cases[] = {
        {"a knot at 0", 0.0, 0.25},
        {"knots about 2^-141", std::ldexp(1.0, -141), std::ldexp(1.0, -143)},
        {"knots about 2^-139", std::ldexp(1.0, -139), std::ldexp(1.0, -141)},
        {"knots from -2^-140 across 0", -std::ldexp(1.0, -140), std::ldexp(1.0, -143)},
        {"a width about 2^201", 1.0, std::ldexp(1.0, 196)},
        {"a width below 2^200", 1.0, std::ldexp(1.0, 194)},
    };
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> coefficient(-3.0, 3.0);
    for (const Magnitudes& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> knots = {c.first};
        while (knots.size() < 40)
            knots.push_back(unit(random) < 0.1 ? knots.back() : knots.back() + 2 * c.step * unit(random));
        std::vector<double> rows((knots.size() - 1) * 4);
        for (double& value : rows)
            value = coefficient(random);
        std::vector<double> x;
        for (double knot : knots) {
            x.push_back(knot);
            x.push_back(std::nextafter(knot, INFINITY));
        }
        for (int e = -1074; e < -900; e += 7)
            x.push_back(std::ldexp(1.0, e));
        for (int j = 0; j < 100; ++j)
            x.push_back(knots.front() + (knots.back() - knots.front()) * unit(random));
        std::sort(x.begin(), x.end());

        // Over the counting allocator, then over the heap's methods (the
        // kept block taken in line).
        RemoveCountingAllocator();
        XLOPER* overHeap = Run(knots, rows, x);
        InstallCountingAllocator();
        XLOPER* result = Run(knots, rows, x);
        ASSERT_NE(result, &ErrorResult);
        ASSERT_NE(overHeap, &ErrorResult);
        for (unsigned j = 0; j < x.size(); ++j) {
            const XLOPER& heapCell = Cell(overHeap, j, 0);
            const XLOPER& countedCell = Cell(result, j, 0);
            EXPECT_EQ(heapCell.xltype, countedCell.xltype) << "x " << x[j] << " over the heap's methods";
            EXPECT_EQ(std::bit_cast<std::uint64_t>(heapCell.val.num), std::bit_cast<std::uint64_t>(countedCell.val.num))
                << "x " << x[j] << " over the heap's methods";
            const double at = x[j];
            if (!(at >= knots.front() && at <= knots.back())) {
                EXPECT_TRUE(IsError(result, j, 0, xlerrValue)) << "x " << at;
                continue;
            }
            const double plain = PlainHornerValue(knots, rows, at);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(Number(result, j, 0)), std::bit_cast<std::uint64_t>(plain))
                << "x " << at;
        }
        XLAUTOFREE(result);
        RemoveCountingAllocator();
        XLAUTOFREE(overHeap);
        InstallCountingAllocator();
    }
    EXPECT_TRUE(TakeAlerts().empty());
}

// The result array is allocation 1; each x inside the knots then takes one
// work block.  A failing work block leaves #N/A in its cell after message 0,
// and the next x is evaluated all the same.
TEST_F(CalcSplineTest, EveryAllocationFailureIsCleanlyHandled)
{
    const std::vector<double> x = {0.5, 5, 1.5, 0};
    const std::vector<unsigned> evaluated = {0, 2, 3};  // the x inside the knots
    const double expected[] = {11.0 / 16, 0, 11.0 / 16, 0};
    for (bool persistent : {false, true}) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (persistent ? " and later" : " alone") + " failing");
            FailAllocation(n, persistent);
            XLOPER* result = Run(kKnots, kRows, x);
            bool fired = AllocationFaultFired();
            FailAllocation(0);
            std::vector<std::string> alerts = TakeAlerts();
            if (n == 1) {
                EXPECT_EQ(result, &ErrorResult);
                EXPECT_EQ(alerts, std::vector<std::string>{MessageText(bridge::kMsgOutOfMemory)});
                EXPECT_EQ(LiveBlocks(), 0);
                continue;
            }
            ASSERT_NE(result, &ErrorResult);
            std::size_t failing = 0;
            for (std::size_t e = 0; e < evaluated.size(); ++e) {
                unsigned j = evaluated[e];
                bool fails = static_cast<long>(e) + 2 == n || (persistent && static_cast<long>(e) + 2 > n);
                if (fails) {
                    ++failing;
                    EXPECT_TRUE(IsError(result, j, 0, xlerrNA)) << "x " << j;
                } else {
                    EXPECT_NEAR(Number(result, j, 0), expected[j], 1e-15) << "x " << j;
                }
            }
            EXPECT_TRUE(IsError(result, 1, 0, xlerrValue));
            EXPECT_EQ(alerts, std::vector<std::string>(failing, MessageText(bridge::kMsgOutOfMemory)));
            EXPECT_EQ(fired, failing > 0);
            XLAUTOFREE(result);
            EXPECT_EQ(LiveBlocks(), 0);
            if (!fired)
                break;
            ASSERT_LT(n, 10) << "the loop does not end";
        }
    }
}

}  // namespace
}  // namespace zantiq::testing
