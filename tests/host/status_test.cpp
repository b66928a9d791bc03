// The host's break key, status bar and TEXT function: xlAbort answering the
// breaks a session scripts, xlcMessage keeping the bar's text and history,
// and xlfText's number formats.
#include "host_fixture.h"

#include <functional>
#include <optional>
#include <string>

namespace zantiq::testing {
namespace {

XLOPER BooleanValue(bool flag)
{
    XLOPER value = TypedValue(xltypeBool);
    value.val.xbool = flag ? 1 : 0;
    return value;
}

// Both helpers check the return code themselves and hand back only the answer, so a test compares
// one plain value per case. Calls expected to be refused have to go to Excel4v directly.
class StatusTest : public HostTest {
protected:
    // TEXT(value, format): the text, or "#VALUE!" for that error.
    std::string Text(XLOPER value, const std::string& format)
    {
        Counted formatText(format);
        XLOPER* arguments[] = {&value, &formatText.value};
        XLOPER result{};
        EXPECT_EQ(Excel4v(xlfText, &result, 2, arguments), xlretSuccess);
        std::string text;
        // A string is copied and then given back with xlFree. An error holds its code in the
        // record itself, so that branch frees nothing.
        if (result.xltype == xltypeStr) {
            text = host::CountedText(result.val.str);
            XLOPER* filled[] = {&result};
            Excel4v(xlFree, nullptr, 1, filled);
        } else {
            EXPECT_EQ(result.xltype, xltypeErr);
            EXPECT_EQ(result.val.err, xlerrValue);
            text = "#VALUE!";
        }
        // Holds after either branch, so a format the host refuses must not leave a value
        // outstanding.
        EXPECT_EQ(host.OutstandingValues(), 0u);
        return text;
    }

    // xlAbort with `argument` (none: omitted); the answer, false on a code.
    bool Abort(std::optional<bool> argument)
    {
        XLOPER flag = BooleanValue(argument.value_or(false));
        XLOPER* arguments[] = {&flag};
        XLOPER result{};
        // The count tests whether an argument is present, not what it is: Abort(false) passes one
        // argument, Abort(std::nullopt) passes none and the flag built above goes unused.
        EXPECT_EQ(Excel4v(xlAbort, &result, argument ? 1 : 0, arguments), xlretSuccess);
        EXPECT_EQ(result.xltype, xltypeBool);
        return result.val.xbool != 0;
    }
};

TEST_F(StatusTest, TextFormatsNumbersAsTheHostDoes)
{
    struct Case {
        double value;
        const char* format;
        const char* expected;
    };
    // Ties round away from zero, 2.5 to 3 and -2.5 to -3, and a result of zero loses its sign,
    // -0.004 giving 0.00. Rounding can carry into the exponent: 9.9999996e-3 would become
    // 10.000000E-03 and is written 1.000000E-02. Zeros in a format are a minimum width, so 7 in
    // 000 gives 007 and 1e100 keeps three exponent digits. E+ shows the sign of every exponent, E-
    // just that of a negative one.
    const Case cases[] = {
        {0.1245514, "0.000000E+00", "1.245514E-01"},
        {0.0, "0.000000E+00", "0.000000E+00"},
        {-0.0, "0.000000E+00", "0.000000E+00"},
        {-3e5, "0.000000E+00", "-3.000000E+05"},
        {1234.5, "0.000000E+00", "1.234500E+03"},
        {0.00012345678, "0.000000E+00", "1.234568E-04"},
        {1e100, "0.000000E+00", "1.000000E+100"},
        {9.9999996e-3, "0.000000E+00", "1.000000E-02"},
        {1.2345675, "0.000000E+00", "1.234568E+00"},  // half away from zero at 15 digits
        {1.5, "0.0E-0", "1.5E0"},
        {0.015, "0.0E-0", "1.5E-2"},
        {0.125, "0.00", "0.13"},
        {-0.125, "0.00", "-0.13"},
        {1234.5678, "0.00", "1234.57"},
        {9.999, "0.00", "10.00"},
        {-0.004, "0.00", "0.00"},
        {0.005, "0.00", "0.01"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0.4, "0", "0"},
        {7.0, "000", "007"},
        {1e20, "0", "100000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(NumberValue(c.value), c.format), c.expected) << c.value << " in " << c.format;
}

TEST_F(StatusTest, TextRefusesOtherFormatsAndValuesThatAreNoNumbers)
{
    // Mostly near misses of the accepted shapes: a point with no digit after it, a second point,
    // two digits before the point of an exponent format, an exponent without digits, a small e, a
    // trailing space.
    for (const char* format : {"General", "general", "", "0.", "0.0.0", "#,##0", "E+00", "00.0E+00", "0.00E", "0.00E+", "0.00e+00",
                               "0.00 "})
        EXPECT_EQ(Text(NumberValue(1.5), format), "#VALUE!") << "format '" << format << "'";
    Counted word("abc");
    EXPECT_EQ(Text(word.value, "0.00"), "#VALUE!");
    Counted number("2");
    EXPECT_EQ(Text(number.value, "0.00"), "2.00") << "text that reads as a number";
    EXPECT_EQ(Text(IntegerValue(-4), "0.0"), "-4.0");

    XLOPER value = NumberValue(1);
    XLOPER* one[] = {&value};
    XLOPER result{};
    EXPECT_EQ(Excel4v(xlfText, &result, 1, one), xlretInvCount);
}

// Breaks pressed before the 2nd and the 4th check.  FALSE answers and
// clears a pending break; TRUE or no argument only answers it.
TEST_F(StatusTest, AbortAnswersTheScriptedBreaks)
{
    // Checks are numbered from 1 and count every accepted xlAbort call, whatever its argument.
    host.answers.breakAtChecks = {2, 4};
    struct Step {
        std::optional<bool> argument;
        bool answer;
    };
    // Check 2 finds the first break and its FALSE clears it, so check 3 answers false. Check 4
    // finds the second break; TRUE and then no argument leave it pending, so checks 4, 5 and 6 all
    // answer true. The FALSE of check 6 clears it, and check 7 answers false.
    const Step steps[] = {
        {false, false}, {false, true}, {false, false}, {true, true},
        {std::nullopt, true}, {false, true}, {false, false},
    };
    for (const Step& step : steps) {
        // Read before the call, which raises the counter itself.
        long check = host.AbortChecks() + 1;
        EXPECT_EQ(Abort(step.argument), step.answer) << "check " << check;
    }
    EXPECT_EQ(host.AbortChecks(), 7);

    Counted text("yes");
    XLOPER* bad[] = {&text.value};
    XLOPER result{};
    EXPECT_EQ(Excel4v(xlAbort, &result, 1, bad), xlretInvXloper);
    EXPECT_EQ(Excel4v(xlAbort, &result, 2, bad), xlretInvCount);
    EXPECT_EQ(host.AbortChecks(), 7) << "a refused call is no check";
}

// The host clears a break still pending when a command or a recalculation
// ends: the next command starts without one.
TEST_F(StatusTest, ABreakLeftPendingIsClearedWhenACommandOrARecalculationEnds)
{
    Register("TEST", "COMMAND", "A", "Command", "2");
    Register("TEST", "SHAPE", "RK", "ShapeOf");
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"a command", [this] { EXPECT_EQ(host.RunCommand("Command"), host::Value::Boolean(true)); }},
        {"a recalculation", [this] { EXPECT_TRUE(host.Call("ShapeOf", {host::Value::Number(1)}).IsArray()); }},
    };
    for (const Case& c : cases) {
        // Check numbers run on through the test, so the break is placed at the next check counted
        // from here, whatever the case before used up.
        host.answers.breakAtChecks = {host.AbortChecks() + 1};
        // Neither this check nor the next may pass FALSE: that would clear the break itself, and
        // the last check would then prove nothing about the command or recalculation ending.
        EXPECT_TRUE(Abort(true)) << c.what << ": pressed, answered without clearing";
        EXPECT_TRUE(Abort(std::nullopt)) << c.what << ": still pending";
        c.call();
        EXPECT_FALSE(Abort(true)) << c.what << ": cleared when it ended";
    }
}

TEST_F(StatusTest, MessageShowsTextsAndGivesTheBarBack)
{
    // The observer's record is kept apart from the host's own history; both must match the
    // expected list in content and order.
    std::vector<std::optional<std::string>> seen;
    host.observers.onStatus = [&seen](const std::optional<std::string>& text) { seen.push_back(text); };
    EXPECT_EQ(host.StatusText(), std::nullopt);

    XLOPER on = BooleanValue(true);
    XLOPER off = BooleanValue(false);
    Counted hello("Iteration: 1");
    XLOPER number = NumberValue(12.5);
    struct Step {
        std::vector<XLOPER*> arguments;
        std::optional<std::string> shown;
    };
    // No value means the bar was given back to the host, which differs from TRUE without a text:
    // that keeps the bar and shows an empty one. A number is shown as its text.
    const Step steps[] = {
        {{&on, &hello.value}, "Iteration: 1"},
        {{&off}, std::nullopt},
        {{&on, &number}, "12.5"},
        {{&on}, ""},
    };
    std::vector<std::optional<std::string>> expected;
    for (const Step& step : steps) {
        // Copied because the step is const and Excel4v takes a list of pointers it could change.
        std::vector<XLOPER*> arguments = step.arguments;
        XLOPER result{};
        EXPECT_EQ(Excel4v(xlcMessage, &result, static_cast<int>(arguments.size()), arguments.data()),
                  xlretSuccess);
        EXPECT_EQ(result.xltype, xltypeBool);
        // The answer is TRUE for each accepted call, also for the one that gives the bar back.
        EXPECT_EQ(result.val.xbool, 1);
        EXPECT_EQ(host.StatusText(), step.shown);
        expected.push_back(step.shown);
    }
    EXPECT_EQ(host.StatusHistory(), expected);
    EXPECT_EQ(seen, expected);

    // A text in first place is refused, as the logical value has to come first.
    XLOPER* bad[] = {&hello.value};
    XLOPER result{};
    EXPECT_EQ(Excel4v(xlcMessage, &result, 1, bad), xlretInvXloper);
    EXPECT_EQ(Excel4v(xlcMessage, &result, 0, bad), xlretInvCount);
    EXPECT_EQ(host.StatusHistory().size(), expected.size()) << "a refused call changes nothing";
    host.ClearStatusHistory();
    EXPECT_TRUE(host.StatusHistory().empty());
    // Clearing the history leaves the bar alone: the empty text of the last accepted step is still
    // shown, not the missing value of a bar given back.
    EXPECT_EQ(host.StatusText(), "");
}

}  // namespace
}  // namespace zantiq::testing
