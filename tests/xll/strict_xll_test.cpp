// The real module's worksheet functions under the strict host, which refuses
// the alert of a worksheet function as the real host does: every error path
// of the seven functions answers exactly as without strict, and only the
// alert differs (shown without strict; refused with code 2, nothing shown,
// with it).
#include "xll_fixture.h"

namespace zantiq::testing {
namespace {

using host::Value;

// One refused call, run by the test below both without and with strict.
struct Case {
    const char* function;
    std::vector<Value> arguments;
    const char* alert;  // the message shown without strict; null: the host refuses the call itself
};

Value Row(const std::vector<double>& numbers)
{
    std::vector<Value> cells;
    for (double number : numbers)
        cells.push_back(Value::Number(number));
    // The width is read from numbers, not from cells, because cells is moved from in the same
    // argument list.
    return Value::Array(1, numbers.size(), std::move(cells));
}

// A rows x columns array of zeros.
Value Zeros(std::size_t rows, std::size_t columns)
{
    return Value::Array(rows, columns, std::vector<Value>(rows * columns, Value::Number(0)));
}

Value Number(double number)
{
    return Value::Number(number);
}

// Builds the table of refused calls. The messages are spelled out in full because the test
// compares them exactly, and their capitals differ from the registered names in places, as in
// SmoothWT for SmoothWt.
std::vector<Case> ErrorPaths()
{
    const char* square = "Symmetric matrix must be square";
    const char* poly = "Check PolyCurveFit parameters";
    const char* sg = "Check SmoothSG parameters";
    const char* wt = "Check SmoothWT parameters";
    const char* cubic = "Check CubicSplines parameters";
    const char* calc = "Check CalcSpline parameters";
    const char* density = "Check MODensity parameters";
    Value twelve = Row({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    Value knots = Value::Array(3, 1, {Number(0), Number(1), Number(2)});
    Value coefficients = Zeros(2, 4);
    // The size cases sit just past the limit of 6552 cells: 81 x 81 is 6561, and Diagonalize
    // answers one row more than its matrix, 82 x 81 = 6642. The 1700 equal x values of
    // CubicSplines are also not increasing, yet the size message is expected, so the size must be
    // judged first. The x values near 1e200 are finite, but their squares overflow a double.
    return {
        {"Diagonalize", {Zeros(2, 3)}, square},
        {"Diagonalize", {Zeros(81, 81)}, "A result of 82 x 81 cells (rows x columns) is too large: a result holds at most 6552 cells"},
        {"Diagonalize", {Value::Text("1")}, nullptr},
        {"MODensity", {Zeros(2, 2), Zeros(3, 1)}, density},
        {"MODensity", {Zeros(2, 3), Zeros(1, 2)}, density},
        {"MODensity", {Zeros(81, 81), Zeros(81, 1)}, "A result of 81 x 81 cells (rows x columns) is too large: a result holds at most 6552 cells"},
        {"PolyCurvefit", {Zeros(5, 1), Zeros(1, 5), Number(1)}, poly},
        {"PolyCurvefit", {Row({1, 2, 3}), Row({1, 2, 3}), Number(2)}, poly},
        {"PolyCurvefit", {Row({1, 2, 3}), Row({1, 2, 3}), Number(65535)}, poly},
        {"PolyCurvefit", {Row({1e200, 2e200, 3e200, 4e200}), Row({1, 2, 3, 4}), Number(2)}, poly},
        {"PolyCurvefit", {Zeros(2200, 1), Zeros(2200, 1), Number(1)}, "A result of 2200 x 3 cells (rows x columns) is too large: a result holds at most 6552 cells"},
        {"PolyCurvefit", {Row({1, 2, 3}), Row({1, 2, 3}), Number(-1)}, nullptr},
        {"SmoothSG", {twelve, Number(0), Number(0)}, sg},
        {"SmoothSG", {twelve, Number(6), Number(0)}, sg},
        {"SmoothSG", {twelve, Number(2), Number(3)}, sg},
        {"SmoothSG", {Zeros(3, 3), Number(1), Number(0)}, sg},
        {"SmoothSG", {Row({1, 2, 3, 4, 5, 6}), Number(2), Number(0)}, sg},
        {"SmoothSG", {Zeros(1, 6600), Number(1), Number(0)}, "A result of 1 x 6600 cells (rows x columns) is too large: a result holds at most 6552 cells"},
        {"SmoothSG", {twelve, Number(2.5), Number(0)}, nullptr},
        {"SmoothWt", {Zeros(2, 2), Row({1, 2, 1})}, wt},
        {"SmoothWt", {twelve, Row({1, 2, 2, 1})}, wt},
        {"SmoothWt", {Row({1, 2, 3}), Row({1, 1, 1, 1, 1})}, wt},
        {"SmoothWt", {twelve, Row({1, -2, 1})}, wt},
        {"SmoothWt", {Zeros(1, 6600), Row({1, 2, 1})}, "A result of 1 x 6600 cells (rows x columns) is too large: a result holds at most 6552 cells"},
        {"CubicSplines", {Zeros(2, 2), Row({1, 2})}, cubic},
        {"CubicSplines", {Row({1}), Row({1})}, cubic},
        {"CubicSplines", {Row({0, 1, 2}), Row({0, 1})}, cubic},
        {"CubicSplines", {Row({0, 1, 1}), Row({0, 1, 2})}, cubic},
        {"CubicSplines", {Row(std::vector<double>(1700, 0)), Zeros(1, 1700)},
         "A result of 1699 x 4 cells (rows x columns) is too large: a result holds at most 6552 cells"},
        {"CalcSpline", {knots, Zeros(2, 3), Row({0.5})}, calc},
        {"CalcSpline", {Row({0}), Zeros(1, 4), Row({0.5})}, calc},
        {"CalcSpline", {knots, coefficients, Zeros(6600, 1)},
         "A result of 6600 x 1 cells (rows x columns) is too large: a result holds at most 6552 cells"},
    };
}

// The worksheet function's callbacks of one call.
std::vector<host::CallRecord> AlertCalls(const host::Host& host)
{
    // Returns copies, so the result outlives the next ClearCalls. It relies on recordCalls, which
    // the fixture turns on.
    std::vector<host::CallRecord> alerts;
    for (const host::CallRecord& call : host.Calls()) {
        if (call.function == xlcAlert)
            alerts.push_back(call);
    }
    return alerts;
}

// Runs each case twice on the same host, first plain and then strict, and compares the two answers
// and the alert callbacks recorded for each.
TEST_F(XllTest, ErrorPathsAnswerTheSameStrictOrNotAndOnlyTheAlertDiffers)
{
    const std::vector<Case> cases = ErrorPaths();
    for (const Case& c : cases) {
        // The case number is the distance of c from the start of the vector, so c must stay a
        // reference; a copy would make the subtraction meaningless.
        SCOPED_TRACE(std::string(c.function) + " case " + std::to_string(&c - cases.data()));
        // Must be set on each pass, since the previous case left the host strict.
        host.strict = false;
        host.ClearCalls();
        Value plain = host.Call(c.function, c.arguments);
        // Taking the alerts also empties the host's list, so what is found there after the strict
        // call can come only from that call.
        std::vector<std::string> plainAlerts = TakeAlerts();
        // Has to be read before the second ClearCalls below, which drops these records.
        std::vector<host::CallRecord> plainCalls = AlertCalls(host);

        host.strict = true;
        host.ClearCalls();
        Value strict = host.Call(c.function, c.arguments);
        std::vector<host::CallRecord> strictCalls = AlertCalls(host);

        ASSERT_TRUE(plain.IsError());
        EXPECT_EQ(strict, plain) << "the same answer";
        EXPECT_TRUE(host.Alerts().empty()) << "nothing shown under strict";
        // With no message expected, the module must not have been reached: the error is another
        // than xlerrNA, and neither run recorded an alert callback.
        if (c.alert == nullptr) {
            EXPECT_NE(plain.error, xlerrNA) << "refused by the host, not the module";
            EXPECT_TRUE(plainAlerts.empty());
            EXPECT_TRUE(plainCalls.empty() && strictCalls.empty());
            continue;
        }
        EXPECT_EQ(plain.error, xlerrNA);
        EXPECT_EQ(plainAlerts, std::vector<std::string>{c.alert});
        // The count is asserted before the first record is indexed; the same holds for the strict
        // run below.
        ASSERT_EQ(plainCalls.size(), 1u);
        EXPECT_EQ(plainCalls[0].code, xlretSuccess);
        ASSERT_EQ(strictCalls.size(), 1u);
        // The module still attempts its alert under strict; it is the host that turns it down, and
        // the answer must not depend on that code.
        EXPECT_EQ(strictCalls[0].code, xlretInvXlfn);
        EXPECT_EQ(strictCalls[0].context, host::CallContext::WorksheetFunction);
        EXPECT_EQ(strictCalls[0].why, "not served in a worksheet function");
        // The left side counts every callback of the strict call, the right only the alerts, so
        // equality means the module called back for nothing else.
        EXPECT_EQ(host.Calls().size(), strictCalls.size()) << "no callback but the refused alert";
    }
}

TEST_F(XllTest, AnswersThatSucceedAreTheSameUnderStrict)
{
    // The CalcSpline call includes 2.5, past the last knot: that gives an error in one cell, but
    // the answer is still an array and counts as a success.
    const std::vector<std::pair<const char*, std::vector<Value>>> calls = {
        {"Diagonalize", {Value::Array(2, 2, {Number(2), Number(1), Number(1), Number(2)})}},
        {"SmoothWt", {Row({0, 0, 4, 0, 0}), Row({1, 2, 1})}},
        {"CalcSpline", {Value::Array(3, 1, {Number(0), Number(1), Number(2)}),
                        Value::Array(2, 4, {Number(0), Number(1.5), Number(0), Number(-0.5), Number(1), Number(0),
                                            Number(-1.5), Number(0.5)}),
                        Row({0.5, 2.5})}},
    };
    for (const auto& [function, arguments] : calls) {
        host.strict = false;
        Value plain = host.Call(function, arguments);
        host.strict = true;
        // Drops the records of the plain call, so the loop below judges only callbacks made under
        // strict.
        host.ClearCalls();
        EXPECT_EQ(host.Call(function, arguments), plain) << function;
        // Without this, two equal errors would pass the comparison above.
        EXPECT_TRUE(plain.IsArray()) << function;
        for (const host::CallRecord& call : host.Calls())
            EXPECT_EQ(call.code, xlretSuccess) << function << " had callback " << call.function << " refused";
    }
    // Alerts are never taken in the loop, so this one check covers the plain and the strict calls
    // together.
    EXPECT_TRUE(host.Alerts().empty());
}

// Strict from the start, as `zantiq call --strict` runs: loading and opening
// are refused nothing.
TEST(XllStrict, LoadingAndOpeningAreRefusedNothing)
{
    // A host of its own, because the fixture loads and opens before a test body can set strict,
    // and then clears the recorded calls.
    host::Host host;
    // Both flags must be set before Load, or the callbacks made while loading would be neither
    // restricted nor recorded.
    host.strict = true;
    host.recordCalls = true;
    std::string error;
    ASSERT_TRUE(host.Load(ZANTIQ_XLL_PATH, error)) << error;
    ASSERT_TRUE(host.Open());
    EXPECT_EQ(host.Registrations().size(), 17u);
    // An empty record would let the loop below pass without checking anything.
    ASSERT_FALSE(host.Calls().empty());
    for (const host::CallRecord& call : host.Calls()) {
        EXPECT_EQ(call.code, xlretSuccess) << "callback " << call.function << ": " << call.why;
        EXPECT_EQ(call.context, host::CallContext::Hook);
    }
    // The fixture's TearDown makes this check for the other tests; this one has to make it itself.
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

}  // namespace
}  // namespace zantiq::testing
