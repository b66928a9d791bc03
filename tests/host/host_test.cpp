// The stand-in host on its own: the dispatcher's answers to unknown and
// malformed calls, argument conversion by type letter, the copy of answers
// and the release hook, ownership of the values it fills, xlCoerce, alerts,
// injected callback failures and failures of the host itself.
#include "host_fixture.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

namespace zantiq::testing {
namespace {

using host::Value;

// SetUp has already loaded the module, so the entry count stands at 1 before the test does
// anything. The second Unload finds nothing loaded and must not run the exit routine again.
TEST_F(HostTest, LoaderRunsTheEntryOnceAndTheExitAtUnload)
{
    EXPECT_EQ(Log.entries, 1);
    EXPECT_EQ(Log.exits, 0);
    host.Unload();
    EXPECT_EQ(Log.exits, 1);
    host.Unload();
    EXPECT_EQ(Log.exits, 1);
}

// A refused callback must give the right code, put #VALUE! in the result record and note a reason
// in the call log, without showing an alert.
TEST_F(HostTest, UnknownFunctionsAndMalformedArgumentsGetErrorCodes)
{
    Counted text("hello");
    XLOPER error = TypedValue(xltypeErr);
    error.val.err = xlerrNA;
    XLOPER* bad[] = {&error};
    XLOPER* none[] = {nullptr};
    XLOPER* good[] = {&text.value};
    struct Case {
        int function;
        int count;
        XLOPER** arguments;
        int expected;
    };
    // Where the count is 5 or 256, good still holds a single pointer, so the host has to refuse
    // the count before it reads the arguments. A positive count with a null array is an invalid
    // count, while a null pointer inside the array is an invalid record.
    const Case cases[] = {
        {12345, 0, nullptr, xlretInvXlfn},
        {xlSet, 1, good, xlretInvXloper},
        {xlcAlert, 0, nullptr, xlretInvCount},
        {xlcAlert, 1, bad, xlretInvXloper},
        {xlcAlert, 1, none, xlretInvXloper},
        {xlcAlert, 5, good, xlretInvCount},
        {xlGetName, 1, good, xlretInvCount},
        {xlfRegister, 1, good, xlretInvCount},
        {xlfRegister, 2, nullptr, xlretInvCount},
        {xlCoerce, 1, none, xlretInvXloper},
        {xlFree, -1, nullptr, xlretInvCount},
        {xlFree, 256, good, xlretInvCount},
    };
    for (const Case& c : cases) {
        // Starts as the number 1, so a result the host failed to overwrite would show.
        XLOPER result = NumberValue(1);
        EXPECT_EQ(Excel4v(c.function, &result, c.count, c.arguments), c.expected) << "function " << c.function;
        EXPECT_EQ(result.xltype, xltypeErr) << "any code but success leaves #VALUE!";
        EXPECT_EQ(result.val.err, xlerrValue);
        EXPECT_FALSE(host.Calls().back().why.empty());
    }
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(HostTest, ACallbackTakesUpTo255Arguments)
{
    // Sized once and not grown, so the pointers collected below stay valid. Each record gets its
    // own host string, and one xlFree with the full 255 pointers gives them back; 256 is refused,
    // as the test above shows.
    std::vector<XLOPER> paths(255);
    std::vector<XLOPER*> pointers;
    for (XLOPER& path : paths) {
        ASSERT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretSuccess);
        pointers.push_back(&path);
    }
    EXPECT_EQ(host.OutstandingValues(), 255u);
    EXPECT_EQ(Excel4v(xlFree, nullptr, 255, pointers.data()), xlretSuccess);
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

// Shape answers rows, columns and sum, so the conversion can be read from its cells: 1 + 0 + 2.5 -
// 1 + 0 + 0 is 2.5, with both empty cells counted as 0. The lower-case name finds the function
// registered as ShapeOf.
TEST_F(HostTest, ArraysBecomeFpWithEmptyCellsAsZero)
{
    Register("/addins/TEST.XLL", "SHAPE", "RK", "ShapeOf");
    Value answer = host.Call("shapeof", {Matrix(2, 3, {Value::Number(1), Value::Empty(), Value::Number(2.5),
                                                        Value::Number(-1), Value::Number(0), Value::Empty()})});
    ASSERT_TRUE(answer.IsArray());
    EXPECT_EQ(answer.At(0, 0).number, 2);
    EXPECT_EQ(answer.At(0, 1).number, 3);
    EXPECT_EQ(answer.At(0, 2).number, 2.5);
    EXPECT_EQ(Log.released, 1) << "a marked answer goes back to the release hook";

    // A single number arrives as a 1 x 1 FP, so the sum in the third cell is the number itself.
    Value scalar = host.Call("ShapeOf", {Value::Number(7)});
    ASSERT_TRUE(scalar.IsArray());
    EXPECT_EQ(scalar.At(0, 2).number, 7);
}

// An H argument outside its type's limits, or with a fraction, gives #NUM!;
// anything that is not a number gives #VALUE!.  Neither reaches the module.
TEST_F(HostTest, ArgumentsThatDoNotConvertRefuseTheCall)
{
    Register("/addins/TEST.XLL", "SHAPE", "RK", "ShapeOf");
    // K is the FP and each H a WORD, so both integers must lie in 0 to 65535.
    Register("/addins/TEST.XLL", "WORDS", "RKHH", "Words");
    struct Case {
        std::string function;
        std::vector<Value> arguments;
        WORD error;
    };
    // The 65535 x 65535 shape calls for 4294836225 cells and brings none, so the cells have to be
    // compared with the shape. -1 and 65536 lie just outside a WORD, while 2.5 and -0.5 must not
    // be cut to 2 and 0. An empty cell is 0 inside an array but #VALUE! as an H argument.
    const std::vector<Case> cases = {
        {"ShapeOf", {Matrix(1, 2, {Value::Number(1), Value::Text("x")})}, xlerrValue},
        {"ShapeOf", {Matrix(1, 2, {Value::Boolean(true), Value::Number(1)})}, xlerrValue},
        {"ShapeOf", {Matrix(1, 2, {Value::Error(xlerrDiv0), Value::Number(1)})}, xlerrValue},
        {"ShapeOf", {Value::Number(NAN)}, xlerrValue},
        {"ShapeOf", {Value::Text("12")}, xlerrValue},
        {"ShapeOf", {Matrix(65535, 65535, {})}, xlerrValue},  // cells short of its shape
        {"ShapeOf", {Matrix(2, 2, {Value::Number(1), Value::Number(2), Value::Number(3)})}, xlerrValue},
        {"ShapeOf", {}, xlerrValue},
        {"ShapeOf", {Value::Number(1), Value::Number(2)}, xlerrValue},
        {"Words", {Value::Number(1), Value::Number(-1), Value::Number(0)}, xlerrNum},
        {"Words", {Value::Number(1), Value::Number(65536), Value::Number(0)}, xlerrNum},
        {"Words", {Value::Number(1), Value::Number(1e300), Value::Number(0)}, xlerrNum},
        {"Words", {Value::Number(1), Value::Number(2.5), Value::Number(0)}, xlerrNum},
        {"Words", {Value::Number(1), Value::Number(0), Value::Number(-0.5)}, xlerrNum},
        {"Words", {Value::Number(1), Value::Text("2"), Value::Number(0)}, xlerrValue},
        {"Words", {Value::Number(1), Value::Empty(), Value::Number(0)}, xlerrValue},
        {"Words", {Value::Number(1), Value::Boolean(true), Value::Number(0)}, xlerrValue},
    };
    for (const Case& c : cases) {
        Value answer = host.Call(c.function, c.arguments);
        ASSERT_TRUE(answer.IsError()) << diagnostics.back();
        EXPECT_EQ(answer.error, c.error) << diagnostics.back();
    }
    EXPECT_EQ(Log.called, 0) << "no call with an argument that does not convert";
    EXPECT_EQ(diagnostics.size(), cases.size());

    // The upper limit 65535 passes and comes back positive, which it would not as a signed 16-bit
    // integer.
    Value words = host.Call("Words", {Value::Number(4), Value::Number(65535), Value::Number(0)});
    ASSERT_TRUE(words.IsArray());
    EXPECT_EQ(words.At(0, 1).number, 65535);
    EXPECT_EQ(Log.released, 0) << "an unmarked answer stays the module's";
}

// Apart from the null one, the module's answers here come from its shared static records without a
// release mark, so the host has to copy them and must not hand them to the release hook.
TEST_F(HostTest, AnswersAreCopiedAsTheCellsShowThem)
{
    // Each procedure is registered under its own export name, and the calls below use another
    // letter case. The short module name TEST stands for /addins/TEST.XLL.
    for (const char* procedure : {"FAILS", "BROKEN", "NOTHING", "MISSING", "NIL", "HOLES"})
        Register("TEST", procedure, "RK", procedure);
    struct Case {
        const char* function;
        Value expected;
    };
    // A value of type Missing or Nil shows as 0, as a whole answer and as a cell of an array
    // alike. The unknown name gets #NAME? without reaching the module.
    const Case cases[] = {
        {"Fails", Value::Error(xlerrNA)},
        {"Broken", Value::Error(xlerrValue)},  // an array without cells is not read
        {"Nothing", Value::Error(xlerrNum)},   // a null answer
        {"Missing", Value::Number(0)},
        {"Nil", Value::Number(0)},
        {"Holes", Matrix(1, 3, {Value::Number(5), Value::Number(0), Value::Number(0)})},
        {"NoSuchFunction", Value::Error(xlerrName)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.Call(c.function, {Value::Number(1)}), c.expected) << c.function;
    EXPECT_EQ(Log.released, 0);
}

// An exception inside the host (its memory running out) never ends the
// program nor crosses into the module's frames: a callback answers
// xlretFailed, a worksheet call an error value, each with the reason.
TEST_F(HostTest, FailuresOfTheHostItselfAnswerAndAreRecorded)
{
    Counted text("hello");
    XLOPER* arguments[] = {&text.value};
    // The alert observer runs inside the callback, so an exception thrown here stands for a
    // failure in the host's own code.
    host.observers.onAlert = [](const host::Alert&) { throw std::bad_alloc(); };
    XLOPER result{};
    EXPECT_EQ(Excel4v(xlcAlert, &result, 1, arguments), xlretFailed);
    EXPECT_EQ(result.xltype, xltypeErr);
    EXPECT_EQ(host.Calls().back().code, xlretFailed);
    EXPECT_EQ(host.Calls().back().why, "the host ran out of memory");
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find("ran out of memory"), std::string::npos) << diagnostics[0];

    host.observers.onAlert = [](const host::Alert&) { throw std::runtime_error("no screen"); };
    EXPECT_EQ(Excel4v(xlcAlert, &result, 1, arguments), xlretFailed);
    EXPECT_EQ(host.Calls().back().why, "the host failed: no screen");

    // Now the alert and the report of its failure both throw; the callback must still return
    // xlretFailed.
    host.observers.onDiagnostic = [](const std::string&) { throw std::bad_alloc(); };
    EXPECT_EQ(Excel4v(xlcAlert, &result, 1, arguments), xlretFailed) << "a diagnostic that fails is dropped";
    host.observers.onDiagnostic = [this](const std::string& line) { diagnostics.push_back(line); };

    // This time the exception starts in the module's procedure and passes into the host's
    // worksheet call. A bad_alloc from there is reported in the same words as one of the host's
    // own.
    Register("TEST", "THROWS", "RK", "Throws");
    Value answer = host.Call("Throws", {Value::Number(1)});
    EXPECT_EQ(answer, Value::Error(xlerrValue));
    EXPECT_EQ(diagnostics.back(), "Throws: the host ran out of memory");
    EXPECT_TRUE(host.Contexts().empty()) << "the worksheet function's context was left";
}

// Fills a string, an array and a reference list, checks that the copies share no memory with their
// sources, then frees them together with a record the host did not fill.
TEST_F(HostTest, FilledValuesOfEveryKindAreTrackedUntilFreed)
{
    XLOPER path{};
    ASSERT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretSuccess);
    ASSERT_EQ(path.xltype, xltypeStr);
    EXPECT_EQ(host::CountedText(path.val.str), "/addins/TEST.XLL");

    // An array with strings, and a reference list, copied by xlCoerce.
    Counted a("a"), b("bb");
    // The cells lie row by row, so index 2, the text "bb", is the first cell of the second row.
    // They borrow the strings of a and b, which must outlive the call.
    XLOPER cells[] = {a.value, NumberValue(2), b.value, TypedValue(xltypeNil)};
    XLOPER array = TypedValue(xltypeMulti);
    array.val.array = {cells, 2, 2};
    XLMREF list{1, {{0, 4, 1, 2}}};
    XLOPER reference = TypedValue(xltypeRef);
    reference.val.mref = {&list, 7};
    // With xltypeRef in the mask the reference comes back as a reference, without the values of
    // its cells being needed.
    XLOPER referenceMask = IntegerValue(xltypeRef);
    XLOPER arrayCopy{}, referenceCopy{};
    XLOPER* copyArray[] = {&array};
    XLOPER* copyReference[] = {&reference, &referenceMask};
    ASSERT_EQ(Excel4v(xlCoerce, &arrayCopy, 1, copyArray), xlretSuccess);
    ASSERT_EQ(Excel4v(xlCoerce, &referenceCopy, 2, copyReference), xlretSuccess);
    ASSERT_EQ(arrayCopy.xltype, xltypeMulti);
    ASSERT_NE(arrayCopy.val.array.lparray, cells);
    EXPECT_EQ(host::CountedText(arrayCopy.val.array.lparray[2].val.str), "bb");
    EXPECT_NE(arrayCopy.val.array.lparray[2].val.str, b.value.val.str) << "strings copied too";
    ASSERT_EQ(referenceCopy.xltype, xltypeRef);
    ASSERT_NE(referenceCopy.val.mref.lpmref, &list);
    EXPECT_EQ(referenceCopy.val.mref.lpmref->reftbl[0].rwLast, 4);
    EXPECT_EQ(referenceCopy.val.mref.idSheet, 7u);
    // The path, the array and the reference list count one each; the strings inside the array are
    // not counted on their own.
    EXPECT_EQ(host.OutstandingValues(), 3u);

    // The last pointer is the test's own array, whose cells are on the stack: freeing them would
    // be an error, so xlFree has to recognise what the host filled.
    XLOPER* all[] = {&path, &arrayCopy, &referenceCopy, &array};
    EXPECT_EQ(Excel4v(xlFree, nullptr, 4, all), xlretSuccess);
    EXPECT_EQ(host.OutstandingValues(), 0u);
    EXPECT_EQ(path.val.str, nullptr) << "the freed pointer is cleared";
    EXPECT_EQ(arrayCopy.val.array.lparray, nullptr);
    EXPECT_EQ(referenceCopy.val.mref.lpmref, nullptr);
    EXPECT_EQ(array.val.array.lparray, cells) << "a value the host did not fill is left as it is";
    EXPECT_EQ(Excel4v(xlFree, nullptr, 4, all), xlretSuccess) << "a second free is harmless";
}

// The callback rows are found by the low bits of the function number: a
// number that shares them with a served callback, or a negative one, is
// still one this host does not answer.  Without the call log, xlFree takes
// a shorter way to its answer, which must answer as the longer one does.
TEST_F(HostTest, CallbacksAnswerAlikeWithAndWithoutTheCallLog)
{
    for (bool logged : {true, false}) {
        SCOPED_TRACE(logged ? "with the log" : "without the log");
        host.recordCalls = logged;
        const std::size_t loggedBefore = host.Calls().size();
        // Adding 512 or 1024 leaves the lower nine bits as they are, so a lookup by those bits
        // alone would take these numbers for xlUDF or xlFree.
        for (int function : {xlUDF + 512, xlFree + 512, xlFree + 1024, -1}) {
            XLOPER result = NumberValue(1);
            EXPECT_EQ(Excel4v(function, &result, 0, nullptr), xlretInvXlfn) << "function " << function;
            EXPECT_EQ(result.xltype, xltypeErr);
        }
        XLOPER* none[] = {nullptr};
        XLOPER result = NumberValue(1);
        EXPECT_EQ(Excel4v(xlFree, &result, -1, none), xlretInvCount);
        EXPECT_EQ(result.xltype, xltypeErr) << "a refused xlFree leaves #VALUE!";
        EXPECT_EQ(Excel4v(xlFree, nullptr, 256, none), xlretInvCount);
        EXPECT_EQ(Excel4v(xlFree, nullptr, 1, nullptr), xlretInvCount);

        XLOPER path{};
        ASSERT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretSuccess);
        XLOPER* one[] = {&path};
        // The failed xlFree must leave the string filled and tracked, so that the next call can
        // still free it.
        host.FailCallback(1);
        EXPECT_EQ(Excel4v(xlFree, nullptr, 1, one), xlretFailed) << "an injected failure still reaches xlFree";
        EXPECT_EQ(host.OutstandingValues(), 1u);
        EXPECT_EQ(Excel4v(xlFree, nullptr, 1, one), xlretSuccess);
        EXPECT_EQ(host.OutstandingValues(), 0u);
        EXPECT_EQ(path.val.str, nullptr);
        // Ten calls are logged in a round: four unknown numbers, three refused xlFree calls, one
        // xlGetName, one injected failure and one successful xlFree.
        EXPECT_EQ(host.Calls().size() - loggedBefore, logged ? 10u : 0u);
    }
    host.recordCalls = true;
}

TEST_F(HostTest, InjectedFailureHitsTheChosenCallback)
{
    XLOPER path{};
    // The count starts here: the first callback passes and the second fails.
    host.FailCallback(2);
    EXPECT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretSuccess);
    XLOPER* one[] = {&path};
    EXPECT_EQ(Excel4v(xlFree, nullptr, 1, one), xlretFailed);
    EXPECT_TRUE(host.CallbackFaultFired());
    EXPECT_EQ(Excel4v(xlFree, nullptr, 1, one), xlretSuccess) << "a transient failure fires once";

    // With true the failure stays: callbacks from this one on fail until FailCallback(0) ends it.
    host.FailCallback(1, true);
    EXPECT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretFailed);
    EXPECT_EQ(Excel4v(xlGetName, &path, 0, nullptr), xlretFailed);
    host.FailCallback(0);
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

TEST_F(HostTest, AlertsAreRecordedAndQuestionsAnswered)
{
    Counted text("Are you sure?");
    XLOPER type = NumberValue(1);
    XLOPER* arguments[] = {&text.value, &type};
    // One reply is queued for two questions of type 1, so the first gets OK and the second finds
    // the queue empty.
    host.answers.alertAnswers.push_back(true);
    XLOPER answer{};
    EXPECT_EQ(Excel4v(xlcAlert, &answer, 2, arguments), xlretSuccess);
    EXPECT_EQ(answer.xltype, xltypeBool);
    EXPECT_EQ(answer.val.xbool, 1);
    Excel4v(xlcAlert, &answer, 2, arguments);
    EXPECT_EQ(answer.val.xbool, 0) << "Cancel, which changes nothing, when no answer is queued";
    // An alert with OK alone answers OK and takes no answer from the queue.
    host.answers.alertAnswers.push_back(false);
    XLOPER information = NumberValue(2);
    XLOPER* note[] = {&text.value, &information};
    Excel4v(xlcAlert, &answer, 2, note);
    EXPECT_EQ(answer.val.xbool, 1);
    EXPECT_EQ(host.answers.alertAnswers.size(), 1u);
    ASSERT_EQ(host.Alerts().size(), 3u);
    EXPECT_EQ(host.Alerts()[0].text, "Are you sure?");
    EXPECT_EQ(host.Alerts()[0].lengthByte, 13u);
    EXPECT_EQ(host.Alerts()[0].type, 1);
}

// The message is converted to text as the host converts it; the type must be
// 1, 2 or 3, and is 2 when omitted.
TEST_F(HostTest, AlertMessagesAreConvertedToText)
{
    XLOPER yes = TypedValue(xltypeBool);
    yes.val.xbool = 1;
    struct Case {
        XLOPER message;
        const char* text;
    };
    const Case cases[] = {{NumberValue(42), "42"},   {NumberValue(0.5), "0.5"},    {NumberValue(1e20), "1E+20"},
                          {NumberValue(-3.25), "-3.25"}, {IntegerValue(-7), "-7"}, {yes, "TRUE"}};
    for (Case c : cases) {
        XLOPER missing = TypedValue(xltypeMissing);
        XLOPER* arguments[] = {&c.message, &missing};
        ASSERT_EQ(Excel4v(xlcAlert, nullptr, 2, arguments), xlretSuccess) << c.text;
        EXPECT_EQ(host.Alerts().back().text, c.text);
        // The length is that of the converted text, so 1e20 gives 5 for "1E+20".
        EXPECT_EQ(host.Alerts().back().lengthByte, std::string(c.text).size());
        EXPECT_EQ(host.Alerts().back().type, 2);
    }
    Counted text("x");
    // 0 and 4 lie just outside the valid types, and 2.5 must not be cut to 2. NaN and 1e300 fit no
    // integer type, so they have to be refused before a conversion.
    for (double type : {0.0, 4.0, 2.5, static_cast<double>(NAN), 1e300}) {
        XLOPER number = NumberValue(type);
        XLOPER* arguments[] = {&text.value, &number};
        EXPECT_EQ(Excel4v(xlcAlert, nullptr, 2, arguments), xlretInvXloper) << type;
    }
    EXPECT_EQ(host.Alerts().size(), std::size(cases));
}

TEST(GeneralText, NumbersInTheHostsGeneralFormat)
{
    struct Case {
        double number;
        const char* text;
    };
    // At most 15 significant digits are shown: a third gets 15 threes, 123456789012345 still fits,
    // and 1e15, with 16 digits, changes to an exponent. Small numbers change between 0.0001 and
    // 0.00001. An exponent has a sign and at least two digits, and negative zero loses its sign.
    const Case cases[] = {{42, "42"},           {0.5, "0.5"},        {1e20, "1E+20"},
                          {-0.0, "0"},          {1.0 / 3, "0.333333333333333"},
                          {0.0001, "0.0001"},   {0.00001, "1E-05"},  {123456789012345.0, "123456789012345"},
                          {1e15, "1E+15"},      {-1.5e-7, "-1.5E-07"}, {1e100, "1E+100"}};
    for (const Case& c : cases)
        EXPECT_EQ(host::GeneralText(c.number), c.text) << c.number;
}

// One Trim for every reader: spaces and tabs by default, a line end never
// (the readers end their lines), fewer blanks where a reader asks.
TEST(Trim, BlanksAtEitherEndOnly)
{
    struct Case {
        const char* text;
        const char* blanks;  // null: the default
        const char* trimmed;
    };
    // Where the space is the one blank given, trimming stops at the tab and keeps it. The blank
    // inside "a b" stays, and a text of blanks alone becomes empty.
    const Case cases[] = {
        {"  a b\t", nullptr, "a b"}, {"\t \t", nullptr, ""},   {"", nullptr, ""},
        {"\ra\r", nullptr, "\ra\r"}, {" \t1 ", " ", "\t1"},  {"x", " ", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.blanks == nullptr ? host::Trim(c.text) : host::Trim(c.text, c.blanks), c.trimmed) << c.text;
}

// xlCoerce: the value itself without a mask; with one, the first type of the
// mask that works; integers rounded half away from zero and never wrapped.
TEST_F(HostTest, CoerceConvertsToTheTypesOfTheMask)
{
    // Texts at the edges of number reading: blanks around the 3 are accepted, while 0x10 and 1e999
    // are refused, although strtod would read the first as 16 and the second as infinity.
    Counted three(" 3 "), words("three"), sci("-1.5e2"), hex("0x10"), infinite("1e999"), truth("true");
    XLOPER yes = TypedValue(xltypeBool);
    yes.val.xbool = 1;
    XLOPER na = TypedValue(xltypeErr);
    na.val.err = xlerrNA;
    XLOPER cells[] = {NumberValue(9), NumberValue(8)};
    XLOPER array = TypedValue(xltypeMulti);
    array.val.array = {cells, 1, 2};
    struct Case {
        XLOPER source;
        WORD mask;
        int code;
        XLOPER expected;
    };
    // The range applies to the rounded value: 32767.4 becomes 32767 and fits, but 32767.5 becomes
    // 32768 and fails; below zero, -32768.4 fits and -32768.5 does not. 40000 fails too, where a
    // wrapped short would be -25536. The empty records in the failing rows are not compared; the
    // loop expects #VALUE! for them.
    const Case cases[] = {
        {NumberValue(1), xltypeInt, xlretSuccess, IntegerValue(1)},
        {NumberValue(2.5), xltypeInt, xlretSuccess, IntegerValue(3)},
        {NumberValue(-2.5), xltypeInt, xlretSuccess, IntegerValue(-3)},
        {NumberValue(-32768.4), xltypeInt, xlretSuccess, IntegerValue(-32768)},
        {NumberValue(32767.4), xltypeInt, xlretSuccess, IntegerValue(32767)},
        {NumberValue(-32768.5), xltypeInt, xlretFailed, {}},
        {NumberValue(32767.5), xltypeInt, xlretFailed, {}},
        {NumberValue(40000), xltypeInt, xlretFailed, {}},
        {NumberValue(NAN), xltypeInt, xlretFailed, {}},
        {three.value, xltypeInt, xlretSuccess, IntegerValue(3)},
        {sci.value, xltypeNum, xlretSuccess, NumberValue(-150)},
        {words.value, xltypeInt, xlretFailed, {}},
        {hex.value, xltypeNum, xlretFailed, {}},
        {infinite.value, xltypeNum, xlretFailed, {}},
        {yes, xltypeInt, xlretSuccess, IntegerValue(1)},
        {truth.value, xltypeBool, xlretSuccess, yes},
        {na, xltypeNum | xltypeInt | xltypeBool, xlretFailed, {}},
        {na, xltypeErr | xltypeNum, xlretSuccess, na},
        {TypedValue(xltypeNil), xltypeNum, xlretSuccess, NumberValue(0)},
        {IntegerValue(5), xltypeNum | xltypeInt, xlretSuccess, IntegerValue(5)},  // its own type first
        {words.value, xltypeNum | xltypeBool, xlretFailed, {}},
        {array, xltypeNum, xlretSuccess, NumberValue(9)},  // the top-left cell
        {NumberValue(1), 0, xlretFailed, {}},
    };
    for (const Case& c : cases) {
        XLOPER source = c.source;
        // xlCoerce takes its mask as an integer record, hence the cast; a number record is
        // refused, as the next test shows.
        XLOPER mask = IntegerValue(static_cast<short>(c.mask));
        XLOPER* arguments[] = {&source, &mask};
        XLOPER result{};
        ASSERT_EQ(Excel4v(xlCoerce, &result, 2, arguments), c.code) << "case " << (&c - cases);
        XLOPER expected = c.code == xlretSuccess ? c.expected : TypedValue(xltypeErr);
        if (c.code != xlretSuccess)
            expected.val.err = xlerrValue;
        ASSERT_EQ(result.xltype, expected.xltype) << "case " << (&c - cases);
        // val is a union, so just the member that belongs to the type may be compared; error
        // values fall to the default.
        switch (expected.xltype) {
        case xltypeNum: EXPECT_EQ(result.val.num, expected.val.num); break;
        case xltypeInt: EXPECT_EQ(result.val.w, expected.val.w); break;
        case xltypeBool: EXPECT_EQ(result.val.xbool, expected.val.xbool); break;
        default: EXPECT_EQ(result.val.err, expected.val.err); break;
        }
    }
    // Numbers, integers, booleans and errors carry no host memory, so the results above need no
    // xlFree.
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

TEST_F(HostTest, CoerceToTextAndArraysFillsHostMemory)
{
    struct Case {
        XLOPER source;
        const char* text;
    };
    XLOPER no = TypedValue(xltypeBool);
    const Case cases[] = {{NumberValue(0.25), "0.25"}, {IntegerValue(-12), "-12"}, {no, "FALSE"},
                          {TypedValue(xltypeNil), ""}};
    for (Case c : cases) {
        XLOPER mask = IntegerValue(xltypeStr);
        XLOPER* arguments[] = {&c.source, &mask};
        XLOPER result{};
        ASSERT_EQ(Excel4v(xlCoerce, &result, 2, arguments), xlretSuccess);
        ASSERT_EQ(result.xltype, xltypeStr);
        EXPECT_EQ(host::CountedText(result.val.str), c.text);
        // The text is host memory and is given back within its round, so the counts further down
        // start from zero.
        XLOPER* filled[] = {&result};
        Excel4v(xlFree, nullptr, 1, filled);
    }

    // A scalar wanted as an array is a 1 x 1 array; without a mask (or with
    // Missing) the value comes back as itself.
    XLOPER number = NumberValue(4);
    XLOPER arrayMask = IntegerValue(xltypeMulti);
    XLOPER missing = TypedValue(xltypeMissing);
    XLOPER* asArray[] = {&number, &arrayMask};
    XLOPER* asItself[] = {&number, &missing};
    XLOPER array{}, itself{};
    ASSERT_EQ(Excel4v(xlCoerce, &array, 2, asArray), xlretSuccess);
    ASSERT_EQ(array.xltype, xltypeMulti);
    EXPECT_EQ(array.val.array.rows, 1);
    EXPECT_EQ(array.val.array.lparray[0].val.num, 4);
    ASSERT_EQ(Excel4v(xlCoerce, &itself, 2, asItself), xlretSuccess);
    EXPECT_EQ(itself.xltype, xltypeNum);
    EXPECT_EQ(host.OutstandingValues(), 1u);
    XLOPER* filled[] = {&array};
    Excel4v(xlFree, nullptr, 1, filled);

    // Down the mask: a text before an array, an array when nothing else
    // converts (an error value, a text that is no number).
    Counted words("four");
    XLOPER na = TypedValue(xltypeErr);
    na.val.err = xlerrNA;
    struct Fallback {
        XLOPER source;
        WORD mask;
        bool array;  // a 1 x 1 array, else a text
        WORD type;   // of the array's cell
    };
    // The number becomes a text, since xltypeStr is tried before xltypeMulti. #N/A does not
    // convert to text, and "four" is no number, so those two end up as the one cell of an array,
    // which keeps the source's type.
    const Fallback fallbacks[] = {
        {number, xltypeStr | xltypeMulti, false, xltypeStr},
        {na, xltypeStr | xltypeMulti, true, xltypeErr},
        {words.value, xltypeNum | xltypeMulti, true, xltypeStr},
    };
    for (Fallback c : fallbacks) {
        XLOPER mask = IntegerValue(static_cast<short>(c.mask));
        XLOPER* arguments[] = {&c.source, &mask};
        XLOPER result{};
        ASSERT_EQ(Excel4v(xlCoerce, &result, 2, arguments), xlretSuccess) << "case " << (&c - fallbacks);
        if (c.array) {
            ASSERT_EQ(result.xltype, xltypeMulti);
            ASSERT_EQ(result.val.array.rows * result.val.array.columns, 1);
            EXPECT_EQ(result.val.array.lparray[0].xltype, c.type);
        } else {
            ASSERT_EQ(result.xltype, xltypeStr);
            EXPECT_EQ(host::CountedText(result.val.str), "4");
        }
        XLOPER* filled[] = {&result};
        Excel4v(xlFree, nullptr, 1, filled);
    }

    // The values behind a reference come with the workbook; a mask that is
    // not an integer is malformed.
    XLOPER reference = TypedValue(xltypeSRef);
    // The right bits in the wrong kind of record: a mask stored as a double is malformed even when
    // its value is a valid type.
    XLOPER numberMask = NumberValue(xltypeNum);
    XLOPER* referenceOnly[] = {&reference};
    XLOPER* badMask[] = {&number, &numberMask};
    XLOPER result{};
    EXPECT_EQ(Excel4v(xlCoerce, &result, 1, referenceOnly), xlretFailed);
    EXPECT_EQ(Excel4v(xlCoerce, &result, 2, badMask), xlretInvXloper);
    // Neither refused call has filled anything, and the earlier results were freed on the way.
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

}  // namespace
}  // namespace zantiq::testing
