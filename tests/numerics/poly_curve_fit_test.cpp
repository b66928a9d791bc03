// POLYCURVEFIT and its cores: the answer's layout in columns and rows, fits
// with answers known by hand, the argument checks, the capacity, the
// determinant's clamp and the singularity indicator, the statistics where
// r^2 is undefined or rounds below 0, exactly singular normal matrices,
// overflow, and every allocation failing in turn.
#include "numerics.h"
#include "addin_fixture.h"
#include "vector_paths.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

using bridge::ErrorResult;

class PolyCurveFitTest : public AddinTest {
protected:
    // Fits y against x given as rows x columns arrays.
    XLOPER* Fit(WORD rows, WORD columns, const std::vector<double>& x, const std::vector<double>& y, WORD order)
    {
        FpArgument xs(rows, columns, x);
        FpArgument ys(rows, columns, y);
        return POLYCURVEFIT(xs.get(), ys.get(), order);
    }

    XLOPER* FitColumn(const std::vector<double>& x, const std::vector<double>& y, WORD order)
    {
        return Fit(static_cast<WORD>(x.size()), 1, x, y, order);
    }

    XLOPER* FitRow(const std::vector<double>& x, const std::vector<double>& y, WORD order)
    {
        return Fit(1, static_cast<WORD>(x.size()), x, y, order);
    }
};

// The answer read the same way in either orientation: lane 0 the fitted
// values, 1 the residuals, 2 the coefficients and statistics.
bool InColumns(const XLOPER* result)
{
    return result->val.array.columns == 3;  // m >= 6, so never 3 x 3
}

double At(const XLOPER* result, unsigned lane, unsigned index)
{
    return InColumns(result) ? Number(result, index, lane) : Number(result, lane, index);
}

unsigned Length(const XLOPER* result)
{
    return InColumns(result) ? result->val.array.rows : result->val.array.columns;
}

// The named cells of lane 2 for a fit of p terms.
double Coefficient(const XLOPER* r, unsigned j) { return At(r, 2, j); }
double StandardError(const XLOPER* r, unsigned p, unsigned j) { return At(r, 2, p + j); }
double S(const XLOPER* r, unsigned p) { return At(r, 2, 2 * p); }
double RSquared(const XLOPER* r, unsigned p) { return At(r, 2, 2 * p + 1); }
double R(const XLOPER* r, unsigned p) { return At(r, 2, 2 * p + 2); }
double Indicator(const XLOPER* r, unsigned p) { return At(r, 2, 2 * p + 3); }

void ExpectEveryCellFinite(const XLOPER* result)
{
    const std::size_t cells = static_cast<std::size_t>(result->val.array.rows) * result->val.array.columns;
    for (std::size_t i = 0; i < cells; ++i) {
        EXPECT_EQ(result->val.array.lparray[i].xltype, xltypeNum) << "cell " << i;
        EXPECT_TRUE(std::isfinite(result->val.array.lparray[i].val.num)) << "cell " << i;
    }
}

// ==== Layout ===============================================================

TEST_F(PolyCurveFitTest, ThreePointsOfALineFillAnEightByThreeColumnAnswer)
{
    XLOPER* result = FitColumn({0, 1, 2}, {2, 5, 8}, 1);
    ASSERT_NE(result, &ErrorResult);
    EXPECT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
    ASSERT_EQ(result->val.array.rows, 8);
    ASSERT_EQ(result->val.array.columns, 3);
    const double tol = 1e-14;
    const double fitted[] = {2, 5, 8};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_NEAR(Number(result, i, 0), fitted[i], tol);
        EXPECT_NEAR(Number(result, i, 1), 0.0, tol);
    }
    for (unsigned i = 3; i < 8; ++i) {
        EXPECT_EQ(Number(result, i, 0), 0.0) << "row " << i + 1;
        EXPECT_EQ(Number(result, i, 1), 0.0) << "row " << i + 1;
    }
    EXPECT_NEAR(Number(result, 0, 2), 2.0, tol);
    EXPECT_NEAR(Number(result, 1, 2), 3.0, tol);
    EXPECT_NEAR(Number(result, 2, 2), 0.0, tol);  // standard errors
    EXPECT_NEAR(Number(result, 3, 2), 0.0, tol);
    EXPECT_NEAR(Number(result, 4, 2), 0.0, tol);  // s
    EXPECT_NEAR(Number(result, 5, 2), 1.0, tol);  // r^2
    EXPECT_NEAR(Number(result, 6, 2), 1.0, tol);  // r
    EXPECT_EQ(Number(result, 7, 2), 0.0);         // det N = 6
    XLAUTOFREE(result);
}

TEST_F(PolyCurveFitTest, RowsGiveTheExactTransposeOfColumns)
{
    struct Case {
        const char* name;
        std::vector<double> x;
        std::vector<double> y;
        WORD order;
    };
    const Case cases[] = {
        {"n below 2 order + 6", {0, 1, 2}, {2, 5, 8}, 1},
        {"n above 2 order + 6", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5}, 2},
        {"order 0", {4, 9}, {1, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XLOPER* column = FitColumn(c.x, c.y, c.order);
        XLOPER* row = FitRow(c.x, c.y, c.order);
        ASSERT_NE(column, &ErrorResult);
        ASSERT_NE(row, &ErrorResult);
        ASSERT_EQ(row->val.array.rows, 3);
        ASSERT_EQ(row->val.array.columns, column->val.array.rows);
        ASSERT_EQ(column->val.array.columns, 3);
        for (unsigned i = 0; i < column->val.array.rows; ++i) {
            for (unsigned lane = 0; lane < 3; ++lane)
                EXPECT_EQ(Number(row, lane, i), Number(column, i, lane)) << "place " << i << ", lane " << lane;
        }
        XLAUTOFREE(column);
        XLAUTOFREE(row);
    }
}

TEST_F(PolyCurveFitTest, TenPointsOfOrderTwoUseTheThirdColumnExactly)
{
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 1; i <= 10; ++i) {
        x.push_back(i);
        y.push_back(1 - 2.0 * i + 0.5 * i * i);
    }
    XLOPER* result = FitColumn(x, y, 2);
    ASSERT_NE(result, &ErrorResult);
    ASSERT_EQ(result->val.array.rows, 10);
    ASSERT_EQ(result->val.array.columns, 3);
    EXPECT_NEAR(Number(result, 0, 2), 1.0, 1e-12);
    EXPECT_NEAR(Number(result, 1, 2), -2.0, 1e-12);
    EXPECT_NEAR(Number(result, 2, 2), 0.5, 1e-13);
    for (unsigned row = 3; row < 7; ++row)
        EXPECT_NEAR(Number(result, row, 2), 0.0, 1e-12) << "standard errors and s";
    EXPECT_NEAR(Number(result, 7, 2), 1.0, 1e-14);
    EXPECT_NEAR(Number(result, 8, 2), 1.0, 1e-14);
    EXPECT_EQ(Number(result, 9, 2), 0.0) << "the indicator in the last row";
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_NEAR(Number(result, i, 0), y[i], 1e-12);
    XLAUTOFREE(result);
}

// Two 4 x 2 arrays hold eight values, of which the first four in row order
// are the points; the rest are never read.
TEST_F(PolyCurveFitTest, FourByTwoArraysUseTheirFirstFourValues)
{
    XLOPER* wide = Fit(4, 2, {0, 1, 2, 3, 1e300, -1e300, 7, 8}, {1, 3, 2, 5, 1e300, 4, -9, 1e-300}, 1);
    XLOPER* column = FitColumn({0, 1, 2, 3}, {1, 3, 2, 5}, 1);
    ASSERT_NE(wide, &ErrorResult);
    ASSERT_NE(column, &ErrorResult);
    ASSERT_EQ(wide->val.array.rows, 8);
    ASSERT_EQ(wide->val.array.columns, 3);
    for (unsigned i = 0; i < 8; ++i) {
        for (unsigned lane = 0; lane < 3; ++lane)
            EXPECT_EQ(Number(wide, i, lane), Number(column, i, lane));
    }
    XLAUTOFREE(wide);
    XLAUTOFREE(column);
}

// ==== Fits with answers known by hand =====================================

// y = 2, 4, 5, 4, 5 at x = 1 .. 5: the line 2.2 + 0.6 x, SSE 2.4, total 6.
TEST_F(PolyCurveFitTest, ScatteredLineMatchesTheHandComputation)
{
    XLOPER* result = FitColumn({1, 2, 3, 4, 5}, {2, 4, 5, 4, 5}, 1);
    ASSERT_NE(result, &ErrorResult);
    ASSERT_EQ(Length(result), 8u);
    const double tol = 1e-13;
    const double fitted[] = {2.8, 3.4, 4.0, 4.6, 5.2};
    const double residuals[] = {0.8, -0.6, -1.0, 0.6, 0.2};  // fitted minus observed
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_NEAR(At(result, 0, i), fitted[i], tol);
        EXPECT_NEAR(At(result, 1, i), residuals[i], tol);
    }
    const double s = std::sqrt(2.4 / 3);
    EXPECT_NEAR(Coefficient(result, 0), 2.2, tol);
    EXPECT_NEAR(Coefficient(result, 1), 0.6, tol);
    EXPECT_NEAR(StandardError(result, 2, 0), s * std::sqrt(1.0 / 5 + 9.0 / 10), tol);  // Sxx = 10
    EXPECT_NEAR(StandardError(result, 2, 1), s / std::sqrt(10.0), tol);
    EXPECT_NEAR(S(result, 2), s, tol);
    EXPECT_NEAR(RSquared(result, 2), 0.6, tol);
    EXPECT_NEAR(R(result, 2), std::sqrt(0.6), tol);
    EXPECT_EQ(Indicator(result, 2), 0.0);
    XLAUTOFREE(result);
}

TEST_F(PolyCurveFitTest, TwoPointsOfOrderZeroGiveTheMeanAndSampleDeviation)
{
    // y = 1, 4: mean 2.5, sample standard deviation sqrt(4.5), SE s / sqrt 2.
    for (bool inColumns : {true, false}) {
        SCOPED_TRACE(inColumns ? "column" : "row");
        XLOPER* result = inColumns ? FitColumn({3, 7}, {1, 4}, 0) : FitRow({3, 7}, {1, 4}, 0);
        ASSERT_NE(result, &ErrorResult);
        EXPECT_EQ(InColumns(result), inColumns);
        ASSERT_EQ(Length(result), 6u);
        EXPECT_NEAR(Coefficient(result, 0), 2.5, 1e-15);
        EXPECT_NEAR(StandardError(result, 1, 0), 1.5, 1e-15);
        EXPECT_NEAR(S(result, 1), std::sqrt(4.5), 1e-15);
        EXPECT_NEAR(RSquared(result, 1), 0.0, 1e-15);
        EXPECT_EQ(Indicator(result, 1), 0.0);
        EXPECT_NEAR(At(result, 1, 0), 1.5, 1e-15);
        EXPECT_NEAR(At(result, 1, 1), -1.5, 1e-15);
        XLAUTOFREE(result);
    }
}

TEST_F(PolyCurveFitTest, ExactPolynomialsAreRecovered)
{
    struct Case {
        const char* name;
        std::vector<double> x;
        std::vector<double> a;  // a_0 .. a_order
        double tol;
    };
    const Case cases[] = {
        {"constant", {-1, 0.5, 2, 3}, {-7.25}, 1e-14},
        {"cubic", {-3, -2, -1, 0, 1, 2, 3}, {4, -1, 0.5, 0.25}, 1e-12},
        {"quartic at uneven x", {0.1, 0.4, 0.5, 1.3, 1.7, 2.2, 2.9, 3.0}, {1, 0, -2, 0, 0.125}, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> y;
        for (double xi : c.x) {
            double value = 0;
            for (std::size_t k = c.a.size(); k-- > 0;)
                value = value * xi + c.a[k];
            y.push_back(value);
        }
        const auto order = static_cast<WORD>(c.a.size() - 1);
        const auto p = static_cast<unsigned>(c.a.size());
        XLOPER* result = FitColumn(c.x, y, order);
        ASSERT_NE(result, &ErrorResult);
        for (unsigned j = 0; j < p; ++j)
            EXPECT_NEAR(Coefficient(result, j), c.a[j], c.tol) << "a_" << j;
        for (unsigned i = 0; i < c.x.size(); ++i)
            EXPECT_NEAR(At(result, 1, i), 0.0, c.tol);
        EXPECT_NEAR(S(result, p), 0.0, c.tol);
        EXPECT_NEAR(RSquared(result, p), 1.0, c.tol);
        EXPECT_EQ(Indicator(result, p), 0.0);
        XLAUTOFREE(result);
    }
}

// ==== Argument checks and capacity ========================================

TEST_F(PolyCurveFitTest, BadArgumentsShowMessage9AndAllocateNothing)
{
    struct Case {
        const char* name;
        WORD xRows, xColumns, yRows, yColumns;
        std::vector<double> x;
        std::vector<double> y;
        WORD order;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> five = {1, 2, 3, 4, 5};
    const Case cases[] = {
        {"column against row", 5, 1, 1, 5, five, five, 1},
        {"row counts differ", 5, 1, 4, 1, five, five, 1},
        {"column counts differ", 2, 2, 2, 3, five, {1, 2, 3, 4, 5, 6}, 0},
        {"one cell", 1, 1, 1, 1, {1}, {1}, 0},
        {"two points of a line", 2, 1, 2, 1, {1, 2}, {1, 2}, 1},
        {"order n - 1", 5, 1, 5, 1, five, five, 4},
        {"order 32768", 5, 1, 5, 1, five, five, 32768},
        {"order 65535", 5, 1, 5, 1, five, five, 65535},
        {"no cells", 0, 0, 0, 0, {}, {}, 0},
        {"five rows without columns", 5, 0, 5, 0, {}, {}, 0},
        {"five columns without rows", 0, 5, 0, 5, {}, {}, 1},
        {"x not a number", 5, 1, 5, 1, {1, nan, 3, 4, 5}, five, 1},
        {"y infinite", 5, 1, 5, 1, five, {1, 2, -inf, 4, 5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FpArgument x(c.xRows, c.xColumns, c.x);
        FpArgument y(c.yRows, c.yColumns, c.y);
        long before = AllocationCount();
        EXPECT_EQ(POLYCURVEFIT(x.get(), y.get(), c.order), &ErrorResult);
        ExpectOneMessage(bridge::kMsgPolyCurveFit);
        EXPECT_EQ(AllocationCount(), before);
    }
    EXPECT_EQ(ErrorResult.xltype, xltypeErr);
    EXPECT_EQ(ErrorResult.val.err, xlerrNA);
}

TEST_F(PolyCurveFitTest, AnswersBeyondTheCapacityAreRefusedBeforeAllocating)
{
    auto line = [](std::size_t n, std::vector<double>& x, std::vector<double>& y) {
        x.clear();
        y.clear();
        for (std::size_t i = 0; i < n; ++i) {
            x.push_back(static_cast<double>(i) / static_cast<double>(n));
            y.push_back(1 + 2 * x.back());
        }
    };
    std::vector<double> x;
    std::vector<double> y;
    struct Case {
        std::size_t n;
        WORD order;  // m = max(n, 2 order + 6) > 2184
        const char* rows;  // m, as the message names it
    };
    for (Case c : {Case{2185, 1, "2185"}, Case{2000, 1090, "2186"}, Case{65535, 0, "65535"}}) {
        SCOPED_TRACE("n " + std::to_string(c.n) + ", order " + std::to_string(c.order));
        line(c.n, x, y);
        long before = AllocationCount();
        EXPECT_EQ(FitColumn(x, y, c.order), &ErrorResult);
        ExpectOneMessageWith(bridge::kMsgResultTooLarge, {c.rows, "3"});
        EXPECT_EQ(AllocationCount(), before);
    }

    // The largest answer; the raw powers of order 10 on [0, 1) are badly
    // conditioned, so only the fitted values are held close.
    line(2184, x, y);
    struct Fits {
        WORD order;
        double tol;
    };
    for (Fits f : {Fits{1, 1e-12}, Fits{10, 1e-6}}) {
        SCOPED_TRACE("order " + std::to_string(f.order));
        XLOPER* result = FitRow(x, y, f.order);
        ASSERT_NE(result, &ErrorResult);
        EXPECT_EQ(result->val.array.rows, 3);
        EXPECT_EQ(result->val.array.columns, 2184);
        for (unsigned i : {0u, 1000u, 2183u})
            EXPECT_NEAR(At(result, 0, i), y[i], f.tol) << "point " << i;
        XLAUTOFREE(result);
    }
    EXPECT_TRUE(TakeAlerts().empty());
}

// ==== Determinant and singularity indicator ===============================

// The normal equations, summed on the upper triangle and mirrored, to the
// bit the plain loops over every entry: from 0.0, one point after another,
// on every vector path.  Point counts on both sides of the groups of four,
// orders up to 19 (column blocks of four and eight, full and cut short);
// every fifth x is -0 (the first of all), so that signed zeros are added
// too, and a single point's sums of -0 are +0.
TEST_F(PolyCurveFitTest, NormalEquationsAreThePlainSumsToTheBit)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    for (std::size_t terms = 1; terms <= 20; ++terms) {
        for (std::size_t n : {1u, 3u, 4u, 5u, 8u, 11u, 37u}) {
            SCOPED_TRACE(std::to_string(terms) + " terms, " + std::to_string(n) + " points");
            std::vector<double> design(n * terms);
            std::vector<double> y(n);
            for (std::size_t k = 0; k < n; ++k) {
                const double x = k % 5 == 0 ? -0.0 : value(random);
                double power = 1.0;
                for (std::size_t j = 0; j < terms; ++j, power *= x)
                    design[k * terms + j] = power;
                y[k] = value(random);
            }
            std::vector<double> plainNormal(terms * terms, 0.0);
            std::vector<double> plainRhs(terms, 0.0);
            for (std::size_t k = 0; k < n; ++k) {
                const double* z = &design[k * terms];
                for (std::size_t i = 0; i < terms; ++i) {
                    for (std::size_t j = 0; j < terms; ++j)
                        plainNormal[i * terms + j] += z[j] * z[i];
                    plainRhs[i] += z[i] * y[k];
                }
            }
            OnEveryVectorPath([&] {
                std::vector<double> normal(terms * terms, -1.0);
                std::vector<double> rhs(terms, -1.0);
                numerics::FormNormalEquations(design.data(), y.data(), n, terms, normal.data(), rhs.data());
                for (std::size_t e = 0; e < terms * terms; ++e)
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(normal[e]), std::bit_cast<std::uint64_t>(plainNormal[e]))
                        << "entry (" << e / terms << ", " << e % terms << ")";
                for (std::size_t i = 0; i < terms; ++i)
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(rhs[i]), std::bit_cast<std::uint64_t>(plainRhs[i]))
                        << "b " << i;
            });
        }
    }
}

TEST_F(PolyCurveFitTest, DeterminantIsClampedFromAboveOnly)
{
    struct Case {
        const char* name;
        std::vector<double> diagonal;
        double determinant;  // with the running value held at 1e100
    };
    const Case cases[] = {
        {"passes 1e100 and comes back", {1e60, 1e60, 1e-30}, 1e70},
        {"negative, never clamped", {-1e60, 1e60, 1e-30}, -1e90},
        {"below the ceiling", {2, 3, 0.5}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WORD p = 3;
        std::vector<double> n(9, 0.0);
        std::vector<double> b = {1, 1, 1};
        std::vector<double> w(9);
        for (unsigned i = 0; i < p; ++i)
            n[i * p + i] = c.diagonal[i];
        double det = 0;
        ASSERT_TRUE(numerics::GaussJordanSolve(n.data(), b.data(), w.data(), p, det));
        EXPECT_NEAR(det, c.determinant, std::fabs(c.determinant) * 1e-15);
        for (unsigned i = 0; i < p; ++i) {
            EXPECT_NEAR(b[i], 1 / c.diagonal[i], std::fabs(1 / c.diagonal[i]) * 1e-15);
            EXPECT_NEAR(w[i * p + i], 1 / c.diagonal[i], std::fabs(1 / c.diagonal[i]) * 1e-15);
            EXPECT_EQ(n[i * p + i], c.diagonal[i]) << "N is left unchanged";
        }
    }
}

TEST_F(PolyCurveFitTest, OffDiagonalPivotFlipsTheSignAndIsUndone)
{
    // [[1, 3], [4, 2]]: the first pivot is 4 at row 1, column 0.
    const double n[] = {1, 3, 4, 2};
    double b[] = {7, 8};  // x = (1, 2)
    double w[4];
    double det = 0;
    ASSERT_TRUE(numerics::GaussJordanSolve(n, b, w, 2, det));
    EXPECT_NEAR(det, -10.0, 1e-14);
    EXPECT_NEAR(b[0], 1.0, 1e-15);
    EXPECT_NEAR(b[1], 2.0, 1e-15);
    const double inverse[] = {-0.2, 0.3, 0.4, -0.1};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_NEAR(w[i], inverse[i], 1e-16);
}

// The Vandermonde determinants by Cauchy-Binet: det(Z^T Z) is the sum over
// the p-point subsets S of prod_{i<j in S} (x_j - x_i)^2.
double GramDeterminant(const std::vector<double>& x, std::size_t p)
{
    const std::size_t n = x.size();
    double sum = 0;
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        if (static_cast<std::size_t>(std::popcount(mask)) != p)
            continue;
        double product = 1;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if ((mask >> i & 1) && (mask >> j & 1))
                    product *= (x[j] - x[i]) * (x[j] - x[i]);
        sum += product;
    }
    return sum;
}

TEST_F(PolyCurveFitTest, LargeXKeepsTheIndicatorAtZeroThroughTheClamp)
{
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 1; i <= 10; ++i) {
        x.push_back(100.0 * i);
        y.push_back(std::sin(i));
    }
    const std::size_t p = 9;
    ASSERT_GT(GramDeterminant(x, p), 1e150) << "the true determinant lies far beyond the ceiling";

    std::vector<double> n(p * p, 0.0);
    std::vector<double> b(p, 0.0);
    for (double xi : x) {
        std::vector<double> z(p, 1.0);
        for (std::size_t k = 1; k < p; ++k)
            z[k] = z[k - 1] * xi;
        for (std::size_t i = 0; i < p; ++i)
            for (std::size_t j = 0; j < p; ++j)
                n[i * p + j] += z[j] * z[i];
    }
    std::vector<double> w(p * p);
    double det = 0;
    ASSERT_TRUE(numerics::GaussJordanSolve(n.data(), b.data(), w.data(), static_cast<WORD>(p), det));
    EXPECT_LT(det, 1e100);
    EXPECT_GT(det, 1e-7);

    XLOPER* result = FitColumn(x, y, 8);
    ASSERT_NE(result, &ErrorResult);
    EXPECT_EQ(Indicator(result, 9), 0.0);
    ExpectEveryCellFinite(result);
    XLAUTOFREE(result);
}

TEST_F(PolyCurveFitTest, TinyXSetsTheIndicatorThoughTheFitIsGood)
{
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 0; i <= 10; ++i) {
        x.push_back(0.001 * i);
        y.push_back(x.back() * x.back() + 1);
    }
    ASSERT_LT(GramDeterminant(x, 3), 1e-7);
    XLOPER* result = FitColumn(x, y, 2);
    ASSERT_NE(result, &ErrorResult);
    EXPECT_EQ(Indicator(result, 3), 1.0);
    EXPECT_NEAR(Coefficient(result, 0), 1.0, 1e-12);
    EXPECT_NEAR(Coefficient(result, 1), 0.0, 1e-9);
    EXPECT_NEAR(Coefficient(result, 2), 1.0, 1e-7);
    XLAUTOFREE(result);
}

// ==== Where the statistics or the elimination have no value ===============

TEST_F(PolyCurveFitTest, RSquaredWhereItIsUndefinedOrRoundsBelowZero)
{
    struct Case {
        const char* name;
        std::vector<double> x;
        std::vector<double> y;
        WORD order;
        double rSquared;
        double tol;
    };
    const Case cases[] = {
        // 0 / 0: the curve meets every point, so all is explained.
        {"every y equal", {1, 2, 3, 4, 5}, {0.1, 0.1, 0.1, 0.1, 0.1}, 1, 1.0, 0.0},
        {"every y equal, order 0", {1, 2, 3}, {-3, -3, -3}, 0, 1.0, 0.0},
        // Here the sums leave a tiny total and rounding an SSE of its size.
        {"every y equal, x far from 0", {1000, 1010, 1020, 1030, 1040, 1050, 1060, 1070},
         std::vector<double>(8, 1.1), 4, 1.0, 0.0},
        // Order 0: the mean explains nothing, and r^2 is 0 exactly.
        {"order 0", {1, 2, 3}, {0.2, 0.1, 0.31}, 0, 0.0, 0.0},
        // The sums of y and y^2 cancel to 0; about the mean the total is 5.
        {"large y, small spread", {0, 1, 2, 3}, {1e9, 1e9 + 1, 1e9 + 2, 1e9 + 3}, 1, 1.0, 1e-12},
        {"large y, scattered", {0, 1, 2, 3}, {1e9, 1e9 + 1, 1e9 + 3, 1e9 + 2}, 1, 0.64, 1e-6},
        // Every square is below the smallest double: as if y were equal.
        {"squares underflow", {1, 2, 3}, {1e-300, 2e-300, 3e-300}, 1, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XLOPER* result = FitColumn(c.x, c.y, c.order);
        ASSERT_NE(result, &ErrorResult);
        const unsigned p = c.order + 1u;
        ExpectEveryCellFinite(result);
        EXPECT_NEAR(RSquared(result, p), c.rSquared, c.tol);
        EXPECT_NEAR(R(result, p), std::sqrt(c.rSquared), std::sqrt(c.tol));
        XLAUTOFREE(result);
    }
}

// An r^2 below 0 is held at 0.  Exact least squares never leaves the
// residual sum above the total about the mean; rounding can, by a hair, so
// the clamp is shown here on coefficients that fit worse than the mean.
TEST_F(PolyCurveFitTest, RSquaredBelowZeroIsHeldAtZero)
{
    const double design[] = {1, 1, 1};
    const double y[] = {0, 2, 1};
    const double inverse[] = {1.0 / 3};
    double coefficients[] = {5};
    double fitted[3], residuals[3], errors[1];
    numerics::PolyFit fit{coefficients, fitted, residuals, errors, 0, 0, 0, 0};
    numerics::FitStatistics(design, y, inverse, 3, 1, fit);
    EXPECT_EQ(fit.rSquared, 0.0);
    EXPECT_EQ(fit.r, 0.0);
    EXPECT_EQ(residuals[1], 3.0) << "fitted minus observed";
}

// When x takes one value only, the powers of x are multiples of the
// constant term and the pivot search runs out; the terms never pivoted are
// 0, the curve is the mean of y, and the indicator reads 1.
TEST_F(PolyCurveFitTest, ExactlySingularNormalMatrixStillAnswers)
{
    struct Case {
        const char* name;
        double x;
        WORD order;
        unsigned pivoted;  // the one term that takes the whole fit
    };
    const Case cases[] = {
        {"x = 0, order 1", 0.0, 1, 0},
        {"x = 0, order 3", 0.0, 3, 0},
        {"x = 2, order 2", 2.0, 2, 2},  // 16 n, the largest entry of N
    };
    const std::vector<double> y = {1, 2, 6, 3, 3};  // mean 3, SSE 14
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned p = c.order + 1u;
        XLOPER* result = FitColumn(std::vector<double>(5, c.x), y, c.order);
        ASSERT_NE(result, &ErrorResult);
        ExpectEveryCellFinite(result);
        // The pivoted term alone: c x^j = 3 with the standard error of a mean.
        const double s = std::sqrt(14.0 / (5.0 - p));
        const double scale = c.pivoted == 0 ? 1.0 : std::pow(c.x, c.pivoted);
        for (unsigned j = 0; j < p; ++j) {
            const bool pivoted = j == c.pivoted;
            EXPECT_NEAR(Coefficient(result, j), pivoted ? 3.0 / scale : 0.0, 1e-14) << "a_" << j;
            EXPECT_NEAR(StandardError(result, p, j), pivoted ? s / std::sqrt(5.0) / scale : 0.0, 1e-14)
                << "standard error of a_" << j;
        }
        for (unsigned i = 0; i < 5; ++i)
            EXPECT_NEAR(At(result, 0, i), 3.0, 1e-14);
        EXPECT_NEAR(S(result, p), s, 1e-14);
        EXPECT_NEAR(RSquared(result, p), 0.0, 1e-15);
        EXPECT_EQ(Indicator(result, p), 1.0);
        XLAUTOFREE(result);
    }
}

TEST_F(PolyCurveFitTest, SolveWithoutAPivotFixesTheLeftoverTermsAtZero)
{
    // [[1, 1], [1, 1]]: after the first step nothing is left to pivot on.
    const double n[] = {1, 1, 1, 1};
    double b[] = {2, 2};
    double w[4];
    double det = 5;
    ASSERT_TRUE(numerics::GaussJordanSolve(n, b, w, 2, det));
    EXPECT_EQ(det, 0.0);
    EXPECT_EQ(b[0], 2.0);
    EXPECT_EQ(b[1], 0.0);
    const double inverse[] = {1, 0, 0, 0};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(w[i], inverse[i]) << "entry " << i;

    // An inconsistent right-hand side leaves 1 in the row never pivoted.
    double inconsistent[] = {2, 3};
    ASSERT_TRUE(numerics::GaussJordanSolve(n, inconsistent, w, 2, det));
    EXPECT_EQ(inconsistent[0], 2.0);
    EXPECT_EQ(inconsistent[1], 0.0);
}

TEST_F(PolyCurveFitTest, NormalEquationsOutOfRangeAreRefusedWithMessage9)
{
    struct Case {
        const char* name;
        std::vector<double> x;
        std::vector<double> y;
        WORD order;
    };
    const Case cases[] = {
        {"x^2 overflows", {1e200, 2e200, 3e200}, {1, 2, 3}, 1},
        {"x^4 overflows in N", {1e100, 2e100, 3e100, 4e100}, {1, 2, 3, 4}, 2},
        // Z^T Z overflows in one entry only; the elimination would divide by
        // it and answer finite nonsense.
        {"one sum overflows", {0, 0, 0, 1.5e154}, {1, 2, 3, 4}, 1},
        // The power sums of small x vanish below the doubles: N would be
        // singular where the data are not.
        {"x^2 underflows in N", {0, 1e-170, 2e-170}, {1, 2, 3}, 1},
        {"x^4 underflows in N", {1e-90, 2e-90, 3e-90, 4e-90}, {1, 2, 3, 4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitColumn(c.x, c.y, c.order), &ErrorResult);
        ExpectOneMessage(bridge::kMsgPolyCurveFit);
        EXPECT_EQ(LiveBlocks(), 0);
    }
}

// ==== Memory ==============================================================

TEST_F(PolyCurveFitTest, EveryAllocationFailureIsCleanlyRefused)
{
    ExpectCleanAllocationFailures([this] { return FitColumn({1, 2, 3, 4, 5}, {2, 4, 5, 4, 5}, 2); });
    ExpectCleanAllocationFailures([this] { return FitRow({1, 2, 3}, {2, 4, 5}, 0); });
    ExpectCleanAllocationFailures([this] { return FitColumn({0, 0, 0, 0}, {1, 2, 6, 3}, 2); });
}

}  // namespace
}  // namespace zantiq::testing
