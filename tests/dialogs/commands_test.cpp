// Each dialog command end to end on a small known case: the box prefilled
// from the selection, confirmed as it stands or with entries typed, the
// worksheet function run on the ranges read, its result written from the
// output's top-left cell.
#include "command_support.h"

#include <cmath>
#include <optional>
#include <vector>

namespace zantiq::testing {
namespace {

using host::Value;

using CommandsTest = CommandTest;

// The matrix splits into the block {2, 1; 1, 2}, with the eigenvalues 3 and 1, and the lone 5. The
// result holds the eigenvectors as columns in A4:C6 and the eigenvalues below them in A7:C7, from
// the largest down.
TEST_F(CommandsTest, DiagonalizeWritesItsResultBelowTheSelectedMatrix)
{
    Put("A1:C3", {2, 1, 0, 1, 2, 0, 0, 0, 5});
    host.workbook.Select({A1("A1:C3")});
    EXPECT_TRUE(Confirm("fDiagonalize"));  // A1:C3 and A4 as suggested
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Used(), "$A$1:$C$7") << "a 4 x 3 result from A4";
    const std::vector<double> values = Numbers("A7:C7");
    EXPECT_NEAR(values[0], 5.0, 1e-14);
    EXPECT_NEAR(values[1], 3.0, 1e-14);
    EXPECT_NEAR(values[2], 1.0, 1e-14);
    // An eigenvector is fixed only up to its sign, so C4 is compared by its size: the vector of 1
    // is (1, -1, 0) / sqrt(2) or its negative. A6 is compared with its sign, so a change that
    // flips the vector of 5 fails here.
    EXPECT_NEAR(std::fabs(Numbers("C4")[0]), std::sqrt(0.5), 1e-15) << "the eigenvector of 1";
    EXPECT_NEAR(Numbers("A6")[0], 1.0, 1e-15) << "the eigenvector of 5";
}

// The coefficients are the identity, so the density is the diagonal matrix of the occupancies 2
// and 1. Only A3 is suggested for them, which is one cell for two orbitals, so the whole row A3:B3
// has to be typed.
TEST_F(CommandsTest, MODensityReadsBothRangesAndWritesTwoBeyond)
{
    Put("A1:B2", {1, 0, 0, 1});
    Put("A3:B3", {2, 1});
    host.workbook.Select({A1("A1:B2")});
    // Suggested: A1:B2, A3 and A4; the occupancies typed as a row.
    EXPECT_TRUE(Confirm("fMODensity", {{5, "A3:B3"}}));
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Numbers("A4:B5"), (std::vector<double>{2, 0, 0, 1}));
    EXPECT_EQ(Used(), "$A$1:$B$5");
}

// For a selection taller than it is wide the suggestions go to the right, so the occupancies come
// from B1 alone. Confirmed as it stands, the box leads to a refusal, and the used area shows that
// C1 was not written.
TEST_F(CommandsTest, MODensityOfAColumnSelectionReadsTheNextCellAsASingleCell)
{
    Put("A1:A5", {1, 2, 3, 4, 5});
    host.workbook.Select({A1("A1:A5")});
    EXPECT_FALSE(Confirm("fMODensity"));  // A1:A5, B1 and C1
    ExpectOneMessage(bridge::kMsgSingleCell);
    EXPECT_EQ(Used(), "$A$1:$A$5") << "nothing written";
}

TEST_F(CommandsTest, CubicSplinesOfALineAreItsSlope)
{
    Put("A1:A3", {0, 1, 2});
    Put("B1:B3", {1, 3, 5});
    host.workbook.Select({A1("A1:A3")});
    EXPECT_TRUE(Confirm("fCubicSplines", {{5, "B1:B3"}}));  // output suggested at C1
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Numbers("C1:F2"), (std::vector<double>{1, 2, 0, 0, 3, 2, 0, 0}));
    EXPECT_EQ(Used(), "$A$1:$F$3");
}

// Equal weights make a plain mean of three neighbours: (1 + 2 + 3) / 3 = 2 for the second point,
// then 3 and 4. The first and last points have no full window and take the value of the nearest
// point that has one.
TEST_F(CommandsTest, SmoothWtAveragesOverItsWeights)
{
    Put("A1:A5", {1, 2, 3, 4, 5});
    Put("B1:B3", {1, 1, 1});
    host.workbook.Select({A1("A1:A5")});
    EXPECT_TRUE(Confirm("fSmoothWt", {{5, "$B$1:$B$3"}}));
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Numbers("C1:C5"), (std::vector<double>{2, 2, 3, 4, 4}));
}

// Entry 7 is the order. With order 1 the result has max(5, 8) = 8 rows and 3 columns, so it fills
// C1:E8, and the coefficients stand in its last column from the constant term up.
TEST_F(CommandsTest, PolyCurveFitFitsALineOfTheOrderTyped)
{
    Put("A1:A5", {0, 1, 2, 3, 4});
    Put("B1:B5", {1, 3, 5, 7, 9});
    host.workbook.Select({A1("A1:A5")});
    EXPECT_TRUE(Confirm("fPolyCurveFit", {{5, "B1:B5"}, {7, "1"}}));  // output suggested at C1
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Used(), "$A$1:$E$8") << "max(5, 2 x 1 + 6) rows of 3";
    const std::vector<double> coefficients = Numbers("E1:E2");
    EXPECT_NEAR(coefficients[0], 1.0, 1e-13);
    EXPECT_NEAR(coefficients[1], 2.0, 1e-13);
    EXPECT_NEAR(Numbers("E6")[0], 1.0, 1e-13) << "r^2";
}

// The points lie on 1 + x^2, so a fit of order 2 must return 1, 0, 1. The order is not typed here,
// which makes the test depend on the box's own text "2" reaching the command.
TEST_F(CommandsTest, PolyCurveFitTakesTheDefaultOrderTwo)
{
    Put("A1:A5", {0, 1, 2, 3, 4});
    Put("B1:B5", {1, 2, 5, 10, 17});
    host.workbook.Select({A1("A1:A5")});
    EXPECT_TRUE(Confirm("fPolyCurveFit", {{5, "B1:B5"}}));
    EXPECT_TRUE(TakeAlerts().empty());
    const std::vector<double> coefficients = Numbers("E1:E3");
    EXPECT_NEAR(coefficients[0], 1.0, 1e-12);
    EXPECT_NEAR(coefficients[1], 0.0, 1e-12);
    EXPECT_NEAR(coefficients[2], 1.0, 1e-12);
    EXPECT_EQ(Used(), "$A$1:$E$10") << "max(5, 2 x 2 + 6) rows";
}

// A quadratic passes through this smoothing unchanged wherever the window of 5 fits, which is at
// the third to fifth points: 4, 9, 16. The two points at each end repeat the nearest of these,
// hence 4, 4 in front and 16, 16 behind.
TEST_F(CommandsTest, SmoothSgKeepsAQuadraticOverItsWindow)
{
    Put("A1:A7", {0, 1, 4, 9, 16, 25, 36});
    host.workbook.Select({A1("A1:A7")});
    // SmoothNum 1 typed (a window of 5), DerivNum 0 as the box suggests;
    // the output suggested at B1.
    EXPECT_TRUE(Confirm("fSmoothSg", {{5, "1"}}));
    EXPECT_TRUE(TakeAlerts().empty());
    const std::vector<double> smoothed = Numbers("B1:B7");
    const double expected[] = {4, 4, 4, 9, 16, 16, 16};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(smoothed[i], expected[i], 1e-12) << "point " << i;
}

// Each x is evaluated in the interval that holds it, from that interval's left knot: 0.5 gives 1 +
// 2 * 0.5 = 2, and 1.25 lies in the second interval and gives 3 + 2 * 0.25 = 3.5.
TEST_F(CommandsTest, CalcSplineInterpolatesBetweenTheKnots)
{
    Put("A1:A3", {0, 1, 2});
    Put("C1:F2", {1, 2, 0, 0, 3, 2, 0, 0});  // the line 1 + 2x
    Put("H1:H2", {0.5, 1.25});
    host.workbook.Select({A1("A1:A3")});
    // Suggested: A1:A3, C1, A1:A3 and G1.
    EXPECT_TRUE(Confirm("fCalcSpline", {{5, "C1:F2"}, {7, "H1:H2"}}));
    EXPECT_TRUE(TakeAlerts().empty());
    const std::vector<double> values = Numbers("G1:G2");
    EXPECT_NEAR(values[0], 2.0, 1e-15);
    EXPECT_NEAR(values[1], 3.5, 1e-15);
    EXPECT_EQ(Used(), "$A$1:$H$3");
}

// The line p1 + p2 x as the macro "Line" of MODELS.XLM, named by
// CustomFitMacro in DATA.CSV, which stays the active document.
void DefineLineMacro(host::Host& host, host::Document& sheet)
{
    host.workbook.OpenMacroSheet("MODELS.XLM")
        .AddFunctionMacro("Line", [](double, const std::vector<double>& p, double x) {
            return Value::Number(p[0] + p[1] * x);
        });
    // The commands take their ranges from the active document, so DATA.CSV is made active again
    // after the macro sheet is opened. A failed ASSERT leaves only this helper, not the test that
    // called it.
    ASSERT_TRUE(host.workbook.Activate(sheet.name));
    // The name holds a quoted text, not a reference: the inner quotes are part of the formula, and
    // the text gives the macro sheet and the macro.
    sheet.DefineName("CustomFitMacro", "=\"MODELS.XLM!Line\"");
}

TEST_F(CommandsTest, CustomFitFitsTheModelMacroAndWritesCurveAndStatistics)
{
    DefineLineMacro(host, *sheet);
    Put("A1:B5", {0, 1, 1, 3, 2, 5, 3, 7, 4, 9});  // y = 1 + 2x
    // Put fills row after row, so D1:D3 become 0.5, 10, -10 and E1:E3 the same: one column for
    // each of the two parameters.
    Put("D1:E3", {0.5, 0.5, 10, 10, -10, -10});
    host.workbook.Select({A1("A1:B5")});
    // Suggested: A1:B5, C1 and D1; the parameters and the output typed.
    EXPECT_TRUE(Confirm("fCustomFit", {{5, "D1:E3"}, {7, "G1"}}));
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Used(), "$A$1:$I$5") << "5 rows of 1 + 2 columns from G1";
    const std::vector<double> curve = Numbers("G1:G5");
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(curve[i], 1.0 + 2.0 * i, 1e-9) << "point " << i;
    const std::vector<double> fitted = Numbers("H1:I1");
    EXPECT_NEAR(fitted[0], 1.0, 1e-9);
    EXPECT_NEAR(fitted[1], 2.0, 1e-9);
    // The parameter columns are filled down to the fifth row because the result is a full
    // rectangle, as tall as the five points. Cells with nothing to report hold the number 0, and
    // Numbers would fail on an empty one.
    EXPECT_EQ(Numbers("H5:I5"), (std::vector<double>{0, 0})) << "no fifth statistic";
    EXPECT_EQ(host.StatusText(), std::nullopt) << "the status bar given back";
}

// The data and parameters are those of the fit that succeeds, and only the name CustomFitMacro is
// left undefined, so the refusal can come from nothing else. The empty status history shows that
// the command stopped before the fit reported any progress.
TEST_F(CommandsTest, CustomFitWithoutItsNameStopsBeforeTheFit)
{
    Put("A1:B5", {0, 1, 1, 3, 2, 5, 3, 7, 4, 9});
    Put("D1:E3", {0.5, 0.5, 10, 10, -10, -10});
    host.workbook.Select({A1("A1:B5")});
    EXPECT_FALSE(Confirm("fCustomFit", {{5, "D1:E3"}, {7, "G1:G2"}}));
    ExpectOneMessage(bridge::kMsgDefineMacroName);
    EXPECT_EQ(Used(), "$A$1:$E$5") << "nothing written";
    EXPECT_TRUE(host.StatusHistory().empty()) << "the fit did not start";
}

TEST_F(CommandsTest, CancelEndsEveryCommandWithNothingChanged)
{
    Put("A1:C3", {1, 2, 3, 2, 4, 5, 3, 5, 6});
    host.workbook.Select({A1("A1:C3")});
    for (const char* command :
         {"fDiagonalize", "fMODensity", "fPolyCurveFit", "fCubicSplines", "fSmoothSg", "fSmoothWt", "fCalcSpline",
          "fCustomFit"}) {
        SCOPED_TRACE(command);
        // One cancelling action is queued for each command, and the empty queue afterwards proves
        // that the box was really shown. Without that check a command that failed before its box
        // would also answer FALSE and pass.
        host.answers.dialogActions.push_back(host::DialogAction{false, {}});
        EXPECT_EQ(host.RunCommand(command), Value::Boolean(false));
        EXPECT_TRUE(host.answers.dialogActions.empty()) << "the box was shown";
        EXPECT_TRUE(TakeAlerts().empty());
        EXPECT_EQ(Used(), "$A$1:$C$3");
        // Cancelling must still give back each value the host handed out, so the count is checked
        // after every command and a leak is traced to the one that caused it.
        EXPECT_EQ(host.OutstandingValues(), 0u);
    }
}

// The texts of the edit boxes of a drawn dialog box, top to bottom: what
// stands between "[" and "]", the buttons left out.
std::vector<std::string> EditBoxTexts(const std::string& drawing)
{
    std::vector<std::string> texts;
    for (std::size_t open = drawing.find('['); open != std::string::npos; open = drawing.find('[', open + 1)) {
        std::size_t close = drawing.find(']', open);
        if (close == std::string::npos)
            break;
        std::string text = drawing.substr(open + 1, close - open - 1);
        // For a text of blanks only, the first erase gets npos as its count and removes
        // everything; in the second, npos + 1 wraps to 0, which is harmless on the empty text. An
        // empty edit box therefore stays in the list as "".
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        if (text != "OK" && text != "Cancel" && text != "Help")
            texts.push_back(text);
    }
    return texts;
}

// The selection is one column, so the suggestions step to the right, one column for each further
// input. fCalcSpline differs: it expects coefficients at C1 and, as these take the four columns C
// to F, suggests its output at G1.
TEST_F(CommandsTest, EachBoxSuggestsTheSelectionAndTheCellsBeyondIt)
{
    struct Case {
        const char* command;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"fDiagonalize", {"$A$1:$A$5", "$B$1"}},
        {"fMODensity", {"$A$1:$A$5", "$B$1", "$C$1"}},
        {"fCubicSplines", {"$A$1:$A$5", "$B$1", "$C$1"}},
        {"fSmoothWt", {"$A$1:$A$5", "$B$1", "$C$1"}},
        {"fPolyCurveFit", {"$A$1:$A$5", "$B$1", "2", "$C$1"}},
        {"fSmoothSg", {"$A$1:$A$5", "2", "0", "$B$1"}},
        {"fCalcSpline", {"$A$1:$A$5", "$C$1", "$A$1:$A$5", "$G$1"}},
        {"fCustomFit", {"$A$1:$A$5", "$B$1", "$C$1"}},
    };
    host.workbook.Select({A1("A1:A5")});
    std::vector<std::string> drawings;
    host.observers.onDialog = [&drawings](const std::string& drawing) { drawings.push_back(drawing); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        drawings.clear();
        // No action is queued, so the host cancels the box; the observer has its drawing by then,
        // and the suggestions can be read without running any computation.
        EXPECT_EQ(host.RunCommand(c.command), Value::Boolean(false)) << "cancelled";
        ASSERT_EQ(drawings.size(), 1u);
        EXPECT_EQ(EditBoxTexts(drawings[0]), c.texts) << drawings[0];
        EXPECT_TRUE(TakeAlerts().empty());
    }
}

// The action is queued by hand because Confirm fails when its action is left over, and here that
// is the expected result: the one action still waiting proves that the message came instead of a
// box.
TEST_F(CommandsTest, WithoutAnActiveSheetNoBoxIsShown)
{
    ASSERT_TRUE(host.workbook.Close("DATA.CSV"));
    host.answers.dialogActions.push_back(host::DialogAction{true, {}});
    EXPECT_EQ(host.RunCommand("fDiagonalize"), Value::Boolean(false));
    ExpectOneMessage(bridge::kMsgNoActiveSheet);
    EXPECT_EQ(host.answers.dialogActions.size(), 1u) << "no dialog box";
    host.answers.dialogActions.clear();
}

}  // namespace
}  // namespace zantiq::testing
