// SMOOTHWEIGHTS and its weighted smoother: the argument checks, weights
// that cannot be used, hand-computed cases, how a block of weights is read,
// the ends, the capacity, and every allocation failing in turn.
#include "numerics.h"
#include "addin_fixture.h"

#include <algorithm>
#include <cmath>

namespace zantiq::testing {
namespace {

using bridge::ErrorResult;

struct Shaped {
    WORD rows;
    WORD columns;
    std::vector<double> values;
};

Shaped Row(std::vector<double> values)
{
    return {1, static_cast<WORD>(values.size()), std::move(values)};
}

Shaped Column(std::vector<double> values)
{
    return {static_cast<WORD>(values.size()), 1, std::move(values)};
}

class SmoothWeightsTest : public AddinTest {
protected:
    XLOPER* Run(const Shaped& data, const Shaped& weights)
    {
        FpArgument dataArgument(data.rows, data.columns, data.values);
        FpArgument weightsArgument(weights.rows, weights.columns, weights.values);
        return SMOOTHWEIGHTS(dataArgument.get(), weightsArgument.get());
    }

    // Runs and expects an answer of the data's shape holding `expected`.
    void ExpectSmoothed(const Shaped& data, const Shaped& weights, const std::vector<double>& expected)
    {
        XLOPER* result = Run(data, weights);
        ASSERT_NE(result, &ErrorResult);
        EXPECT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
        EXPECT_EQ(result->val.array.rows, data.rows);
        EXPECT_EQ(result->val.array.columns, data.columns);
        ASSERT_EQ(expected.size(), data.values.size());
        for (unsigned i = 0; i < expected.size(); ++i) {
            double got = Number(result, data.rows == 1 ? 0 : i, data.rows == 1 ? i : 0);
            EXPECT_NEAR(got, expected[i], 1e-15 * std::max(1.0, std::fabs(expected[i]))) << "point " << i;
        }
        XLAUTOFREE(result);
        EXPECT_TRUE(TakeAlerts().empty());
    }
};

TEST_F(SmoothWeightsTest, UnusableArgumentsShowMessage11Once)
{
    struct Case {
        const char* what;
        Shaped data;
        Shaped weights;
    };
    const Case cases[] = {
        {"a 3 x 2 data range", {3, 2, {1, 2, 3, 4, 5, 6}}, Row({1, 2, 1})},
        {"data without cells", {0, 0, {}}, Row({1, 2, 1})},
        {"data without rows", {0, 5, {}}, Row({1, 2, 1})},
        {"weights without cells", Row({1, 2, 3}), {0, 0, {}}},
        {"four weights", Row({1, 2, 3, 4, 5, 6}), Row({1, 1, 1, 1})},
        {"two weights in a column", Column({1, 2, 3, 4, 5, 6}), Column({1, 1})},
        {"five weights for three points", Row({1, 2, 3}), Row({1, 1, 1, 1, 1})},
        {"seven weights for three points (h beyond the data)", Row({1, 2, 3}), Row({1, 1, 1, 1, 1, 1, 1})},
        {"three weights for a single cell", {1, 1, {4}}, Row({1, 2, 1})},
        {"weights that sum to 0", Row({1, 5, 2, 8, 3}), Row({1, -2, 1})},
        {"weights that are all 0", Row({1, 5, 2, 8, 3}), Row({0, 0, 0})},
        {"weights summing to 5.6e-17, 0 but for rounding", Column({1, 2, 3, 4, 5, 6, 7}), Column({0.1, 0.2, -0.3})},
        {"weights summing to -2.8e-17, 0 but for rounding", Row({1, 2, 3, 4, 5}), Row({0.3, -0.1, -0.2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        long before = AllocationCount();
        EXPECT_EQ(Run(c.data, c.weights), &ErrorResult);
        ExpectOneMessage(bridge::kMsgSmoothWt);
        EXPECT_EQ(AllocationCount(), before) << "refused before anything was allocated";
    }
}

// A sum is 0 when it is within m eps (|w_0| + ... + |w_(m-1)|) of 0, the
// rounding that adding the weights can leave; a small sum beyond that is a
// sum, and magnitudes whose total passes the largest double do not make
// the test overflow.
TEST_F(SmoothWeightsTest, ZeroSumIsJudgedAgainstTheRoundingOfItsTerms)
{
    struct Case {
        const char* what;
        std::vector<double> weights;
        bool usable;
    };
    const double large = 1e308;
    const Case cases[] = {
        {"1, 2, 1", {1, 2, 1}, true},
        {"an exact 0", {1, -2, 1}, false},
        {"0.1, 0.2, -0.3: 5.6e-17", {0.1, 0.2, -0.3}, false},
        {"a sum of 2^-40, exact", {1, -2, 1 + std::ldexp(1.0, -40)}, true},
        {"a sum of 16 eps, above 3 eps x 4 = 12 eps", {1, -2, 1 + 16 * std::ldexp(1.0, -52)}, true},
        {"a sum of 2 eps, below 12 eps", {1, -2, 1 + 2 * std::ldexp(1.0, -52)}, false},
        {"1e308, -1e308, 1e308: magnitudes past the largest double", {large, -large, large}, true},
        {"1e308, 1e308, -1e308, -1e308, 0: 0, though the sum in doubles overflows",
         {large, large, -large, -large, 0}, false},
        {"1e308, 1e308, 1e308: a sum past the largest double", {large, large, large}, true},
        {"weights of 1e-310 (below the normal range)", {1e-310, 1e-310, 1e-310}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double sum = 0.0;
        for (double w : c.weights)
            sum += w;
        EXPECT_EQ(numerics::UsableWeights(c.weights.data(), static_cast<WORD>(c.weights.size()), 5, sum), c.usable);
    }
    // The large weights smooth constant data to itself.
    ExpectSmoothed(Row({0.5, 0.5, 0.5, 0.5, 0.5}), Row({large, -large, large}), {0.5, 0.5, 0.5, 0.5, 0.5});
}

TEST_F(SmoothWeightsTest, HandComputedCases)
{
    // (1 x 0 + 2 x 4 + 1 x 0) / 4 at the spike, 1 beside it, the ends repeat.
    ExpectSmoothed(Row({0, 0, 4, 0, 0}), Row({1, 2, 1}), {1, 1, 2, 1, 1});
    // A single weight: each value times w over w.
    ExpectSmoothed(Column({3.25, -1, 7e10, 0, 1e-9}), Row({2.5}), {3.25, -1, 7e10, 0, 1e-9});
    // The last weight applies to the latest point: the series moves left.
    ExpectSmoothed(Row({1, 2, 3, 4, 5}), Row({0, 0, 1}), {3, 3, 4, 5, 5});
    ExpectSmoothed(Row({1, 2, 3, 4, 5}), Column({1, 0, 0}), {1, 1, 2, 3, 3});
    // Negative weights: -a + 3b - c over 1.
    ExpectSmoothed(Row({1, 4, 9, 16, 25, 36}), Row({-1, 3, -1}), {2, 2, 7, 14, 23, 23});
    // A five-point moving average: the first and last two repeat.
    ExpectSmoothed(Column({2, 4, 6, 8, 10, 12, 14}), Column({1, 1, 1, 1, 1}), {6, 6, 6, 8, 10, 10, 10});
    // As many weights as points: the middle point, everywhere.
    ExpectSmoothed(Row({3, 1, 4, 1, 5}), Row({1, 2, 3, 2, 1}), std::vector<double>(5, 24.0 / 9.0));
}

TEST_F(SmoothWeightsTest, BlockOfWeightsGivesItsFirstValuesInStorageOrder)
{
    // 2 x 3: M is 3, the first row.
    ExpectSmoothed(Row({0, 0, 4, 0, 0}), {2, 3, {1, 2, 1, 9, 9, 9}}, {1, 1, 2, 1, 1});
    // 3 x 2: M is 3, the values 1, 2 of the first row and 1 of the second.
    ExpectSmoothed(Row({0, 0, 4, 0, 0}), {3, 2, {1, 2, 1, 7, 8, 8}}, {1, 1, 2, 1, 1});
}

// 1, 2, 1 over k^2 gives k^2 + 1/2 wherever the window fits, on data long
// enough for every point to be reached both in groups and one at a time.
TEST_F(SmoothWeightsTest, QuadraticIsRaisedByTheWindowsSecondMoment)
{
    for (WORD n : {3, 9, 17, 40}) {
        SCOPED_TRACE(std::to_string(n) + " points");
        std::vector<double> data(n);
        std::vector<double> expected(n);
        for (unsigned k = 0; k < n; ++k) {
            data[k] = static_cast<double>(k) * k;
            double centre = std::clamp<double>(k, 1, n - 2);
            expected[k] = centre * centre + 0.5;
        }
        ExpectSmoothed(Column(data), Row({1, 2, 1}), expected);
    }
}

TEST_F(SmoothWeightsTest, LargestDataIs6552Points)
{
    std::vector<double> data(6553, 2.0);
    EXPECT_EQ(Run(Row(data), Row({1, 2, 1})), &ErrorResult);
    ExpectOneMessageWith(bridge::kMsgResultTooLarge, {"1", "6553"});
    EXPECT_EQ(AllocationCount(), 0) << "refused before anything was allocated";

    data.pop_back();
    ExpectSmoothed(Column(data), Row({1, 2, 3, 2, 1}), data);
}

TEST_F(SmoothWeightsTest, EveryAllocationFailureIsCleanlyRefused)
{
    ExpectCleanAllocationFailures([this] { return Run(Row({1, 5, 2, 8, 3, 9, 4}), Row({1, 2, 1})); });
}

}  // namespace
}  // namespace zantiq::testing
