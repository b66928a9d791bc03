// Answers at the bounds of the doubles.  No cell of the host holds a number
// that is not finite: every worksheet function shows such an answer as
// #NUM!.  And where only a sum, product or quotient on the way leaves the
// range of doubles, the answer is the one a double without exponent bounds
// would give.  Every function's steps are homogeneous in its inputs, so an
// ordinary input scaled by a power of two must give the ordinary answer
// scaled by the matching power, bit for bit, however far the scaled sums
// would overflow or underflow: the wide numbers and the scaled runs change
// no bit of what the plain doubles give where those stay in range.
#include "numerics.h"
#include "addin_fixture.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>

namespace zantiq::testing {
namespace {

using bridge::ErrorResult;
using numerics::WideNumber;

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<double> Scaled(const std::vector<double>& values, int power)
{
    std::vector<double> scaled;
    for (double value : values)
        scaled.push_back(std::ldexp(value, power));
    return scaled;
}

std::vector<double> RandomValues(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> values(count);
    for (double& v : values)
        v = value(random);
    return values;
}

// Expects `scaled` to be `plain` cell by cell with each number times
// 2^power(row, column): the same bits where that is a double, #NUM! where it
// is beyond the largest.
void ExpectScaledAnswer(const XLOPER* scaled, const XLOPER* plain, const std::function<int(unsigned, unsigned)>& power)
{
    ASSERT_NE(plain, &ErrorResult);
    ASSERT_NE(scaled, &ErrorResult);
    ASSERT_EQ(scaled->val.array.rows, plain->val.array.rows);
    ASSERT_EQ(scaled->val.array.columns, plain->val.array.columns);
    for (unsigned i = 0; i < plain->val.array.rows; ++i) {
        for (unsigned j = 0; j < plain->val.array.columns; ++j) {
            const XLOPER& expected = Cell(plain, i, j);
            const XLOPER& got = Cell(scaled, i, j);
            ASSERT_EQ(expected.xltype, xltypeNum) << "cell " << i << ", " << j;
            const double value = std::ldexp(expected.val.num, power(i, j));
            if (std::isfinite(value)) {
                ASSERT_EQ(got.xltype, xltypeNum) << "cell " << i << ", " << j;
                EXPECT_TRUE(SameBits(got.val.num, value))
                    << "cell " << i << ", " << j << ": " << got.val.num << " for " << value;
            } else {
                ASSERT_EQ(got.xltype, xltypeErr) << "cell " << i << ", " << j;
                EXPECT_EQ(got.val.err, xlerrNum);
            }
        }
    }
}

// ==== Wide numbers ========================================================

TEST(WideNumberTest, GivesTheBitsOfDoublesWhereTheyStayInRange)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> fraction(-1.0, 1.0);
    std::uniform_int_distribution<int> power(-300, 300);
    std::uniform_int_distribution<int> zero(0, 15);
    auto draw = [&] { return zero(random) == 0 ? 0.0 : std::ldexp(fraction(random), power(random)); };
    for (int trial = 0; trial < 20000; ++trial) {
        double a = draw();
        double b = draw();
        // Near neighbours cancel, far ones round away.
        if (trial % 4 == 1)
            b = -a * (1.0 + std::ldexp(fraction(random), -40));
        if (trial % 4 == 2)
            b = std::ldexp(a, -(50 + trial % 20));
        SCOPED_TRACE(std::to_string(a) + " and " + std::to_string(b));
        EXPECT_TRUE(SameBits(numerics::ToDouble(WideNumber(a) + WideNumber(b)), a + b));
        EXPECT_TRUE(SameBits(numerics::ToDouble(WideNumber(a) - WideNumber(b)), a - b));
        EXPECT_TRUE(SameBits(numerics::ToDouble(WideNumber(a) * WideNumber(b)), a * b));
        if (b != 0.0) {
            EXPECT_TRUE(SameBits(numerics::ToDouble(WideNumber(a) / WideNumber(b)), a / b));
        }
    }
    // Signed zeros as doubles have them.
    for (double a : {0.0, -0.0}) {
        for (double b : {0.0, -0.0, 1.5, -1.5}) {
            EXPECT_TRUE(SameBits(numerics::ToDouble(WideNumber(a) + WideNumber(b)), a + b));
            EXPECT_TRUE(SameBits(numerics::ToDouble(WideNumber(b) + WideNumber(a)), b + a));
            EXPECT_TRUE(SameBits(numerics::ToDouble(WideNumber(a) * WideNumber(b)), a * b));
        }
    }
    EXPECT_TRUE(SameBits(numerics::ToDouble(WideNumber(3.0) - WideNumber(3.0)), 0.0));
}

TEST(WideNumberTest, HoldsWhatTheDoublesCannotAndComesBackWhereItFits)
{
    using numerics::ToDouble;
    const WideNumber big = 1e308;
    EXPECT_EQ(ToDouble((big * big) / big), 1e308);
    EXPECT_EQ(ToDouble((big + big) - big), 1e308);
    EXPECT_EQ(ToDouble((WideNumber(1e-300) * 1e-300) * 1e300), 1e-300);
    EXPECT_EQ(ToDouble((WideNumber(DBL_TRUE_MIN) * 0x1p1000) * 0x1p74), 1.0) << "a subnormal double is taken exactly";
    EXPECT_EQ(ToDouble(WideNumber(DBL_MAX) * 2.0), INFINITY);
    EXPECT_EQ(ToDouble(WideNumber(-DBL_MAX) * 2.0), -INFINITY);
    EXPECT_EQ(ToDouble(WideNumber(DBL_MIN) * DBL_MIN), 0.0);
    EXPECT_EQ(ToDouble(WideNumber(DBL_MIN) * 0.25), DBL_MIN * 0.25) << "rounded once into the subnormals";
    EXPECT_TRUE(std::isnan(ToDouble(WideNumber(INFINITY) - INFINITY)));
    EXPECT_EQ(ToDouble(WideNumber(1.0) / 0.0), INFINITY);

    EXPECT_TRUE(numerics::MagnitudeAbove(big * big, 1e-20));
    EXPECT_TRUE(numerics::MagnitudeAbove(-WideNumber(2e-20), 1e-20));
    EXPECT_FALSE(numerics::MagnitudeAbove(WideNumber(1e-20), 1e-20));
    EXPECT_FALSE(numerics::MagnitudeAbove(WideNumber(1e-300) * 1e-300, 1e-20));
    EXPECT_FALSE(numerics::MagnitudeAbove(WideNumber(0.0), 1e-20));
}

TEST(WideNumberTest, OrdinaryMagnitudesAndFiniteValuesAreToldByTheirBits)
{
    const double low = 0x1p-200;
    const double high = 0x1p201;
    struct Case {
        double value;
        bool ordinary;
    };
    const Case cases[] = {
        {0.0, true}, {-0.0, true}, {1.0, true}, {-3e60, true}, {low, true}, {-low, true},
        {std::nextafter(high, 0.0), true}, {std::nextafter(low, 0.0), false}, {high, false}, {-high, false},
        {DBL_TRUE_MIN, false}, {DBL_MIN, false}, {DBL_MAX, false}, {INFINITY, false}, {-INFINITY, false},
        {NAN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(numerics::IsOrdinary(c.value), c.ordinary);
        EXPECT_EQ(numerics::AllOrdinary(&c.value, 1), c.ordinary);
        const double run[] = {1.0, 2.0, c.value, 0.0, -5.0};
        EXPECT_EQ(numerics::AllOrdinary(run, 5), c.ordinary);
        EXPECT_EQ(numerics::AllFinite(run, 5), std::isfinite(c.value));
    }
    EXPECT_TRUE(numerics::AllOrdinary(nullptr, 0));
    EXPECT_TRUE(numerics::AllFinite(nullptr, 0));
}

// ==== Answers beyond the range of doubles =================================

class FullRangeTest : public AddinTest {
protected:
    XLOPER* Diagonalize(WORD n, const std::vector<double>& values)
    {
        FpArgument matrix(n, n, values);
        return DIAGONALIZE(matrix.get());
    }
    XLOPER* Density(WORD n, const std::vector<double>& c, const std::vector<double>& occupancy)
    {
        FpArgument coefficients(n, n, c);
        FpArgument occupations(1, n, occupancy);
        return MODENSITY(coefficients.get(), occupations.get());
    }
    XLOPER* Fit(const std::vector<double>& x, const std::vector<double>& y, WORD order)
    {
        FpArgument xvar(static_cast<WORD>(x.size()), 1, x);
        FpArgument yvar(static_cast<WORD>(y.size()), 1, y);
        return POLYCURVEFIT(xvar.get(), yvar.get(), order);
    }
    XLOPER* SmoothSG(const std::vector<double>& data, WORD smoothNum, WORD derivNum)
    {
        FpArgument argument(static_cast<WORD>(data.size()), 1, data);
        return SMOOTHSG(argument.get(), smoothNum, derivNum);
    }
    XLOPER* SmoothWt(const std::vector<double>& data, const std::vector<double>& weights)
    {
        FpArgument dataArgument(1, static_cast<WORD>(data.size()), data);
        FpArgument weightsArgument(1, static_cast<WORD>(weights.size()), weights);
        return SMOOTHWEIGHTS(dataArgument.get(), weightsArgument.get());
    }
    XLOPER* Splines(const std::vector<double>& x, const std::vector<double>& y)
    {
        FpArgument xvar(1, static_cast<WORD>(x.size()), x);
        FpArgument yvar(1, static_cast<WORD>(y.size()), y);
        return CUBICSPLINES(xvar.get(), yvar.get());
    }
    XLOPER* Evaluate(const std::vector<double>& knots, const std::vector<double>& coef, const std::vector<double>& x)
    {
        FpArgument xorig(1, static_cast<WORD>(knots.size()), knots);
        FpArgument coefficients(static_cast<WORD>(coef.size() / 4), 4, coef);
        FpArgument xcalc(1, static_cast<WORD>(x.size()), x);
        return CALCSPLINE(xorig.get(), coefficients.get(), xcalc.get());
    }
};

TEST_F(FullRangeTest, AnswersBeyondTheLargestDoubleAreNumErrorsInTheirCellsOnly)
{
    struct Case {
        const char* what;
        std::function<XLOPER*()> call;
        std::vector<std::pair<unsigned, unsigned>> numCells;
    };
    const double big = 1.7e308;
    const Case cases[] = {
        {"Diagonalize: the eigenvalue 3.4e308 of the matrix of 1.7e308 (the other is 0)",
         [&] { return Diagonalize(2, {big, big, big, big}); }, {{2, 0}}},
        {"MODensity: P[0][0] = 1e400 + 1", [&] { return Density(2, {1e200, 1, 1, 1}, {1, 1}); }, {{0, 0}}},
        {"PolyCurvefit: the slope 1e310 of a line through x 1e-10 apart",
         [&] { return Fit({0, 1e-10, 2e-10}, {0, 1e300, 2e300}, 1); }, {{1, 2}}},
        {"SmoothSG: 47 / 35 times 1.7e308, the one window spread over the five points",
         [&] { return SmoothSG({-big, big, big, big, -big}, 1, 0); }, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"SmoothSG: the second derivative 8 / 7 times 1.7e308",
         [&] { return SmoothSG({big, -big, -big, -big, big}, 1, 2); }, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"SmoothWt: (1e308 + 1e308 + 1e308) / 1", [&] { return SmoothWt({1e308, -1e308, 1e308}, {1, -1, 1}); },
         {{0, 0}, {0, 1}, {0, 2}}},
        {"CubicSplines: the slope 1e320 over a width of 1e-320", [&] { return Splines({0, 1e-320}, {0, 1}); },
         {{0, 1}}},
        {"CalcSpline: 1.5e308 + 1.5e308 at the end of the interval",
         [&] { return Evaluate({0, 1}, {0, 1.5e308, 1.5e308, 0}, {0.5, 1}); }, {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XLOPER* result = c.call();
        ASSERT_NE(result, &ErrorResult);
        EXPECT_TRUE(TakeAlerts().empty()) << "an answer, not a refusal";
        for (unsigned i = 0; i < result->val.array.rows; ++i) {
            for (unsigned j = 0; j < result->val.array.columns; ++j) {
                const XLOPER& cell = Cell(result, i, j);
                bool expectNum = false;
                for (const auto& place : c.numCells)
                    expectNum = expectNum || (place.first == i && place.second == j);
                if (expectNum) {
                    EXPECT_EQ(cell.xltype, xltypeErr) << "cell " << i << ", " << j;
                    EXPECT_EQ(cell.val.err, xlerrNum) << "cell " << i << ", " << j;
                } else {
                    ASSERT_EQ(cell.xltype, xltypeNum) << "cell " << i << ", " << j;
                    EXPECT_TRUE(std::isfinite(cell.val.num)) << "cell " << i << ", " << j;
                }
            }
        }
        XLAUTOFREE(result);
    }
}

// ==== Sums out of range, answers in range =================================

TEST_F(FullRangeTest, DiagonalizeOfAMatrixNearTheLargestDoubleRotates)
{
    // The diagonal's difference, -2e308, overflows the doubles.
    XLOPER* result = Diagonalize(2, {1e308, 1e308, 1e308, -1e308});
    ASSERT_NE(result, &ErrorResult);
    EXPECT_NEAR(Number(result, 2, 0), std::sqrt(2.0) * 1e308, 1e293);
    EXPECT_NEAR(Number(result, 2, 1), -std::sqrt(2.0) * 1e308, 1e293);
    // The eigenvector of sqrt 2 is (cos 22.5, sin 22.5).
    EXPECT_NEAR(Number(result, 0, 0), std::cos(M_PI / 8), 1e-15);
    EXPECT_NEAR(Number(result, 1, 0), std::sin(M_PI / 8), 1e-15);
    // The same bits as the matrix of 1e308 / 2^1023, scaled back.
    XLOPER* plain = Diagonalize(2, Scaled({1e308, 1e308, 1e308, -1e308}, -1023));
    ExpectScaledAnswer(result, plain, [](unsigned row, unsigned) { return row == 2 ? 1023 : 0; });
    XLAUTOFREE(plain);
    XLAUTOFREE(result);
}

TEST_F(FullRangeTest, DiagonalizeScaledByAPowerOfTwoScalesItsEigenvaluesBitForBit)
{
    std::vector<double> random = RandomValues(25, 7);
    for (unsigned r = 0; r < 5; ++r) {
        for (unsigned c = 0; c < r; ++c)
            random[r * 5 + c] = random[c * 5 + r];
    }
    const std::vector<std::pair<WORD, std::vector<double>>> matrices = {
        {5, random},
        {4, {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0}},
        {3, {4, -2, 0.5, -2, 3, 1e-3, 0.5, 1e-3, -1}},
        {2, {1, 1, 1, -1}},
    };
    for (const auto& [n, values] : matrices) {
        double largest = 0.0;
        for (double value : values)
            largest = std::fmax(largest, std::fabs(value));
        // The largest entry just below 2^1024 (the diagonal's differences
        // overflow), at 2^1000 or so, both taking the scaled run down; none
        // taking it, and near 2^-1000, taking it up.
        const int top = 1023 - std::ilogb(largest);
        XLOPER* plain = Diagonalize(n, values);
        for (int power : {top, top - 23, 24, -600, -1000}) {
            SCOPED_TRACE("order " + std::to_string(n) + ", 2^" + std::to_string(power));
            XLOPER* scaled = Diagonalize(n, Scaled(values, power));
            ExpectScaledAnswer(scaled, plain, [n = n, power](unsigned row, unsigned) { return row == n ? power : 0; });
            XLAUTOFREE(scaled);
        }
        XLAUTOFREE(plain);
    }
}

// Entries of 0 and 1 scaled into the subnormal numbers stay exact there;
// solved as they are, their rotations would round at 2^-1074.
TEST_F(FullRangeTest, DiagonalizeOfASubnormalMatrixIsTheScaledAnswerBitForBit)
{
    const std::vector<double> hueckel = {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0};
    XLOPER* plain = Diagonalize(4, hueckel);
    XLOPER* scaled = Diagonalize(4, Scaled(hueckel, -1070));
    ExpectScaledAnswer(scaled, plain, [](unsigned row, unsigned) { return row == 4 ? -1070 : 0; });
    XLAUTOFREE(scaled);
    XLAUTOFREE(plain);
}

TEST_F(FullRangeTest, MODensityScaledByPowersOfTwoScalesItsCellsBitForBit)
{
    const std::vector<double> c = RandomValues(25, 11);
    const std::vector<double> occupancy = {2, 2, 1, 0, 0.5};
    XLOPER* plain = Density(5, c, occupancy);
    struct Scaling {
        int coefficients;
        int occupations;
    };
    // Products past the largest double, below the smallest normal one, out
    // of the ordinary range only, and answers scaled up to and beyond the
    // largest double.
    for (Scaling s : {Scaling{520, -1040}, Scaling{-515, 1020}, Scaling{250, -500}, Scaling{300, 0},
                      Scaling{511, 1}}) {
        SCOPED_TRACE("2^" + std::to_string(s.coefficients) + " and 2^" + std::to_string(s.occupations));
        XLOPER* scaled = Density(5, Scaled(c, s.coefficients), Scaled(occupancy, s.occupations));
        const int power = 2 * s.coefficients + s.occupations;
        ExpectScaledAnswer(scaled, plain, [power](unsigned, unsigned) { return power; });
        XLAUTOFREE(scaled);
    }
    XLAUTOFREE(plain);
}

TEST_F(FullRangeTest, PolyCurvefitOfScaledYScalesEverythingButRSquaredBitForBit)
{
    const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<double> y = {2.5, 3.1, 6.8, 9.9, 16.2, 22.0, 31.5, 40.1};
    const WORD order = 2;
    const unsigned terms = order + 1;
    XLOPER* plain = Fit(x, y, order);
    for (int power : {1000, 600, -600, -1000}) {
        SCOPED_TRACE("2^" + std::to_string(power));
        XLOPER* scaled = Fit(x, Scaled(y, power), order);
        // Fitted values, residuals, coefficients, standard errors and s
        // scale; r^2, r and the indicator do not.
        ExpectScaledAnswer(scaled, plain,
                           [&](unsigned row, unsigned column) { return column < 2 || row <= 2 * terms ? power : 0; });
        XLAUTOFREE(scaled);
    }
    XLAUTOFREE(plain);
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(FullRangeTest, PolyCurvefitFitsYWhoseSumsAndSquaresWouldOverflow)
{
    // Z^T y and the squares of y pass the largest double; the fit does not.
    XLOPER* level = Fit({1, 2, 3}, {1e308, 1e308, 1e308}, 0);
    ASSERT_NE(level, &ErrorResult);
    EXPECT_EQ(Number(level, 0, 2), 1e308);
    EXPECT_EQ(Number(level, 2, 2), 0.0) << "s";
    EXPECT_EQ(Number(level, 3, 2), 1.0) << "r^2";
    XLAUTOFREE(level);

    XLOPER* line = Fit({1, 2, 3}, {1e200, 2e200, 3e200}, 1);
    ASSERT_NE(line, &ErrorResult);
    EXPECT_NEAR(Number(line, 0, 2), 0.0, 1e186);
    EXPECT_NEAR(Number(line, 1, 2), 1e200, 1e186);
    EXPECT_NEAR(Number(line, 5, 2), 1.0, 1e-15) << "r^2";
    XLAUTOFREE(line);
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(FullRangeTest, SmoothSGScaledByAPowerOfTwoScalesItsAnswerBitForBit)
{
    const std::vector<double> data = RandomValues(20, 3);
    for (WORD derivNum : {0, 1, 2}) {
        XLOPER* plain = SmoothSG(data, 2, derivNum);
        // 2^1021 and 2^1023 make window sums overflow (up to 29 times a value).
        for (int power : {1023, 1021, 500, -1000}) {
            SCOPED_TRACE("derivative " + std::to_string(derivNum) + ", 2^" + std::to_string(power));
            XLOPER* scaled = SmoothSG(Scaled(data, power), 2, derivNum);
            ExpectScaledAnswer(scaled, plain, [power](unsigned, unsigned) { return power; });
            XLAUTOFREE(scaled);
        }
        XLAUTOFREE(plain);
    }
    // Five values of 1e308: a sum of 35e308 divided by 35.
    const std::vector<double> level(5, 1e308);
    XLOPER* plain = SmoothSG(Scaled(level, -1023), 1, 0);
    XLOPER* scaled = SmoothSG(level, 1, 0);
    ExpectScaledAnswer(scaled, plain, [](unsigned, unsigned) { return 1023; });
    EXPECT_NEAR(Number(scaled, 2, 0), 1e308, 1e293);
    XLAUTOFREE(scaled);
    XLAUTOFREE(plain);
}

TEST_F(FullRangeTest, SmoothWtScaledByPowersOfTwoScalesItsAnswerBitForBit)
{
    const std::vector<double> data = RandomValues(15, 5);
    const std::vector<double> weights = {1, 2, 3, 2, 1};
    XLOPER* plain = SmoothWt(data, weights);
    struct Scaling {
        const char* what;
        int data;
        int weights;
    };
    for (Scaling s : {Scaling{"products overflow", 1000, 30},
                      Scaling{"products underflow, then the sum of 2^-600 magnifies them", -600, -600},
                      Scaling{"the sum of the weights overflows", 0, 1021},
                      Scaling{"in range", -1000, 0}}) {
        SCOPED_TRACE(s.what);
        XLOPER* scaled = SmoothWt(Scaled(data, s.data), Scaled(weights, s.weights));
        ExpectScaledAnswer(scaled, plain, [&](unsigned, unsigned) { return s.data; });
        XLAUTOFREE(scaled);
    }
    XLAUTOFREE(plain);

    // Three values of 1e308: a sum of 3e308 divided by 3.
    XLOPER* level = SmoothWt({1e308, 1e308, 1e308}, {1, 1, 1});
    ASSERT_NE(level, &ErrorResult);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(Number(level, 0, i), 1e308, 1e293);
    XLAUTOFREE(level);
}

// The exponent of column a, b, c, d of a spline row for x scaled by 2^kx
// and y by 2^ky: y / x^column.
int CoefficientPower(unsigned column, int kx, int ky)
{
    return ky - static_cast<int>(column) * kx;
}

TEST_F(FullRangeTest, CubicSplinesOfScaledPointsScaleTheirCoefficientsBitForBit)
{
    const std::vector<double> x = {0, 0.5, 1.25, 2, 3.5, 4};
    const std::vector<double> y = {1, -0.5, 2, 0.25, 1.5, -1};
    XLOPER* plain = Splines(x, y);
    struct Scaling {
        int x;
        int y;
    };
    // Widths of 2^-1000 (d beyond the doubles), large and small widths and
    // values, y so large that the right-hand sides overflow, and c and d
    // that fall into the subnormals.
    for (Scaling s : {Scaling{-1000, -1000}, Scaling{300, 900}, Scaling{-300, -900}, Scaling{0, 1021},
                      Scaling{600, 0}}) {
        SCOPED_TRACE("x 2^" + std::to_string(s.x) + ", y 2^" + std::to_string(s.y));
        XLOPER* scaled = Splines(Scaled(x, s.x), Scaled(y, s.y));
        ExpectScaledAnswer(scaled, plain,
                           [&](unsigned, unsigned column) { return CoefficientPower(column, s.x, s.y); });
        XLAUTOFREE(scaled);
    }
    XLAUTOFREE(plain);
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(FullRangeTest, CalcSplineOfScaledSplinesScalesItsValuesBitForBit)
{
    const std::vector<double> knots = {0, 0.5, 1.25, 2, 3.5, 4};
    XLOPER* rows = Splines(knots, {1, -0.5, 2, 0.25, 1.5, -1});
    ASSERT_NE(rows, &ErrorResult);
    std::vector<double> coef;
    for (unsigned i = 0; i < 5; ++i) {
        for (unsigned j = 0; j < 4; ++j)
            coef.push_back(Number(rows, i, j));
    }
    XLAUTOFREE(rows);
    const std::vector<double> x = {0.3, 1.25, 2.7, 4, 0};
    XLOPER* plain = Evaluate(knots, coef, x);
    struct Scaling {
        int x;
        int y;
    };
    for (Scaling s : {Scaling{300, 900}, Scaling{0, 1018}, Scaling{-300, -900}, Scaling{100, -700}}) {
        SCOPED_TRACE("x 2^" + std::to_string(s.x) + ", y 2^" + std::to_string(s.y));
        std::vector<double> scaledCoef = coef;
        for (std::size_t k = 0; k < coef.size(); ++k)
            scaledCoef[k] = std::ldexp(coef[k], CoefficientPower(static_cast<unsigned>(k % 4), s.x, s.y));
        ASSERT_TRUE(numerics::AllFinite(scaledCoef.data(), scaledCoef.size()));
        XLOPER* scaled = Evaluate(Scaled(knots, s.x), scaledCoef, Scaled(x, s.x));
        ExpectScaledAnswer(scaled, plain, [&](unsigned, unsigned) { return s.y; });
        XLAUTOFREE(scaled);
    }
    XLAUTOFREE(plain);

    // (1.7e308 t + 1.7e308) t^2 at t = 0.5: the inner sum overflows, the
    // value does not.  Its bits are those of the same steps a quarter down.
    const double quarter = 1.7e308 / 4;
    XLOPER* steep = Evaluate({0, 1}, {0, 0, 1.7e308, 1.7e308}, {0.5});
    ASSERT_NE(steep, &ErrorResult);
    EXPECT_TRUE(SameBits(Number(steep, 0, 0), std::ldexp((0.0 + 0.5 * (quarter + 0.5 * quarter)) * 0.5, 2)));
    XLAUTOFREE(steep);

    // d = 3 x 2^-1074 times t = 1.1 x 2^30 is subnormal and loses its bits
    // in doubles before two more factors t bring it back to 2^-984.
    const double t = 1.1 * 0x1p30;
    XLOPER* tiny = Evaluate({0, 0x1p31}, {0, 0, 0, 3 * DBL_TRUE_MIN}, {t});
    ASSERT_NE(tiny, &ErrorResult);
    EXPECT_TRUE(SameBits(Number(tiny, 0, 0), std::ldexp(1.1 * (1.1 * (1.1 * 3)), 90 - 1074)));
    XLAUTOFREE(tiny);
}

// ==== Memory on the wide ways =============================================

// The blocks of CubicSplines with widths out of the ordinary range: the
// coefficients, the three work blocks in doubles, the three in wide numbers,
// the result.  A failing work block shows message 0, then 12.
TEST_F(FullRangeTest, EveryAllocationFailureOnTheWideWaysIsCleanlyRefused)
{
    const std::vector<std::string> memory = {MessageText(bridge::kMsgOutOfMemory)};
    const std::vector<std::string> memoryThenParameters = {MessageText(bridge::kMsgOutOfMemory),
                                                           MessageText(bridge::kMsgCubicSplines)};
    for (bool persistent : {false, true}) {
        for (long n = 1; n <= 9; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (persistent ? " and later" : " alone") + " failing");
            FailAllocation(n, persistent);
            XLOPER* result = Splines({0, 1e-300, 3e-300}, {0, 1, 0});
            bool fired = AllocationFaultFired();
            FailAllocation(0);
            if (n == 9) {
                EXPECT_FALSE(fired) << "eight blocks in all";
                ASSERT_NE(result, &ErrorResult);
                EXPECT_NEAR(Number(result, 0, 1), 1.25e300, 1e286);
                EXPECT_TRUE(TakeAlerts().empty());
                XLAUTOFREE(result);
            } else {
                EXPECT_TRUE(fired);
                EXPECT_EQ(result, &ErrorResult);
                EXPECT_EQ(TakeAlerts(), n >= 2 && n <= 7 ? memoryThenParameters : memory);
            }
            EXPECT_EQ(LiveBlocks(), 0);
        }
    }
    // One more block for the scaled y values.
    ExpectCleanAllocationFailures([this] { return Fit({1, 2, 3, 4}, {1e300, 3e300, 2e300, 5e300}, 1); });
}

}  // namespace
}  // namespace zantiq::testing
