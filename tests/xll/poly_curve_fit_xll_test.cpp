// PolyCurvefit called through the host, from the real module.
#include "xll_fixture.h"

namespace zantiq::testing {
namespace {

TEST_F(XllTest, PolyCurvefitAnswersTheFitOfALine)
{
    // The points lie exactly on y = 2 + 3x, so column 2 must begin with the intercept 2 and then
    // the slope 3.
    host::Value answer =
        host.Call("PolyCurvefit", {Matrix(3, 1, {0, 1, 2}), Matrix(3, 1, {2, 5, 8}), host::Value::Number(1)});
    ASSERT_TRUE(answer.IsArray());
    ASSERT_EQ(answer.rows, 8u);
    ASSERT_EQ(answer.columns, 3u);
    EXPECT_NEAR(answer.At(0, 2).number, 2.0, 1e-14);
    EXPECT_NEAR(answer.At(1, 2).number, 3.0, 1e-14);
    EXPECT_NEAR(answer.At(5, 2).number, 1.0, 1e-14);
    EXPECT_EQ(answer.At(7, 2).number, 0.0);
    EXPECT_NEAR(answer.At(2, 0).number, 8.0, 1e-14);
    // Three points fill only the first three rows of column 0, so its last row must read exactly
    // 0.
    EXPECT_EQ(answer.At(7, 0).number, 0.0);
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(XllTest, PolyCurvefitOfRangesOfDifferentShapesIsNotAvailable)
{
    // Both ranges hold five cells, so a check of the cell count alone would let them through; a
    // column against a row must still be refused.
    host::Value answer = host.Call("PolyCurvefit", {Matrix(5, 1, {1, 2, 3, 4, 5}), Matrix(1, 5, {1, 2, 3, 4, 5}),
                                                    host::Value::Number(1)});
    ASSERT_TRUE(answer.IsError());
    EXPECT_EQ(answer.error, xlerrNA);
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"Check PolyCurveFit parameters"});
}

}  // namespace
}  // namespace zantiq::testing
