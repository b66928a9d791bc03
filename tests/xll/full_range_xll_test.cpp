// Answers at the bounds of the doubles, through the host from the real
// module: a number beyond them arrives as #NUM! in its own cell, and sums
// that would pass them on the way still give the answer.
#include "xll_fixture.h"

#include <cmath>

namespace zantiq::testing {
namespace {

TEST_F(XllTest, AnswersBeyondTheLargestDoubleArriveAsNumErrors)
{
    struct Case {
        const char* function;
        std::vector<host::Value> arguments;
        std::vector<bool> num;  // cell by cell, row after row
    };
    const Case cases[] = {
        {"SmoothWt", {Matrix(1, 3, {1e308, -1e308, 1e308}), Matrix(1, 3, {1, -1, 1})}, {true, true, true}},
        {"MODensity", {Matrix(2, 2, {1e200, 1, 1, 1}), Matrix(1, 2, {1, 1})}, {true, false, false, false}},
        {"CubicSplines", {Matrix(1, 2, {0, 1e-320}), Matrix(1, 2, {0, 1})}, {false, true, false, false}},
        {"Diagonalize",
         {Matrix(2, 2, {1.7e308, 1.7e308, 1.7e308, 1.7e308})},
         {false, false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        host::Value answer = host.Call(c.function, c.arguments);
        ASSERT_TRUE(answer.IsArray());
        ASSERT_EQ(answer.cells.size(), c.num.size());
        for (std::size_t i = 0; i < c.num.size(); ++i) {
            const host::Value& cell = answer.cells[i];
            if (c.num[i]) {
                EXPECT_TRUE(cell.IsError()) << "cell " << i;
                EXPECT_EQ(cell.error, xlerrNum) << "cell " << i;
            } else {
                ASSERT_EQ(cell.kind, host::Value::Kind::Number) << "cell " << i;
                EXPECT_TRUE(std::isfinite(cell.number)) << "cell " << i;
            }
        }
        EXPECT_TRUE(host.Alerts().empty());
    }
}

TEST_F(XllTest, SumsPastTheLargestDoubleStillGiveTheAnswer)
{
    // The difference of the diagonal, -2e308, overflows.
    host::Value eigen = host.Call("Diagonalize", {Matrix(2, 2, {1e308, 1e308, 1e308, -1e308})});
    ASSERT_TRUE(eigen.IsArray());
    EXPECT_NEAR(eigen.At(2, 0).number, std::sqrt(2.0) * 1e308, 1e293);
    EXPECT_NEAR(eigen.At(2, 1).number, -std::sqrt(2.0) * 1e308, 1e293);

    // 1e200 squared times the empty orbital's 0.
    host::Value density = host.Call("MODensity", {Matrix(2, 2, {1e200, 1, 1, 1}), Matrix(1, 2, {0, 1})});
    ASSERT_TRUE(density.IsArray());
    for (const host::Value& cell : density.cells)
        EXPECT_EQ(cell.number, 1.0);

    // Window sums of 35e308 and 3e308.
    host::Value smoothed = host.Call("SmoothSG", {Matrix(5, 1, {1e308, 1e308, 1e308, 1e308, 1e308}),
                                                  host::Value::Number(1), host::Value::Number(0)});
    ASSERT_TRUE(smoothed.IsArray());
    for (const host::Value& cell : smoothed.cells)
        EXPECT_NEAR(cell.number, 1e308, 1e293);
    host::Value weighted = host.Call("SmoothWt", {Matrix(1, 3, {1e308, 1e308, 1e308}), Matrix(1, 3, {1, 1, 1})});
    ASSERT_TRUE(weighted.IsArray());
    for (const host::Value& cell : weighted.cells)
        EXPECT_NEAR(cell.number, 1e308, 1e293);
    EXPECT_TRUE(host.Alerts().empty());
}

}  // namespace
}  // namespace zantiq::testing
