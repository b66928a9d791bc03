// POLYCURVEFIT on the polynomial sets of NIST's certified linear regression
// data (tests/data/nist): the digits it reaches on the coefficients, their
// standard errors, s and r^2, each held to a floor a little below what the
// fit reaches today, so that a lost digit fails while rounding noise does
// not.  The files are read as NIST lays them out: the header names the
// lines of the certified values and of the data.
#include "addin_fixture.h"
#include "nist_sets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZANTIQ_TEST_DATA_DIR
#error "ZANTIQ_TEST_DATA_DIR names the folder of the test data"
#endif

namespace zantiq::testing {
namespace {

using bridge::ErrorResult;
using nist::Certified;
using nist::CertifiedOf;
using nist::CountBefore;
using nist::LinesOf;
using nist::Lre;
using nist::NumberOf;
using nist::ReadLines;
using nist::Tokens;

struct CertifiedSet {
    std::vector<Certified> estimates;   // B0 .. B(p-1)
    std::vector<Certified> deviations;  // their standard deviations
    Certified s;
    Certified rSquared;
    std::vector<double> x;
    std::vector<double> y;
};

// Reads one NIST file; answers what is wrong with it, or "" when it reads.
std::string Read(const std::string& path, CertifiedSet& set)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return "cannot open " + path;

    std::size_t certifiedFirst = 0, certifiedLast = 0, dataFirst = 0, dataLast = 0;
    if (!LinesOf(lines, "Certified Values", certifiedFirst, certifiedLast) ||
        !LinesOf(lines, "Data", dataFirst, dataLast))
        return "no line ranges in the header of " + path;

    bool haveS = false, haveRSquared = false;
    for (std::size_t i = certifiedFirst; i <= certifiedLast; ++i) {
        const std::vector<std::string> t = Tokens(lines[i - 1]);
        const std::string name = "B" + std::to_string(set.estimates.size());
        if (t.size() == 3 && t[0] == name) {
            Certified estimate, deviation;
            if (!CertifiedOf(t[1], estimate) || !CertifiedOf(t[2], deviation))
                return "unreadable " + name + " at line " + std::to_string(i);
            set.estimates.push_back(estimate);
            set.deviations.push_back(deviation);
        } else if (t.size() == 3 && t[0] == "Standard" && t[1] == "Deviation") {
            haveS = CertifiedOf(t[2], set.s);
        } else if (t.size() == 2 && t[0] == "R-Squared") {
            haveRSquared = CertifiedOf(t[1], set.rSquared);
        }
    }
    if (!haveS || !haveRSquared)
        return "no residual standard deviation or R-squared in " + path;
    if (set.estimates.size() != CountBefore(lines, "Parameters"))
        return "the parameters read differ from the count in the header of " + path;

    for (std::size_t i = dataFirst; i <= dataLast; ++i) {
        const std::vector<std::string> t = Tokens(lines[i - 1]);
        double y = 0, x = 0;
        if (t.size() != 2 || !NumberOf(t[0], y) || !NumberOf(t[1], x))
            return "line " + std::to_string(i) + " of " + path + " is not a pair y x";
        set.y.push_back(y);
        set.x.push_back(x);
    }
    if (set.x.size() != CountBefore(lines, "Observations"))
        return "the points read differ from the count in the header of " + path;
    return "";
}

// A data set with the fewest digits the fit must reach on each quantity
// (the least over the coefficients, over the standard errors) and the
// singularity indicator it must show.
struct DataSet {
    const char* name;
    WORD order;
    double coefficients;
    double standardErrors;
    double s;
    double rSquared;
    double indicator;
};

std::ostream& operator<<(std::ostream& out, const DataSet& set) { return out << set.name; }

// Each floor is half a digit below what the fit reaches, rounded down to a
// half.  The raw powers on normal equations keep nearly every digit on the
// easy sets; on Wampler 1, 3, 4 and 5 (x = 0 .. 20 at order 5) the
// coefficients keep 6.65 of 15.  On Filip at order 10 no coefficient and no
// standard error has a digit right, so there is nothing left to lose there;
// the indicator flags that fit as singular.
const DataSet kDataSets[] = {
    // name, order; floors for the coefficients, the standard errors, s, r^2; indicator
    {"Norris", 1, 11.5, 13.0, 13.0, 14.5, 0.0},
    {"Pontius", 2, 11.0, 13.5, 13.5, 14.5, 0.0},
    {"Filip", 10, 0.0, 0.0, 0.0, 2.0, 1.0},
    {"Wampler1", 5, 6.0, 6.5, 6.5, 14.5, 0.0},
    {"Wampler2", 5, 9.5, 11.5, 11.5, 14.5, 0.0},
    {"Wampler3", 5, 6.0, 10.0, 13.5, 14.5, 0.0},
    {"Wampler4", 5, 6.0, 10.0, 14.0, 14.5, 0.0},
    {"Wampler5", 5, 6.0, 10.0, 14.0, 12.0, 0.0},
};

// The reading and the measure themselves, on values seen in the files.
TEST(NistReading, FindsTheCertifiedValuesAndDataWhereTheHeaderPutsThem)
{
    CertifiedSet norris;
    ASSERT_EQ(Read(std::string(ZANTIQ_TEST_DATA_DIR) + "/nist/Norris.dat", norris), "");
    ASSERT_EQ(norris.estimates.size(), 2u);
    EXPECT_EQ(norris.estimates[0].value, -0.262323073774029);
    EXPECT_EQ(norris.deviations[1].value, 0.429796848199937E-03);
    EXPECT_EQ(norris.deviations[1].digits, 15);
    EXPECT_EQ(norris.s.value, 0.884796396144373);
    EXPECT_EQ(norris.rSquared.value, 0.999993745883712);
    ASSERT_EQ(norris.x.size(), 36u);
    EXPECT_EQ(norris.y.front(), 0.1);
    EXPECT_EQ(norris.x.front(), 0.2);
    EXPECT_EQ(norris.y.back(), 0.2);  // line 96, the last
    EXPECT_EQ(norris.x.back(), 0.5);

    CertifiedSet wampler1;
    ASSERT_EQ(Read(std::string(ZANTIQ_TEST_DATA_DIR) + "/nist/Wampler1.dat", wampler1), "");
    EXPECT_EQ(wampler1.s.value, 0.0);
    EXPECT_EQ(wampler1.s.digits, 15) << "0.000000000000000";

    CertifiedSet none;
    EXPECT_NE(Read(std::string(ZANTIQ_TEST_DATA_DIR) + "/nist/Absent.dat", none), "");
}

TEST(NistReading, LreCountsTheDigitsThatAgree)
{
    const Certified one{1.0, 15};
    const Certified zero{0.0, 15};
    EXPECT_NEAR(Lre(1.000001, one), 6.0, 1e-9);
    EXPECT_NEAR(Lre(1e-8, zero), 8.0, 1e-9) << "absolute where the certified value is 0";
    EXPECT_EQ(Lre(1.0, one), 15.0);
    EXPECT_EQ(Lre(1.0 + 1e-16, Certified{1.0, 12}), 12.0) << "capped at the certified digits";
    EXPECT_EQ(Lre(-3.0, one), 0.0) << "no digit right";
    EXPECT_EQ(Lre(std::nan(""), one), 0.0);
}

class PolyCurveFitNistTest : public AddinTest, public ::testing::WithParamInterface<DataSet> {};

TEST_P(PolyCurveFitNistTest, ReachesItsDigitsOfAgreement)
{
    const DataSet& expected = GetParam();
    CertifiedSet set;
    ASSERT_EQ(Read(std::string(ZANTIQ_TEST_DATA_DIR) + "/nist/" + expected.name + ".dat", set), "");
    const std::size_t p = set.estimates.size();
    ASSERT_EQ(p, expected.order + 1u) << "the order of the model in the file";

    const auto n = static_cast<WORD>(set.x.size());
    FpArgument x(n, 1, set.x);
    FpArgument y(n, 1, set.y);
    XLOPER* result = POLYCURVEFIT(x.get(), y.get(), expected.order);
    ASSERT_NE(result, &ErrorResult);
    EXPECT_TRUE(TakeAlerts().empty());
    ASSERT_EQ(result->val.array.columns, 3);
    ASSERT_GE(result->val.array.rows, 2 * p + 4);
    auto lane = [result](std::size_t row) { return Number(result, static_cast<unsigned>(row), 2); };

    double coefficients = std::numeric_limits<double>::infinity();
    double standardErrors = coefficients;
    for (std::size_t j = 0; j < p; ++j) {
        const double a = Lre(lane(j), set.estimates[j]);
        const double e = Lre(lane(p + j), set.deviations[j]);
        EXPECT_GE(a, expected.coefficients) << "B" << j << " = " << lane(j);
        EXPECT_GE(e, expected.standardErrors) << "standard error of B" << j << " = " << lane(p + j);
        coefficients = std::min(coefficients, a);
        standardErrors = std::min(standardErrors, e);
    }
    const double s = Lre(lane(2 * p), set.s);
    const double rSquared = Lre(lane(2 * p + 1), set.rSquared);
    EXPECT_GE(s, expected.s) << "s = " << lane(2 * p);
    EXPECT_GE(rSquared, expected.rSquared) << "r^2 = " << lane(2 * p + 1);
    EXPECT_EQ(lane(2 * p + 3), expected.indicator) << "singularity indicator";
    // The digits reached, for the test's XML report.
    RecordProperty("coefficients", std::to_string(coefficients));
    RecordProperty("standard_errors", std::to_string(standardErrors));
    RecordProperty("s", std::to_string(s));
    RecordProperty("r_squared", std::to_string(rSquared));
    XLAUTOFREE(result);
}

INSTANTIATE_TEST_SUITE_P(Certified, PolyCurveFitNistTest, ::testing::ValuesIn(kDataSets),
                         [](const ::testing::TestParamInfo<DataSet>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zantiq::testing
