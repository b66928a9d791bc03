// What a confirmed command does with what it cannot use: each bad entry,
// range or field gives its one message and writes nothing; the output is
// tested against every input; a worksheet function's failure fills the
// output as typed with #N/A; a failing allocation anywhere shows message 0
// once and leaves nothing behind.
#include "command_support.h"

namespace zantiq::testing {
namespace {

using host::Value;

using CommandFailuresTest = CommandTest;

TEST_F(CommandFailuresTest, EachBadEntryGivesItsMessageAndWritesNothing)
{
    struct Case {
        const char* name;
        const char* command;
        Entries entries;
        int message;
    };
    const Case cases[] = {
        {"an input of one cell", "fDiagonalize", {{2, "A1"}, {4, "H1"}}, bridge::kMsgSingleCell},
        {"an empty input", "fDiagonalize", {{2, ""}, {4, "H1"}}, bridge::kMsgBadReference},
        {"an input that is no reference", "fDiagonalize", {{2, "matrix"}, {4, "H1"}}, bridge::kMsgBadReference},
        {"an input of two areas", "fDiagonalize", {{2, "A1:A2,C1:C2"}, {4, "H1"}}, bridge::kMsgBadReference},
        {"an empty output", "fDiagonalize", {{2, "A1:B2"}, {4, ""}}, bridge::kMsgBadReference},
        {"an empty second input", "fMODensity", {{3, "A1:B2"}, {5, ""}, {7, "H1"}}, bridge::kMsgBadReference},
        {"a second input of one cell", "fCubicSplines", {{3, "A1:A3"}, {5, "B1"}, {7, "H1"}},
         bridge::kMsgSingleCell},
        {"a third input of one cell", "fCalcSpline", {{3, "A1:A3"}, {5, "C1:F2"}, {7, "B1"}, {9, "H1"}},
         bridge::kMsgSingleCell},
        {"an order that is no integer", "fPolyCurveFit", {{3, "A1:A3"}, {5, "B1:B3"}, {7, "one"}, {9, "H1"}},
         bridge::kMsgBadDialogInfo},
        {"an empty order", "fPolyCurveFit", {{3, "A1:A3"}, {5, "B1:B3"}, {7, ""}, {9, "H1"}},
         bridge::kMsgBadDialogInfo},
        {"both numbers bad, one message", "fSmoothSg", {{3, "A1:A7"}, {5, "x"}, {7, "y"}, {9, "H1"}},
         bridge::kMsgBadDialogInfo},
        {"the derivative number bad", "fSmoothSg", {{3, "A1:A7"}, {7, ""}, {9, "H1"}}, bridge::kMsgBadDialogInfo},
        {"a text in the range", "fSmoothWt", {{3, "A1:A7"}, {5, "J1:J3"}, {7, "H1"}}, bridge::kMsgBadDialogInfo},
        {"a boolean in the range", "fDiagonalize", {{2, "K1:K2"}, {4, "H1"}}, bridge::kMsgBadDialogInfo},
        {"an error in the range", "fDiagonalize", {{2, "L1:L2"}, {4, "H1"}}, bridge::kMsgBadDialogInfo},
    };
    Put("A1:A7", {0, 1, 2, 3, 4, 5, 6});
    Put("B1:B7", {1, 2, 3, 4, 5, 6, 7});
    Put("C1:F2", {1, 1, 0, 0, 2, 1, 0, 0});
    PutValue("J1", Value::Number(1));
    PutValue("J2", Value::Text("1"));
    PutValue("J3", Value::Number(1));
    PutValue("K1", Value::Boolean(true));
    PutValue("K2", Value::Number(1));
    PutValue("L1", Value::Number(1));
    PutValue("L2", Value::Error(xlerrDiv0));
    const std::string used = Used();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Confirm(c.command, c.entries, true)) << "nothing written: the command failed";
        ExpectOneMessage(c.message);
        EXPECT_EQ(Used(), used) << "nothing written";
        EXPECT_EQ(host.OutstandingValues(), 0u);
    }
    // A range beyond 8191 cells: the message names its cells.
    EXPECT_FALSE(Confirm("fDiagonalize", {{2, "A1:B4096"}, {4, "H1"}}));
    ExpectOneMessageWith(bridge::kMsgRangeTooLarge, {"8192"});
    EXPECT_EQ(Used(), used) << "nothing written";
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

TEST_F(CommandFailuresTest, EmptyCellsOfAnInputCountAsZero)
{
    Put("A1", {2});
    Put("B2", {3});
    EXPECT_TRUE(Confirm("fDiagonalize", {{2, "A1:B2"}, {4, "D1"}}));
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Numbers("D3:E3"), (std::vector<double>{3, 2}));
}

TEST_F(CommandFailuresTest, ASelectionOfTwoAreasLeavesTheBoxesEmptyAndTheBoxShown)
{
    Put("A1:B2", {2, 0, 0, 1});
    host.workbook.Select({A1("A1:B2"), A1("D1:D2")});
    EXPECT_TRUE(Confirm("fDiagonalize", {{2, "A1:B2"}, {4, "F1"}}));
    ExpectOneMessage(bridge::kMsgBadReference);
    EXPECT_EQ(Numbers("F3:G3"), (std::vector<double>{2, 1}));

    // Two calls for the commands that suggest three ranges, so twice.
    Put("A4:B4", {1, 1});
    EXPECT_TRUE(Confirm("fMODensity", {{3, "A1:B2"}, {5, "A4:B4"}, {7, "H1"}}));
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>(2, MessageText(bridge::kMsgBadReference)));
    EXPECT_EQ(Numbers("H1:I2"), (std::vector<double>{4, 0, 0, 1}));
}

TEST_F(CommandFailuresTest, ABoxWhoseSuggestionWouldLieBeyondTheSheetStartsEmpty)
{
    // Right of a selection in the last column, and below one in the last
    // row, no cell is left: those boxes start empty, without a message,
    // and the selection's box is still filled.  Confirmed as they stand,
    // the empty output box is a bad entry.
    struct Case {
        const char* selection;
        const char* command;
        Entries entries;
    };
    const Case cases[] = {
        {"IV1:IV4", "fSmoothWt", {{5, "IV1:IV3"}}},
        {"A65535:B65536", "fDiagonalize", {}},
    };
    Put("IV1:IV4", {1, 2, 3, 4});
    Put("A65535:B65536", {2, 0, 0, 1});
    const std::string used = Used();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        host.workbook.Select({A1(c.selection)});
        EXPECT_FALSE(Confirm(c.command, c.entries));
        ExpectOneMessage(bridge::kMsgBadReference);
        EXPECT_EQ(Used(), used);
    }
}

TEST_F(CommandFailuresTest, TheOutputIsTestedAgainstEveryInput)
{
    struct Case {
        const char* name;
        const char* command;
        Entries entries;
        const char* written;  // where the result lands; null: message 5
        bool onOther;
    };
    const Case cases[] = {
        {"over the only input", "fDiagonalize", {{2, "A1:B2"}, {4, "B2"}}, nullptr, false},
        {"over the first of two inputs", "fMODensity", {{3, "A1:B2"}, {5, "D1:E1"}, {7, "A2"}}, nullptr, false},
        {"over the second of two inputs", "fMODensity", {{3, "A1:B2"}, {5, "D1:E1"}, {7, "C1"}}, nullptr, false},
        {"over the first of three inputs", "fCalcSpline", {{3, "G1:G3"}, {5, "H1:K2"}, {7, "L1:L2"}, {9, "G3"}},
         nullptr, false},
        {"over the second of three inputs", "fCalcSpline", {{3, "G1:G3"}, {5, "H1:K2"}, {7, "L1:L2"}, {9, "K2"}},
         nullptr, false},
        {"beside every input", "fMODensity", {{3, "A1:B2"}, {5, "D1:E1"}, {7, "A3"}}, "A3:B4", false},
        {"the same cells on another sheet", "fMODensity", {{3, "A1:B2"}, {5, "D1:E1"}, {7, "OTHER.CSV!A1"}},
         "A1:B2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet = &host.workbook.Open("DATA.CSV");  // empty again
        host::Document& other = host.workbook.Open("OTHER.CSV");
        host.workbook.Activate("DATA.CSV");
        Put("A1:B2", {1, 0, 0, 1});
        Put("D1:E1", {2, 1});
        Put("G1:G3", {0, 1, 2});
        Put("H1:K2", {1, 1, 0, 0, 2, 1, 0, 0});
        Put("L1:L2", {0.5, 1.5});
        const std::string used = Used();
        EXPECT_EQ(Confirm(c.command, c.entries), c.written != nullptr);
        if (c.written != nullptr) {
            EXPECT_TRUE(TakeAlerts().empty());
            EXPECT_EQ(Numbers(c.written, c.onOther ? &other : sheet), (std::vector<double>{2, 0, 0, 1}));
            EXPECT_EQ(Used(c.onOther ? &other : sheet), c.onOther ? "$A$1:$B$2" : "$A$1:$L$4");
        } else {
            ExpectOneMessage(bridge::kMsgOverlap);
            EXPECT_EQ(Used(), used) << "nothing written";
            EXPECT_EQ(Used(&other), "");
        }
        host.workbook.Close("OTHER.CSV");
    }
}

TEST_F(CommandFailuresTest, TheResultTakesItsSizeFromTheOutputsTopLeftCell)
{
    Put("A1:B2", {2, 1, 1, 2});
    EXPECT_TRUE(Confirm("fDiagonalize", {{2, "A1:B2"}, {4, "D4:Z100"}}));
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Used(), "$A$1:$E$6") << "3 x 2 at D4:E6";
    const std::vector<double> eigenvalues = Numbers("D6:E6");
    EXPECT_NEAR(eigenvalues[0], 3.0, 1e-15);
    EXPECT_NEAR(eigenvalues[1], 1.0, 1e-15);

    // From IV1 the two columns would pass the sheet's last one; from
    // A65535 the three rows its last row.
    for (const char* output : {"IV1", "IV1:IV9", "A65535"}) {
        SCOPED_TRACE(output);
        const std::string used = Used();
        EXPECT_FALSE(Confirm("fDiagonalize", {{2, "A1:B2"}, {4, output}}));
        ExpectOneMessage(bridge::kMsgBadReference);
        EXPECT_EQ(Used(), used) << "nothing written";
    }
}

TEST_F(CommandFailuresTest, AFailingFunctionFillsTheOutputAsTypedWithNotAvailable)
{
    Put("A1:C2", {1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(Confirm("fDiagonalize", {{2, "A1:C2"}, {4, "E1:F3"}})) << "#N/A is no result";
    ExpectOneMessage(bridge::kMsgMatrixNotSquare);
    EXPECT_EQ(Used(), "$A$1:$F$3");
    for (const char* cell : {"E1", "F1", "E2", "F3"})
        EXPECT_EQ(At(cell), Value::Error(xlerrNA)) << cell;

    // Occupancies that do not match the coefficients: MODensity's message.
    Put("A5:B5", {2, 2});
    EXPECT_FALSE(Confirm("fMODensity", {{3, "A1:C2"}, {5, "A5:B5"}, {7, "H1:H2"}}));
    ExpectOneMessage(bridge::kMsgMODensity);
    EXPECT_EQ(At("H1"), Value::Error(xlerrNA));
    EXPECT_EQ(At("H2"), Value::Error(xlerrNA));
    EXPECT_EQ(At("H3"), Value::Empty());
}

// Fails the n-th allocation of a confirmed run of `command`, for n = 1, 2,
// ... until none fires, once alone and once for ever: each failing trial
// shows message 0 once, leaves no block, and returns 1 only when it wrote
// a result (the output's top-left cell, the last entry, is emptied before
// each trial), never when the failure stopped the command before its box.  `followUps` are the alerts
// that the worksheet function itself may show after its message 0.
void ExpectCleanCommandFailures(host::Host& host, const char* command, const Entries& entries,
                                const std::vector<int>& followUps = {})
{
    for (bool persistent : {false, true}) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::string(command) + ": allocation " + std::to_string(n) +
                         (persistent ? " and later" : " alone") + " failing");
            host.ClearAlerts();
            host::Document& document = *host.workbook.Active();
            const host::Area output = A1(entries.back().second.c_str());
            document.SetCell(output.firstRow, output.firstColumn, Value::Empty());
            host.answers.dialogActions.assign(1, host::DialogAction{true, entries});
            FailAllocation(n, persistent);
            const Value flag = host.RunCommand(command);
            const bool fired = AllocationFaultFired();
            FailAllocation(0);
            const bool shown = host.answers.dialogActions.empty();
            host.answers.dialogActions.clear();
            EXPECT_EQ(LiveBlocks(), 0);
            EXPECT_EQ(host.OutstandingValues(), 0u);
            if (!fired) {
                EXPECT_EQ(flag, Value::Boolean(true));
                EXPECT_TRUE(host.Alerts().empty());
                break;
            }
            const bool written = document.Cell(output.firstRow, output.firstColumn).kind != Value::Kind::Empty;
            if (flag.boolean) {
                EXPECT_TRUE(written && shown) << "TRUE only for a result written";
            }
            if (!written) {
                EXPECT_EQ(flag, Value::Boolean(false)) << "nothing written is FALSE";
            }
            EXPECT_EQ(shown, n > 1) << "only the definition comes before the box";
            ASSERT_FALSE(host.Alerts().empty());
            EXPECT_EQ(host.Alerts()[0].text, MessageText(bridge::kMsgOutOfMemory));
            for (std::size_t i = 1; i < host.Alerts().size(); ++i) {
                bool allowed = false;
                for (int id : followUps)
                    allowed = allowed || host.Alerts()[i].text == MessageText(id);
                EXPECT_TRUE(allowed) << "alert " << i << ": " << host.Alerts()[i].text;
            }
            ASSERT_LT(n, 1000) << "the loop does not end";
        }
    }
}

TEST_F(CommandFailuresTest, EachFailingAllocationShowsMessageZeroOnce)
{
    Put("A1:B2", {2, 1, 1, 2});
    Put("A3:B3", {2, 0});
    Put("D1:D7", {0, 1, 4, 9, 16, 25, 36});
    Put("E1:E3", {1, 1, 1});
    Put("G1:J2", {1, 2, 0, 0, 3, 2, 0, 0});
    Put("K1:K2", {0.5, 1.5});
    Put("L1:L3", {0, 1, 2});
    ExpectCleanCommandFailures(host, "fDiagonalize", {{2, "A1:B2"}, {4, "N1"}});
    ExpectCleanCommandFailures(host, "fMODensity", {{3, "A1:B2"}, {5, "A3:B3"}, {7, "N1"}});
    ExpectCleanCommandFailures(host, "fPolyCurveFit", {{3, "L1:L3"}, {5, "D1:D3"}, {7, "1"}, {9, "N1"}});
    // A work block of the spline that cannot be had is also a bad spline.
    ExpectCleanCommandFailures(host, "fCubicSplines", {{3, "L1:L3"}, {5, "D1:D3"}, {7, "N1"}},
                               {bridge::kMsgCubicSplines});
    ExpectCleanCommandFailures(host, "fSmoothSg", {{3, "D1:D7"}, {5, "1"}, {9, "N1"}});
    ExpectCleanCommandFailures(host, "fSmoothWt", {{3, "D1:D7"}, {5, "E1:E3"}, {7, "N1"}});
    // Each x whose work block cannot be had is #N/A after its own message 0.
    ExpectCleanCommandFailures(host, "fCalcSpline", {{3, "L1:L3"}, {5, "G1:J2"}, {7, "K1:K2"}, {9, "N1"}},
                               {bridge::kMsgOutOfMemory});
    // Every status display after a failing one fails too, each after its
    // own message 0.
    host.workbook.OpenMacroSheet("MODELS.XLM")
        .AddFunctionMacro("Line", [](double, const std::vector<double>& p, double x) {
            return Value::Number(p[0] + p[1] * x);
        });
    ASSERT_TRUE(host.workbook.Activate("DATA.CSV"));
    sheet->DefineName("CustomFitMacro", "=\"MODELS.XLM!Line\"");
    Put("P1:Q3", {0.5, 0.5, 10, 10, -10, -10});
    ExpectCleanCommandFailures(host, "fCustomFit", {{3, "D1:E7"}, {5, "P1:Q3"}, {7, "S1"}}, {bridge::kMsgOutOfMemory});
}

}  // namespace
}  // namespace zantiq::testing
