// SmoothSG and SmoothWt called through the host, from the real module.
#include "xll_fixture.h"

namespace zantiq::testing {
namespace {

TEST_F(XllTest, SmoothSGAnswersTheSlopeOfALineInItsShape)
{
    std::vector<double> line;
    // The points are 3k - 4, so with 1 as the last argument each answer must be the slope 3, the
    // first and last points included.
    for (int k = 0; k < 12; ++k)
        line.push_back(3.0 * k - 4.0);
    host::Value answer = host.Call("SmoothSG", {Matrix(1, 12, line), host::Value::Number(2),
                                                host::Value::Number(1)});
    ASSERT_TRUE(answer.IsArray());
    ASSERT_EQ(answer.rows, 1u);
    ASSERT_EQ(answer.columns, 12u);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(answer.At(0, i).number, 3.0, 1e-14) << "point " << i;
    EXPECT_TRUE(host.Alerts().empty());

    // The same twelve points are accepted above with 2 as the second argument; 6 is too much for
    // them.
    answer = host.Call("SmoothSG", {Matrix(1, 12, line), host::Value::Number(6), host::Value::Number(0)});
    ASSERT_TRUE(answer.IsError());
    EXPECT_EQ(answer.error, xlerrNA);
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"Check SmoothSG parameters"});
}

TEST_F(XllTest, SmoothWtAnswersTheWeightedAverageInItsShape)
{
    host::Value answer = host.Call("SmoothWt", {Matrix(5, 1, {0, 0, 4, 0, 0}), Matrix(1, 3, {1, 2, 1})});
    ASSERT_TRUE(answer.IsArray());
    ASSERT_EQ(answer.rows, 5u);
    ASSERT_EQ(answer.columns, 1u);
    // The weights sum to 4, so the middle is 2 * 4 / 4 = 2 and its neighbours 1 * 4 / 4 = 1. The
    // end points also answer 1, the value of the nearest point with a full window; merely dropping
    // the missing cells would give 0 there.
    const double expected[] = {1, 1, 2, 1, 1};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(answer.At(i, 0).number, expected[i], 1e-15) << "point " << i;
    EXPECT_TRUE(host.Alerts().empty());

    // An even number of weights has no middle one to centre on a point.
    answer = host.Call("SmoothWt", {Matrix(5, 1, {0, 0, 4, 0, 0}), Matrix(1, 4, {1, 2, 2, 1})});
    ASSERT_TRUE(answer.IsError());
    EXPECT_EQ(answer.error, xlerrNA);
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"Check SmoothWT parameters"});
}

// 0.1 + 0.2 - 0.3 is 5.6e-17 in doubles: rounding residue, not a sum to
// divide by.
TEST_F(XllTest, SmoothWtRefusesWeightsSummingTo0ButForRounding)
{
    // Seven points are plenty for three weights, so the refusal can come only from their sum.
    host::Value answer =
        host.Call("SmoothWt", {Matrix(7, 1, {1, 2, 3, 4, 5, 6, 7}), Matrix(3, 1, {0.1, 0.2, -0.3})});
    ASSERT_TRUE(answer.IsError());
    EXPECT_EQ(answer.error, xlerrNA);
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"Check SmoothWT parameters"});
}

}  // namespace
}  // namespace zantiq::testing
