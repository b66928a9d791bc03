// The stand-in host on its own, with a small module of test procedures:
// the dispatcher's answers to unknown and malformed calls, registration,
// argument conversion by type letter, the copy of answers and the release
// hook, ownership of the values it fills, and injected callback failures.
#include "host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zantiq::testing {
namespace {

using host::Value;

// ---- The test module ------------------------------------------------------
int ReleasedCount = 0;
int CalledCount = 0;
XLOPER StaticError;
XLOPER Answer[1 + 4];

// Answers a 1 x 3 array: the FP's rows, columns and the sum of its values.
XLOPER* Shape(FP* fp)
{
    ++CalledCount;
    double sum = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(fp->rows) * fp->columns; ++i)
        sum += FpValues(fp)[i];
    auto* answer = new XLOPER[4];
    answer[0].xltype = xltypeMulti | xlbitDLLFree;
    answer[0].val.array = {answer + 1, 1, 3};
    double cells[] = {static_cast<double>(fp->rows), static_cast<double>(fp->columns), sum};
    for (int i = 0; i < 3; ++i) {
        answer[1 + i].xltype = xltypeNum;
        answer[1 + i].val.num = cells[i];
    }
    return answer;
}

// Answers its two integers as numbers, after an FP.
XLOPER* Words(FP* fp, WORD first, WORD second)
{
    ++CalledCount;
    Answer[0].xltype = xltypeMulti;  // not marked: the host must not release it
    Answer[0].val.array = {Answer + 1, 1, 3};
    double cells[] = {FpValues(fp)[0], static_cast<double>(first), static_cast<double>(second)};
    for (int i = 0; i < 3; ++i) {
        Answer[1 + i].xltype = xltypeNum;
        Answer[1 + i].val.num = cells[i];
    }
    return &Answer[0];
}

XLOPER* Fails(FP*)
{
    ++CalledCount;
    StaticError.xltype = xltypeErr;
    StaticError.val.err = xlerrNA;
    return &StaticError;
}

XLOPER* Broken(FP*)
{
    ++CalledCount;
    Answer[0].xltype = xltypeMulti;
    Answer[0].val.array = {nullptr, 2, 2};
    return &Answer[0];
}

void Release(XLOPER* value)
{
    ++ReleasedCount;
    delete[] value;
}

int EntryRuns = 0;
int ExitRuns = 0;
int Entry(void*, WORD, WORD, char*)
{
    ++EntryRuns;
    return 1;
}
int Exit(int)
{
    ++ExitRuns;
    return 1;
}

// ---- Helpers ---------------------------------------------------------------
struct Counted {
    explicit Counted(const std::string& text) : bytes(1, static_cast<char>(text.size()))
    {
        bytes += text;
        value.xltype = xltypeStr;
        value.val.str = bytes.data();
    }
    std::string bytes;
    XLOPER value{};
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReleasedCount = CalledCount = EntryRuns = ExitRuns = 0;
        host.LoadLinked(host::MakeLinkedModule(
            "/addins/TEST.XLL", {{"SHAPE", reinterpret_cast<void*>(&Shape)},
                                 {"WORDS", reinterpret_cast<void*>(&Words)},
                                 {"FAILS", reinterpret_cast<void*>(&Fails)},
                                 {"BROKEN", reinterpret_cast<void*>(&Broken)},
                                 {"XLAUTOFREE", reinterpret_cast<void*>(&Release)},
                                 {"LIBMAIN", reinterpret_cast<void*>(&Entry)},
                                 {"WEP", reinterpret_cast<void*>(&Exit)}}));
        host.onDiagnostic = [this](const std::string& line) { diagnostics.push_back(line); };
    }

    // Registers `procedure` as `function` with `typeText`; returns the answer.
    XLOPER Register(const std::string& module, const std::string& procedure, const std::string& typeText,
                    const std::string& function)
    {
        Counted texts[] = {Counted(module), Counted(procedure), Counted(typeText), Counted(function),
                           Counted(""),     Counted("1"),       Counted("Tests"),  Counted("")};
        XLOPER* arguments[8];
        for (int i = 0; i < 8; ++i)
            arguments[i] = &texts[i].value;
        XLOPER answer{};
        EXPECT_EQ(Excel4v(xlfRegister, &answer, 8, arguments), xlretSuccess);
        return answer;
    }

    static Value Matrix(std::size_t rows, std::size_t columns, std::vector<Value> cells)
    {
        return Value::Array(rows, columns, std::move(cells));
    }

    host::Host host;
    std::vector<std::string> diagnostics;
};

TEST_F(HostTest, LoaderRunsTheEntryOnceAndTheExitAtUnload)
{
    EXPECT_EQ(EntryRuns, 1);
    EXPECT_EQ(ExitRuns, 0);
    host.Unload();
    EXPECT_EQ(ExitRuns, 1);
    host.Unload();
    EXPECT_EQ(ExitRuns, 1);
}

TEST_F(HostTest, UnknownFunctionsAndMalformedArgumentsGetErrorCodes)
{
    Counted text("hello");
    XLOPER number{};
    number.xltype = xltypeNum;
    XLOPER* one[] = {&number};
    XLOPER* none[] = {nullptr};
    XLOPER* good[] = {&text.value};
    XLOPER result{};
    struct Case {
        int function;
        int count;
        XLOPER** arguments;
        int expected;
    };
    const Case cases[] = {
        {12345, 0, nullptr, xlretInvXlfn},
        {xlcAlert, 0, nullptr, xlretInvCount},
        {xlcAlert, 1, one, xlretInvXloper},
        {xlcAlert, 1, none, xlretInvXloper},
        {xlcAlert, 5, good, xlretInvCount},
        {xlGetName, 1, good, xlretInvCount},
        {xlfRegister, 1, good, xlretInvCount},
        {xlfRegister, 2, nullptr, xlretInvCount},
        {xlCoerce, 1, none, xlretInvXloper},
        {xlFree, -1, nullptr, xlretInvCount},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Excel4v(c.function, &result, c.count, c.arguments), c.expected) << "function " << c.function;
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(HostTest, RegistrationResolvesProceduresIgnoringCase)
{
    XLOPER accepted = Register("/addins/TEST.XLL", "Shape", "RK", "ShapeOf");
    EXPECT_EQ(accepted.xltype, xltypeNum);
    XLOPER again = Register("zantiq", "sHaPe", "RK", "ShapeOf");
    EXPECT_EQ(again.val.num, accepted.val.num) << "same procedure, same identifier";
    XLOPER missing = Register("/addins/TEST.XLL", "Nothing", "RK", "Nothing");
    EXPECT_EQ(missing.xltype, xltypeErr);
    EXPECT_EQ(missing.val.err, xlerrValue);
    XLOPER stranger = Register("/elsewhere/OTHER.XLL", "Shape", "RK", "Other");
    EXPECT_EQ(stranger.xltype, xltypeErr);
    ASSERT_NE(host.FindRegistration("SHAPEOF"), nullptr);
    EXPECT_EQ(host.FindRegistration("Nothing"), nullptr);
}

TEST_F(HostTest, ArraysBecomeFpWithEmptyCellsAsZero)
{
    Register("/addins/TEST.XLL", "SHAPE", "RK", "ShapeOf");
    Value answer = host.Call("shapeof", {Matrix(2, 3, {Value::Number(1), Value::Empty(), Value::Number(2.5),
                                                        Value::Number(-1), Value::Number(0), Value::Empty()})});
    ASSERT_TRUE(answer.IsArray());
    EXPECT_EQ(answer.At(0, 0).number, 2);
    EXPECT_EQ(answer.At(0, 1).number, 3);
    EXPECT_EQ(answer.At(0, 2).number, 2.5);
    EXPECT_EQ(ReleasedCount, 1) << "a marked answer goes back to the release hook";

    Value scalar = host.Call("ShapeOf", {Value::Number(7)});
    ASSERT_TRUE(scalar.IsArray());
    EXPECT_EQ(scalar.At(0, 2).number, 7);
}

TEST_F(HostTest, ArgumentsThatDoNotConvertRefuseTheCall)
{
    Register("/addins/TEST.XLL", "SHAPE", "RK", "ShapeOf");
    Register("/addins/TEST.XLL", "WORDS", "RKHH", "Words");
    const std::vector<std::pair<std::string, std::vector<Value>>> cases = {
        {"ShapeOf", {Matrix(1, 2, {Value::Number(1), Value::Text("x")})}},
        {"ShapeOf", {Matrix(1, 2, {Value::Boolean(true), Value::Number(1)})}},
        {"ShapeOf", {Matrix(1, 2, {Value::Error(xlerrDiv0), Value::Number(1)})}},
        {"ShapeOf", {Value::Number(NAN)}},
        {"ShapeOf", {Value::Text("12")}},
        {"ShapeOf", {}},
        {"ShapeOf", {Value::Number(1), Value::Number(2)}},
        {"Words", {Value::Number(1), Value::Number(-1), Value::Number(0)}},
        {"Words", {Value::Number(1), Value::Number(65536), Value::Number(0)}},
        {"Words", {Value::Number(1), Value::Number(2.5), Value::Number(0)}},
        {"Words", {Value::Number(1), Value::Text("2"), Value::Number(0)}},
    };
    for (const auto& [function, arguments] : cases) {
        Value answer = host.Call(function, arguments);
        ASSERT_TRUE(answer.IsError());
        EXPECT_EQ(answer.error, xlerrValue);
    }
    EXPECT_EQ(CalledCount, 0) << "no call with an argument that does not convert";
    EXPECT_EQ(diagnostics.size(), cases.size());

    Value words = host.Call("Words", {Value::Number(4), Value::Number(65535), Value::Number(0)});
    ASSERT_TRUE(words.IsArray());
    EXPECT_EQ(words.At(0, 1).number, 65535);
    EXPECT_EQ(ReleasedCount, 0) << "an unmarked answer stays the module's";
}

TEST_F(HostTest, ErrorAnswersAreCopiedAndNeverReleased)
{
    Register("/addins/TEST.XLL", "FAILS", "RK", "Fails");
    Register("/addins/TEST.XLL", "BROKEN", "RK", "Broken");
    Value answer = host.Call("Fails", {Value::Number(1)});
    ASSERT_TRUE(answer.IsError());
    EXPECT_EQ(answer.error, xlerrNA);
    Value broken = host.Call("Broken", {Value::Number(1)});
    ASSERT_TRUE(broken.IsError()) << "an array without cells is not read";
    EXPECT_EQ(ReleasedCount, 0);
    Value unknown = host.Call("NoSuchFunction", {});
    EXPECT_EQ(unknown.error, xlerrName);
}

TEST_F(HostTest, FilledValuesAreTrackedUntilFreed)
{
    XLOPER path{};
    ASSERT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretSuccess);
    ASSERT_EQ(path.xltype, xltypeStr);
    EXPECT_EQ(host::CountedText(path.val.str), "/addins/TEST.XLL");
    XLOPER second{};
    Excel4v(xlGetName, &second, 0, nullptr);
    EXPECT_EQ(host.OutstandingValues(), 2u);
    XLOPER* both[] = {&path, &second};
    EXPECT_EQ(Excel4v(xlFree, nullptr, 2, both), xlretSuccess);
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

TEST_F(HostTest, CoerceToAnInteger)
{
    XLOPER target{};
    target.xltype = xltypeInt;
    target.val.w = xltypeInt;
    struct Case {
        XLOPER source;
        int code;
        short expected;
    };
    Counted three("3");
    Counted words("three");
    XLOPER number{}, big{}, flag{};
    number.xltype = xltypeNum;
    number.val.num = 1;
    big.xltype = xltypeNum;
    big.val.num = 40000;
    flag.xltype = xltypeBool;
    flag.val.xbool = 1;
    const Case cases[] = {{number, xlretSuccess, 1}, {three.value, xlretSuccess, 3}, {flag, xlretSuccess, 1},
                          {words.value, xlretFailed, 0}, {big, xlretFailed, 0}};
    for (Case c : cases) {
        XLOPER* arguments[] = {&c.source, &target};
        XLOPER result{};
        EXPECT_EQ(Excel4v(xlCoerce, &result, 2, arguments), c.code);
        if (c.code == xlretSuccess) {
            EXPECT_EQ(result.xltype, xltypeInt);
            EXPECT_EQ(result.val.w, c.expected);
        } else {
            EXPECT_EQ(result.xltype, xltypeErr);
        }
    }
}

TEST_F(HostTest, InjectedFailureHitsTheChosenCallback)
{
    XLOPER path{};
    host.FailCallback(2);
    EXPECT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretSuccess);
    XLOPER* one[] = {&path};
    EXPECT_EQ(Excel4v(xlFree, nullptr, 1, one), xlretFailed);
    EXPECT_TRUE(host.CallbackFaultFired());
    EXPECT_EQ(Excel4v(xlFree, nullptr, 1, one), xlretSuccess) << "a transient failure fires once";

    host.FailCallback(1, true);
    EXPECT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretFailed);
    EXPECT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretFailed);
    host.FailCallback(0);
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

TEST_F(HostTest, AlertsAreRecordedAndQuestionsAnswered)
{
    Counted text("Are you sure?");
    XLOPER type{};
    type.xltype = xltypeNum;
    type.val.num = 1;
    XLOPER* arguments[] = {&text.value, &type};
    host.alertAnswers.push_back(false);
    XLOPER answer{};
    EXPECT_EQ(Excel4v(xlcAlert, &answer, 2, arguments), xlretSuccess);
    EXPECT_EQ(answer.xltype, xltypeBool);
    EXPECT_EQ(answer.val.xbool, 0);
    Excel4v(xlcAlert, &answer, 2, arguments);
    EXPECT_EQ(answer.val.xbool, 1) << "OK when no answer is queued";
    ASSERT_EQ(host.Alerts().size(), 2u);
    EXPECT_EQ(host.Alerts()[0].text, "Are you sure?");
    EXPECT_EQ(host.Alerts()[0].lengthByte, 13u);
    EXPECT_EQ(host.Alerts()[0].type, 1);
}

}  // namespace
}  // namespace zantiq::testing
