// The Marquardt iteration with models written in C++: fits reaching known
// parameters and their standard errors, the model calls of every phase, the
// damping schedule, the bounds, the convergence test, the systems that
// cannot be used, the parameter limit and every allocation failing in turn.
#include "fit_fixture.h"

#include <cmath>
#include <numeric>
#include <vector>

namespace zantiq::testing {
namespace {

// p0 + p1 x + p2 x^2
double Quadratic(int index, const double* p, double x)
{
    Record(index, p);
    return p[0] + (p[1] + p[2] * x) * x;
}

// p0: a constant.
double Constant(int index, const double* p, double)
{
    Record(index, p);
    return p[0];
}

// p0 x; the second parameter does not count.
double IgnoresSecond(int index, const double* p, double x)
{
    Record(index, p);
    return p[0] * x;
}

// p0 x + p1 while p0 is at most 1.5; beyond, p1 no longer counts.
double LosesSecond(int index, const double* p, double x)
{
    Record(index, p);
    return p[0] * x + (p[0] <= 1.5 ? p[1] : 0.0);
}

// A constant p0, except that every trial answers as if at the current
// parameters: its sum of squares equals the current one exactly.
double TrialSameAsCurrent(int index, const double* p, double)
{
    Record(index, p);
    return p == Iteration.trial ? Iteration.current[0] : p[0];
}

// A constant p0 whose trials always come out better: each trial's residual
// is half the last one, so every iteration accepts its first trial.
double AlwaysBetter(int index, const double* p, double x)
{
    Record(index, p);
    static double residual = 1.0;
    if (p != Iteration.trial)
        return p[0];
    if (index == 0)
        residual *= 0.5;
    return x + residual;  // the y values equal the x values
}

// p0 1e200 x: the derivative's square overflows, a scale factor that is
// no finite number.
double Enormous(int index, const double* p, double x)
{
    Record(index, p);
    return p[0] * 1e200 * x;
}

// A constant p0 that gives no number for a derivative from the second
// iteration on.
double FailsInLaterDerivatives(int index, const double* p, double x)
{
    Record(index, p);
    if (Iteration.iteration >= 1 && p != Iteration.trial && p != Iteration.current) {
        customfit::ModelFailed = true;
        return 0.0;
    }
    return p[0] + 0.0 * x;
}

// Each way a fit ends, with the iterations it ran and which statistics it
// computed: the eigenvalues and the covariance only of a final system, the
// standard errors only with a spare point, the scale factors unless the
// model failed while they were summed.
TEST_F(MarquardtTest, EachEndingIsRecordedWithTheIterationsItRan)
{
    using customfit::FitEnding;
    Problem noisy = DecayProblem(0.01);
    Problem flat{{0, 1, 2}, {-1, -1, -1}, {1}, {10}, {-10}};
    Problem line{{1, 2, 3, 4}, {3, 6, 9, 12}, {1, 1}, {10, 10}, {-10, -10}};
    Problem later{{1, 2, 3, 4}, {3, 6, 9, 12}, {1, 0}, {10, 10}, {-10, -10}};
    Problem constant{{0, 1, 2}, {3, 3, 3}, {1}, {10}, {-10}};
    Problem equal{{0, 1, 2}, {0, 1, 2}, {1}, {10}, {-10}};
    struct Case {
        const char* name;
        Problem problem;
        customfit::ModelFunction model;
        bool succeeded;
        WORD kind, iterations, cause, parameter;
        bool statistics, errors, scales;
    };
    const Case cases[] = {
        {"converged", noisy, Decay, true, customfit::kFitConverged, 0, 0, 0, true, true, true},
        {"an exact fit, a sum of 0", DecayProblem(0.0), Decay, true, customfit::kFitConverged, 0, 0, 0, true, true,
         true},
        {"the iteration limit", equal, AlwaysBetter, true, customfit::kFitIterationLimit, 50, 0, 0, true, true, true},
        {"no step lowered the sum", flat, Kink, true, customfit::kFitNoStepLowered, 1, 0, 0, true, true, true},
        {"a scale factor 0 at once", line, IgnoresSecond, false, customfit::kFitSystemUnusable, 1,
         customfit::kZeroScaleFactor, 1, false, false, true},
        {"a scale factor 0 later", later, LosesSecond, true, customfit::kFitSystemUnusable, 2,
         customfit::kZeroScaleFactor, 1, false, false, true},
        {"a scale factor not finite", line, Enormous, false, customfit::kFitSystemUnusable, 1,
         customfit::kScaleNotFinite, 0, false, false, true},
        {"the model failing in the derivatives", constant, FailsInLaterDerivatives, true,
         customfit::kFitSystemUnusable, 2, customfit::kModelFailedInSystem, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = Fit(c.problem, c.model);
        const FitEnding& ending = customfit::Ending;
        EXPECT_EQ(outcome.succeeded, c.succeeded);
        EXPECT_EQ(ending.kind, c.kind);
        EXPECT_EQ(ending.iterations, c.iterations != 0 ? c.iterations : Iteration.iteration);
        EXPECT_EQ(ending.iterations, Iteration.iteration);
        if (c.kind == customfit::kFitSystemUnusable) {
            EXPECT_EQ(ending.cause, c.cause);
            EXPECT_EQ(ending.parameter, c.parameter);
        }
        EXPECT_EQ(ending.statisticsKnown, c.statistics);
        EXPECT_EQ(ending.errorsKnown, c.errors);
        EXPECT_EQ(ending.scalesKnown, c.scales);
    }
    // With as many parameters as points the covariance is there, the
    // standard errors not.
    Problem three{{0, 1, 2}, {1, 3, 7}, {0.5, 0.5, 0.5}, {10, 10, 10}, {-10, -10, -10}};
    Fit(three, Quadratic);
    EXPECT_TRUE(customfit::Ending.statisticsKnown);
    EXPECT_FALSE(customfit::Ending.errorsKnown);

    // A break confirmed at the first trial of the second iteration: the
    // count is that iteration, which no status text showed.
    host.answers.breakAtChecks = {host.AbortChecks() + 2};
    host.answers.alertAnswers = {true};
    Fit(noisy, Decay);
    TakeAlerts();
    EXPECT_EQ(customfit::Ending.kind, customfit::kFitCancelled);
    EXPECT_EQ(customfit::Ending.iterations, 2);
    EXPECT_TRUE(customfit::Ending.statisticsKnown) << "the system rebuilt at the parameters kept";
}

// A trial at which the model fails is rejected as one outside the bounds:
// the fit goes on from the same point with a larger damping.
TEST_F(MarquardtTest, ATrialAtWhichTheModelFailsIsRejected)
{
    static int failing = 0;
    auto model = [](int index, const double* p, double x) {
        Record(index, p);
        if (p == Iteration.trial && failing > 0 && index == 1) {
            customfit::ModelFailed = true;
            --failing;
            return 0.0;
        }
        return p[0] * std::exp(-p[1] * x);
    };
    Problem problem = DecayProblem(0.01);
    failing = 0;
    Outcome plain = Fit(problem, model);
    ModelCalls.clear();
    failing = 2;
    Outcome outcome = Fit(problem, model);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(customfit::Ending.kind, customfit::kFitConverged);
    EXPECT_NEAR(outcome.fitted[0], plain.fitted[0], 1e-4);
    EXPECT_NEAR(outcome.fitted[1], plain.fitted[1], 1e-5);
    // The failed trials stop at their failing point, the second: two calls.
    std::size_t firstTrials = 0;
    for (const ModelCall& call : ModelCalls)
        firstTrials += call.use == Use::Trial && call.iteration == 1 ? 1 : 0;
    EXPECT_EQ(firstTrials, 2u + 2u + problem.x.size()) << "two failed trials, then one evaluated in full";
}

TEST_F(MarquardtTest, ExactDecayReachesItsParameters)
{
    Outcome outcome = Fit(DecayProblem(0.0), Decay);
    ASSERT_TRUE(outcome.succeeded);
    EXPECT_NEAR(outcome.fitted[0], 5.0, 1e-6);
    EXPECT_NEAR(outcome.fitted[1], 0.7, 1e-7);
    EXPECT_LT(Iteration.sum, 1e-12);
    EXPECT_LE(Iteration.iteration, customfit::kIterationLimit);
    EXPECT_TRUE(TakeAlerts().empty());
}

// The standard errors against the analytic Jacobian J at the fitted
// parameters: sqrt((J^T J)^-1_ii SS / (n - 2)); and J^T r vanishes there.
TEST_F(MarquardtTest, NoisyDecayGivesTheStandardErrorsOfTheJacobian)
{
    Problem problem = DecayProblem(0.01);
    Outcome outcome = Fit(problem, Decay);
    ASSERT_TRUE(outcome.succeeded);
    const double a = outcome.fitted[0];
    const double b = outcome.fitted[1];
    double jtj[2][2] = {};
    double jtr[2] = {};
    double ss = 0.0;
    for (std::size_t i = 0; i < problem.x.size(); ++i) {
        double e = std::exp(-b * problem.x[i]);
        double j[2] = {e, -a * problem.x[i] * e};
        double r = a * e - problem.y[i];
        ss += r * r;
        for (int k = 0; k < 2; ++k) {
            jtr[k] += j[k] * r;
            for (int l = 0; l < 2; ++l)
                jtj[k][l] += j[k] * j[l];
        }
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_LT(std::fabs(jtr[k]), 1e-4 * std::sqrt(jtj[k][k] * ss)) << "gradient " << k;
    double determinant = jtj[0][0] * jtj[1][1] - jtj[0][1] * jtj[1][0];
    double inverse[2] = {jtj[1][1] / determinant, jtj[0][0] / determinant};
    for (int k = 0; k < 2; ++k) {
        double expected = std::sqrt(inverse[k] * ss / 8.0);
        EXPECT_NEAR(outcome.errors[k], expected, 1e-4 * expected) << "standard error " << k;
        EXPECT_NEAR(outcome.scales[k], std::sqrt(jtj[k][k]), 1e-4 * std::sqrt(jtj[k][k])) << "scale " << k;
    }
    EXPECT_NEAR(Iteration.sum, ss, 1e-12);
}

// The scaled normal matrix has a unit diagonal: its eigenvalues, largest
// first, sum to the parameter count.
TEST_F(MarquardtTest, EigenvaluesSumToTheParameterCount)
{
    Problem quadratic{{-2, -1, 0, 1, 2, 3}, {9.1, 3.9, 1.1, 0.1, 0.9, 4.2}, {1, 1, 1}, {50, 50, 50},
                      {-50, -50, -50}};
    struct Case {
        const char* name;
        Problem problem;
        customfit::ModelFunction model;
    };
    const Case cases[] = {{"decay", DecayProblem(0.01), Decay}, {"quadratic", quadratic, Quadratic}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = Fit(c.problem, c.model);
        ASSERT_TRUE(outcome.succeeded);
        double np = static_cast<double>(c.problem.start.size());
        EXPECT_NEAR(std::accumulate(outcome.eigenvalues.begin(), outcome.eigenvalues.end(), 0.0), np,
                    1e-12 * np);
        for (std::size_t i = 1; i < outcome.eigenvalues.size(); ++i)
            EXPECT_GE(outcome.eigenvalues[i - 1], outcome.eigenvalues[i]);
        EXPECT_GT(outcome.eigenvalues.back(), 0.0);
    }
}

TEST_F(MarquardtTest, AsManyParametersAsPointsGiveStandardErrorsZero)
{
    Problem problem{{0, 1, 2}, {1, 3, 7}, {0.5, 0.5, 0.5}, {10, 10, 10}, {-10, -10, -10}};
    Outcome outcome = Fit(problem, Quadratic);
    ASSERT_TRUE(outcome.succeeded);
    EXPECT_NEAR(outcome.fitted[0], 1.0, 1e-5);
    EXPECT_NEAR(outcome.fitted[1], 1.0, 1e-5);
    EXPECT_NEAR(outcome.fitted[2], 1.0, 1e-5);
    EXPECT_EQ(outcome.errors, std::vector<double>(3, 0.0));
    EXPECT_GT(outcome.scales[0], 0.0);
}

// The first trial of a fit run once with wide bounds, then with that very
// value as the bound: rejected without a call, and the next trial, a
// smaller step, is evaluated.
TEST_F(MarquardtTest, TrialOnABoundIsRejectedWithoutAModelCall)
{
    struct Case {
        const char* name;
        double y;  // the data pull the constant up (3) or down (-1) from 1
        bool upper;
    };
    const Case cases[] = {{"upper bound", 3.0, true}, {"lower bound", -1.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Problem problem{{0, 1, 2}, {c.y, c.y, c.y}, {1}, {10}, {-10}};
        ModelCalls.clear();
        Fit(problem, Constant);
        auto firstTrial = [] {
            for (const ModelCall& call : ModelCalls) {
                if (call.use == Use::Trial)
                    return call.parameters[0];
            }
            return std::nan("");
        };
        double bound = firstTrial();
        ASSERT_TRUE(std::isfinite(bound));

        (c.upper ? problem.upper : problem.lower)[0] = bound;
        ModelCalls.clear();
        Outcome outcome = Fit(problem, Constant);
        EXPECT_TRUE(outcome.succeeded);
        for (const ModelCall& call : ModelCalls)
            EXPECT_NE(call.parameters[0], bound) << "the model was called on the bound";
        double next = firstTrial();
        EXPECT_TRUE(c.upper ? next < bound : next > bound) << next;
        EXPECT_TRUE(c.upper ? next > 1.0 : next < 1.0) << "a step towards the data";
    }
}

TEST_F(MarquardtTest, TrialWithAnEqualSumIsNotAccepted)
{
    Problem problem{{0, 1, 2}, {3, 3, 3}, {1}, {10}, {-10}};
    Outcome outcome = Fit(problem, TrialSameAsCurrent);
    EXPECT_TRUE(outcome.succeeded) << "the system at the start values is usable";
    EXPECT_EQ(outcome.fitted[0], 1.0);
    EXPECT_EQ(CallsFor(Use::Trial), 9u * 3u) << "all nine trials evaluated, none accepted";
    EXPECT_EQ(Iteration.iteration, 1);
}

// Every trial of the first iteration fails: the damping runs from 0.01 to
// 1e6 by factors of 10, the start value stays, and the fit succeeds with
// the statistics at the start value.
TEST_F(MarquardtTest, FirstIterationTriesNineDampingValues)
{
    Problem problem{{0, 1, 2}, {-1, -1, -1}, {1}, {10}, {-10}};
    std::vector<double> dampings;
    Outcome outcome = Fit(problem, Kink);
    for (std::size_t i = 0; i < ModelCalls.size(); ++i) {
        if (ModelCalls[i].use == Use::Trial && ModelCalls[i].index == 0) {
            // trial = 1 + 2 / (1 + lambda): the damping from the trial value.
            dampings.push_back(2.0 / (ModelCalls[i].parameters[0] - 1.0) - 1.0);
        }
    }
    ASSERT_EQ(dampings.size(), 9u);
    double expected = 0.01;
    for (double damping : dampings) {
        EXPECT_NEAR(damping, expected, 1e-6 * (1.0 + expected));
        expected *= 10.0;
    }
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.fitted[0], 1.0);
    EXPECT_EQ(Iteration.iteration, 1);
    EXPECT_NEAR(outcome.scales[0], std::sqrt(3 * 0.25), 1e-9) << "the system at the start value";
    EXPECT_NEAR(outcome.eigenvalues[0], 1.0, 1e-15);
    EXPECT_NEAR(outcome.errors[0], std::sqrt(1.0 / 0.75 / 2.0 * 3.0), 1e-6);
}

TEST_F(MarquardtTest, IterationsStopAtTheLimit)
{
    Problem problem{{0, 1, 2}, {0, 1, 2}, {1}, {10}, {-10}};
    Outcome outcome = Fit(problem, AlwaysBetter);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(Iteration.iteration, customfit::kIterationLimit);
    EXPECT_EQ(CallsFor(Use::Trial), 50u * 3u) << "one accepted trial in each iteration";
    // The start sum, a system for each iteration and the final one.
    EXPECT_EQ(CallsFor(Use::Current), 3u + 51u * 3u);
}

TEST_F(MarquardtTest, ModelCallsOfTheSystemAndOfEachTrial)
{
    Problem problem = DecayProblem(0.01);
    const std::size_t n = problem.x.size();
    const std::size_t np = problem.start.size();
    Outcome outcome = Fit(problem, Decay);
    ASSERT_TRUE(outcome.succeeded);
    // The start sum, point by point.
    std::size_t at = 0;
    for (std::size_t k = 0; k < n; ++k, ++at) {
        ASSERT_EQ(ModelCalls[at].use, Use::Current);
        EXPECT_EQ(ModelCalls[at].index, static_cast<int>(k));
    }
    // Then each system: for every point 2 np derivative calls, then np
    // residual calls; then the trials within bounds, n calls each.
    std::size_t systems = 0;
    std::size_t trials = 0;
    while (at < ModelCalls.size()) {
        if (ModelCalls[at].use == Use::Trial) {
            for (std::size_t k = 0; k < n; ++k, ++at) {
                ASSERT_LT(at, ModelCalls.size());
                EXPECT_EQ(ModelCalls[at].use, Use::Trial);
                EXPECT_EQ(ModelCalls[at].index, static_cast<int>(k));
            }
            ++trials;
            continue;
        }
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t i = 0; i < 3 * np; ++i, ++at) {
                ASSERT_LT(at, ModelCalls.size());
                EXPECT_EQ(ModelCalls[at].use, i < 2 * np ? Use::Derivative : Use::Current);
                EXPECT_EQ(ModelCalls[at].index, static_cast<int>(k));
            }
        }
        ++systems;
    }
    EXPECT_EQ(systems, Iteration.iteration + 1u) << "one per iteration and the final one";
    EXPECT_GE(trials, Iteration.iteration);
}

TEST_F(MarquardtTest, ZeroScaleFactorInTheFirstIterationFails)
{
    Problem problem{{1, 2, 3, 4}, {3, 6, 9, 12}, {1, 1}, {10, 10}, {-10, -10}};
    Outcome outcome = Fit(problem, IgnoresSecond);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.fitted, problem.start);
    EXPECT_EQ(outcome.errors, std::vector<double>(2, 0.0));
    EXPECT_EQ(outcome.scales[1], 0.0);
    EXPECT_EQ(CallsFor(Use::Trial), 0u) << "no trial without a usable system";
    EXPECT_TRUE(TakeAlerts().empty()) << "no message of its own";
}

TEST_F(MarquardtTest, ZeroScaleFactorLaterKeepsTheParametersReached)
{
    Problem problem{{1, 2, 3, 4}, {3, 6, 9, 12}, {1, 0}, {10, 10}, {-10, -10}};
    Outcome outcome = Fit(problem, LosesSecond);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(Iteration.iteration, 2);
    EXPECT_GT(outcome.fitted[0], 1.5) << "the first iteration's step is kept";
    EXPECT_EQ(outcome.errors, std::vector<double>(2, 0.0));
    EXPECT_EQ(outcome.scales[1], 0.0);
}

TEST_F(MarquardtTest, MoreThanNinetyParametersAreRefusedBeforeAnyAllocation)
{
    const std::size_t np = bridge::kMaxFitParameters + 1;
    Problem problem{std::vector<double>(np, 1.0), std::vector<double>(np, 1.0), std::vector<double>(np, 1.0),
                    std::vector<double>(np, 2.0), std::vector<double>(np, 0.0)};
    long before = AllocationCount();
    Outcome outcome = Fit(problem, Constant);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(AllocationCount(), before);
    EXPECT_TRUE(ModelCalls.empty());
    ExpectOneMessageWith(bridge::kMsgTooManyFitParameters, {"91"});
}

// A previous value of 0 counts its absolute change.
TEST_F(MarquardtTest, StillChangingComparesRelativeChangesAndAbsoluteOnesFromZero)
{
    struct Case {
        double previous, current, previousSum, sum;
        bool changing;
    };
    const Case cases[] = {
        {1.0, 1.0 + 2e-5, 1.0, 1.0, true},   {1.0, 1.0 + 5e-6, 1.0, 1.0, false},
        {-2.0, -2.0 - 6e-5, 1.0, 1.0, true}, {0.0, 5e-6, 1.0, 1.0, false},
        {0.0, -2e-5, 1.0, 1.0, true},        {0.0, 0.0, 1.0, 1.0, false},
        {1.0, 1.0, 1.0, 1.0 - 2e-5, true},   {1.0, 1.0, 1.0, 1.0 - 5e-6, false},
        {1.0, 1.0, 0.0, 5e-6, false},        {1.0, 1.0, 0.0, 2e-5, true},
    };
    customfit::ParameterCount = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(customfit::StillChanging(&c.previous, &c.current, c.previousSum, c.sum), c.changing)
            << c.previous << " -> " << c.current << ", sum " << c.previousSum << " -> " << c.sum;
    }
}

// Without a model each call fails: ModelFailed is set and the sum stops at
// the first point, with no value.
TEST_F(MarquardtTest, CallWithoutAModelFailsAndGivesNoSum)
{
    const double x[] = {1, 2};
    const double y[] = {3, 4};
    const double p[] = {1};
    customfit::PointCount = 2;
    customfit::ParameterCount = 1;
    customfit::Model = nullptr;
    customfit::ModelFailed = false;
    EXPECT_TRUE(std::isnan(customfit::SumOfSquares(p, x, y)));
    EXPECT_TRUE(customfit::ModelFailed);
}

TEST_F(MarquardtTest, WithinBoundsIsStrictOnBothSides)
{
    const double upper[] = {2, 2};
    const double lower[] = {0, 0};
    struct Case {
        double trial[2];
        bool within;
    };
    const Case cases[] = {{{1, 1}, true},   {{2, 1}, false},   {{1, 0}, false},
                          {{1, 2.5}, false}, {{-1, 1}, false}, {{NAN, 1}, false}};
    customfit::ParameterCount = 2;
    for (const Case& c : cases)
        EXPECT_EQ(customfit::WithinBounds(c.trial, upper, lower), c.within) << c.trial[0] << ", " << c.trial[1];
}

// The n-th allocation failing: one of the vectors or matrices ends the fit
// (false, message 0 once, nothing left); a status text buffer skips its
// display and the fit gives the same answer as without failures.
TEST_F(MarquardtTest, AllocationFailuresEndTheFitOrSkipADisplay)
{
    Problem problem = DecayProblem(0.01);
    Outcome clean = Fit(problem, Decay);
    ASSERT_TRUE(clean.succeeded);
    TakeAlerts();
    const long workspace = 7 + 5 * 2;  // the vectors, the matrices with their row tables
    for (bool persistent : {false, true}) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (persistent ? " and later" : " alone") + " failing");
            FailAllocation(n, persistent);
            Outcome outcome = Fit(problem, Decay);
            bool fired = AllocationFaultFired();
            FailAllocation(0);
            std::vector<std::string> alerts = TakeAlerts();
            EXPECT_EQ(LiveBlocks(), 0);
            if (!fired) {
                EXPECT_TRUE(alerts.empty());
                break;
            }
            for (const std::string& alert : alerts)
                EXPECT_EQ(alert, MessageText(bridge::kMsgOutOfMemory));
            if (n <= workspace) {
                EXPECT_FALSE(outcome.succeeded);
                EXPECT_EQ(alerts.size(), 1u);
            } else {
                EXPECT_TRUE(outcome.succeeded);
                EXPECT_EQ(outcome.fitted, clean.fitted);
                EXPECT_EQ(outcome.errors, clean.errors);
                EXPECT_EQ(outcome.eigenvalues, clean.eigenvalues);
                if (persistent) {
                    EXPECT_GE(alerts.size(), 1u);
                } else {
                    EXPECT_EQ(alerts.size(), 1u);
                }
            }
            ASSERT_LT(n, 1000) << "the loop does not end";
        }
    }
}

}  // namespace
}  // namespace zantiq::testing
