// CubicSplines, CalcSpline and MODensity called through the host, from the
// real module.
#include "xll_fixture.h"

namespace zantiq::testing {
namespace {

TEST_F(XllTest, CubicSplinesAnswersOneRowPerInterval)
{
    // One range is a column and the other a row: unlike PolyCurvefit, this function takes them
    // together.
    host::Value answer = host.Call("CubicSplines", {Matrix(3, 1, {0, 1, 2}), Matrix(1, 3, {0, 1, 0})});
    ASSERT_TRUE(answer.IsArray());
    ASSERT_EQ(answer.rows, 2u);
    ASSERT_EQ(answer.columns, 4u);
    // Each row holds the coefficients of 1, t, t^2 and t^3, with t measured from the left knot of
    // its interval. At t = 1 the first row gives 1.5 - 0.5 = 1, where the second starts, and both
    // have slope 0 there.
    const double expected[2][4] = {{0, 1.5, 0, -0.5}, {1, 0, -1.5, 0.5}};
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_NEAR(answer.At(i, j).number, expected[i][j], 1e-15);
    }
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(XllTest, CubicSplinesRefusesXThatIsNotIncreasing)
{
    // The first x falls at once, the second only between its middle points, so checking the first
    // interval alone would not do.
    for (const std::vector<double>& x : {std::vector<double>{2, 1, 2, 3}, std::vector<double>{0, 2, 1, 3}}) {
        host::Value answer = host.Call("CubicSplines", {Matrix(4, 1, x), Matrix(4, 1, {0, 1, 2, 3})});
        ASSERT_TRUE(answer.IsError());
        EXPECT_EQ(answer.error, xlerrNA);
        EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"Check CubicSplines parameters"});
    }
}

TEST_F(XllTest, CalcSplineAnswersNumbersInsideAndValueErrorsOutside)
{
    host::Value knots = Matrix(3, 1, {0, 1, 2});
    host::Value rows = Matrix(2, 4, {0, 1.5, 0, -0.5, 1, 0, -1.5, 0.5});
    // At 0.5 the first row gives 1.5 * 0.5 - 0.5 * 0.125 = 11/16. 2.5 lies past the last knot and
    // spoils only its own cell, while 2, the last knot itself, still counts as inside.
    host::Value answer = host.Call("CalcSpline", {knots, rows, Matrix(3, 1, {0.5, 2.5, 2})});
    ASSERT_TRUE(answer.IsArray());
    ASSERT_EQ(answer.rows, 3u);
    ASSERT_EQ(answer.columns, 1u);
    EXPECT_NEAR(answer.At(0, 0).number, 11.0 / 16, 1e-15);
    ASSERT_TRUE(answer.At(1, 0).IsError());
    EXPECT_EQ(answer.At(1, 0).error, xlerrValue);
    EXPECT_NEAR(answer.At(2, 0).number, 0.0, 1e-15);

    // Three coefficients per row instead of four refuse the whole call, unlike a point outside the
    // knots.
    host::Value refused = host.Call("CalcSpline", {knots, Matrix(2, 3, {0, 1, 2, 3, 4, 5}), Matrix(1, 1, {0.5})});
    ASSERT_TRUE(refused.IsError());
    EXPECT_EQ(refused.error, xlerrNA);
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"Check CalcSpline parameters"});
}

TEST_F(XllTest, MODensityAnswersTheChargeAndBondOrderMatrix)
{
    // Columns are weighted by the second argument: the corner is 1 * 1 * 1 + 0.5 * 2 * 2 = 3, the
    // off-diagonal 1 * 1 * 3 + 0.5 * 2 * 4 = 7. These values are exact in doubles, hence
    // EXPECT_EQ.
    host::Value answer = host.Call("MODensity", {Matrix(2, 2, {1, 2, 3, 4}), Matrix(2, 1, {1, 0.5})});
    ASSERT_TRUE(answer.IsArray());
    ASSERT_EQ(answer.rows, 2u);
    ASSERT_EQ(answer.columns, 2u);
    EXPECT_EQ(answer.At(0, 0).number, 3.0);
    EXPECT_EQ(answer.At(0, 1).number, 7.0);
    EXPECT_EQ(answer.At(1, 0).number, 7.0);
    EXPECT_EQ(answer.At(1, 1).number, 17.0);
    EXPECT_TRUE(host.Alerts().empty());
}

}  // namespace
}  // namespace zantiq::testing
