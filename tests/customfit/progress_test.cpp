// The progress of a fit in the host's status bar: the starting sum, the
// text after every trial, the question after a break and its two answers,
// the bar given back at the end, and a display skipped when its buffer
// cannot be had.
#include "fit_fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

// Must match the alert's text character for character, since the tests compare it whole with what
// the host recorded.
const char kQuestion[] = "Are you sure you want to cancel this operation?";

class ProgressTest : public MarquardtTest {
protected:
    // The texts of the status bar since the last call, then forgotten; none
    // stands for the host's own text.
    std::vector<std::optional<std::string>> TakeStatus()
    {
        std::vector<std::optional<std::string>> texts = host.StatusHistory();
        // The history grows until it is cleared, so a test that runs two fits must take the texts
        // after the first to count those of the second alone.
        host.ClearStatusHistory();
        return texts;
    }

    static std::size_t ProgressTexts(const std::vector<std::optional<std::string>>& texts)
    {
        std::size_t count = 0;
        // rfind from position 0 matches only at the front, which makes it a prefix test. A
        // given-back bar (no text) and a "Starting Sum of Squares" text both count as 0.
        for (const std::optional<std::string>& text : texts)
            count += text && text->rfind("Iteration: ", 0) == 0 ? 1 : 0;
        return count;
    }
};

TEST_F(ProgressTest, TextsOfTheStartingSumAndOfATrialAndTheBarGivenBack)
{
    customfit::ShowStartingSum(0.1245514);
    EXPECT_EQ(host.StatusText(), "Starting Sum of Squares: 1.245514E-01");
    // False means the fit goes on. The sum is printed with six decimals and a signed exponent, so
    // -3e5 reads -3.000000E+05.
    EXPECT_FALSE(customfit::ShowProgress(12, -3e5));
    EXPECT_EQ(host.StatusText(), "Iteration: 12  Sum of Squares: -3.000000E+05");
    EXPECT_FALSE(customfit::ShowProgress(1, 0.0));
    EXPECT_EQ(host.StatusText(), "Iteration: 1  Sum of Squares: 0.000000E+00");
    customfit::RestoreStatusBar();
    EXPECT_EQ(host.StatusText(), std::nullopt);
    // Two calls of ShowProgress give two checks; ShowStartingSum and RestoreStatusBar add none.
    EXPECT_EQ(host.AbortChecks(), 2) << "a check before each trial's text";
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(ProgressTest, BreakAsksAndOnlyOkCancels)
{
    // Checks are numbered from 1 and each break takes the next answer: call 1 breaks and gets
    // Cancel, call 2 breaks and gets OK, call 3 meets no break.
    host.answers.breakAtChecks = {1, 2};
    host.answers.alertAnswers = {false, true};  // Cancel, then OK
    EXPECT_FALSE(customfit::ShowProgress(4, 2.5)) << "Cancel: the fit goes on";
    EXPECT_EQ(host.StatusText(), "Iteration: 4  Sum of Squares: 2.500000E+00");
    EXPECT_TRUE(customfit::ShowProgress(5, 1.5)) << "OK: the fit stops";
    EXPECT_EQ(host.StatusText(), "Iteration: 4  Sum of Squares: 2.500000E+00") << "no text after OK";
    EXPECT_FALSE(customfit::ShowProgress(6, 1.0)) << "a declined break does not come back";
    ASSERT_EQ(host.Alerts().size(), 2u);
    for (const host::Alert& alert : host.Alerts()) {
        EXPECT_EQ(alert.text, kQuestion);
        EXPECT_EQ(alert.type, 1);
    }
    host.ClearAlerts();
}

TEST_F(ProgressTest, DisplayWithoutItsBufferIsSkipped)
{
    // Only the next allocation fails. ShowProgress meets it and still returns false, so a lost
    // display does not stop the fit; ShowStartingSum then gets its buffer and leaves the one text
    // in the history.
    FailAllocation(1);
    EXPECT_FALSE(customfit::ShowProgress(2, 1.0));
    customfit::ShowStartingSum(1.0);
    FailAllocation(0);
    EXPECT_TRUE(host.StatusHistory().size() == 1u && host.StatusText() == "Starting Sum of Squares: 1.000000E+00");
    ExpectOneMessage(bridge::kMsgOutOfMemory);
}

TEST_F(ProgressTest, FirstIterationWithEveryTrialFailingShowsTheSameSumNineTimes)
{
    Problem problem{{0, 1, 2}, {-1, -1, -1}, {1}, {10}, {-10}};
    Outcome outcome = Fit(problem, Kink);
    EXPECT_TRUE(outcome.succeeded);
    // No trial lowers the sum, so each of the nine texts repeats iteration 1 and the sum 3. The
    // whole history is compared, which also shows that Fit itself puts up no starting sum here.
    std::vector<std::optional<std::string>> expected(9, "Iteration: 1  Sum of Squares: 3.000000E+00");
    expected.push_back(std::nullopt);
    EXPECT_EQ(TakeStatus(), expected);
}

TEST_F(ProgressTest, SumShownIsTheCurrentOneNotTheTrials)
{
    Outcome outcome = Fit(DecayProblem(0.01), Decay);
    ASSERT_TRUE(outcome.succeeded);
    std::vector<std::optional<std::string>> texts = TakeStatus();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), std::nullopt) << "the bar given back";
    char last[80];
    // Iteration still holds the state the fit ended with, so this rebuilds the last progress text
    // in the display's own format. Another fit in between would overwrite it.
    std::snprintf(last, sizeof last, "Iteration: %d  Sum of Squares: %.6E", Iteration.iteration, Iteration.sum);
    EXPECT_EQ(texts[texts.size() - 2], std::string(last));
    // Every entry but the final empty one is a progress text.
    EXPECT_EQ(ProgressTexts(texts), texts.size() - 1);
    EXPECT_EQ(static_cast<long>(ProgressTexts(texts)), host.AbortChecks()) << "one check and text per trial";
}

TEST_F(ProgressTest, BreakAnsweredCancelLeavesTheFitAsItWas)
{
    Problem problem = DecayProblem(0.01);
    Outcome plain = Fit(problem, Decay);
    std::size_t plainTexts = ProgressTexts(TakeStatus());
    // The host's count of checks runs on across fits, so the third trial of the second fit is the
    // first fit's total plus 3.
    host.answers.breakAtChecks = {host.AbortChecks() + 3};
    host.answers.alertAnswers = {false};
    Outcome answered = Fit(problem, Decay);
    EXPECT_EQ(answered.fitted, plain.fitted);
    EXPECT_EQ(answered.errors, plain.errors);
    EXPECT_EQ(ProgressTexts(TakeStatus()), plainTexts) << "the text of that trial is still shown";
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{kQuestion});
}

// OK at the 3rd trial: no text for it, then the finish of a last iteration
// at the best parameters found (a system there, the statistics) and the
// bar given back.
TEST_F(ProgressTest, BreakAnsweredOkStopsWithTheBestParametersKept)
{
    Problem problem = DecayProblem(0.01);
    host.answers.breakAtChecks = {3};
    host.answers.alertAnswers = {true};
    Outcome outcome = Fit(problem, Decay);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(host.AbortChecks(), 3);
    std::vector<std::optional<std::string>> texts = TakeStatus();
    // Trials 1 and 2 were shown; the third was cancelled before its text.
    EXPECT_EQ(ProgressTexts(texts), 2u);
    EXPECT_EQ(texts.back(), std::nullopt);
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{kQuestion});

    // Works out the sum of squares independently of the fit, with the decay formula p0 * exp(-p1 *
    // x) written out again; it has to agree with Decay for the search below to hold.
    auto sumAt = [&problem](const std::vector<double>& p) {
        double sum = 0.0;
        for (std::size_t i = 0; i < problem.x.size(); ++i) {
            double r = p[0] * std::exp(-p[1] * problem.x[i]) - problem.y[i];
            sum += r * r;
        }
        return sum;
    };
    double best = sumAt(problem.start);
    std::vector<double> bestParameters = problem.start;
    // Replays the recorded trial calls in order and keeps the lowest sum, beginning with the start
    // values. Calls made for other uses are passed over, as their parameters are not candidates
    // for the fit. The strict comparison keeps the earlier of two equal sums.
    for (const ModelCall& call : ModelCalls) {
        if (call.use == Use::Trial && sumAt(call.parameters) < best) {
            best = sumAt(call.parameters);
            bestParameters = call.parameters;
        }
    }
    EXPECT_NE(bestParameters, problem.start) << "a trial was accepted before the break";
    EXPECT_EQ(outcome.fitted, bestParameters);
    // The last calls are a whole system at the fitted parameters.
    const std::size_t system = 3 * problem.x.size() * problem.start.size();
    // Guards the unsigned subtraction below, which would wrap round with fewer calls. A system
    // takes three calls for each point and parameter, so six per point with the two parameters
    // here.
    ASSERT_GE(ModelCalls.size(), system);
    for (std::size_t i = ModelCalls.size() - system; i < ModelCalls.size(); ++i)
        EXPECT_NE(ModelCalls[i].use, Use::Trial);
    EXPECT_EQ(ModelCalls.back().parameters, outcome.fitted);
    // Positive standard errors show that the statistics were still worked out after the cancel.
    EXPECT_GT(outcome.errors[0], 0.0);
    EXPECT_GT(outcome.errors[1], 0.0);
}

}  // namespace
}  // namespace zantiq::testing
