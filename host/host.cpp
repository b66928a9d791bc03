// The host's lifecycle, its call contexts, the add-in's hooks, the callback
// entry that the add-in imports and the dispatcher that hands each function
// number to its answer (callbacks_*.cpp).
#include "host.h"

#include "callbacks.h"

#include <array>
#include <new>

namespace zantiq::host {

namespace {

Host* CurrentHost = nullptr;

// The 64-bit host takes up to 255 arguments in one callback.
constexpr int kMaxCallbackArguments = 255;

// A count the host takes, with its arguments.
bool ArgumentsWellFormed(int count, XLOPER** arguments)
{
    return count >= 0 && count <= kMaxCallbackArguments && (count == 0 || arguments != nullptr);
}

using EntryRoutine = int (HOSTAPI*)(void*, WORD, WORD, char*);
using ExitRoutine = int (HOSTAPI*)(int);
using OpenHook = int (HOSTAPI*)();
using RegisterHook = XLOPER* (HOSTAPI*)(XLOPER*);
using ReleaseHook = void (HOSTAPI*)(XLOPER*);

// What a return code says, for a refused call that gave no reason of its own.
const char* CodeMeaning(int code)
{
    switch (code) {
    case xlretAbort: return "aborted";
    case xlretInvXlfn: return "a function this host does not answer here";
    case xlretInvCount: return "a wrong number of arguments";
    case xlretInvXloper: return "an argument of the wrong type or value";
    case xlretStackOvfl: return "a stack overflow";
    case xlretFailed: return "the call failed";
    case xlretUncalced: return "an uncalculated cell";
    default: return "an unknown code";
    }
}

// Every callback the host answers, with where the real host serves it.
constexpr CallbackRow kCallbacks[] = {
    {xlFree, "xlFree", CallClass::Anywhere, Callbacks::Free},
    {xlGetName, "xlGetName", CallClass::AnyCall, Callbacks::GetName},
    {xlcAlert, "xlcAlert", CallClass::CommandOnly, Callbacks::Alert},
    {xlfRegister, "xlfRegister", CallClass::CommandOnly, Callbacks::Register},
    {xlfRegisterId, "xlfRegisterId", CallClass::MacroSheet, Callbacks::RegisterId},
    {xlfUnregister, "xlfUnregister", CallClass::CommandOnly, Callbacks::Unregister},
    {xlCoerce, "xlCoerce", CallClass::AnyCall, Callbacks::Coerce},
    {xlSheetId, "xlSheetId", CallClass::AnyCall, Callbacks::SheetId},
    {xlSheetNm, "xlSheetNm", CallClass::AnyCall, Callbacks::SheetName},
    {xlfGetWindow, "xlfGetWindow", CallClass::MacroSheet, Callbacks::GetWindow},
    {xlfSelection, "xlfSelection", CallClass::MacroSheet, Callbacks::Selection},
    {xlfReftext, "xlfReftext", CallClass::MacroSheet, Callbacks::Reftext},
    {xlfTextref, "xlfTextref", CallClass::MacroSheet, Callbacks::Textref},
    {xlfFind, "xlfFind", CallClass::AnyCall, Callbacks::Find},
    {xlfLeft, "xlfLeft", CallClass::AnyCall, Callbacks::Left},
    {xlSet, "xlSet", CallClass::CommandOnly, Callbacks::Set},
    {xlfDialogBox, "xlfDialogBox", CallClass::CommandOnly, Callbacks::DialogBox},
    {xlAbort, "xlAbort", CallClass::AnyCall, Callbacks::Abort},
    {xlcMessage, "xlcMessage", CallClass::CommandOnly, Callbacks::Message},
    {xlfText, "xlfText", CallClass::AnyCall, Callbacks::Text},
    {xlfGetName, "xlfGetName", CallClass::MacroSheet, Callbacks::NameDefinition},
    {xlfLen, "xlfLen", CallClass::AnyCall, Callbacks::Len},
    {xlfMid, "xlfMid", CallClass::AnyCall, Callbacks::Mid},
    {xlfEvaluate, "xlfEvaluate", CallClass::AnyCall, Callbacks::Evaluate},
    {xlfGetDocument, "xlfGetDocument", CallClass::MacroSheet, Callbacks::GetDocument},
    {xlcProtectDocument, "xlcProtectDocument", CallClass::CommandOnly, Callbacks::ProtectDocument},
    {xlUDF, "xlUDF", CallClass::AnyCall, Callbacks::Udf},
    {xlfGetBar, "xlfGetBar", CallClass::MacroSheet, Callbacks::GetBar},
    {xlfAddMenu, "xlfAddMenu", CallClass::CommandOnly, Callbacks::AddMenu},
    {xlfDeleteMenu, "xlfDeleteMenu", CallClass::CommandOnly, Callbacks::DeleteMenu},
    {xlfSetName, "xlfSetName", CallClass::CommandOnly, Callbacks::SetName},
};

// A command's function number has the xlCommand bit; a row's class must
// agree with it, as the real host serves commands in hooks and commands only.
constexpr bool ClassesAgreeWithCommandBit()
{
    for (const CallbackRow& row : kCallbacks) {
        if ((row.function & xlCommand) && row.callClass != CallClass::CommandOnly)
            return false;
    }
    return true;
}
static_assert(ClassesAgreeWithCommandBit(), "a command callback served outside hooks and commands");

}  // namespace

namespace {

// The rows' indices by the low nine bits of their function numbers (255 for
// none), which no two rows share: the row of a callback, looked up on every
// call, is one load and one compare away.
constexpr std::size_t kRowSlots = 512;
constexpr std::size_t SlotOf(int function)
{
    return static_cast<std::size_t>(function) & (kRowSlots - 1);
}
constexpr std::uint8_t kNoRow = 255;
static_assert(std::size(kCallbacks) < kNoRow, "row indices are bytes");
constexpr bool SlotsAreDistinct()
{
    for (std::size_t i = 0; i < std::size(kCallbacks); ++i) {
        for (std::size_t j = i + 1; j < std::size(kCallbacks); ++j) {
            if (SlotOf(kCallbacks[i].function) == SlotOf(kCallbacks[j].function))
                return false;
        }
    }
    return true;
}
// Two rows of one number would share a slot too.
static_assert(SlotsAreDistinct(), "two rows share a function number, or its low bits (then widen kRowSlots)");
constexpr auto kRowBySlot = [] {
    std::array<std::uint8_t, kRowSlots> rows{};
    rows.fill(kNoRow);
    for (std::size_t i = 0; i < std::size(kCallbacks); ++i)
        rows[SlotOf(kCallbacks[i].function)] = static_cast<std::uint8_t>(i);
    return rows;
}();

CallClass ClassOfRow(const CallbackRow* row, int function)
{
    if (row != nullptr)
        return row->callClass;
    return (function & xlCommand) ? CallClass::CommandOnly : CallClass::AnyCall;
}

// What the strict host refuses of a callback of `callClass` in `context`.
int RefusalIn(CallContext context, CallClass callClass, std::string& why)
{
    if (callClass == CallClass::Anywhere)
        return xlretSuccess;
    int code = xlretSuccess;
    switch (context) {
    case CallContext::None: code = xlretFailed; break;
    case CallContext::AutoFree: code = xlretInvXlfn; break;
    case CallContext::WorksheetFunction: code = callClass != CallClass::AnyCall ? xlretInvXlfn : xlretSuccess; break;
    case CallContext::MacroFunction: code = callClass == CallClass::CommandOnly ? xlretInvXlfn : xlretSuccess; break;
    case CallContext::Hook:
    case CallContext::Command: break;
    }
    if (code != xlretSuccess)
        why = std::string("not served ") + (context == CallContext::None ? "" : "in ") + ContextName(context);
    return code;
}

}  // namespace

const CallbackRow* FindCallback(int function)
{
    const std::uint8_t index = kRowBySlot[SlotOf(function)];
    if (index == kNoRow || kCallbacks[index].function != function)
        return nullptr;
    return &kCallbacks[index];
}

const char* CallbackName(int function)
{
    const CallbackRow* row = FindCallback(function);
    return row != nullptr ? row->name : nullptr;
}

const char* ContextName(CallContext context)
{
    switch (context) {
    case CallContext::None: return "outside any call";
    case CallContext::Hook: return "a hook";
    case CallContext::WorksheetFunction: return "a worksheet function";
    case CallContext::MacroFunction: return "a macro-sheet function";
    case CallContext::Command: return "a command";
    case CallContext::AutoFree: return "xlAutoFree";
    }
    return "an unknown context";
}

std::string CountedText(const char* counted)
{
    if (counted == nullptr)
        return {};
    return std::string(counted + 1, static_cast<unsigned char>(counted[0]));
}

Host::Host()
{
    KeepHeap();
    CurrentHost = this;
    StartAnsweringMessageBoxes();
}

Host::~Host()
{
    Unload();
    if (CurrentHost == this) {
        StopAnsweringMessageBoxes();
        CurrentHost = nullptr;
    }
}

Host* Host::Current()
{
    return CurrentHost;
}

bool Host::Load(const std::string& path, std::string& error)
{
    Unload();
    std::unique_ptr<Module> module = LoadSharedModule(path, error);
    if (!module)
        return false;
    LoadLinked(std::move(module));
    return true;
}

void Host::LoadLinked(std::unique_ptr<Module> module)
{
    Unload();
    module_ = std::move(module);
    // The loader runs the library's entry routine once, before any hook;
    // where the system's loader does that itself, the host leaves it.  It
    // runs outside any call: the real host takes no callbacks from it.
    if (module_->LoaderRunsEntry())
        return;
    if (auto entry = reinterpret_cast<EntryRoutine>(module_->FindProc("LibMain")))
        entry(module_.get(), 0, 0, nullptr);
}

void Host::Unload()
{
    if (!module_)
        return;
    if (!module_->LoaderRunsEntry()) {
        if (auto exit = reinterpret_cast<ExitRoutine>(module_->FindProc("WEP")))
            exit(0);
    }
    module_.reset();
    registrations_.clear();
    names_.clear();
}

void* Host::Procedure(std::string_view name) const
{
    if (!module_)
        return nullptr;
    return exactProcedureNames ? module_->FindExactProc(name) : module_->FindProc(name);
}

Host::EntryScope::~EntryScope()
{
    if (!host_.contexts_.empty())
        return;
    // The host clears the break key when a command or a recalculation ends.
    host_.breakPending_ = false;
    if (!host_.unloadDue_)
        return;
    host_.unloadDue_ = false;
    if (!host_.module_ || host_.ModuleInUse())
        return;  // unloaded already, or registered again before the call returned
    ++host_.unusedModuleUnloads_;
    if (!host_.keepUnusedModule)
        host_.Unload();
}

Host::ContextScope::ContextScope(Host& host, CallContext context) : host_(host), entered_(false)
{
    try {
        host_.contexts_.push_back(context);
        entered_ = true;
    } catch (...) {
        // Without room for it the call runs in the context around it.
    }
}

Host::ContextScope::~ContextScope()
{
    if (entered_)
        host_.contexts_.pop_back();
}

bool Host::Open()
{
    if (!module_)
        return false;
    auto open = reinterpret_cast<OpenHook>(Procedure("xlAutoOpen"));
    if (open == nullptr)
        return false;
    EntryScope entry(*this);
    ContextScope scope(*this, CallContext::Hook);
    open();
    return true;
}

Value Host::AutoRegister(std::string_view procedure)
{
    if (!module_)
        return Value::Error(xlerrValue);
    auto hook = reinterpret_cast<RegisterHook>(Procedure("xlAutoRegister"));
    if (hook == nullptr)
        return Value::Error(xlerrValue);
    std::string counted(1, static_cast<char>(procedure.size() > 255 ? 255 : procedure.size()));
    counted.append(procedure.substr(0, 255));
    XLOPER name{};
    name.xltype = xltypeStr;
    name.val.str = counted.data();

    EntryScope entry(*this);
    registeringProcedures_.emplace_back(procedure);
    XLOPER* answer = nullptr;
    {
        ContextScope scope(*this, CallContext::Hook);
        answer = hook(&name);
    }
    registeringProcedures_.pop_back();
    if (answer == nullptr)
        return Value::Error(xlerrValue);
    Value copy = Value::Error(xlerrValue);
    if (BaseType(*answer) == xltypeNum)
        copy = Value::Number(answer->val.num);
    else if (BaseType(*answer) == xltypeErr)
        copy = Value::Error(answer->val.err);
    if (answer->xltype & xlbitDLLFree)
        HandBack(answer);
    return copy;
}

void Host::HandBack(XLOPER* answer) noexcept
{
    auto release = reinterpret_cast<ReleaseHook>(Procedure("xlAutoFree"));
    if (release == nullptr)
        return;
    ContextScope scope(*this, CallContext::AutoFree);
    release(answer);
}

void Host::FailCallback(long count, bool persistent)
{
    failCountdown_ = count;
    failPersistent_ = persistent;
    faultFired_ = false;
}

void Host::Diagnose(const std::string& line) noexcept
{
    if (!observers.onDiagnostic)
        return;
    try {
        observers.onDiagnostic(line);
    } catch (...) {
        // A diagnostic that cannot be shown is dropped; the answer stands.
    }
}

int Host::AnswerMessageBox(const char* text, const char* caption, unsigned style) noexcept
{
    try {
        messageBoxTexts.emplace_back(text != nullptr ? text : "");
        messageBoxCaptions.emplace_back(caption != nullptr ? caption : "");
    } catch (...) {
        // The box is answered even when its text cannot be kept.
    }
    if (answers.messageBoxAnswers.empty()) {
        // The buttons are the low four bits of the style.
        switch (style & 0xFu) {
        case 0x0: return 1;  // OK alone: OK
        case 0x1:            // OK, Cancel
        case 0x5: return 2;  // Retry, Cancel: Cancel
        case 0x2: return 3;  // Abort, Retry, Ignore: Abort
        default: return 7;   // Yes, No (and Cancel): No
        }
    }
    int answer = answers.messageBoxAnswers.front();
    answers.messageBoxAnswers.pop_front();
    return answer;
}

int Host::Serve(int function, XLOPER* result, int count, XLOPER** arguments, std::string& why)
{
    if (failCountdown_ > 0 && --failCountdown_ == 0) {
        faultFired_ = true;
        if (failPersistent_)
            failCountdown_ = 1;
        why = "an injected failure";
        return xlretFailed;
    }
    if (!ArgumentsWellFormed(count, arguments)) {
        why = "an argument count outside 0..255, or no arguments";
        return xlretInvCount;
    }
    // The row found once, for the strict check and the answer.
    const CallbackRow* row = FindCallback(function);
    if (strict) {
        if (int refusal = RefusalIn(CurrentContext(), ClassOfRow(row, function), why))
            return refusal;
    }
    if (row == nullptr) {
        why = "a function this host does not answer";
        return xlretInvXlfn;
    }
    return row->handler(*this, result, count, arguments, why);
}

int Host::Dispatch(int function, XLOPER* result, int count, XLOPER** arguments) noexcept
{
    // xlFree, which follows nearly every other callback, is served in every
    // context and cannot fail: with no call logged and no failure injected
    // it goes straight to its answer, as Serve would send it.
    if (function == xlFree && !recordCalls && failCountdown_ <= 0 && ArgumentsWellFormed(count, arguments)) {
        std::string none;
        return Callbacks::Free(*this, result, count, arguments, none);
    }
    CallRecord record;
    record.function = function;
    record.count = count;
    record.context = CurrentContext();
    // Writing down why may itself need memory; when it cannot, the code
    // still goes back.
    auto note = [&record](const char* why, const char* detail = nullptr) noexcept {
        try {
            record.why = why;
            if (detail != nullptr)
                record.why += std::string(": ") + detail;
        } catch (...) {
        }
    };
    int code = xlretFailed;
    bool broke = false;
    try {
        code = Serve(function, result, count, arguments, record.why);
    } catch (const std::bad_alloc&) {
        broke = true;
        note("the host ran out of memory");
    } catch (const std::exception& failure) {
        broke = true;
        note("the host failed", failure.what());
    } catch (...) {
        broke = true;
        note("the host failed");
    }
    if (broke) {
        code = xlretFailed;
        try {
            Diagnose("callback " + std::to_string(function) + ": " + record.why);
        } catch (...) {
        }
    }
    if (code != xlretSuccess && record.why.empty())
        note(CodeMeaning(code));
    // Any code but success leaves #VALUE! in the result.
    if (code != xlretSuccess && result != nullptr) {
        *result = XLOPER{};
        result->xltype = xltypeErr;
        result->val.err = xlerrValue;
    }
    record.code = code;
    if (recordCalls) {
        try {
            calls_.push_back(std::move(record));
        } catch (...) {
            // The log is dropped, never the answer.
        }
    }
    return code;
}

}  // namespace zantiq::host

// The callback: the add-in imports it from the host process, or on Windows
// from XLCALL32.DLL, which hands every call on to it (module_windows.cpp).
extern "C" int Excel4v(int function, XLOPER* result, int count, XLOPER* arguments[])
{
    zantiq::host::Host* host = zantiq::host::Host::Current();
    if (host == nullptr)
        return xlretFailed;
    return host->Dispatch(function, result, count, arguments);
}
