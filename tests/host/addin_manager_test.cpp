// The add-in manager's hooks, the unload of a module none of whose
// registrations is in use (after an Exit command that unregisters every
// entry while it runs), and the answers of the system's message box.
#include "host_fixture.h"

namespace zantiq::testing {
namespace {

using host::CallContext;
using host::Value;

TEST_F(HostTest, TheAddInManagerCallsItsHooks)
{
    EXPECT_EQ(host.AddAddin(), Value::Number(1));
    EXPECT_EQ(Log.adds, 1);
    EXPECT_EQ(Log.contexts, std::vector<CallContext>{CallContext::Hook});
    EXPECT_EQ(host.RemoveAddin(), Value::Number(1));
    EXPECT_EQ(Log.removes, 1);
    EXPECT_EQ(host.AddinManagerInfo(), Value::Text("Test Add-in"));
    EXPECT_EQ(host.AddinManagerInfo(2), Value::Error(xlerrValue));
    EXPECT_TRUE(diagnostics.empty());
    EXPECT_NE(host.LoadedModule(), nullptr);
    EXPECT_TRUE(host.Contexts().empty());
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

// Closing the add-in runs its close hook, then takes what it left
// registered out of use; the module is unloaded when the close returns.
TEST_F(HostTest, ClosingTheAddInUnregistersWhatTheCloseHookLeftAndUnloadsIt)
{
    Register("TEST", "SHAPE", "RK", "ShapeOf");
    EXPECT_EQ(host.CloseAddin(), Value::Number(1));
    EXPECT_EQ(Log.closes, 1);
    EXPECT_EQ(Log.exits, 1);
    EXPECT_EQ(host.LoadedModule(), nullptr);
    EXPECT_EQ(host.UnusedModuleUnloads(), 1);
    EXPECT_EQ(host.Call("ShapeOf", {Value::Number(1)}), Value::Error(xlerrName));
}

TEST_F(HostTest, TheAddInManagerReportsAMissingHookOrModule)
{
    host.LoadLinked(host::MakeLinkedModule("/addins/BARE.XLL", {}));
    struct Case {
        const char* hook;
        Value (host::Host::*call)();
    };
    const Case cases[] = {
        {"xlAutoAdd", &host::Host::AddAddin},
        {"xlAutoRemove", &host::Host::RemoveAddin},
        {"xlAutoClose", &host::Host::CloseAddin},
    };
    for (const Case& c : cases) {
        diagnostics.clear();
        host.LoadLinked(host::MakeLinkedModule("/addins/BARE.XLL", {}));
        EXPECT_EQ((host.*c.call)(), Value::Error(xlerrValue)) << c.hook;
        ASSERT_EQ(diagnostics.size(), 1u) << c.hook;
        EXPECT_EQ(diagnostics[0], std::string("/addins/BARE.XLL has no ") + c.hook);
    }
    host.LoadLinked(host::MakeLinkedModule("/addins/BARE.XLL", {}));
    EXPECT_EQ(host.AddinManagerInfo(), Value::Error(xlerrValue));
    EXPECT_EQ(diagnostics.back(), "/addins/BARE.XLL has no xlAddInManagerInfo");

    host.Unload();
    EXPECT_EQ(host.AddAddin(), Value::Error(xlerrValue));
    EXPECT_EQ(diagnostics.back(), "no add-in is loaded to call xlAutoAdd");
    EXPECT_EQ(host.AddinManagerInfo(), Value::Error(xlerrValue));
    EXPECT_EQ(diagnostics.back(), "no add-in is loaded to call xlAddInManagerInfo");
}

class UnloadTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        Register("TEST", "SHAPE", "RK", "ShapeOf");
        Register("TEST", "PROBE", "RK", "Probe");
        ASSERT_EQ(Register("TEST", "EXITCOMMAND", "A", "fExit", "2").xltype, xltypeNum);
    }
};

// The Exit command unregisters every entry, itself included, while it runs:
// the module stays loaded until the command has returned.
TEST_F(UnloadTest, AnExitThatUnregistersEveryEntryUnloadsTheModuleOnceItReturns)
{
    EXPECT_EQ(host.RunCommand("fExit"), Value::Boolean(true));
    EXPECT_EQ(Log.exitCodes, std::vector<int>(3, xlretSuccess));
    EXPECT_TRUE(Log.loadedAtExitEnd) << "unloaded while the command ran";
    EXPECT_EQ(host.LoadedModule(), nullptr);
    EXPECT_EQ(Log.exits, 1) << "the exit routine ran once";
    EXPECT_EQ(host.UnusedModuleUnloads(), 1);
    EXPECT_TRUE(host.Registrations().empty());
    EXPECT_TRUE(host.Contexts().empty());
    EXPECT_EQ(host.RunCommand("fExit"), Value::Error(xlerrName));
}

TEST_F(UnloadTest, KeptUnusedTheModuleStaysLoadedAndTheUnloadIsCounted)
{
    host.keepUnusedModule = true;
    EXPECT_EQ(host.RunCommand("fExit"), Value::Boolean(true));
    EXPECT_NE(host.LoadedModule(), nullptr);
    EXPECT_EQ(Log.exits, 0);
    EXPECT_EQ(host.UnusedModuleUnloads(), 1);
    EXPECT_FALSE(host.ModuleInUse());
    EXPECT_EQ(host.RunCommand("fExit"), Value::Error(xlerrName));
    EXPECT_EQ(diagnostics.back(), "fExit is no longer registered: its use count is 0");
    EXPECT_EQ(host.UnusedModuleUnloads(), 1) << "no second unload";
}

// A registration made twice keeps a use count of 1 after one Exit: the
// module is still in use and stays.
TEST_F(UnloadTest, AModuleStillInUseStaysLoaded)
{
    Register("TEST", "SHAPE", "RK", "ShapeOf");
    EXPECT_EQ(host.RunCommand("fExit"), Value::Boolean(true));
    EXPECT_NE(host.LoadedModule(), nullptr);
    EXPECT_EQ(host.UnusedModuleUnloads(), 0);
    ASSERT_NE(host.FindRegistration("ShapeOf"), nullptr);
    EXPECT_EQ(host.FindRegistration("ShapeOf")->useCount, 1);
    EXPECT_EQ(host.FindRegistration("fExit"), nullptr);
}

// Queued answers first; then No, Cancel where there is no No, Abort on
// Abort/Retry/Ignore, OK where it is the only button.  Every box's text and
// caption are kept.
TEST_F(HostTest, MessageBoxesTakeQueuedAnswersThenNo)
{
    constexpr unsigned kYesNoQuestion = 0x0004 | 0x0020;
    host.answers.messageBoxAnswers = {6, 7};
    EXPECT_EQ(host.AnswerMessageBox("Remove?", "ZANTIQ.XLL", kYesNoQuestion), 6);
    EXPECT_EQ(host.AnswerMessageBox("Remove?", "ZANTIQ.XLL", kYesNoQuestion), 7);
    struct Case {
        unsigned style;
        int expected;
    };
    const Case cases[] = {
        {kYesNoQuestion, 7}, {0x0003, 7}, {0x0000, 1}, {0x0001, 2}, {0x0005, 2}, {0x0002, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.AnswerMessageBox("Sure?", "Caption", c.style), c.expected) << "style " << c.style;
    EXPECT_EQ(host.messageBoxTexts.size(), 8u);
    EXPECT_EQ(host.messageBoxTexts[0], "Remove?");
    EXPECT_EQ(host.messageBoxCaptions[0], "ZANTIQ.XLL");
    EXPECT_EQ(host.messageBoxCaptions.back(), "Caption");
    EXPECT_EQ(host.AnswerMessageBox(nullptr, nullptr, 0), 1);
    EXPECT_EQ(host.messageBoxTexts.back(), "");
    EXPECT_EQ(host.messageBoxCaptions.back(), "");
}

}  // namespace
}  // namespace zantiq::testing
