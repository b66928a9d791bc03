// The add-in's hooks and its two commands without a range: the greetings
// of add and remove, the add-in manager's answers, the Exit question and
// the About box.
#include "dialogs.h"
#include "shell.h"
#include "addin_fixture.h"

#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

using namespace zantiq::bridge;

// The Exit test compares this with the whole text of the box, so any change of wording or
// punctuation in the command's question must be made here too.
constexpr const char* kExitQuestion = "Do you really want to remove the Add-In tools";

using LifecycleTest = AddinTest;

// Both hooks are called directly, and each must return 1 and raise exactly one alert per call.
TEST_F(LifecycleTest, AddAndRemoveGreetWithAnInformationAlert)
{
    struct Case {
        int (*hook)();
        const char* text;
    };
    const Case cases[] = {
        {XLAUTOADD, "Thank you for adding ZANTIQ.XLL"},
        {XLAUTOREMOVE, "Thank you for removing ZANTIQ.XLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (int time = 0; time < 2; ++time) {  // the buffer is built afresh each time
            EXPECT_EQ(c.hook(), 1);
            // An assertion rather than an expectation, since front() on an empty list is
            // undefined.
            ASSERT_EQ(host.Alerts().size(), 1u);
            const host::Alert& alert = host.Alerts().front();
            EXPECT_EQ(alert.text, c.text);
            // The length byte must match the text exactly: 31 for the greeting of add, 33 for that
            // of remove.
            EXPECT_EQ(alert.lengthByte, std::string(c.text).size());
            EXPECT_EQ(alert.type, 2) << "an information alert";
            EXPECT_EQ(alert.helpReference, "");
            // Without this the second round would find two alerts where one is expected.
            host.ClearAlerts();
        }
    }
}

TEST_F(LifecycleTest, ManagerAnswersTheNameOnlyForActionOne)
{
    auto number = [](double value) {
        XLOPER record{};
        record.xltype = xltypeNum;
        record.val.num = value;
        return record;
    };
    // Only the pointer is stored, so the character arrays below must outlive the cases that use
    // them.
    auto text = [](char* counted) {
        XLOPER record{};
        record.xltype = xltypeStr;
        record.val.str = counted;
        return record;
    };
    // Counted strings: a length byte, then the text. The literal is split because a hex escape
    // swallows every hex digit after it, so "\x011" would be a single character; the Z in the next
    // line ends its escape by itself.
    char one[] = "\x01" "1";
    char word[] = "\x06Zantiq";
    XLOPER integerOne{};
    integerOne.xltype = xltypeInt;
    integerOne.val.w = 1;
    struct Case {
        const char* name;
        XLOPER action;
        bool answersName;
    };
    Case cases[] = {
        {"the number 1", number(1), true},
        {"the integer 1", integerOne, true},
        {"the text 1, a number to the host", text(one), true},
        {"the number 2", number(2), false},
        {"the number 0", number(0), false},
        {"a text that is no number", text(word), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        XLOPER* answer = XLADDINMANAGERINFO(&c.action);
        // Every answer comes back in the same shared record, so it has to be checked before the
        // next call overwrites it.
        ASSERT_EQ(answer, &shell::ManagerInfo);
        if (c.answersName) {
            ASSERT_EQ(answer->xltype, xltypeStr);
            EXPECT_EQ(host::CountedText(answer->val.str), "Zantiq Standalone DLL");
        } else {
            ASSERT_EQ(answer->xltype, xltypeErr);
            EXPECT_EQ(answer->val.err, xlerrValue);
        }
        EXPECT_EQ(host.OutstandingValues(), 0u);
    }
    // A null action must give the error answer too, without being read as a record.
    XLOPER* none = XLADDINMANAGERINFO(nullptr);
    EXPECT_EQ(none->xltype, xltypeErr);
    EXPECT_TRUE(host.Alerts().empty());
}

// The use count of every registration, in order.
std::vector<int> UseCounts(const host::Host& host)
{
    std::vector<int> counts;
    for (const host::Registration& registration : host.Registrations())
        counts.push_back(registration.useCount);
    return counts;
}

TEST_F(LifecycleTest, ExitAnsweredOtherThanYesChangesNothing)
{
    // Taken once before both rounds, so a count changed by either answer shows up.
    const std::vector<int> counts = UseCounts(host);
    for (int answer : {IDNO, IDCANCEL}) {
        SCOPED_TRACE(answer);
        host.ClearCalls();
        host.messageBoxTexts.clear();
        host.messageBoxCaptions.clear();
        host.answers.messageBoxAnswers = {answer};
        EXPECT_EQ(FEXIT(), 0);
        // Comparing whole lists also proves that the question was asked only once.
        EXPECT_EQ(host.messageBoxTexts, std::vector<std::string>{kExitQuestion});
        EXPECT_EQ(host.messageBoxCaptions, std::vector<std::string>{"ZANTIQ.XLL"});
        EXPECT_TRUE(host.Calls().empty()) << "no callback at all";
        EXPECT_EQ(UseCounts(host), counts);
    }
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(LifecycleTest, AboutShowsItsBoxAndReturnsOne)
{
    std::vector<std::string> drawings;
    // The observer holds a reference to a local, so no dialog may be shown once this test has
    // returned.
    host.observers.onDialog = [&drawings](const std::string& drawing) { drawings.push_back(drawing); };
    // Closed with OK the host answers an array, with Cancel a boolean: both
    // are given back.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "closed with OK" : "cancelled");
        drawings.clear();
        host.answers.dialogActions.push_back(host::DialogAction{ok, {}});
        // Run by its registered name through the host, so the command's short result arrives as a
        // boolean.
        host::Value flag = host.RunCommand("fAbout");
        ASSERT_EQ(flag.kind, host::Value::Kind::Boolean);
        EXPECT_TRUE(flag.boolean);
        ASSERT_EQ(drawings.size(), 1u);
        for (const char* line : {"About Zantiq", "Zantiq scientific add-in, by the Zantiq team", "Version 1.0",
                                 "Support for ZANTIQ.XLL:", "Voice: +1 555 0100", "Fax: +1 555 0199",
                                 "E-mail: support@zantiq.example", "OK"})
            EXPECT_NE(drawings[0].find(line), std::string::npos) << line << " in\n" << drawings[0];
        // The box must have used up the one scripted action.
        EXPECT_TRUE(host.answers.dialogActions.empty());
    }
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(LifecycleTest, AboutWithoutItsDefinitionShowsMessageZero)
{
    int boxes = 0;
    host.observers.onDialog = [&boxes](const std::string&) { ++boxes; };
    for (bool persistent : {false, true}) {
        // Fails the first allocation, then the second, and so on, until a run finishes with the
        // fault unused. If the command made two allocations, n = 1 and 2 would fail and n = 3
        // would be the successful run that ends the loop.
        for (long n = 1;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (persistent ? " and later" : " alone") + " failing");
            boxes = 0;
            FailAllocation(n, persistent);
            short flag = FABOUT();
            // Read before the fault is switched off in the next line.
            bool fired = AllocationFaultFired();
            FailAllocation(0);
            // Holds for failed and successful runs alike: nothing stays allocated.
            EXPECT_EQ(LiveBlocks(), 0);
            if (!fired) {
                EXPECT_EQ(flag, 1);
                EXPECT_EQ(boxes, 1);
                EXPECT_TRUE(TakeAlerts().empty());
                break;
            }
            EXPECT_EQ(flag, 0);
            EXPECT_EQ(boxes, 0) << "no box without its definition";
            // In the persistent rounds every later allocation fails as well, so the message has to
            // appear without one succeeding.
            ExpectOneMessage(kMsgOutOfMemory);
            // Keeps the open-ended loop finite: a fault that still fires at n = 10 ends the test
            // as a failure.
            ASSERT_LT(n, 10);
        }
    }
}

}  // namespace
}  // namespace zantiq::testing
