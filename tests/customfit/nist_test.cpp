// The custom fit on NIST's certified nonlinear regression sets: every file
// read, each formula against its C++ model, and the lower-difficulty sets
// fitted in-process from both of NIST's starts, with the digits of agreement
// they reach on the parameters, their standard errors and the residual sum
// of squares each held to a floor a little below today's.
#include "fit_fixture.h"
#include "macros.h"
#include "nist_sets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

using nist::Certified;
using nist::NistModel;
using nist::NistSet;

// Reads the set `name` with its model; fails the test when it cannot.
const NistModel& ReadSet(const char* name, NistSet& set)
{
    const NistModel* model = nist::FindNistModel(name);
    EXPECT_NE(model, nullptr) << name;
    static const NistModel none{"", 0, nullptr, "", false};
    if (model == nullptr)
        return none;
    EXPECT_EQ(nist::ReadNistSet(nist::NistSetPath(name), *model, set), "");
    return *model;
}

TEST(NistNonlinearReading, ReadsEveryFileWithItsModelsParameterCount)
{
    for (const NistModel& model : nist::kNistModels) {
        SCOPED_TRACE(model.name);
        NistSet set;
        ASSERT_EQ(nist::ReadNistSet(nist::NistSetPath(model.name), model, set), "");
        EXPECT_EQ(set.start1.size(), model.parameters);
        EXPECT_EQ(set.start2.size(), model.parameters);
        EXPECT_EQ(set.deviations.size(), model.parameters);
        EXPECT_GT(set.x.size(), model.parameters);
        EXPECT_EQ(set.y.size(), set.x.size());
        EXPECT_EQ(set.x2.empty(), std::string(model.name) != "Nelson");
        EXPECT_GT(set.residualSumOfSquares.value, 0.0);
    }
}

TEST(NistNonlinearReading, FindsTheValuesWhereTheHeaderPutsThem)
{
    NistSet misra;
    ReadSet("Misra1a", misra);
    EXPECT_EQ(misra.start1, (std::vector<double>{500, 0.0001}));
    EXPECT_EQ(misra.start2, (std::vector<double>{250, 0.0005}));
    ASSERT_EQ(misra.estimates.size(), 2u);
    EXPECT_EQ(misra.estimates[0].value, 2.3894212918E+02);
    EXPECT_EQ(misra.estimates[0].digits, 11);
    EXPECT_EQ(misra.deviations[1].value, 7.2668688436E-06);
    EXPECT_EQ(misra.residualSumOfSquares.value, 1.2455138894E-01);
    ASSERT_EQ(misra.x.size(), 14u);
    EXPECT_EQ(misra.y.front(), 10.07);
    EXPECT_EQ(misra.x.front(), 77.6);
    EXPECT_EQ(misra.y.back(), 81.78);
    EXPECT_EQ(misra.x.back(), 760.0);

    // Nelson: y, x1, x2 on each line, the model fitted to log y.
    NistSet nelson;
    ReadSet("Nelson", nelson);
    ASSERT_EQ(nelson.x.size(), 128u);
    EXPECT_EQ(nelson.y.front(), std::log(15.0));
    EXPECT_EQ(nelson.x.front(), 1.0);
    EXPECT_EQ(nelson.x2.front(), 180.0);
    EXPECT_EQ(nelson.x2.back(), 275.0);
    EXPECT_EQ(nelson.start2[1], 0.000000005);

    NistSet absent;
    EXPECT_NE(nist::ReadNistSet(nist::NistSetPath("Absent"), *nist::FindNistModel("Misra1a"), absent), "");
    NistSet wrongModel;
    EXPECT_NE(nist::ReadNistSet(nist::NistSetPath("Chwirut2"), *nist::FindNistModel("Misra1a"), wrongModel), "")
        << "three parameters in the file, two in the model";
}

TEST(NistNonlinearReading, LreCountsTheDigitsThatAgree)
{
    const Certified one{1.0, 11};
    EXPECT_NEAR(nist::Lre(1.000001, one), 6.0, 1e-9);
    EXPECT_EQ(nist::Lre(1.0, one), 11.0);
    EXPECT_EQ(nist::Lre(1.0 + 1e-13, one), 11.0) << "capped at the certified digits";
    EXPECT_EQ(nist::Lre(-3.0, one), 0.0) << "no digit right";
    EXPECT_EQ(nist::Lre(std::nan(""), one), 0.0);
    EXPECT_NEAR(nist::Lre(1e-7, Certified{0.0, 11}), 7.0, 1e-9) << "absolute where the certified value is 0";
}

// Each formula, compiled by the host as a formula macro, gives its C++
// model's value at every point, at both starts and at the certified values.
TEST(NistNonlinearModels, FormulasGiveTheValuesOfTheirCppModels)
{
    if (!host::FormulaMacrosAvailable())
        GTEST_SKIP() << "this build of the host reads no formula macros";
    for (const NistModel& model : nist::kNistModels) {
        SCOPED_TRACE(model.name);
        NistSet set;
        ASSERT_EQ(nist::ReadNistSet(nist::NistSetPath(model.name), model, set), "");
        std::shared_ptr<host::CompiledFormula> formula = host::CompileFormula(model.name, model.formula);
        ASSERT_EQ(host::ParametersUsed(*formula), model.parameters);
        nist::SecondPredictor = set.x2;
        std::vector<double> certified;
        for (const Certified& estimate : set.estimates)
            certified.push_back(estimate.value);
        for (const std::vector<double>* p : {&set.start1, &set.start2, &certified}) {
            for (std::size_t k = 0; k < model.parameters; ++k)
                *host::ParameterSlot(*formula, k + 1) = (*p)[k];
            for (std::size_t i = 0; i < set.x.size(); ++i) {
                const double ours = model.model(static_cast<int>(i), p->data(), set.x[i]);
                const double theirs = host::EvaluateFormula(*formula, static_cast<double>(i), set.x[i]);
                ASSERT_TRUE(std::isfinite(ours)) << "point " << i;
                ASSERT_NEAR(theirs, ours, 1e-10 * std::max(1.0, std::fabs(ours))) << "point " << i;
            }
        }
    }
    nist::SecondPredictor.clear();
}

// A fit from one of NIST's starts and the fewest digits it must reach: the
// least over the parameters, the least over their standard errors, and the
// residual sum of squares; and whether it runs to the iteration limit.
struct NistCase {
    const char* name;
    int start;  // 1 or 2
    double parameters;
    double standardErrors;
    double sumOfSquares;
    bool iterationLimit;
};

std::ostream& operator<<(std::ostream& out, const NistCase& c) { return out << c.name << ", start " << c.start; }

// Each floor is half a digit below what the fit reaches, rounded down to a
// half.  The central differences (relative step 0.001) leave the standard
// errors 4 to 7 digits.  Lanczos3 (three exponentials) still moves slowly
// after 50 iterations, from either start, with no digit right.
const NistCase kNistCases[] = {
    // name, start; floors for the parameters, the standard errors, the sum of squares; at the limit
    {"Misra1a", 1, 8.5, 6.0, 9.5, false},    {"Misra1a", 2, 8.5, 6.0, 9.5, false},
    {"Chwirut2", 1, 6.0, 5.5, 10.5, false},  {"Chwirut2", 2, 7.0, 5.5, 10.5, false},
    {"Chwirut1", 1, 6.0, 5.5, 10.5, false},  {"Chwirut1", 2, 5.5, 5.5, 10.5, false},
    {"Lanczos3", 1, 0.0, 0.0, 0.0, true},    {"Lanczos3", 2, 0.0, 0.0, 0.0, true},
    {"Gauss1", 1, 7.0, 3.5, 10.5, false},    {"Gauss1", 2, 6.0, 3.5, 10.5, false},
    {"Gauss2", 1, 6.0, 3.5, 10.0, false},    {"Gauss2", 2, 6.0, 3.5, 10.0, false},
    {"DanWood", 1, 6.5, 5.0, 10.5, false},   {"DanWood", 2, 7.0, 5.0, 10.5, false},
    {"Misra1b", 1, 8.5, 6.0, 10.5, false},   {"Misra1b", 2, 8.5, 6.0, 10.5, false},
};

// The model of the running case, called through Counted, which counts.
customfit::ModelFunction CaseModel = nullptr;
std::size_t CaseCalls = 0;

double Counted(int index, const double* p, double x)
{
    ++CaseCalls;
    return CaseModel(index, p, x);
}

class NistFitTest : public MarquardtTest, public ::testing::WithParamInterface<NistCase> {};

TEST_P(NistFitTest, ReachesItsDigitsOfAgreement)
{
    const NistCase& expected = GetParam();
    NistSet set;
    const NistModel& model = ReadSet(expected.name, set);
    ASSERT_NE(model.model, nullptr);
    nist::SecondPredictor = set.x2;
    Problem problem{set.x, set.y, expected.start == 1 ? set.start1 : set.start2,
                    std::vector<double>(model.parameters, 1e300), std::vector<double>(model.parameters, -1e300)};
    CaseModel = model.model;
    CaseCalls = 0;
    Outcome outcome = Fit(problem, Counted);
    ASSERT_TRUE(outcome.succeeded);
    EXPECT_TRUE(TakeAlerts().empty());

    double parameters = std::numeric_limits<double>::infinity();
    double standardErrors = parameters;
    for (std::size_t k = 0; k < model.parameters; ++k) {
        const double a = nist::Lre(outcome.fitted[k], set.estimates[k]);
        const double e = nist::Lre(outcome.errors[k], set.deviations[k]);
        EXPECT_GE(a, expected.parameters) << "b" << k + 1 << " = " << outcome.fitted[k];
        EXPECT_GE(e, expected.standardErrors) << "standard error of b" << k + 1 << " = " << outcome.errors[k];
        parameters = std::min(parameters, a);
        standardErrors = std::min(standardErrors, e);
    }
    // The sum of squares at the parameters the fit answers.
    customfit::Model = model.model;
    const double sum = customfit::SumOfSquares(outcome.fitted.data(), set.x.data(), set.y.data());
    const double sumOfSquares = nist::Lre(sum, set.residualSumOfSquares);
    EXPECT_GE(sumOfSquares, expected.sumOfSquares) << "sum of squares " << sum;
    EXPECT_EQ(Iteration.iteration == customfit::kIterationLimit, expected.iterationLimit)
        << Iteration.iteration << " iterations";
    nist::SecondPredictor.clear();
    // The digits reached, the iterations and the model calls, for the
    // test's XML report.
    RecordProperty("parameters", std::to_string(parameters));
    RecordProperty("standard_errors", std::to_string(standardErrors));
    RecordProperty("sum_of_squares", std::to_string(sumOfSquares));
    RecordProperty("iterations", std::to_string(Iteration.iteration));
    RecordProperty("model_calls", std::to_string(CaseCalls));
}

INSTANTIATE_TEST_SUITE_P(Certified, NistFitTest, ::testing::ValuesIn(kNistCases),
                         [](const ::testing::TestParamInfo<NistCase>& info) {
                             return std::string(info.param.name) + "_Start" + std::to_string(info.param.start);
                         });

}  // namespace
}  // namespace zantiq::testing
