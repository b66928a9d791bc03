/*
 * Builds a small module of exported procedures inside the test program and loads it into a fresh
 * host for each test. A test registers an export, calls it by function name, and reads what
 * happened from the shared Log. Most procedures answer through static records, while Shape hands
 * out a heap block that comes back through Release. Some call the host again through Excel4v,
 * steered by fields the test sets in Log. SetUp clears Log before loading, because loading already
 * runs the entry routine.
 */
#include "host_fixture.h"

#include <new>

namespace zantiq::testing {

ModuleLog Log;

// Puts the length byte in front of the text: "hello" becomes six bytes, 5 and then the letters.
// The length has to fit one byte, so a text may have up to 255 characters.
Counted::Counted(const std::string& text) : bytes(1, static_cast<char>(text.size()))
{
    bytes += text;
    value.xltype = xltypeStr;
    // Taken after the append, which may move the buffer. The record points into this object's own
    // bytes, so it is valid while the object lives; a copy would still point at the first object's
    // bytes.
    value.val.str = bytes.data();
}

XLOPER NumberValue(double number)
{
    XLOPER value{};
    value.xltype = xltypeNum;
    value.val.num = number;
    return value;
}

XLOPER IntegerValue(short number)
{
    XLOPER value{};
    value.xltype = xltypeInt;
    value.val.w = number;
    return value;
}

XLOPER TypedValue(WORD type)
{
    XLOPER value{};
    value.xltype = type;
    return value;
}

namespace {

// A header and its cells, shared by the procedures that answer without xlbitDLLFree. The next such
// call overwrites them, so an answer has to be read before then.
XLOPER Answer[1 + 4];

// Overwrites xltype whole, so a release mark must be added afterwards, as Shape does.
void SetArray(XLOPER* header, XLOPER* cells, WORD rows, WORD columns)
{
    header->xltype = xltypeMulti;
    header->val.array.lparray = cells;
    header->val.array.rows = rows;
    header->val.array.columns = columns;
}

// Answers a 1 x 3 array marked for release: the FP's rows, columns and the
// sum of its values.
XLOPER* Shape(FP* fp)
{
    ++Log.called;
    double sum = 0;
    // The cast comes before the multiplication, so a large shape is counted in std::size_t and not
    // in int.
    for (std::size_t i = 0; i < static_cast<std::size_t>(fp->rows) * fp->columns; ++i)
        sum += FpValues(fp)[i];
    // Header and cells share one block, so Release can free the answer with a single delete[] on
    // the header's address.
    auto* answer = new XLOPER[4];
    SetArray(answer, answer + 1, 1, 3);
    answer[0].xltype |= xlbitDLLFree;
    double cells[] = {static_cast<double>(fp->rows), static_cast<double>(fp->columns), sum};
    for (int i = 0; i < 3; ++i)
        answer[1 + i] = NumberValue(cells[i]);
    return answer;
}

// Answers its two integers as numbers, after an FP; not marked, so the
// host must not release it.
XLOPER* Words(FP* fp, WORD first, WORD second)
{
    ++Log.called;
    SetArray(&Answer[0], Answer + 1, 1, 3);
    double cells[] = {FpValues(fp)[0], static_cast<double>(first), static_cast<double>(second)};
    for (int i = 0; i < 3; ++i)
        Answer[1 + i] = NumberValue(cells[i]);
    return &Answer[0];
}

XLOPER* Fails(FP*)
{
    ++Log.called;
    Answer[0].xltype = xltypeErr;
    Answer[0].val.err = xlerrNA;
    return &Answer[0];
}

// Claims 2 x 2 cells behind a null pointer, so the host has to check the pointer before it reads
// cells.
XLOPER* Broken(FP*)
{
    ++Log.called;
    SetArray(&Answer[0], nullptr, 2, 2);
    return &Answer[0];
}

XLOPER* Nothing(FP*)
{
    ++Log.called;
    return nullptr;
}

XLOPER* Missing(FP*)
{
    ++Log.called;
    Answer[0] = TypedValue(xltypeMissing);
    return &Answer[0];
}

XLOPER* Nil(FP*)
{
    ++Log.called;
    Answer[0] = TypedValue(xltypeNil);
    return &Answer[0];
}

// A 1 x 3 array with a number, an empty cell and a missing one.
XLOPER* Holes(FP*)
{
    ++Log.called;
    SetArray(&Answer[0], Answer + 1, 1, 3);
    Answer[1] = NumberValue(5);
    Answer[2] = TypedValue(xltypeNil);
    Answer[3] = TypedValue(xltypeMissing);
    return &Answer[0];
}

XLOPER* Throws(FP*)
{
    ++Log.called;
    throw std::bad_alloc();
}

void RunProbe()
{
    Log.contexts = host::Host::Current()->Contexts();
    if (Log.probeFunction == 0)
        return;
    Counted text("probe");
    XLOPER* arguments[] = {&text.value};
    XLOPER result{};
    Log.probeCode = Excel4v(Log.probeFunction, &result, Log.probeFunction == xlGetName ? 0 : 1, arguments);
    XLOPER* filled[] = {&result};
    // The result may hold host memory, so it goes back through xlFree, which leaves a value the
    // host did not fill as it is.
    Excel4v(xlFree, nullptr, 1, filled);
}

XLOPER* Probe(FP*)
{
    ++Log.called;
    RunProbe();
    Answer[0] = NumberValue(1);
    return &Answer[0];
}

XLOPER* ProbeMacro(FP* fp)
{
    return Probe(fp);
}

short Command()
{
    RunProbe();
    if (!Log.commandCalls.empty()) {
        // Runs a worksheet function while the command is still active; once it returns, the
        // current context must be the command's again. An error answer makes the command return 0.
        host::Value inner = host::Host::Current()->Call(Log.commandCalls, {host::Value::Number(1)});
        EXPECT_EQ(host::Host::Current()->CurrentContext(), host::CallContext::Command) << "back in the command";
        return inner.IsError() ? 0 : 1;
    }
    return 1;
}

// Takes back an answer made by Shape, whose new[] block fits the delete[] here. A static answer
// must not arrive, which is why the other procedures leave theirs unmarked.
void Release(XLOPER* value)
{
    ++Log.released;
    Log.contexts = host::Host::Current()->Contexts();
    if (Log.releaseFunction != 0) {
        Counted text("released");
        XLOPER* arguments[] = {&text.value};
        XLOPER result{};
        Log.releaseCode = Excel4v(Log.releaseFunction, &result, 1, arguments);
        XLOPER* filled[] = {&result};
        Log.freeFromReleaseCode = Excel4v(xlFree, nullptr, 1, filled);
    }
    delete[] value;
}

// The register hook: registers SHAPE as "ShapeOf" and PROBE as "Probe".
XLOPER RegisterAnswer;
XLOPER* AutoRegister(XLOPER* name)
{
    std::string procedure = host::CountedText(name->val.str);
    Log.registerRequests.push_back(procedure);
    // The answer starts as #VALUE!, which an unknown name gets without a call to xlfRegister. It
    // lives outside the function because the caller reads it after the return.
    RegisterAnswer = TypedValue(xltypeErr);
    RegisterAnswer.val.err = xlerrValue;
    const char* function = host::SameTextIgnoringCase(procedure, "SHAPE")   ? "ShapeOf"
                           : host::SameTextIgnoringCase(procedure, "PROBE") ? "Probe"
                                                                            : nullptr;
    if (function == nullptr)
        return &RegisterAnswer;
    Counted module("TEST");
    Counted texts[] = {Counted(procedure), Counted("RK"), Counted(function), Counted("Data"), Counted("1"),
                       Counted("Tests")};
    XLOPER* arguments[] = {&module.value,   &texts[0].value, &texts[1].value,
                           &texts[2].value, &texts[3].value, &texts[4].value, &texts[5].value};
    // With a count of 2 the host sees the module and procedure alone, without the type text "RK".
    Excel4v(xlfRegister, &RegisterAnswer, Log.registerHookOmitsTypeText ? 2 : 7, arguments);
    return &RegisterAnswer;
}

int Close()
{
    ++Log.closes;
    return 1;
}

int Add()
{
    ++Log.adds;
    Log.contexts = host::Host::Current()->Contexts();
    return 1;
}

int Remove()
{
    ++Log.removes;
    return 1;
}

// The add-in manager's name for the module: a text for the action 1,
// #VALUE! for any other.
XLOPER ManagerInfoAnswer;
XLOPER* ManagerInfo(XLOPER* action)
{
    // The length byte 0x0b counts the 11 characters of "Test Add-in"; the escape ends at T, which
    // is no hexadecimal digit.
    static char name[] = "\x0bTest Add-in";
    bool one = action != nullptr && action->xltype == xltypeNum && action->val.num == 1.0;
    ManagerInfoAnswer = TypedValue(one ? xltypeStr : xltypeErr);
    if (one)
        ManagerInfoAnswer.val.str = name;
    else
        ManagerInfoAnswer.val.err = xlerrValue;
    return &ManagerInfoAnswer;
}

// As an add-in's Exit command does: every registration in use, itself
// included, unregistered by its identifier while the command runs.
short ExitCommand()
{
    // The names are copied out first, so no loop walks the host's registrations while
    // xlfUnregister is working on them.
    std::vector<std::string> procedures;
    for (const host::Registration& registration : host::Host::Current()->Registrations()) {
        if (registration.accepted && registration.useCount > 0)
            procedures.push_back(registration.texts[host::Registration::kProcedure]);
    }
    Counted module("TEST");
    for (const std::string& name : procedures) {
        Counted procedure(name);
        XLOPER* byName[] = {&module.value, &procedure.value};
        XLOPER id{};
        Excel4v(xlfRegisterId, &id, 2, byName);
        XLOPER* byId[] = {&id};
        Log.exitCodes.push_back(Excel4v(xlfUnregister, nullptr, 1, byId));
    }
    // Read after the last unregister but before the command returns, while the module's code is
    // still running.
    Log.loadedAtExitEnd = host::Host::Current()->LoadedModule() != nullptr;
    return 1;
}

int Entry(void*, WORD, WORD, char*)
{
    ++Log.entries;
    return 1;
}

int Exit(int)
{
    ++Log.exits;
    return 1;
}

// The cast drops the signature, so the type text given at registration must describe the
// procedure: Words takes an FP and two WORDs and is registered as "RKHH".
template <typename Procedure>
std::pair<std::string, void*> Export(const char* name, Procedure procedure)
{
    return {name, reinterpret_cast<void*>(procedure)};
}

}  // namespace

void HostTest::SetUp()
{
    Log = ModuleLog{};
    host.recordCalls = true;  // the tests read the callbacks made
    host.LoadLinked(host::MakeLinkedModule(
        "/addins/TEST.XLL",
        {Export("SHAPE", &Shape), Export("WORDS", &Words), Export("FAILS", &Fails), Export("BROKEN", &Broken),
         Export("NOTHING", &Nothing), Export("MISSING", &Missing), Export("NIL", &Nil), Export("HOLES", &Holes),
         Export("THROWS", &Throws), Export("PROBE", &Probe), Export("PROBEMACRO", &ProbeMacro),
         Export("COMMAND", &Command), Export("XLAUTOFREE", &Release), Export("XLAUTOREGISTER", &AutoRegister),
         Export("XLAUTOCLOSE", &Close), Export("XLAUTOADD", &Add), Export("XLAUTOREMOVE", &Remove),
         Export("XLADDINMANAGERINFO", &ManagerInfo), Export("EXITCOMMAND", &ExitCommand), Export("LIBMAIN", &Entry),
         Export("WEP", &Exit)}));
    host.observers.onDiagnostic = [this](const std::string& line) { diagnostics.push_back(line); };
}

XLOPER HostTest::Register(const std::string& module, const std::string& procedure, const std::string& typeText,
                          const std::string& function, const std::string& macroType)
{
    // The argument names and the shortcut key, fifth and eighth, stay empty. The records point
    // into these objects, which must last until the call returns.
    Counted texts[] = {Counted(module), Counted(procedure), Counted(typeText), Counted(function),
                       Counted(""),     Counted(macroType), Counted("Tests"),  Counted("")};
    std::vector<XLOPER*> arguments;
    for (Counted& text : texts)
        arguments.push_back(&text.value);
    XLOPER answer{};
    EXPECT_EQ(RegisterWith(arguments, answer), xlretSuccess);
    return answer;
}

int HostTest::RegisterWith(std::vector<XLOPER*> arguments, XLOPER& answer)
{
    return Excel4v(xlfRegister, &answer, static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace zantiq::testing
