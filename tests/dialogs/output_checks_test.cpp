// The output entry checked before the computation: a bad entry, an output
// on a protected document or over an input is refused before the worksheet
// function runs, so that its own message never comes first; the command
// then answers FALSE.  A write the host refuses after the computation is
// reported too.
#include "command_support.h"

#include <algorithm>

namespace zantiq::testing {
namespace {

using host::Value;

class OutputChecksTest : public CommandTest {
protected:
    long CallsOf(int function)
    {
        return std::count_if(host.Calls().begin(), host.Calls().end(),
                             [function](const host::CallRecord& call) { return call.function == function; });
    }

    // p1 + p2 x as the macro Line of MODELS.XLM, named by CustomFitMacro;
    // `during` runs at each of its calls.
    void DefineLine(std::function<void()> during = {})
    {
        host.workbook.OpenMacroSheet("MODELS.XLM")
            .AddFunctionMacro("Line", [during](double, const std::vector<double>& p, double x) {
                if (during)
                    during();
                return Value::Number(p[0] + p[1] * x);
            });
        ASSERT_TRUE(host.workbook.Activate("DATA.CSV"));
        sheet->DefineName("CustomFitMacro", "=\"MODELS.XLM!Line\"");
    }
};

const char* const kProtectedOther =
    "OTHER.CSV is protected: the command writes nothing there. Unprotect it, or give an output range on another "
    "document";

TEST_F(OutputChecksTest, EveryCommandRefusesABadOutputBeforeItsFunctionRuns)
{
    // Each command's inputs are ones its function refuses with a message of
    // its own: had the function run, that message would come first.
    struct Command {
        const char* name;
        Entries inputs;
        WORD outputRow;
    };
    const Command commands[] = {
        {"fDiagonalize", {{2, "A1:C2"}}, 4},
        {"fMODensity", {{3, "A1:C2"}, {5, "A5:B5"}}, 7},
        {"fCubicSplines", {{3, "A1:B2"}, {5, "A1:B2"}}, 7},
        {"fSmoothWt", {{3, "A1:B2"}, {5, "A5:B5"}}, 7},
        {"fPolyCurveFit", {{3, "A1:A2"}, {5, "B1:B2"}, {7, "5"}}, 9},
        {"fSmoothSg", {{3, "A1:B2"}, {5, "1"}, {7, "0"}}, 9},
        {"fCalcSpline", {{3, "A1:A3"}, {5, "A1:B2"}, {7, "A1:A2"}}, 9},
        {"fCustomFit", {{3, "A1:C2"}, {5, "A5:B5"}}, 7},
    };
    struct Output {
        const char* entry;
        std::string alert;
    };
    const Output outputs[] = {
        {"no reference", MessageText(bridge::kMsgBadReference)},
        {"A1,C1", MessageText(bridge::kMsgBadReference)},
        {"OTHER.CSV!A1", kProtectedOther},
        {"B2", MessageText(bridge::kMsgOverlap)},
    };
    host::Document& other = host.workbook.Open("OTHER.CSV");
    other.isProtected = true;
    ASSERT_TRUE(host.workbook.Activate("DATA.CSV"));
    Put("A1:C3", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Put("A5:B5", {2, 2});
    const std::string used = Used();
    for (const Command& command : commands) {
        for (const Output& output : outputs) {
            SCOPED_TRACE(std::string(command.name) + " with the output " + output.entry);
            Entries entries = command.inputs;
            entries.emplace_back(command.outputRow, output.entry);
            host.ClearCalls();
            EXPECT_FALSE(Confirm(command.name, entries));
            EXPECT_EQ(TakeAlerts(), std::vector<std::string>{output.alert});
            EXPECT_EQ(Used(), used);
            EXPECT_EQ(Used(&other), "");
            EXPECT_TRUE(other.isProtected);
            EXPECT_EQ(CallsOf(xlSet), 0);
            EXPECT_EQ(CallsOf(xlfGetName), 0) << "the model is not looked up";
            EXPECT_EQ(host.OutstandingValues(), 0u);
        }
    }
}

TEST_F(OutputChecksTest, TheCustomFitChecksItsWholeResultBeforeTheFit)
{
    DefineLine();
    Put("A1:B5", {0, 1, 1, 3, 2, 5, 3, 7, 4, 9});
    // 5 points and 2 parameters: 5 x 3 cells from the output's top-left.
    Put("I5:J7", {0.5, 0.5, 10, 10, -10, -10});
    host.ClearCalls();
    EXPECT_FALSE(Confirm("fCustomFit", {{3, "A1:B5"}, {5, "I5:J7"}, {7, "G1"}})) << "G1:I5 takes I5";
    ExpectOneMessage(bridge::kMsgOverlap);
    EXPECT_EQ(CallsOf(xlUDF), 0) << "the fit did not run";
    EXPECT_TRUE(host.StatusHistory().empty());
    EXPECT_TRUE(Confirm("fCustomFit", {{3, "A1:B5"}, {5, "I5:J7"}, {7, "G8"}}));
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Used(), "$A$1:$J$12") << "G8:I12";
    EXPECT_NEAR(Numbers("H8")[0], 1.0, 1e-9);
}

TEST_F(OutputChecksTest, AWriteTheHostRefusesIsReportedAndAnswersFalse)
{
    // The model protects the output's document while the fit runs: the
    // write after the fit is refused, and the command says so.
    host::Document& other = host.workbook.Open("OTHER.CSV");
    DefineLine([&other] { other.isProtected = true; });
    Put("A1:B5", {0, 1, 1, 3, 2, 5, 3, 7, 4, 9});
    Put("D1:E3", {0.5, 0.5, 10, 10, -10, -10});
    EXPECT_FALSE(Confirm("fCustomFit", {{3, "A1:B5"}, {5, "D1:E3"}, {7, "OTHER.CSV!B2"}}));
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"The host did not write the result into OTHER.CSV!$B$2:$D$6: "
                                                     "nothing is written"});
    EXPECT_EQ(Used(&other), "");
    EXPECT_EQ(LiveBlocks(), 0);
}

}  // namespace
}  // namespace zantiq::testing
