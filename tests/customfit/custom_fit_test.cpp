// CUSTOMFIT with the model as a macro of the host: the checks of the two
// ranges and their messages, the look-up of CustomFitMacro with the
// document's protection, the macro's calls through xlUDF, the result
// layout, the status bar and the break key, a model that calls the add-in
// again, and every allocation failing in turn.
#include "fit_fixture.h"

#include "dialogs.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

using host::Value;

// One call of the model macro as the macro received it.
struct MacroCall {
    // The position of the data point, counted from 0, and so also the subscript of its x in the
    // problem.
    double index;
    // A copy of the row as it was at the call, p1 first, so later trials do not change an entry.
    std::vector<double> parameters;
    double x;
};

// Two documents are open: a macro sheet with Model and a data sheet whose name CustomFitMacro
// points to it. A test may swap the model with UseModel, runs CustomFit and compares the result
// with InProcess, the same iteration without the host. ExpectResult compares exactly, so both ways
// must evaluate the model by the same expression.
class CustomFitTest : public MarquardtTest {
protected:
    void SetUp() override
    {
        MarquardtTest::SetUp();
        // The data sheet is opened after the macro sheet, so that it is the active document when
        // CheckActiveSheet runs below; the fit looks for CustomFitMacro there.
        models = &host.workbook.OpenMacroSheet("MODELS.XLM");
        data = &host.workbook.Open("DATA.CSV");
        data->DefineName("CustomFitMacro", "=\"MODELS.XLM!Model\"");
        UseModel([](double, const std::vector<double>& p, double x) { return Value::Number(DecayValue(p, x)); });
        // The name of the active document, as the command's first step keeps it.
        ASSERT_TRUE(dialogs::CheckActiveSheet());
        // Drops the callbacks recorded while setting up, so that the counts and positions a test
        // reads begin with its own fit.
        host.ClearCalls();
    }

    static double DecayValue(const std::vector<double>& p, double x) { return p[0] * std::exp(-p[1] * x); }

    // Makes `function` the macro "Model", each of its calls logged.
    void UseModel(host::MacroFunction function)
    {
        // The call is logged before the function runs, so inside a model calls.size() already
        // counts the call in progress and is 1 during the first. Tests that fail one chosen call
        // rely on this order. Using the same name again replaces the model.
        models->AddFunctionMacro("Model", [this, function](double index, const std::vector<double>& p, double x) {
            calls.push_back({index, p, x});
            return function(index, p, x);
        });
    }

    // CUSTOMFIT of the problem's points and its three parameter rows.
    XLOPER* CustomFit(const Problem& problem)
    {
        // The host's floating-point arrays count rows and columns in 16 bits.
        const WORD n = static_cast<WORD>(problem.x.size());
        const WORD np = static_cast<WORD>(problem.start.size());
        std::vector<double> points;
        // The array is stored row by row, so x and y alternate to give an n x 2 range.
        for (WORD i = 0; i < n; ++i) {
            points.push_back(problem.x[i]);
            points.push_back(problem.y[i]);
        }
        // The rows must come in this order: start, upper, lower. With the last two exchanged, a
        // sound problem would be refused for reversed bounds.
        std::vector<double> rows = problem.start;
        rows.insert(rows.end(), problem.upper.begin(), problem.upper.end());
        rows.insert(rows.end(), problem.lower.begin(), problem.lower.end());
        FpArgument dataRange(n, 2, points);
        FpArgument parameterRange(3, np, rows);
        // The caller releases the array with XLAUTOFREE. ErrorResult is a shared object and is
        // compared by address, not released.
        return CUSTOMFIT(dataRange.get(), parameterRange.get());
    }

    // Expects the result of a fit to hold `outcome` and the model at its
    // fitted parameters, with 0 in every other cell; releases it.
    static void ExpectResult(XLOPER* result, const Problem& problem, const Outcome& outcome)
    {
        // A failed ASSERT leaves this helper but not the test that called it. The shape is
        // asserted first so that the loop does not read cells outside the array.
        ASSERT_NE(result, &bridge::ErrorResult);
        const std::size_t n = problem.x.size();
        const std::size_t np = problem.start.size();
        // The DLL-free bit asks the host to hand the array back through XLAUTOFREE once it is
        // done; the last line plays the host's part.
        ASSERT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
        // There are at least 4 rows, one for each statistic, however few the points, and one
        // column for the curve before the parameters. Ten points and two parameters give 10 x 3,
        // three points and three parameters 4 x 4.
        ASSERT_EQ(result->val.array.rows, std::max<std::size_t>(n, 4));
        ASSERT_EQ(result->val.array.columns, np + 1);
        // Rows 0 to 3 of the result in this order: parameters, standard errors, eigenvalues, scale
        // factors.
        const std::vector<double>* statistics[] = {&outcome.fitted, &outcome.errors, &outcome.eigenvalues,
                                                   &outcome.scales};
        // The two parts of a row end independently: the curve gives way to 0 after the last point,
        // the statistics after row 3.
        for (unsigned row = 0; row < result->val.array.rows; ++row) {
            double curve = row < n ? DecayValue(outcome.fitted, problem.x[row]) : 0.0;
            EXPECT_EQ(Number(result, row, 0), curve) << "the curve, row " << row;
            for (unsigned j = 0; j < np; ++j)
                EXPECT_EQ(Number(result, row, j + 1), row < 4 ? (*statistics[row])[j] : 0.0) << row << ", " << j;
        }
        XLAUTOFREE(result);
    }

    // The same fit run in the add-in with the model as a C++ function.
    Outcome InProcess(const Problem& problem)
    {
        // The lambda repeats the expression of DecayValue term by term; a different order of
        // operations could change the last bits and break the exact comparison.
        Outcome outcome = Fit(problem, [](int, const double* p, double x) { return p[0] * std::exp(-p[1] * x); });
        // Puts the model back to null, the value the macro fit is later expected to restore, and
        // drops the status texts so that a test reads those of the macro fit alone.
        customfit::Model = nullptr;
        host.ClearStatusHistory();
        return outcome;
    }

    // An entry without a value records that the status bar was given back to the host. Reading
    // also clears, so each call returns what was shown since the one before.
    std::vector<std::optional<std::string>> TakeStatus()
    {
        std::vector<std::optional<std::string>> texts = host.StatusHistory();
        host.ClearStatusHistory();
        return texts;
    }

    // Counts the callbacks with this function number since the record was last cleared; a 0 proves
    // that a step was not reached.
    std::size_t CallsOf(int function) const
    {
        std::size_t count = 0;
        for (const host::CallRecord& call : host.Calls())
            count += call.function == function ? 1 : 0;
        return count;
    }

    // Both documents live in the host's workbook, and the fixture just points at them.
    host::Document* models = nullptr;
    host::Document* data = nullptr;
    // Grows over every macro fit of a test, so a test that compares counts between fits clears it
    // first. InProcess adds nothing, since it does not go through the macro.
    std::vector<MacroCall> calls;
};

TEST_F(CustomFitTest, FitsThroughTheMacroAsTheIterationDoesInProcess)
{
    const Problem problem = DecayProblem(0.01);
    // Run before the macro fit, because this also sets customfit::Model to null, which the check
    // near the end expects to find again.
    const Outcome expected = InProcess(problem);
    ASSERT_TRUE(expected.succeeded);
    XLOPER* result = CustomFit(problem);
    EXPECT_TRUE(TakeAlerts().empty());
    ExpectResult(result, problem, expected);
    // These check the reference itself, since two fits agreeing on a wrong answer would pass the
    // comparison above.
    EXPECT_NEAR(expected.fitted[0], 5.0, 0.05);
    EXPECT_NEAR(expected.fitted[1], 0.7, 0.01);
    EXPECT_GT(expected.errors[0], 0.0);
    EXPECT_EQ(customfit::Model, nullptr) << "the model set before the fit is set again";
    // The fit keeps its parameter array and macro reference in globals, so whatever it left there
    // would be seen by the next call.
    EXPECT_EQ(customfit::ParameterArray, nullptr);
    EXPECT_EQ(customfit::ModelMacroRef.xltype, xltypeNil);
}

TEST_F(CustomFitTest, TheMacroSeesEachIndexAndTheParametersInOneRow)
{
    const Problem problem = DecayProblem(0.0);
    XLOPER* result = CustomFit(problem);
    ASSERT_NE(result, &bridge::ErrorResult);
    const std::size_t n = problem.x.size();
    // The sum at the start and the final curve take n calls each; more than 2n means that the
    // iteration used the macro as well.
    ASSERT_GT(calls.size(), 2 * n);
    for (std::size_t k = 0; k < calls.size(); ++k) {
        EXPECT_EQ(calls[k].parameters.size(), 2u);
        // Asserted, not just expected, because the index becomes a subscript of problem.x below.
        ASSERT_GE(calls[k].index, 0.0);
        ASSERT_LT(calls[k].index, static_cast<double>(n));
        EXPECT_EQ(calls[k].x, problem.x[static_cast<std::size_t>(calls[k].index)]);
    }
    // The starting sum comes first, the fitted curve last, each in point order.
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(calls[i].index, static_cast<double>(i));
        EXPECT_EQ(calls[i].parameters, problem.start);
        // The last n entries of the log, so point i is at size - n + i. Their parameters must be
        // the ones in the first row of the result.
        const MacroCall& curve = calls[calls.size() - n + i];
        EXPECT_EQ(curve.index, static_cast<double>(i));
        EXPECT_EQ(curve.parameters, (std::vector<double>{Number(result, 0, 1), Number(result, 0, 2)}));
    }
    EXPECT_EQ(models->FindMacro("Model")->calls, calls.size()) << "every call went through xlUDF";
    XLAUTOFREE(result);
}

TEST_F(CustomFitTest, ThreePointsGiveFourRowsAndAsManyParametersAsPointsStandardErrorsNotAvailable)
{
    // A parabola through three points: as many parameters as points.
    UseModel([](double, const std::vector<double>& p, double x) {
        // Nested multiplication of p1 + p2 * x + p3 * x^2. The model is linear in its parameters,
        // and three points determine them completely.
        return Value::Number(p[0] + x * (p[1] + x * p[2]));
    });
    // The points (0, 1), (1, 3) and (2, 7) lie exactly on 1 + x + x^2.
    FpArgument points(3, 2, {0, 1, 1, 3, 2, 7});
    FpArgument parameters(3, 3, {0.5, 0.5, 0.5, 10, 10, 10, -10, -10, -10});
    XLOPER* result = CUSTOMFIT(points.get(), parameters.get());
    EXPECT_TRUE(TakeAlerts().empty());
    ASSERT_NE(result, &bridge::ErrorResult);
    ASSERT_EQ(result->val.array.rows, 4u);
    ASSERT_EQ(result->val.array.columns, 4u);
    const double fitted[] = {1, 1, 1};  // 1 + x + x^2
    // Here j stands for a parameter and for a point at once: parameter j is in column j + 1, and
    // the curve at x = j is in row j of column 0, where 1 + j + j * j gives 1, 3 and 7.
    for (unsigned j = 0; j < 3; ++j) {
        EXPECT_NEAR(Number(result, 0, j + 1), fitted[j], 1e-6);
        // Standard errors divide by the points less the parameters, here 3 - 3 = 0, so the cells
        // hold #N/A instead of a number.
        EXPECT_EQ(Cell(result, 1, j + 1).xltype, xltypeErr) << "no standard errors without a spare point";
        EXPECT_EQ(Cell(result, 1, j + 1).val.err, xlerrNA);
        EXPECT_GT(Number(result, 3, j + 1), 0.0) << "the scale factors in the fourth row, " << j;
        EXPECT_NEAR(Number(result, j, 0), 1.0 + j + j * j, 1e-6) << "the curve";
    }
    // The eigenvalues of a matrix add up to its trace, and three ones on the diagonal make 3.
    EXPECT_NEAR(Number(result, 2, 1) + Number(result, 2, 2) + Number(result, 2, 3), 3.0, 1e-9)
        << "the eigenvalues of a unit-diagonal matrix";
    EXPECT_EQ(Number(result, 3, 0), 0.0) << "no fourth point";
    XLAUTOFREE(result);
}

TEST_F(CustomFitTest, RangesAreCheckedInOrderBeforeAnythingIsTaken)
{
    struct Case {
        const char* what;
        WORD dataRows, dataColumns, parameterRows, parameterColumns;
        std::string alert;
    };
    // Where a row breaks several rules, its message tells which check comes first. Data of 2 x 2
    // counts as x and y in rows, not as two pairs. The 91 parameters come with 200 points, so that
    // the check against the number of points lets them through to the limit under test. 3300
    // points with one parameter would need a result of 3300 x 2, the two numbers in that message.
    const Case cases[] = {
        {"data of 2 x 2", 2, 2, 3, 1, MessageText(bridge::kMsgNotAdjacentColumns)},
        {"x and y in two rows", 2, 10, 3, 1, MessageText(bridge::kMsgNotAdjacentColumns)},
        {"one column", 5, 1, 3, 1, MessageText(bridge::kMsgTooFewPairs)},
        {"three columns", 10, 3, 3, 1, MessageText(bridge::kMsgTooFewPairs)},
        {"parameters in 2 rows", 10, 2, 2, 3, MessageText(bridge::kMsgParameterRows)},
        {"parameters in 4 rows", 10, 2, 4, 1, MessageText(bridge::kMsgParameterRows)},
        {"bad data and bad parameters", 2, 2, 4, 5, MessageText(bridge::kMsgNotAdjacentColumns)},
        {"one parameter more than points", 3, 2, 3, 4, MessageText(bridge::kMsgTooManyParameters)},
        {"no parameters", 10, 2, 3, 0, MessageText(bridge::kMsgParameterRows)},
        {"91 parameters", 200, 2, 3, 91, MessageWith(bridge::kMsgTooManyFitParameters, {"91"})},
        {"a result beyond the capacity", 3300, 2, 3, 1, MessageWith(bridge::kMsgResultTooLarge, {"3300", "2"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FpArgument points(c.dataRows, c.dataColumns);
        FpArgument parameters(c.parameterRows, c.parameterColumns);
        // Read after both arguments are built, so that the difference is what the call itself
        // allocates.
        long before = AllocationCount();
        EXPECT_EQ(CUSTOMFIT(points.get(), parameters.get()), &bridge::ErrorResult);
        EXPECT_EQ(TakeAlerts(), std::vector<std::string>{c.alert});
        EXPECT_EQ(AllocationCount(), before) << "refused before anything is taken";
        EXPECT_TRUE(calls.empty());
        // A single callback in all means that the ranges are judged before the host is asked for
        // the macro's name or anything else.
        EXPECT_TRUE(host.Calls().size() == 1 && host.Calls()[0].function == xlcAlert) << "only the alert";
        host.ClearCalls();
    }
}

// Bounds no trial can keep are refused before the fit, naming the
// parameter as p1..pN: a lower bound not below its upper one first, then a
// start value not strictly between them.
TEST_F(CustomFitTest, BoundsThatCannotHoldAreRefusedNamingTheParameter)
{
    struct Case {
        const char* what;
        std::vector<double> start, upper, lower;
        std::string alert;
    };
    // The messages count parameters from 1 and give the lower bound before the upper: p2 with
    // lower 10 and upper 0 reads 2, 10, 0. With equal bounds the start of 4 is also on a bound,
    // but the bounds are reported. In the last row p1 starts below its range and p2 has reversed
    // bounds; p1 is named, so both checks are made for one parameter before the next is looked at.
    const Case cases[] = {
        {"bounds the wrong way round", {4, 1}, {100, 0}, {0, 10},
         MessageWith(bridge::kMsgBoundsReversed, {"2", "10", "0"})},
        {"equal bounds", {4, 1}, {4, 10}, {4, 0.01}, MessageWith(bridge::kMsgBoundsReversed, {"1", "4", "4"})},
        {"a start on its lower bound", {4, 0.01}, {100, 10}, {0, 0.01},
         MessageWith(bridge::kMsgStartOutsideBounds, {"2", "0.01", "0.01", "10"})},
        {"a start on its upper bound", {100, 1}, {100, 10}, {0, 0.01},
         MessageWith(bridge::kMsgStartOutsideBounds, {"1", "100", "0", "100"})},
        {"a start below", {-4, 1}, {100, 10}, {0, 0.01},
         MessageWith(bridge::kMsgStartOutsideBounds, {"1", "-4", "0", "100"})},
        {"the first of two", {-4, 1}, {100, 0}, {0, 10},
         MessageWith(bridge::kMsgStartOutsideBounds, {"1", "-4", "0", "100"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Problem problem = DecayProblem(0.0);
        problem.start = c.start;
        problem.upper = c.upper;
        problem.lower = c.lower;
        EXPECT_EQ(CustomFit(problem), &bridge::ErrorResult);
        EXPECT_EQ(TakeAlerts(), std::vector<std::string>{c.alert});
        EXPECT_TRUE(calls.empty()) << "the model is not called";
        EXPECT_EQ(CallsOf(xlfGetName), 0u) << "refused before the macro is looked up";
        // A refusal leaves no ending behind, so ShowFitEnding has nothing to say about a fit that
        // did not take place.
        EXPECT_EQ(customfit::Ending.kind, customfit::kFitNotRun);
        EXPECT_EQ(LiveBlocks(), 0);
    }
}

// A system that cannot be used at the end: the standard errors and the
// eigenvalues are #N/A, the scale factors those of the final point (one of
// them 0), the cells outside the statistics 0.
TEST_F(CustomFitTest, StatisticsTheFitCouldNotComputeAreNotAvailable)
{
    // Above p1 = 1.5 the second parameter drops out of the model. The points lie on y = 3x, so the
    // fit moves p1 from 1 towards 3, where the derivative by p2 is 0 at every point. Its scale
    // factor is then 0 and the system cannot be scaled.
    UseModel([](double, const std::vector<double>& p, double x) {
        return Value::Number(p[0] * x + (p[0] <= 1.5 ? p[1] : 0.0));
    });
    // In order: x, y, start, upper and lower.
    Problem problem{{1, 2, 3, 4, 5}, {3, 6, 9, 12, 15}, {1, 0}, {10, 10}, {-10, -10}};
    XLOPER* result = CustomFit(problem);
    // The alerts are not checked here; they are taken so that none is left over.
    TakeAlerts();
    ASSERT_NE(result, &bridge::ErrorResult);
    EXPECT_EQ(customfit::Ending.kind, customfit::kFitSystemUnusable);
    for (unsigned j = 1; j <= 2; ++j) {
        EXPECT_EQ(Cell(result, 0, j).xltype, xltypeNum) << "the parameter";
        // Row 1 holds the standard errors and row 2 the eigenvalues, the two statistics that need
        // a usable system.
        for (unsigned row : {1u, 2u}) {
            EXPECT_EQ(Cell(result, row, j).xltype, xltypeErr) << row << ", " << j;
            EXPECT_EQ(Cell(result, row, j).val.err, xlerrNA) << row << ", " << j;
        }
    }
    EXPECT_GT(Number(result, 3, 1), 0.0);
    EXPECT_EQ(Number(result, 3, 2), 0.0) << "p2 no longer counts at the final point";
    // Five points give a fifth row, which lies past the four statistics.
    EXPECT_EQ(Number(result, 4, 1), 0.0);
    EXPECT_EQ(Number(result, 4, 2), 0.0);
    XLAUTOFREE(result);
}

// After the output: one alert for an ending that is not convergence, with
// its iteration and parameter, and a note of the parameters the bounds
// held; each shown once.
TEST_F(CustomFitTest, TheEndingAndTheBoundsThatHeldAreShownOnceAfterTheOutput)
{
    using customfit::FitEnding;
    struct Case {
        FitEnding ending;
        std::string alert;
    };
    // The second value is the iteration, the third the cause and the fourth the parameter counted
    // from 0, which the alert counts from 1. Iteration 3 with a zero scale factor for parameter 1
    // therefore reads 3 and 2. Convergence shows nothing.
    const Case cases[] = {
        {{customfit::kFitConverged, 5, 0, 0, true, true, true}, ""},
        {{customfit::kFitIterationLimit, 50, 0, 0, true, true, true},
         MessageText(bridge::kMsgFitIterationLimit)},
        {{customfit::kFitNoStepLowered, 7, 0, 0, true, true, true}, MessageWith(bridge::kMsgFitNoStepLowered, {"7"})},
        {{customfit::kFitSystemUnusable, 3, customfit::kZeroScaleFactor, 1, false, false, true},
         MessageWith(bridge::kMsgFitZeroScale, {"3", "2"})},
        {{customfit::kFitSystemUnusable, 1, customfit::kScaleNotFinite, 0, false, false, true},
         MessageWith(bridge::kMsgFitScaleNotFinite, {"1", "1"})},
        {{customfit::kFitSystemUnusable, 4, customfit::kModelFailedInSystem, 0, false, false, false},
         MessageWith(bridge::kMsgFitNoDerivatives, {"4"})},
        {{customfit::kFitCancelled, 2, 0, 0, true, true, true}, MessageWith(bridge::kMsgFitCancelled, {"2"})},
    };
    for (const Case& c : cases) {
        // Set by hand, so that each ending is reached without a problem that happens to lead to
        // it.
        customfit::Ending = c.ending;
        customfit::ShowFitEnding();
        const std::vector<std::string> alerts = TakeAlerts();
        EXPECT_EQ(alerts, c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert});
        // The host's strings carry their length in one byte, which leaves room for 255 characters.
        for (const std::string& alert : alerts)
            EXPECT_LE(alert.size(), 255u);
        customfit::ShowFitEnding();
        EXPECT_TRUE(TakeAlerts().empty()) << "shown once";
    }

    // p2 driven onto its lower bound 0, where the distance is absolute:
    // within 1e-6 of it.  p1 stays well inside its bounds.
    UseModel([](double, const std::vector<double>& p, double x) { return Value::Number(p[0] * x + p[1]); });
    // The points lie on y = 3x, so the best intercept is 0, exactly the lower bound of p2, while
    // the slope p1 goes to 3, well between 0 and 10.
    Problem problem{{1, 2, 3, 4}, {3, 6, 9, 12}, {1, 1}, {10, 10}, {0, 0}};
    XLOPER* result = CustomFit(problem);
    ASSERT_NE(result, &bridge::ErrorResult);
    // Removes what the fit itself may have shown, so that the alerts read below come from
    // ShowFitEnding.
    TakeAlerts();
    EXPECT_LE(std::fabs(Number(result, 0, 2)), 1e-6);
    XLAUTOFREE(result);
    const std::string held = "p2 at its lower bound 0";
    customfit::ShowFitEnding();
    std::vector<std::string> alerts = TakeAlerts();
    ASSERT_FALSE(alerts.empty());
    // The note on the bounds comes after the alert for the ending, if there is one, so it is
    // looked for in the last place.
    EXPECT_EQ(alerts.back(), MessageWith(bridge::kMsgBoundsHeld, {held}));
    customfit::ShowFitEnding();
    EXPECT_TRUE(TakeAlerts().empty()) << "shown once";
}

TEST_F(CustomFitTest, WithoutTheNameMessage18AndNothingEvaluated)
{
    // The document stays open and active and lacks just the name, so the fit gets as far as asking
    // for it and stops there.
    ASSERT_TRUE(data->DeleteName("CustomFitMacro"));
    EXPECT_EQ(CustomFit(DecayProblem(0.0)), &bridge::ErrorResult);
    ExpectOneMessage(bridge::kMsgDefineMacroName);
    EXPECT_EQ(CallsOf(xlfEvaluate), 0u);
    EXPECT_EQ(CallsOf(xlUDF), 0u);
    EXPECT_TRUE(host.StatusHistory().empty()) << "the status bar is not touched";
}

TEST_F(CustomFitTest, AProtectedDocumentIsLeftProtectedAndNamed)
{
    // Its names are hidden from the add-in; lifting the protection to read
    // them could drop the user's password, so the fit refuses instead.
    data->isProtected = true;
    EXPECT_EQ(CustomFit(DecayProblem(0.0)), &bridge::ErrorResult);
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"DATA.CSV is protected, so its name CustomFitMacro cannot be "
                                                     "read: unprotect it and run Custom Fit again"});
    EXPECT_TRUE(data->isProtected);
    EXPECT_EQ(CallsOf(xlcProtectDocument), 0u) << "the protection is never touched";
    // The name is not even asked for, so the refusal comes from the protection itself and not from
    // a look-up that failed.
    EXPECT_EQ(CallsOf(xlfGetName), 0u);
    EXPECT_EQ(CallsOf(xlUDF), 0u);
}

TEST_F(CustomFitTest, ANameThatIsNoReferenceGivesMessage20)
{
    // The name exists each time, so the fit gets past message 18 and fails later: two numbers, a
    // text that names a macro the sheet does not have, and an empty text.
    for (const char* definition : {"=5", "=12345", "=\"MODELS.XLM!NoSuchMacro\"", "=\"\""}) {
        SCOPED_TRACE(definition);
        data->DefineName("CustomFitMacro", definition);
        EXPECT_EQ(CustomFit(DecayProblem(0.0)), &bridge::ErrorResult);
        ExpectOneMessage(bridge::kMsgNoMacroReference);
        EXPECT_TRUE(calls.empty());
        // What the host handed out during the look-up must be given back on this path too.
        EXPECT_EQ(host.OutstandingValues(), 0u);
    }
}

TEST_F(CustomFitTest, ALengthTheHostCannotTakeGivesMessage19)
{
    // The position of LEN among the fit's callbacks, from a run that fails
    // just after it.
    data->DefineName("CustomFitMacro", "=5");
    // This run is there to record the order of the callbacks; its alert is dropped in the next
    // line.
    CustomFit(DecayProblem(0.0));
    TakeAlerts();
    std::size_t position = 0;
    // Counts from 0. The position holds for the second run because definition and problem are the
    // same, so the callbacks up to LEN repeat.
    while (position < host.Calls().size() && host.Calls()[position].function != xlfLen)
        ++position;
    // Without a LEN in the record the loop stops at the end, and there would be no callback to
    // fail.
    ASSERT_LT(position, host.Calls().size());
    host.ClearCalls();
    // Callbacks to fail are counted from 1, hence the added one.
    host.FailCallback(static_cast<long>(position) + 1);
    EXPECT_EQ(CustomFit(DecayProblem(0.0)), &bridge::ErrorResult);
    // Shows that the planted failure was reached. The definition alone would lead to message 20,
    // as in the test before.
    EXPECT_TRUE(host.CallbackFaultFired());
    ExpectOneMessage(bridge::kMsgCheckMacroName);
    // Without a length the text is not cut up any further.
    EXPECT_EQ(CallsOf(xlfMid), 0u);
}

TEST_F(CustomFitTest, AMacroGivingTextFailsOnceAtTheStartThenTheCorrectedOneFits)
{
    UseModel([](double, const std::vector<double>&, double) { return Value::Text("no number"); });
    const Problem problem = DecayProblem(0.0);
    EXPECT_EQ(CustomFit(problem), &bridge::ErrorResult);
    // The message counts points from 1, so the point with index 0 is shown as 1.
    ExpectOneMessageWith(bridge::kMsgModelGaveNoNumber, {"1", "0", "0", "the text \"no number\""});
    // The first answer that is no number ends the starting sum at once; the other points are not
    // tried.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 0.0) << "at the first data point";
    EXPECT_TRUE(host.StatusHistory().empty()) << "no starting sum";

    UseModel([](double, const std::vector<double>& p, double x) { return Value::Number(DecayValue(p, x)); });
    // The same problem is fitted again in the same session, so anything the failed fit left in the
    // globals would show in the exact comparison.
    const Outcome expected = InProcess(problem);
    XLOPER* result = CustomFit(problem);
    EXPECT_TRUE(TakeAlerts().empty());
    ExpectResult(result, problem, expected);
}

// A model that fails after the start: at a trial the trial is rejected and
// the fit goes on to the same parameters; in the derivatives of the first
// system there is no system, so no result; on the fitted curve no result.
// The alert names the point, its x and the answer, once per fit.
TEST_F(CustomFitTest, AMacroFailingAfterTheStartIsNoNumberAndShownOncePerFit)
{
    const Problem problem = DecayProblem(0.01);
    const Outcome expected = InProcess(problem);
    const std::size_t n = problem.x.size();
    // The first trial fails from the third point on.
    std::vector<double> firstTrial;
    UseModel([&firstTrial](double index, const std::vector<double>& p, double x) {
        // The iteration's trial parameters are null until there is a trial, hence the test before
        // they are read. Calls whose parameters equal them are taken as belonging to a trial. The
        // first such set is kept in firstTrial, so later trials with other parameters get their
        // numbers.
        const double* trial = customfit::Iteration.trial;
        bool isTrial = trial != nullptr && p[0] == trial[0] && p[1] == trial[1];
        if (isTrial && firstTrial.empty())
            firstTrial = p;
        // The first two points of that trial still succeed, so it fails in the middle of its sum.
        return isTrial && p == firstTrial && index >= 2 ? Value::Boolean(false) : Value::Number(DecayValue(p, x));
    });
    XLOPER* result = CustomFit(problem);
    // The point with index 2 is the first to fail and is shown as point 3, with the logical answer
    // spelled out.
    ExpectOneMessageWith(bridge::kMsgModelGaveNoNumber, {"3", "2", "2", "FALSE"});
    ASSERT_NE(result, &bridge::ErrorResult);
    // Rejecting a trial sends the iteration along another path to the same minimum, so the match
    // is to 1e-6 and not exact.
    EXPECT_NEAR(Number(result, 0, 1), expected.fitted[0], 1e-6);
    EXPECT_NEAR(Number(result, 0, 2), expected.fitted[1], 1e-6);
    XLAUTOFREE(result);

    // The first call after the two sums at the start (the status bar's and
    // the iteration's): a derivative of the first build.
    calls.clear();
    UseModel([this, n](double, const std::vector<double>& p, double x) {
        // The call being answered is already logged, so a size of 2n + 1 is the first call after
        // the two sums of n calls each. This needs the log cleared beforehand.
        return calls.size() == 2 * n + 1 ? Value::Error(xlerrDiv0) : Value::Number(DecayValue(p, x));
    });
    EXPECT_EQ(CustomFit(problem), &bridge::ErrorResult);
    ExpectOneMessageWith(bridge::kMsgModelGaveNoNumber, {"1", "0", "0", "#DIV/0!"});
    EXPECT_EQ(customfit::Ending.kind, customfit::kFitSystemUnusable);
    EXPECT_EQ(customfit::Ending.cause, customfit::kModelFailedInSystem);
    EXPECT_EQ(customfit::Ending.iterations, 1);
    // A derivative takes two model calls, so one point costs 2 * 2 = 4 with two parameters. All
    // four are made although the first has failed, and the next point is not begun.
    EXPECT_EQ(calls.size(), 2 * n + 2 * problem.start.size()) << "the build stops at the point that failed";

    // The curve at the fitted parameters, the last n calls.
    std::size_t total = 0;
    // An undisturbed run counts its calls. The same problem repeats them exactly, so the curve
    // begins after total - n calls.
    UseModel([&total](double, const std::vector<double>& p, double x) {
        ++total;
        return Value::Number(DecayValue(p, x));
    });
    XLAUTOFREE(CustomFit(problem));
    const std::size_t curveFrom = total - n;
    calls.clear();
    UseModel([this, curveFrom](double, const std::vector<double>& p, double x) {
        // The fourth call of the curve, for the point with index 3. An empty text is refused as
        // well and is shown between its quotes.
        return calls.size() == curveFrom + 4 ? Value::Text("") : Value::Number(DecayValue(p, x));
    });
    EXPECT_EQ(CustomFit(problem), &bridge::ErrorResult);
    ExpectOneMessageWith(bridge::kMsgModelGaveNoNumber, {"4", "3", "3", "the text \"\""});
    EXPECT_EQ(customfit::Ending.kind, customfit::kFitNotRun) << "nothing more to tell after the output";
}

TEST_F(CustomFitTest, StatusBarShowsTheStartingSumThenEachTrialThenTheHostsOwn)
{
    const Problem problem = DecayProblem(0.01);
    const Outcome expected = InProcess(problem);
    double start = 0.0;
    // The sum of squared residuals at the start values, worked out independently of the fit and
    // then formatted as the status text is.
    for (std::size_t i = 0; i < problem.x.size(); ++i) {
        double r = DecayValue(problem.start, problem.x[i]) - problem.y[i];
        start += r * r;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Starting Sum of Squares: %.6E", start);
    // The host's count of checks runs on from fit to fit, so the test takes the difference.
    const long checks = host.AbortChecks();
    ExpectResult(CustomFit(problem), problem, expected);
    const std::vector<std::optional<std::string>> status = TakeStatus();
    // The starting sum, at least one trial and the hand-back make three; fewer would leave front
    // and back without their meaning.
    ASSERT_GE(status.size(), 3u);
    EXPECT_EQ(status.front(), std::string(text));
    EXPECT_EQ(status.back(), std::nullopt);
    // Leaves out the first and the last entry. Searching backwards from position 0 can match at
    // the start alone, so this tests the prefix.
    for (std::size_t k = 1; k + 1 < status.size(); ++k)
        EXPECT_TRUE(status[k] && status[k]->rfind("Iteration: ", 0) == 0) << k;
    // Without the starting sum and the hand-back, the number of texts equals the number of break
    // checks, which ties one check to each trial.
    EXPECT_EQ(static_cast<long>(status.size()) - 2, host.AbortChecks() - checks) << "one text per trial";
}

TEST_F(CustomFitTest, ABreakAnsweredCancelGoesOnAndOneAnsweredOkStopsWithTheBestParameters)
{
    const Problem problem = DecayProblem(0.01);
    const Outcome expected = InProcess(problem);
    // The checks are numbered from the host's beginning, so one more than the present count is the
    // first check of the coming fit.
    host.answers.breakAtChecks = {host.AbortChecks() + 1};
    // False is the Cancel button of the question whether to cancel, so the fit carries on and must
    // end exactly like an undisturbed one.
    host.answers.alertAnswers = {false};
    ExpectResult(CustomFit(problem), problem, expected);
    ASSERT_EQ(host.Alerts().size(), 1u) << "the question, answered Cancel";
    host.ClearAlerts();
    // The log holds one complete macro fit at this point, the measure for the shortened one below.
    const std::size_t fullCalls = calls.size();

    calls.clear();
    host.answers.breakAtChecks = {host.AbortChecks() + 1};
    host.answers.alertAnswers = {true};
    XLOPER* result = CustomFit(problem);
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_EQ(host.Alerts()[0].text, "Are you sure you want to cancel this operation?");
    host.ClearAlerts();
    ASSERT_NE(result, &bridge::ErrorResult);
    EXPECT_LT(calls.size(), fullCalls);
    // Both sums are worked out here from the data and the returned parameters, without relying on
    // what the fit says of itself.
    double startSum = 0.0, stoppedSum = 0.0;
    const std::vector<double> stopped = {Number(result, 0, 1), Number(result, 0, 2)};
    for (std::size_t i = 0; i < problem.x.size(); ++i) {
        double r0 = DecayValue(problem.start, problem.x[i]) - problem.y[i];
        double r1 = DecayValue(stopped, problem.x[i]) - problem.y[i];
        startSum += r0 * r0;
        stoppedSum += r1 * r1;
    }
    EXPECT_LT(stoppedSum, startSum) << "the first trial, accepted, is kept";
    EXPECT_NE(stopped, expected.fitted);
    // The status bar is given back after a cancelled fit too.
    EXPECT_EQ(host.StatusText(), std::nullopt);
    XLAUTOFREE(result);
}

TEST_F(CustomFitTest, AModelThatCallsTheAddInAgainLeavesTheFitUnchanged)
{
    const Problem problem = DecayProblem(0.01);
    const Outcome expected = InProcess(problem);
    // The model's value, after PolyCurvefit, called through the host, has
    // fitted a level line at that value.
    UseModel([this](double, const std::vector<double>& p, double x) {
        // The value is fixed before the inner call and returned after it. PolyCurvefit runs while
        // the outer fit waits for its macro, so a result or work area that both shared would show
        // up in the exact comparison.
        double value = DecayValue(p, x);
        const Value level = Value::Number(value);
        Value fit = host.Call("PolyCurvefit",
                              {Value::Array(3, 1, {Value::Number(0), Value::Number(1), Value::Number(2)}),
                               Value::Array(3, 1, {level, level, level}), Value::Number(1)});
        EXPECT_TRUE(fit.IsArray());
        return Value::Number(value);
    });
    ExpectResult(CustomFit(problem), problem, expected);
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(CustomFitTest, EachFailingAllocationShowsMessage0OnceAndLeavesNothing)
{
    const Problem problem = DecayProblem(0.01);
    const Outcome expected = InProcess(problem);
    XLOPER* reference = CustomFit(problem);
    // The number of status displays in an undisturbed fit, the final hand-back included; taken for
    // comparison with fits that skip one.
    const std::size_t displays = TakeStatus().size();
    ExpectResult(reference, problem, expected);
    // In the first pass just the n-th allocation fails, in the second the n-th and those after it.
    for (bool persistent : {false, true}) {
        // The loop has no end condition of its own: once n exceeds the allocations a fit makes,
        // the fault does not fire and the branch below breaks off.
        for (long n = 1;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (persistent ? " and later" : " alone") + " failing");
            host.ClearAlerts();
            FailAllocation(n, persistent);
            XLOPER* result = CustomFit(problem);
            bool fired = AllocationFaultFired();
            // Disarmed before any check, so that a fault still waiting does not strike a later
            // allocation.
            FailAllocation(0);
            if (!fired) {
                EXPECT_TRUE(TakeAlerts().empty());
                ExpectResult(result, problem, expected);
                break;
            }
            std::vector<std::string> alerts = TakeAlerts();
            ASSERT_FALSE(alerts.empty());
            for (const std::string& alert : alerts)
                EXPECT_EQ(alert, MessageText(bridge::kMsgOutOfMemory));
            if (result == nullptr) {
                // The result array could not be had: no value, so the command
                // writes nothing.  Status displays skipped before it each
                // showed the message too.
                EXPECT_TRUE(alerts.size() == 1 || persistent);
            } else if (result == &bridge::ErrorResult) {
                // Only a status display skipped shows the message more than
                // once, each display that follows failing as well.
                EXPECT_TRUE(alerts.size() == 1 || persistent);
            } else {
                // A status text without its buffer is skipped; the fit is the same.
                EXPECT_FALSE(persistent) << "the result array fails too";
                EXPECT_EQ(alerts.size(), 1u);
                // Exactly one display is missing, and the fit around it runs on as before.
                EXPECT_EQ(TakeStatus().size(), displays - 1);
                ExpectResult(result, problem, expected);
            }
            host.ClearStatusHistory();
            // The result of a fit that came through was already released by ExpectResult, so a
            // block still alive here was kept by the path that failed.
            EXPECT_EQ(LiveBlocks(), 0);
            EXPECT_EQ(host.OutstandingValues(), 0u);
            // A backstop against a fault that fires on every round, far above the number of
            // allocations expected.
            ASSERT_LT(n, 2000) << "the loop does not end";
        }
    }
}

TEST_F(CustomFitTest, AFormulaMacroFitsAsTheSameModelInCpp)
{
    if (!host::FormulaMacrosAvailable())
        GTEST_SKIP() << "this build of the host reads no formula macros";
    // The formula counts parameters from 1, so p1 and p2 are p[0] and p[1] of DecayValue.
    models->AddFormulaMacro("Formula", "p1*exp(-p2*x)");
    data->DefineName("CustomFitMacro", "=\"MODELS.XLM!Formula\"");
    const Problem problem = DecayProblem(0.01);
    const Outcome expected = InProcess(problem);
    XLOPER* result = CustomFit(problem);
    EXPECT_TRUE(TakeAlerts().empty());
    ASSERT_NE(result, &bridge::ErrorResult);
    // Two evaluators of one formula may differ in the last bits, so the tolerance is relative: for
    // a p1 near 5 it is about 5e-12.
    for (unsigned j = 0; j < 2; ++j)
        EXPECT_NEAR(Number(result, 0, j + 1), expected.fitted[j], 1e-12 * std::fabs(expected.fitted[j]));
    EXPECT_TRUE(calls.empty()) << "the C++ macro is not called";
    XLAUTOFREE(result);
}

}  // namespace
}  // namespace zantiq::testing
