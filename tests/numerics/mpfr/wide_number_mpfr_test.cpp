// The wide numbers against MPFR: every sum, difference, product and
// quotient must equal MPFR's result rounded to nearest (ties to even) at 53
// bits with an exponent range far beyond any in use, and ToDouble must give
// MPFR's nearest double, subnormal numbers included.  The operands reach
// exponents far beyond a double's; the cases are random ones from a fixed
// seed and hand-picked ties.
#include "wide_number.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>

namespace zantiq::numerics {
namespace {

// One MPFR number at 53 bits, released with its scope.
struct Big {
    mpfr_t value;
    Big() { mpfr_init2(value, 53); }
    ~Big() { mpfr_clear(value); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
};

// The wide number's exact value.
void SetExact(mpfr_t to, WideNumber from)
{
    mpfr_set_d(to, from.fraction, MPFR_RNDN);  // 53 bits: exact
    mpfr_mul_2si(to, to, from.exponent, MPFR_RNDN);
}

std::string Show(WideNumber value)
{
    std::ostringstream text;
    text.precision(17);
    text << value.fraction << " x 2^" << value.exponent;
    return text.str();
}

// The wide result equals MPFR's, sign of a zero included, and is kept in
// its normal form (fraction 0 or of magnitude 0.5 up to 1).
bool SameAs(WideNumber got, const mpfr_t want)
{
    if (mpfr_nan_p(want))
        return std::isnan(got.fraction);
    if (mpfr_inf_p(want))
        return std::isinf(got.fraction) && std::signbit(got.fraction) == (mpfr_signbit(want) != 0);
    if (mpfr_zero_p(want))
        return got.fraction == 0.0 && std::signbit(got.fraction) == (mpfr_signbit(want) != 0);
    const double magnitude = std::fabs(got.fraction);
    if (!(magnitude >= 0.5 && magnitude < 1.0))
        return false;
    Big exact;
    SetExact(exact.value, got);
    return mpfr_equal_p(exact.value, want) != 0;
}

using MpfrOperation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

struct Operation {
    const char* name;
    std::function<WideNumber(WideNumber, WideNumber)> wide;
    MpfrOperation mpfr;
};

const Operation kOperations[] = {
    {"+", [](WideNumber a, WideNumber b) { return a + b; }, mpfr_add},
    {"-", [](WideNumber a, WideNumber b) { return a - b; }, mpfr_sub},
    {"*", [](WideNumber a, WideNumber b) { return a * b; }, mpfr_mul},
    {"/", [](WideNumber a, WideNumber b) { return a / b; }, mpfr_div},
};

class WideNumberMpfrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedMin_ = mpfr_get_emin();
        savedMax_ = mpfr_get_emax();
        // Unbounded for these operands: no result comes near MPFR's limits.
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }
    void TearDown() override
    {
        mpfr_set_emin(savedMin_);
        mpfr_set_emax(savedMax_);
        mpfr_free_cache();
    }

    // Checks one operation on a and b; the first few mismatches are shown.
    void Check(const Operation& operation, WideNumber a, WideNumber b)
    {
        Big x, y, want;
        SetExact(x.value, a);
        SetExact(y.value, b);
        operation.mpfr(want.value, x.value, y.value, MPFR_RNDN);
        const WideNumber got = operation.wide(a, b);
        ++cases_;
        if (SameAs(got, want.value))
            return;
        if (++mismatches_ <= 10) {
            ADD_FAILURE() << "(" << Show(a) << ") " << operation.name << " (" << Show(b) << ") gave "
                          << Show(got) << ", MPFR " << mpfr_get_d(want.value, MPFR_RNDN) << " (as a double)";
        }
    }

    long cases_ = 0;
    long mismatches_ = 0;

private:
    mpfr_exp_t savedMin_ = 0;
    mpfr_exp_t savedMax_ = 0;
};

// A random fraction of magnitude 0.5 up to 1: 53 random bits, or fewer (the
// low bits cleared), so that sums cancel and round exactly as well.
double RandomFraction(std::mt19937_64& random)
{
    std::uint64_t bits = (random() >> 11) | (std::uint64_t{1} << 52);
    if (random() % 4 == 0)
        bits &= ~((std::uint64_t{1} << (random() % 53)) - 1);
    const double fraction = std::ldexp(static_cast<double>(bits), -53);
    return random() % 2 ? -fraction : fraction;
}

TEST_F(WideNumberMpfrTest, RandomOperandsFarBeyondADoublesExponentsRoundAsMpfr)
{
    std::mt19937_64 random(20261221);
    std::uniform_int_distribution<int> wideExponent(-1000000, 1000000);
    std::uniform_int_distribution<int> nearBy(-70, 70);
    for (int i = 0; i < 100000; ++i) {
        const WideNumber a = WideOf(RandomFraction(random), wideExponent(random));
        // Sums need operands of near exponents to round at all: most b's
        // lie within 70 binades of a, around the 64 at which b stops
        // counting; the rest anywhere.
        const int exponent = random() % 4 ? a.exponent + nearBy(random) : wideExponent(random);
        const WideNumber b = WideOf(RandomFraction(random), exponent);
        for (const Operation& operation : kOperations)
            Check(operation, a, b);
    }
    EXPECT_EQ(cases_, 400000);
    EXPECT_EQ(mismatches_, 0);
}

TEST_F(WideNumberMpfrTest, OperandsFromDoublesSubnormalAndSpecialOnesIncludedRoundAsMpfr)
{
    const double kValues[] = {0.0, -0.0, 1.0, -1.0, 0.5, 3.0, 1.0 / 3.0, 0x1.fffffffffffffp-1,
                              0x1p-1074, -0x1.8p-1073, 0x0.fffffffffffffp-1022, 0x1p-1022, 0x1.fffffffffffffp+1023,
                              -0x1p+1023, 1e300, -1e-300, HUGE_VAL, -HUGE_VAL, NAN};
    for (double a : kValues) {
        for (double b : kValues) {
            for (const Operation& operation : kOperations)
                Check(operation, WideNumber(a), WideNumber(b));
        }
    }
    EXPECT_GT(cases_, 0);
    EXPECT_EQ(mismatches_, 0);
}

TEST_F(WideNumberMpfrTest, TiesRoundToEven)
{
    // a = a fraction x 2^exponent, b = 0.5 x 2^(exponent - below): with
    // below 53 half of a's last place (0x1p-53 in the fraction), with 54
    // half the last place of the binade under a power of two.
    const double kPlace = 0x1p-53;
    struct Tie {
        double a;
        int exponent;
        int below;
        const char* operation;
    };
    const Tie kTies[] = {
        {0.5, 1, 53, "+"},                      // 1 + half a place: down to the even 1
        {0.5 + kPlace, 1, 53, "+"},             // odd: up to 1 + 2 places
        {1.0 - kPlace, 1, 53, "+"},             // all ones: up to 2, the next binade
        {-(0.5 + kPlace), -700000, 53, "-"},    // away from zero alike: -(0.5 + 2 places)
        {0.5 + 3 * kPlace, 900000, 53, "-"},    // down to the even 0.5 + 2 places
        {0.5, 1000000, 54, "-"},                // 1 - half the lower binade's place: back to 1
        {0.5, -1000000, 54, "+"},               // below half a place: stays
    };
    for (const Tie& tie : kTies) {
        const WideNumber a = WideOf(tie.a, tie.exponent);
        const WideNumber b = WideOf(0.5, tie.exponent - tie.below);
        for (const Operation& operation : kOperations) {
            if (std::string(operation.name) == tie.operation)
                Check(operation, a, b);
        }
    }
    // Products of exactly 54 significant bits, the last one set: 3 x an odd
    // m in [2^53/3, 2^54/3) is such a tie, whichever way m's last bits go.
    std::mt19937_64 random(7);
    const std::uint64_t low = (std::uint64_t{1} << 53) / 3 + 1;
    const std::uint64_t span = (std::uint64_t{1} << 54) / 3 - low;
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t m = (low + random() % span) | 1;
        const WideNumber a = WideOf(std::ldexp(static_cast<double>(m), -53), static_cast<int>(random() % 2000001) - 1000000);
        const WideNumber b = WideOf(random() % 2 ? 0.75 : -0.75, static_cast<int>(random() % 2000001) - 1000000);
        Check(kOperations[2], a, b);
        // The same tie as a sum: m x 2^k + 1/2 of its last place, and minus.
        const WideNumber half = WideOf(0.5, a.exponent - 53);
        Check(kOperations[0], a, half);
        Check(kOperations[1], a, half);
    }
    EXPECT_EQ(mismatches_, 0);
}

TEST_F(WideNumberMpfrTest, ToDoubleIsMpfrsNearestDouble)
{
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> exponent(-1140, 1100);  // past both ends, the subnormals included
    long mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
        const WideNumber value = WideOf(RandomFraction(random), exponent(random));
        Big exact;
        SetExact(exact.value, value);
        const double want = mpfr_get_d(exact.value, MPFR_RNDN);
        const double got = ToDouble(value);
        if (!(got == want && std::signbit(got) == std::signbit(want)) && ++mismatches <= 10)
            ADD_FAILURE() << Show(value) << " gave " << got << ", MPFR " << want;
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace zantiq::numerics
