// SMOOTHSG and its Savitzky-Golay filter: the argument checks, the weight
// tables against the least-squares weights worked out here, polynomials
// that every window and derivative must reproduce, the ends, windows that
// do not fit the data, the capacity, and every allocation failing in turn.
#include "numerics.h"
#include "addin_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zantiq::testing {
namespace {

using bridge::ErrorResult;

class SmoothSGTest : public AddinTest {
protected:
    XLOPER* Run(WORD rows, WORD columns, const std::vector<double>& values, WORD smoothNum, WORD derivNum)
    {
        FpArgument data(rows, columns, values);
        return SMOOTHSG(data.get(), smoothNum, derivNum);
    }
};

std::vector<double> Series(unsigned n, const std::function<double(double)>& f)
{
    std::vector<double> values(n);
    for (unsigned i = 0; i < n; ++i)
        values[i] = f(i);
    return values;
}

// The numbers of a result, cell after cell.
std::vector<double> Numbers(const XLOPER* result)
{
    std::vector<double> numbers;
    unsigned cells = static_cast<unsigned>(result->val.array.rows) * result->val.array.columns;
    for (unsigned i = 0; i < cells; ++i) {
        EXPECT_EQ(result->val.array.lparray[i].xltype, xltypeNum) << "cell " << i;
        numbers.push_back(result->val.array.lparray[i].val.num);
    }
    return numbers;
}

TEST_F(SmoothSGTest, ArgumentsOutOfRangeShowMessage10)
{
    struct Case {
        const char* what;
        WORD rows;
        WORD columns;
        WORD smoothNum;
        WORD derivNum;
    };
    const Case cases[] = {
        {"SmoothNum 0", 1, 20, 0, 0},
        {"SmoothNum 6", 1, 20, 6, 0},
        {"SmoothNum 32768 (a negative number from the dialog)", 1, 20, 32768, 0},
        {"SmoothNum 65535", 20, 1, 65535, 1},
        {"DerivNum 3", 20, 1, 1, 3},
        {"DerivNum 32768", 20, 1, 2, 32768},
        {"a 3 x 2 range", 3, 2, 1, 0},
        {"a 20 x 20 range", 20, 20, 1, 0},
        {"no cells", 0, 0, 1, 0},
        {"no rows", 0, 20, 1, 0},
        {"four points for the 5-point window", 1, 4, 1, 0},
        {"twelve points for the 13-point window", 12, 1, 5, 2},
        {"a single cell", 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> values(static_cast<std::size_t>(c.rows) * c.columns, 1.0);
        EXPECT_EQ(Run(c.rows, c.columns, values, c.smoothNum, c.derivNum), &ErrorResult);
        ExpectOneMessage(bridge::kMsgSmoothSG);
        EXPECT_EQ(AllocationCount(), 0) << "refused before anything was allocated";
    }
    EXPECT_EQ(ErrorResult.xltype, xltypeErr);
    EXPECT_EQ(ErrorResult.val.err, xlerrNA);
}

// Least squares over the window -m .. m with the orthogonal polynomials 1,
// k and k^2 - mean(k^2): the smoothed value at the centre, the slope and
// twice the curvature, each as weight[k] x data[k] summed.
double LeastSquaresWeight(int derivNum, int m, int k)
{
    double n = 2 * m + 1;
    double sumK2 = 0;
    for (int j = -m; j <= m; ++j)
        sumK2 += j * j;
    double mean = sumK2 / n;
    double sumP2 = 0;
    for (int j = -m; j <= m; ++j)
        sumP2 += (j * j - mean) * (j * j - mean);
    double p2 = k * k - mean;
    switch (derivNum) {
    case 0: return 1 / n + (0 - mean) * p2 / sumP2;
    case 1: return k / sumK2;
    default: return 2 * p2 / sumP2;
    }
}

TEST_F(SmoothSGTest, TablesHoldTheLeastSquaresWeights)
{
    for (int d = 0; d < numerics::kSGDerivatives; ++d) {
        for (int s = 1; s <= numerics::kSGWindows; ++s) {
            SCOPED_TRACE("DerivNum " + std::to_string(d) + ", SmoothNum " + std::to_string(s));
            const int m = s + 1;
            const double divisor = numerics::SGNormalizers[d][s - 1];
            for (int k = 0; k < numerics::kSGMaxWindow; ++k) {
                const int weight = numerics::SGWeights[d][s - 1][k];
                if (k < 2 * m + 1) {
                    EXPECT_NEAR(weight / divisor, LeastSquaresWeight(d, m, k - m), 1e-15) << "position " << k;
                } else {
                    EXPECT_EQ(weight, 0) << "position " << k << " lies beyond the window";
                }
            }
        }
    }
}

// Every window and derivative on data whose smoothed values and
// derivatives are known: a constant, a straight line and k^2.  Inside,
// each output is the polynomial's value or derivative at its point; the
// first and last h outputs repeat those at points h and n - h - 1.
TEST_F(SmoothSGTest, PolynomialsAreReproducedByEveryWindowAndDerivative)
{
    struct Polynomial {
        const char* name;
        std::function<double(double)> value, slope, curvature;
    };
    const Polynomial polynomials[] = {
        {"constant 3.5", [](double) { return 3.5; }, [](double) { return 0.0; }, [](double) { return 0.0; }},
        {"line", [](double k) { return k; }, [](double) { return 1.0; }, [](double) { return 0.0; }},
        {"line -2.5k + 7", [](double k) { return -2.5 * k + 7; }, [](double) { return -2.5; },
         [](double) { return 0.0; }},
        {"k^2", [](double k) { return k * k; }, [](double k) { return 2 * k; }, [](double) { return 2.0; }},
    };
    const unsigned n = 20;
    for (const Polynomial& p : polynomials) {
        std::vector<double> data = Series(n, p.value);
        for (WORD s = 1; s <= 5; ++s) {
            for (WORD d = 0; d <= 2; ++d) {
                SCOPED_TRACE(std::string(p.name) + ", SmoothNum " + std::to_string(s) + ", DerivNum " +
                             std::to_string(d));
                const auto& expected = d == 0 ? p.value : d == 1 ? p.slope : p.curvature;
                const unsigned h = s + 1;
                XLOPER* result = Run(1, n, data, s, d);
                ASSERT_NE(result, &ErrorResult);
                std::vector<double> outputs = Numbers(result);
                ASSERT_EQ(outputs.size(), n);
                for (unsigned i = 0; i < n; ++i) {
                    double want = expected(std::clamp(i, h, n - h - 1));
                    EXPECT_NEAR(outputs[i], want, 1e-13 * std::max(1.0, std::fabs(want))) << "point " << i;
                }
                XLAUTOFREE(result);
            }
        }
    }
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(SmoothSGTest, RowGivesRowAndColumnGivesColumnWithTheEndsRepeated)
{
    std::vector<double> line = Series(20, [](double k) { return k; });
    std::vector<double> expected = {2, 2, 2};
    for (int k = 3; k <= 16; ++k)
        expected.push_back(k);
    expected.insert(expected.end(), {17, 17, 17});

    for (bool row : {true, false}) {
        SCOPED_TRACE(row ? "row" : "column");
        XLOPER* result = row ? Run(1, 20, line, 1, 0) : Run(20, 1, line, 1, 0);
        ASSERT_NE(result, &ErrorResult);
        EXPECT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
        EXPECT_EQ(result->val.array.rows, row ? 1 : 20);
        EXPECT_EQ(result->val.array.columns, row ? 20 : 1);
        std::vector<double> outputs = Numbers(result);
        for (unsigned i = 0; i < 20; ++i)
            EXPECT_NEAR(outputs[i], expected[i], 1e-14 * 17) << "point " << i;
        XLAUTOFREE(result);
    }
}

// The weights lean the right way: on a falling line the slope is negative,
// and a single spike is spread as the weights of the window, mirrored.
TEST_F(SmoothSGTest, SpikeIsSpreadAsTheMirroredWeights)
{
    std::vector<double> spike(15, 0.0);
    spike[7] = 1.0;
    XLOPER* result = Run(15, 1, spike, 1, 1);
    ASSERT_NE(result, &ErrorResult);
    std::vector<double> outputs = Numbers(result);
    // Output i sees the spike at window position 7 - i + 2.
    const double slope[] = {0, 0, 0, 0, 0, 0.2, 0.1, 0, -0.1, -0.2, 0, 0, 0, 0, 0};
    for (unsigned i = 0; i < 15; ++i)
        EXPECT_NEAR(outputs[i], slope[i], 1e-16) << "point " << i;
    XLAUTOFREE(result);
}

TEST_F(SmoothSGTest, ExactlyTheWindowComputesTheMiddlePointOnly)
{
    XLOPER* result = Run(1, 5, {1, 2, 4, 8, 16}, 1, 0);
    ASSERT_NE(result, &ErrorResult);
    // (-3 x 1 + 12 x 2 + 17 x 4 + 12 x 8 - 3 x 16) / 35
    for (double output : Numbers(result))
        EXPECT_NEAR(output, 137.0 / 35.0, 1e-15 * 4);
    XLAUTOFREE(result);

    result = Run(13, 1, Series(13, [](double k) { return k * k * k; }), 5, 2);
    ASSERT_NE(result, &ErrorResult);
    // A cubic's second derivative at the middle point 6: 6 x 6.
    for (double output : Numbers(result))
        EXPECT_NEAR(output, 36.0, 1e-12);
    XLAUTOFREE(result);
}

// The filter itself leaves every output 0 when no point has a full window;
// SMOOTHSG refuses such data rather than answer those zeros.
TEST_F(SmoothSGTest, FilterWithoutAFullWindowGivesZeros)
{
    const double data[] = {5, 6, 7, 8, 9, 10};
    double output[6] = {1, 1, 1, 1, 1, 1};
    numerics::ApplySGFilter(data, 6, 2, 0, output);
    for (double value : output)
        EXPECT_EQ(value, 0.0);
}

TEST_F(SmoothSGTest, LargestDataIs6552Points)
{
    std::vector<double> data = Series(6553, [](double k) { return 0.5 * k; });
    EXPECT_EQ(Run(1, 6553, data, 3, 1), &ErrorResult);
    ExpectOneMessageWith(bridge::kMsgResultTooLarge, {"1", "6553"});
    EXPECT_EQ(AllocationCount(), 0) << "refused before anything was allocated";

    data.pop_back();
    XLOPER* result = Run(6552, 1, data, 3, 1);
    ASSERT_NE(result, &ErrorResult);
    EXPECT_EQ(result->val.array.rows, 6552);
    std::vector<double> outputs = Numbers(result);
    for (unsigned i : {0u, 4u, 3000u, 6547u, 6551u})
        EXPECT_NEAR(outputs[i], 0.5, 1e-15) << "point " << i;
    XLAUTOFREE(result);
}

TEST_F(SmoothSGTest, EveryAllocationFailureIsCleanlyRefused)
{
    ExpectCleanAllocationFailures([this] { return Run(1, 12, Series(12, [](double k) { return k; }), 2, 1); });
}

}  // namespace
}  // namespace zantiq::testing
