// Start-up and registration: the prepared tables, the static values, the
// 17 registration calls of the open hook, and the register hook.
#include "customfit.h"
#include "dialogs.h"
#include "shell.h"
#include "addin_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

using namespace zantiq::bridge;
using host::Registration;

using StartupTest = AddinTest;

// Relies on the fixture's open having run, since the length bytes are written at start-up. A wrong
// one would make the host cut a text short or read past it.
TEST_F(StartupTest, EveryTableCellCarriesItsLength)
{
    const TextTable* tables[] = {
        &shell::RegistrationTable,     &shell::MenuTable,          &dialogs::DiagonalizeDialog,
        &dialogs::PolyFitDialog,       &dialogs::SplineFitDialog,  &dialogs::SGSmoothingDialog,
        &dialogs::WtsSmoothingDialog,  &dialogs::MODensityDialog,  &dialogs::CalcSplineDialog,
        &dialogs::AboutDialog,         &dialogs::CustomFitDialog,
    };
    // Runs parallel to the list above: entry t is the row count of table t. A table added to one
    // list needs its place in the other.
    const WORD rows[] = {17, 17, 8, 13, 11, 13, 11, 11, 13, 8, 11};
    for (std::size_t t = 0; t < std::size(tables); ++t) {
        EXPECT_EQ(tables[t]->rows, rows[t]);
        for (unsigned r = 0; r < tables[t]->rows; ++r) {
            for (unsigned c = 0; c < tables[t]->columns; ++c) {
                const char* cell = TableCell(*tables[t], r, c);
                // Byte 0 of a cell is the length and the text follows up to a NUL, so strlen from
                // the second byte must give the same number.
                EXPECT_EQ(CountedLength(cell), std::strlen(cell + 1)) << "table " << t << " (" << r << ", " << c << ")";
            }
        }
    }
    EXPECT_EQ(CountedLength(TableCell(shell::RegistrationTable, 1, shell::kProcedure)), 11u);  // "Diagonalize"
    EXPECT_EQ(CountedLength(TableCell(shell::RegistrationTable, 1, shell::kShortcut)), 0u);
    EXPECT_EQ(CountedLength(TableCell(dialogs::SGSmoothingDialog, 7, 6)), 1u);  // "0"
}

TEST_F(StartupTest, StaticValuesAreSetUp)
{
    EXPECT_EQ(ErrorResult.xltype, xltypeErr);
    EXPECT_EQ(ErrorResult.val.err, xlerrNA);
    EXPECT_EQ(MessageHelpRef.xltype, xltypeStr);
    // The length byte 0x0E is 14: ten characters of ZANTIQ.HLP, the exclamation mark and three
    // digits. With the byte itself, 15 are compared. The escape ends before the Z, which is no
    // hexadecimal digit.
    EXPECT_EQ(std::string(MessageHelpRef.val.str, 15), std::string("\x0EZANTIQ.HLP!101"));
    for (const XLOPER* reference : {&dialogs::InputReference, &dialogs::OutputReference}) {
        EXPECT_EQ(reference->xltype, xltypeRef);
        ASSERT_NE(reference->val.mref.lpmref, nullptr);
        // An xltypeRef value points to a separate list of areas, and its count must be set for the
        // host to read the single area that follows.
        EXPECT_EQ(reference->val.mref.lpmref->count, 1);
    }
    // Each reference needs its own area list. With a shared one, setting the output range would
    // move the input range as well.
    EXPECT_NE(dialogs::InputReference.val.mref.lpmref, dialogs::OutputReference.val.mref.lpmref);
    EXPECT_EQ(dialogs::ActiveSheetId.xltype, xltypeRef);
    EXPECT_EQ(dialogs::ActiveDocumentName.xltype, xltypeStr);
    EXPECT_EQ(dialogs::ActiveDocumentName.val.str, dialogs::ActiveDocumentText) << "the add-in's own copy";
    EXPECT_EQ(CountedLength(dialogs::ActiveDocumentName.val.str), 0u) << "no name before a command";
    EXPECT_EQ(CountedLength(shell::ModuleNameText), 6u);
    EXPECT_EQ(CountedLength(shell::ManagerNameText), 21u);
    EXPECT_EQ(CountedLength(customfit::ModelMacroNameText), 15u);
}

TEST_F(StartupTest, OpenMakesSeventeenRegistrationCallsInRowOrder)
{
    host.ClearCalls();
    XLAUTOOPEN();
    std::vector<host::CallRecord> registers;
    for (const host::CallRecord& call : host.Calls()) {
        if (call.function == xlfRegister)
            registers.push_back(call);
    }
    // The entries are already registered from the fixture's open, and the hook registers all of
    // them again without asking.
    ASSERT_EQ(registers.size(), 17u);
    for (const host::CallRecord& call : registers)
        EXPECT_EQ(call.count, 8);
    // The path comes first because each registration passes it, and it is given back last, once no
    // call needs it any more.
    EXPECT_EQ(host.Calls().front().function, xlGetName);
    EXPECT_EQ(host.Calls().back().function, xlFree);
    EXPECT_EQ(host.OutstandingValues(), 0u) << "the add-in path was given back";
}

// The texts of each row reach the host exactly, odd spellings included.
TEST_F(StartupTest, RegistrationTextsReachTheHostAsTheyStand)
{
    using Texts = std::array<std::string, 7>;
    // A row holds procedure, type text, function name, argument names, macro type, category and
    // shortcut. In Excel's type text RKKH means an XLOPER result from two FP arrays and an
    // unsigned short. Macro type 1 is a worksheet function and 2 a command. Procedure and function
    // name may differ, as SmoothWeights and SmoothWt do.
    const Texts expected[17] = {
        {"CalcSpline", "RKKK", "CalcSpline", "Xorig,Coef,Xcalc", "1", "Zantiq Add-In", ""},
        {"Diagonalize", "RK", "Diagonalize", "SymMat", "1", "Zantiq Add-In", ""},
        {"MODensity", "RKK", "MODensity", "Coefficients, Occupancy", "1", "Zantiq Add-In", ""},
        {"PolyCurveFit", "RKKH", "PolyCurvefit", "Xvar,Yvar,Order", "1", "Zantiq Add-In", ""},
        {"CubicSplines", "RKK", "CubicSplines", "Xvar,Yvar", "1", "Zantiq Add-In", ""},
        {"SmoothSG", "RKHH", "SmoothSG", "Data,SmoothNum,DerivNum", "1", "Zantiq Add-In", ""},
        {"SmoothWeights", "RKK", "SmoothWt", "Data,Weights", "1", "Zantiq Add-In", ""},
        {"fDiagonalize", "A", "fDiagonalize", "", "2", "Zantiq Add-In", ""},
        {"fMODensity", "A", "fMODensity", "", "2", "Zantiq Add-In", ""},
        {"fPolyCurveFit", "A", "fPolyCurvefit", "", "2", "Zantiq Add-In", ""},
        {"fCubicSplines", "A", "fCubicSplines", "", "2", "Zantiq Add-In", ""},
        {"fSmoothSg", "A", "fSmoothSg", "", "2", "Zantiq Add-In", ""},
        {"fSmoothWt", "A", "fSmoothWt", "", "2", "Zantiq Add-In", ""},
        {"fCalcSpline", "A", "fCalcSpline", "", "2", "ZANTIQ Add-In", ""},
        {"fCustomFit", "A", "fCustomFit", "", "2", "ZANTIQ Add-In", ""},
        {"fExit", "A", "fExit", "", "2", "Zantiq Add-In", ""},
        {"fAbout", "A", "fAbout", "", "2", "ZANTIQ Add-In", ""},
    };
    const std::vector<Registration>& registrations = host.Registrations();
    ASSERT_EQ(registrations.size(), 17u);
    for (std::size_t row = 0; row < 17; ++row) {
        // Compares by position, so the registrations must also stand in the order of the table's
        // rows.
        EXPECT_EQ(registrations[row].texts, expected[row]) << "row " << row;
        EXPECT_EQ(registrations[row].module, "/addins/ZANTIQ.XLL") << "the full path of the add-in";
    }
    // The host finds a function whatever the case of its letters. The register hook's test looks
    // up its entry in the same way.
    EXPECT_TRUE(host.FindRegistration("diagonalize") != nullptr);
}

TEST_F(StartupTest, RegisterHookRegistersOneRowUnderTheModuleName)
{
    std::size_t before = host.Registrations().size();
    // Given in lower case on purpose: the hook must find the row Diagonalize all the same.
    host::Value answer = host.AutoRegister("diagonalize");
    ASSERT_EQ(answer.kind, host::Value::Kind::Number);
    EXPECT_EQ(answer.number, host.FindRegistration("Diagonalize")->id) << "the same identifier again";
    // Registering a known function again adds no entry.
    ASSERT_EQ(host.Registrations().size(), before);
    // The open hook had registered this entry under the full path. The register hook passes the
    // bare module name, which replaces it here.
    EXPECT_EQ(host.FindRegistration("Diagonalize")->module, "ZANTIQ");

    // No row has the name CUSTOMFIT, as the command is called fCustomFit. The second text is one
    // letter short and the last is empty, so neither a prefix nor nothing at all may count as a
    // match.
    for (const char* unknown : {"CUSTOMFIT", "Diagonaliz", ""}) {
        host.ClearCalls();
        host::Value refused = host.AutoRegister(unknown);
        ASSERT_TRUE(refused.IsError()) << unknown;
        EXPECT_EQ(refused.error, xlerrValue);
        // The name is looked up in the table before the host is called, so a refusal makes no
        // callback at all.
        EXPECT_TRUE(host.Calls().empty()) << "nothing registered for " << unknown;
    }
}

TEST_F(StartupTest, RegisterHookRefusesAValueThatIsNotAString)
{
    XLOPER number{};
    number.xltype = xltypeNum;
    number.val.num = 1;
    XLOPER missing{};
    missing.xltype = xltypeStr;
    missing.val.str = nullptr;
    // Three cases the hook must tell apart before it reads a length byte: a value of another type,
    // a string value without text, and no value at all.
    for (XLOPER* argument : {&number, &missing, static_cast<XLOPER*>(nullptr)}) {
        XLOPER* answer = XLAUTOREGISTER(argument);
        EXPECT_EQ(answer->xltype, xltypeErr);
        EXPECT_EQ(answer->val.err, xlerrValue);
    }
}

// Every callback of the open hook failing in turn, once and from then on:
// the hook still returns, and nothing the host filled is left behind but
// the add-in's path when the release itself was the call that failed.
// What is outstanding is judged as the hook leaves it, before the test
// gives anything back.
TEST_F(StartupTest, OpenSurvivesEveryFailingCallback)
{
    for (bool persistent : {false, true}) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE("callback " + std::to_string(n) + (persistent ? " and later" : " alone") + " failing");
            // Emptied for each trial, because the checks below take the first recorded call to be
            // the hook's own request for the path.
            host.ClearCalls();
            host.FailCallback(n, persistent);
            EXPECT_EQ(XLAUTOOPEN(), 1);
            bool fired = host.CallbackFaultFired();
            // Turned off before the clean-up further down, whose xlFree would otherwise fail as
            // well when the fault is persistent.
            host.FailCallback(0);
            const std::vector<host::CallRecord>& calls = host.Calls();
            ASSERT_FALSE(calls.empty());
            // Only a successful xlGetName leaves something to give back. When it fails, as with n
            // = 1, nothing may be outstanding.
            bool pathFilled = calls.front().function == xlGetName && calls.front().code == xlretSuccess;
            bool releaseFailed = std::any_of(calls.begin(), calls.end(), [](const host::CallRecord& call) {
                return call.function == xlFree && call.code != xlretSuccess;
            });
            // With n = 2 and a lasting fault the path is filled but its release fails too, so 1
            // value stays. With n = 2 alone a later call fails, the release succeeds, and 0 stay.
            EXPECT_EQ(host.OutstandingValues(), pathFilled && releaseFailed ? 1u : 0u)
                << "the add-in's path is given back unless its release failed";
            // The next trial starts with nothing outstanding.
            if (host.OutstandingValues() != 0) {
                XLOPER* path = &shell::AddinPath;
                Excel4v(xlFree, nullptr, 1, &path);
            }
            // No fault fired, so n lies beyond the hook's last callback and each of them has had
            // its turn.
            if (!fired)
                break;
            ASSERT_LT(n, 100);
        }
    }
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(StartupTest, PrepareTableCountsUpToTheNul)
{
    // The first character of a cell is a place kept for the length byte, and the text starts at
    // the second. Counting goes from there to the NUL: 3 for the first cell and 0 for the empty
    // one.
    char cells[2][1][8] = {{" abc"}, {" "}};
    // Two rows of one column, with 8 bytes to a cell.
    TextTable table{&cells[0][0][0], 2, 1, 8};
    shell::PrepareTable(table);
    EXPECT_EQ(cells[0][0][0], 3);
    EXPECT_EQ(cells[1][0][0], 0);
    shell::PrepareTable(table);  // a second start-up changes nothing
    EXPECT_EQ(cells[0][0][0], 3);
}

}  // namespace
}  // namespace zantiq::testing
