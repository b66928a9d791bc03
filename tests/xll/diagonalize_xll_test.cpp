// Diagonalize called through the host, from the real module.
#include "xll_fixture.h"

#include <cmath>

namespace zantiq::testing {
namespace {

// Calls the function through the host with a square and a non-square matrix, and checks the array
// of eigenvectors above eigenvalues, or the error value with its alert.
TEST_F(XllTest, DiagonalizeAnswersAnArrayThatTheHostCopies)
{
    host::Value answer = host.Call("DIAGONALIZE", {Matrix(2, 2, {2, 1, 1, 2})});
    ASSERT_TRUE(answer.IsArray());
    ASSERT_EQ(answer.rows, 3u);
    ASSERT_EQ(answer.columns, 2u);
    EXPECT_NEAR(answer.At(2, 0).number, 3.0, 1e-15);
    EXPECT_NEAR(answer.At(2, 1).number, 1.0, 1e-15);
    // Doubles near 0.7071 lie about 1.1e-16 apart, so this tolerance accepts only the very double
    // that sqrt(0.5) gives.
    EXPECT_NEAR(answer.At(0, 1).number, std::sqrt(0.5), 1e-16);
    EXPECT_NEAR(answer.At(1, 1).number, -std::sqrt(0.5), 1e-16);
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(XllTest, DiagonalizeOfANonSquareRangeIsNotAvailable)
{
    host::Value answer = host.Call("Diagonalize", {Matrix(2, 3, {1, 2, 3, 4, 5, 6})});
    ASSERT_TRUE(answer.IsError());
    EXPECT_EQ(answer.error, xlerrNA);
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"Symmetric matrix must be square"});
}

}  // namespace
}  // namespace zantiq::testing
