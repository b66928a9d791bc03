// The contexts the host calls the module in (hooks, worksheet functions,
// commands, the release hook, nested), and what the strict host refuses in
// each of them.
#include "host_fixture.h"

namespace zantiq::testing {
namespace {

using host::CallContext;
using host::Value;

// Drives the test module's entries from each kind of call. A test puts into Log which callback an
// entry shall make, calls the entry through the host, and then reads from Log and the host's call
// records what happened. Log and the host's settings are shared by the calls of a test, so a later
// step sees what an earlier one has set.
class ContextTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        Register("TEST", "PROBE", "RK", "Probe");
        // The # in the type text makes this a macro-sheet function, which may call back more than
        // a plain worksheet function.
        Register("TEST", "PROBEMACRO", "RK#", "ProbeMacro");
        Register("TEST", "SHAPE", "RK", "ShapeOf");
        Register("TEST", "COMMAND", "A", "Command", "2");
        // Registering leaves call records of its own; they are dropped so that a test finds its
        // own callbacks first.
        host.ClearCalls();
    }

    // The code the probe's callback got, called from `function`.
    int ProbeCode(const char* function, int callback)
    {
        Log.probeFunction = callback;
        // No return code of the host is -1, so an entry that never made its callback cannot pass
        // for one that got an answer.
        Log.probeCode = -1;
        // A command answers TRUE and a function returns its argument. Checking this shows that the
        // entry ran to its end even when its callback was refused.
        if (std::string(function) == "Command")
            EXPECT_EQ(host.RunCommand(function), Value::Boolean(true));
        else
            EXPECT_EQ(host.Call(function, {Value::Number(1)}), Value::Number(1));
        return Log.probeCode;
    }
};

// Each expected list is the stack of contexts open at the latest entry into the module, outermost
// first, and not a history of the calls. That is why one call leaves one context and the next
// replaces it.
TEST_F(ContextTest, EachCallRunsInItsContext)
{
    using Contexts = std::vector<CallContext>;
    host.Call("Probe", {Value::Number(1)});
    EXPECT_EQ(Log.contexts, Contexts{CallContext::WorksheetFunction});
    host.Call("ProbeMacro", {Value::Number(1)});
    EXPECT_EQ(Log.contexts, Contexts{CallContext::MacroFunction});
    host.RunCommand("Command");
    EXPECT_EQ(Log.contexts, Contexts{CallContext::Command});
    host.Call("ShapeOf", {Value::Number(1)});
    EXPECT_EQ(Log.contexts, Contexts{CallContext::AutoFree}) << "the release hook, after the function returned";

    // A command during which the host recalculates a worksheet function.
    Log.commandCalls = "ShapeOf";
    EXPECT_EQ(host.RunCommand("Command"), Value::Boolean(true));
    // The command is still running, so it stays at the bottom of the stack. The worksheet function
    // has already returned when its result is released and is no longer listed.
    EXPECT_EQ(Log.contexts, (Contexts{CallContext::Command, CallContext::AutoFree}));
    EXPECT_TRUE(host.Contexts().empty());

    // Callbacks are recorded with their context.
    Log.probeFunction = xlGetName;
    host.Call("Probe", {Value::Number(1)});
    ASSERT_GE(host.Calls().size(), 2u);
    // One more callback follows xlGetName, so its record is the last but one.
    EXPECT_EQ(host.Calls()[host.Calls().size() - 2].context, CallContext::WorksheetFunction);

    // A name that is registered as another kind gives the value error; an unknown name gives the
    // name error.
    EXPECT_EQ(host.RunCommand("Probe"), Value::Error(xlerrValue)) << "a function is not a command";
    EXPECT_EQ(host.RunCommand("Nothing"), Value::Error(xlerrName));
}

// Without strict every callback is answered wherever it comes from; with it
// the host refuses what the real host refuses in the context of the call.
TEST_F(ContextTest, StrictHostRefusesWhatTheContextDoesNotAllow)
{
    struct Case {
        const char* caller;
        int callback;
        int plain;
        int strict;
    };
    // The probe's arguments do not suit each callback, so some calls fail even where they are
    // allowed. This shows the order of the checks: xlfRegister from a worksheet function changes
    // from xlretInvCount to xlretInvXlfn under strict, so the context is looked at before the
    // arguments. From a command it stays xlretInvCount, since there the context permits it.
    const Case cases[] = {
        {"Probe", xlcAlert, xlretSuccess, xlretInvXlfn},
        {"Probe", xlcMessage, xlretInvXloper, xlretInvXlfn},
        {"Probe", xlSet, xlretInvXloper, xlretInvXlfn},
        {"Probe", xlfRegister, xlretInvCount, xlretInvXlfn},
        {"Probe", xlfRegisterId, xlretInvCount, xlretInvXlfn},
        {"Probe", xlfUnregister, xlretSuccess, xlretInvXlfn},
        {"Probe", xlGetName, xlretSuccess, xlretSuccess},
        {"Probe", xlCoerce, xlretSuccess, xlretSuccess},
        {"ProbeMacro", xlfRegisterId, xlretInvCount, xlretInvCount},
        {"ProbeMacro", xlcAlert, xlretSuccess, xlretInvXlfn},
        {"ProbeMacro", xlfRegister, xlretInvCount, xlretInvXlfn},
        {"Command", xlcAlert, xlretSuccess, xlretSuccess},
        {"Command", xlfRegister, xlretInvCount, xlretInvCount},
    };
    for (bool strict : {false, true}) {
        host.strict = strict;
        for (const Case& c : cases) {
            // Alerts and calls are emptied for each case, so that the first record is the probe's
            // callback and the number of alerts is 0 or 1.
            host.ClearAlerts();
            host.ClearCalls();
            int code = ProbeCode(c.caller, c.callback);
            SCOPED_TRACE(std::string(c.caller) + " calling " + std::to_string(c.callback) +
                         (strict ? ", strict" : ""));
            EXPECT_EQ(code, strict ? c.strict : c.plain);
            ASSERT_FALSE(host.Calls().empty());
            EXPECT_EQ(host.Calls().front().code, code) << "the call is recorded with its code";
            if (c.callback == xlcAlert) {
                // A refused alert must not be shown: the refusal comes before any effect of the
                // callback.
                EXPECT_EQ(host.Alerts().size(), code == xlretSuccess ? 1u : 0u);
            }
        }
    }
    // Of the 13 cases 11 call a function and 2 run the command, which is not counted here; the
    // outer loop goes through them twice, which makes 22.
    EXPECT_EQ(Log.called, 2 * 11) << "every worksheet function ran, strict or not";
}

// A number the host does not answer is refused as such where its class is
// served, and as any call of its class elsewhere: a command (the xlCommand
// bit) only in hooks and commands, any other number in every call.
TEST_F(ContextTest, StrictHostClassesANumberItDoesNotAnswerByItsCommandBit)
{
    constexpr int kFunction = 9999;
    // The bit is 0x8000, above the bits of 9999, so both numbers share their lower part and differ
    // just in their class.
    constexpr int kCommand = xlCommand | 9999;
    // Both numbers must be unknown to the host, or the cases below would test callbacks it serves.
    // The known xlSheetNm shows that a null name is not the answer to everything.
    ASSERT_EQ(host::CallbackName(kFunction), nullptr);
    ASSERT_EQ(host::CallbackName(kCommand), nullptr);
    EXPECT_STREQ(host::CallbackName(xlSheetNm), "xlSheetNm");
    struct Case {
        const char* caller;
        int callback;
        const char* why;
    };
    const Case cases[] = {
        {"Probe", kFunction, "a function this host does not answer"},
        {"ProbeMacro", kFunction, "a function this host does not answer"},
        {"Command", kFunction, "a function this host does not answer"},
        {"Probe", kCommand, "not served in a worksheet function"},
        {"ProbeMacro", kCommand, "not served in a macro-sheet function"},
        {"Command", kCommand, "a function this host does not answer"},
    };
    host.strict = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caller) + " calling " + std::to_string(c.callback));
        host.ClearCalls();
        // The code is the same in the six cases; the recorded reason tells an unknown number from
        // one refused for its context.
        EXPECT_EQ(ProbeCode(c.caller, c.callback), xlretInvXlfn);
        ASSERT_FALSE(host.Calls().empty());
        EXPECT_EQ(host.Calls().front().why, c.why);
    }
}

TEST_F(ContextTest, StrictHostServesOnlyXlFreeInsideTheReleaseHook)
{
    // Makes the release hook call xlcAlert. Without strict this is served and the alert appears;
    // it is the comparison for the strict run below.
    Log.releaseFunction = xlcAlert;
    host.Call("ShapeOf", {Value::Number(1)});
    EXPECT_EQ(Log.releaseCode, xlretSuccess);
    EXPECT_EQ(host.Alerts().size(), 1u);

    host.ClearAlerts();
    host.strict = true;
    host.Call("ShapeOf", {Value::Number(1)});
    EXPECT_EQ(Log.releaseCode, xlretInvXlfn);
    EXPECT_EQ(Log.freeFromReleaseCode, xlretSuccess);
    bool recorded = false;
    // Searches the records instead of taking one by position, since the release hook makes other
    // callbacks as well.
    for (const host::CallRecord& call : host.Calls())
        recorded = recorded || (call.function == xlcAlert && call.why == "not served in xlAutoFree");
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(host.Alerts().empty());
    // Each of the two calls released its result once, so the refused callback did not keep the
    // hook from finishing.
    EXPECT_EQ(Log.released, 2);
}

TEST_F(ContextTest, StrictHostFailsCallbacksOutsideAnyCall)
{
    XLOPER path{};
    host.strict = true;
    // Called straight from the test, with no entry of the module running, so the stack of contexts
    // is empty.
    EXPECT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretFailed);
    EXPECT_EQ(host.Calls().back().context, CallContext::None);
    EXPECT_EQ(host.Calls().back().why, "not served outside any call");
    XLOPER* one[] = {&path};
    EXPECT_EQ(Excel4v(xlFree, nullptr, 1, one), xlretSuccess) << "xlFree is served anywhere";
    host.strict = false;
    EXPECT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretSuccess);
    // This time xlGetName succeeded and the path belongs to the host, so it has to be given back.
    Excel4v(xlFree, nullptr, 1, one);
}

}  // namespace
}  // namespace zantiq::testing
