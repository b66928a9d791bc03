// CUBICSPLINES and its cores: spline rows with known answers, the natural
// spline's defining properties on uneven data, the argument checks (x
// strictly increasing among them), the capacity, and every allocation
// failing in turn.
#include "numerics.h"
#include "addin_fixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace zantiq::testing {
namespace {

using bridge::ErrorResult;

class CubicSplinesTest : public AddinTest {
protected:
    // The spline through (x, y), both given as columns.
    XLOPER* Run(const std::vector<double>& x, const std::vector<double>& y)
    {
        FpArgument xvar(static_cast<WORD>(x.size()), 1, x);
        FpArgument yvar(static_cast<WORD>(y.size()), 1, y);
        return CUBICSPLINES(xvar.get(), yvar.get());
    }

    // Expects the result's rows a, b, c, d to be `rows`, within `tolerance`.
    void ExpectRows(const XLOPER* result, const std::vector<std::vector<double>>& rows, double tolerance)
    {
        ASSERT_NE(result, &ErrorResult);
        EXPECT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
        ASSERT_EQ(result->val.array.rows, rows.size());
        ASSERT_EQ(result->val.array.columns, 4);
        for (unsigned i = 0; i < rows.size(); ++i) {
            for (unsigned j = 0; j < 4; ++j)
                EXPECT_NEAR(Number(result, i, j), rows[i][j], tolerance) << "row " << i << ", column " << j;
        }
    }
};

// S(x), S'(x) and S''(x) of the cubic in `row` at t = x - x[i].
struct SplineValues {
    double value;
    double slope;
    double curvature;
};

SplineValues AtOffset(const XLOPER* result, unsigned row, double t)
{
    double a = Number(result, row, 0);
    double b = Number(result, row, 1);
    double c = Number(result, row, 2);
    double d = Number(result, row, 3);
    return {a + b * t + c * t * t + d * t * t * t, b + 2 * c * t + 3 * d * t * t, 2 * c + 6 * d * t};
}

TEST_F(CubicSplinesTest, ThreePointsGiveTheKnownRows)
{
    XLOPER* result = Run({0, 1, 2}, {0, 1, 0});
    ExpectRows(result, {{0, 1.5, 0, -0.5}, {1, 0, -1.5, 0.5}}, 1e-15);
    EXPECT_NEAR(AtOffset(result, 0, 1).value, 1.0, 1e-15);
    EXPECT_NEAR(AtOffset(result, 1, 1).value, 0.0, 1e-15);
    XLAUTOFREE(result);
}

TEST_F(CubicSplinesTest, TwoPointsGiveTheStraightLine)
{
    XLOPER* result = Run({1, 3}, {2, 6});
    ExpectRows(result, {{2, 2, 0, 0}}, 0.0);
    EXPECT_FALSE(std::signbit(Number(result, 0, 3))) << "d is 0, not -0";
    XLAUTOFREE(result);
}

// Widths and slopes that are exact in binary: the natural spline of points
// on a line is the line itself, to the last bit.
TEST_F(CubicSplinesTest, PointsOnALineGiveTheLineExactly)
{
    const std::vector<double> x = {0, 0.5, 2, 3, 4.25, 8};
    std::vector<double> y;
    for (double v : x)
        y.push_back(3 * v - 1);
    XLOPER* result = Run(x, y);
    ASSERT_NE(result, &ErrorResult);
    for (unsigned i = 0; i + 1 < x.size(); ++i) {
        EXPECT_EQ(Number(result, i, 0), y[i]);
        EXPECT_EQ(Number(result, i, 1), 3.0);
        EXPECT_EQ(Number(result, i, 2), 0.0);
        EXPECT_EQ(Number(result, i, 3), 0.0);
    }
    XLAUTOFREE(result);
}

// A titration curve on uneven volumes: the spline passes through every point,
// S, S' and S'' agree where neighbouring cubics meet, and S'' is 0 at both
// ends.  These properties define the natural spline.
TEST_F(CubicSplinesTest, UnevenDataGiveTheNaturalSpline)
{
    const std::vector<double> volume = {0, 2, 5, 8, 9.5, 10, 10.5, 12, 15, 20};
    const std::vector<double> ph = {2.9, 4.1, 4.8, 5.5, 6.3, 7.9, 10.2, 11.3, 11.8, 12.1};
    XLOPER* result = Run(volume, ph);
    ASSERT_NE(result, &ErrorResult);
    const unsigned m = static_cast<unsigned>(volume.size()) - 1;
    ASSERT_EQ(result->val.array.rows, m);
    const double tolerance = 1e-12;
    for (unsigned i = 0; i < m; ++i) {
        double h = volume[i + 1] - volume[i];
        SplineValues start = AtOffset(result, i, 0);
        SplineValues end = AtOffset(result, i, h);
        EXPECT_EQ(start.value, ph[i]);
        EXPECT_NEAR(end.value, ph[i + 1], tolerance) << "interval " << i;
        if (i + 1 < m) {
            SplineValues next = AtOffset(result, i + 1, 0);
            EXPECT_NEAR(end.slope, next.slope, tolerance) << "S' at knot " << i + 1;
            EXPECT_NEAR(end.curvature, next.curvature, tolerance) << "S'' at knot " << i + 1;
        } else {
            EXPECT_NEAR(end.curvature, 0.0, tolerance) << "natural right end";
        }
    }
    EXPECT_EQ(AtOffset(result, 0, 0).curvature, 0.0) << "natural left end";
    XLAUTOFREE(result);
}

TEST_F(CubicSplinesTest, RowsAndColumnsMixAndExtraYValuesAreNotUsed)
{
    FpArgument xRow(1, 3, {0, 1, 2});
    FpArgument yColumn(3, 1, {0, 1, 0});
    XLOPER* mixed = CUBICSPLINES(xRow.get(), yColumn.get());
    ExpectRows(mixed, {{0, 1.5, 0, -0.5}, {1, 0, -1.5, 0.5}}, 1e-15);
    XLAUTOFREE(mixed);

    FpArgument xColumn(3, 1, {0, 1, 2});
    FpArgument yLonger(1, 5, {0, 1, 0, 99, -99});
    XLOPER* longer = CUBICSPLINES(xColumn.get(), yLonger.get());
    ExpectRows(longer, {{0, 1.5, 0, -0.5}, {1, 0, -1.5, 0.5}}, 1e-15);
    XLAUTOFREE(longer);
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(CubicSplinesTest, SolveTridiagonalSolvesAndPassesOverNegligibleMultipliers)
{
    // Rows 1 to 3 of 2c1 + c2 = 4, c1 + 2c2 + c3 = 8, c2 + 2c3 = 8: (1, 2, 3).
    double system[4][4] = {{0, 0, 0, 0}, {2, 1, 4, 0}, {2, 1, 8, 1}, {2, 0, 8, 1}};
    double solution[4] = {};
    numerics::SolveTridiagonal(&system[0][0], 3, solution);
    EXPECT_NEAR(solution[1], 1.0, 1e-15);
    EXPECT_NEAR(solution[2], 2.0, 1e-15);
    EXPECT_NEAR(solution[3], 3.0, 1e-15);
    EXPECT_EQ(solution[0], 0.0) << "index 0 is not written";

    // Row 1: c1 + 2^66 c2 = 2^66; row 2: L c1 + 2 c2 = 4.  Row 1's upper
    // entry is so large that even a multiplier of 1e-20 would change row 2
    // by a visible amount: a multiplier of 1e-20 (at the threshold) leaves
    // row 2 as it is and c2 = 2, while 2^-66 (above it) takes 2^-66 times
    // row 1 away, D2 = 2 - 1 and R2 = 4 - 1, and c2 = 3.  Exact in binary.
    const double big = std::ldexp(1.0, 66);
    struct Case {
        const char* what;
        double lower;
        double diagonal2, right2, c1, c2;
    };
    const Case cases[] = {
        {"multiplier 1e-20, passed over", 1e-20, 2, 4, -big, 2},
        {"multiplier 2^-66, eliminated", std::ldexp(1.0, -66), 1, 3, -2 * big, 3},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        double rows[3][4] = {{0, 0, 0, 0}, {1, big, big, 0}, {2, 0, 4, t.lower}};
        double c[3] = {};
        numerics::SolveTridiagonal(&rows[0][0], 2, c);
        EXPECT_EQ(rows[2][numerics::kSysDiagonal], t.diagonal2);
        EXPECT_EQ(rows[2][numerics::kSysRight], t.right2);
        EXPECT_EQ(c[2], t.c2);
        EXPECT_EQ(c[1], t.c1);
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct BadArguments {
    const char* what;
    WORD xRows, xColumns;
    std::vector<double> x;
    WORD yRows, yColumns;
    std::vector<double> y;
};

TEST_F(CubicSplinesTest, BadArgumentsShowMessage12BeforeAnyAllocation)
{
    const BadArguments cases[] = {
        {"Xvar of 2 x 2", 2, 2, {0, 1, 2, 3}, 4, 1, {0, 1, 2, 3}},
        {"Yvar of 2 x 2", 4, 1, {0, 1, 2, 3}, 2, 2, {0, 1, 2, 3}},
        {"one point", 1, 1, {1}, 1, 1, {2}},
        {"Yvar shorter than Xvar", 3, 1, {0, 1, 2}, 2, 1, {0, 1}},
        {"Xvar without cells", 3, 0, {}, 3, 1, {0, 1, 2}},
        {"equal first x values", 3, 1, {1, 1, 2}, 3, 1, {0, 1, 0}},
        {"equal last x values", 1, 4, {0, 1, 2, 2}, 4, 1, {0, 1, 0, 1}},
        {"x falling at the start", 4, 1, {2, 1, 2, 3}, 4, 1, {0, 1, 2, 3}},
        {"x turning back", 4, 1, {0, 2, 1, 3}, 4, 1, {0, 1, 2, 3}},
        {"x decreasing", 1, 3, {3, 2, 1}, 1, 3, {0, 1, 2}},
        {"x not a number", 3, 1, {0, kNaN, 2}, 3, 1, {0, 1, 0}},
        {"first x not a number", 3, 1, {kNaN, 1, 2}, 3, 1, {0, 1, 0}},
        {"last x not a number", 3, 1, {0, 1, kNaN}, 3, 1, {0, 1, 0}},
    };
    for (const BadArguments& bad : cases) {
        SCOPED_TRACE(bad.what);
        FpArgument x(bad.xRows, bad.xColumns, bad.x);
        FpArgument y(bad.yRows, bad.yColumns, bad.y);
        EXPECT_EQ(CUBICSPLINES(x.get(), y.get()), &ErrorResult);
        ExpectOneMessage(bridge::kMsgCubicSplines);
        EXPECT_EQ(AllocationCount(), 0);
    }
    EXPECT_EQ(ErrorResult.xltype, xltypeErr);
    EXPECT_EQ(ErrorResult.val.err, xlerrNA);
}

TEST_F(CubicSplinesTest, AtMost1639PointsFit)
{
    std::vector<double> x(1640);
    std::vector<double> y(1640);
    for (unsigned i = 0; i < x.size(); ++i) {
        x[i] = i;
        y[i] = std::sin(0.01 * i);
    }
    EXPECT_EQ(Run(x, y), &ErrorResult);
    ExpectOneMessageWith(bridge::kMsgResultTooLarge, {"1639", "4"});
    EXPECT_EQ(AllocationCount(), 0) << "refused before anything was allocated";

    x.pop_back();
    y.pop_back();
    XLOPER* result = Run(x, y);
    ASSERT_NE(result, &ErrorResult);
    EXPECT_EQ(result->val.array.rows, 1638);
    EXPECT_EQ(Number(result, 1637, 0), y[1637]);
    EXPECT_NEAR(AtOffset(result, 1637, 1).value, y[1638], 1e-12);
    XLAUTOFREE(result);
}

// The blocks are taken in this order: the coefficients, then the system,
// widths and solution of SplineArray, then the result.  A failing
// work block of SplineArray is reported with message 0 and then 12.
TEST_F(CubicSplinesTest, EveryAllocationFailureIsCleanlyRefused)
{
    const std::vector<std::string> memory = {MessageText(bridge::kMsgOutOfMemory)};
    const std::vector<std::string> memoryThenParameters = {MessageText(bridge::kMsgOutOfMemory),
                                                           MessageText(bridge::kMsgCubicSplines)};
    for (bool persistent : {false, true}) {
        for (long n = 1; n <= 6; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (persistent ? " and later" : " alone") + " failing");
            FailAllocation(n, persistent);
            XLOPER* result = Run({0, 1, 2, 4}, {1, 3, 2, 0});
            bool fired = AllocationFaultFired();
            FailAllocation(0);
            if (n == 6) {
                EXPECT_FALSE(fired) << "five blocks in all";
                ASSERT_NE(result, &ErrorResult);
                ASSERT_EQ(result->val.array.rows, 3);
                EXPECT_EQ(Number(result, 2, 0), 2.0);
                EXPECT_TRUE(TakeAlerts().empty());
                XLAUTOFREE(result);
            } else {
                EXPECT_TRUE(fired);
                EXPECT_EQ(result, &ErrorResult);
                EXPECT_EQ(TakeAlerts(), n >= 2 && n <= 4 ? memoryThenParameters : memory);
            }
            EXPECT_EQ(LiveBlocks(), 0);
        }
    }
}

}  // namespace
}  // namespace zantiq::testing
