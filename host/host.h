// The stand-in spreadsheet host: it loads the add-in as the real host's
// loader does, answers the add-in's callbacks through Excel4v, keeps the
// registrations and their hidden names, and calls worksheet functions and
// commands the way the real host does.  One Host is current at a time; the
// callback reaches it.
#pragma once

#include "xlcall.h"
#include "dialog_box.h"
#include "menus.h"
#include "module.h"
#include "value.h"
#include "workbook.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zantiq::host {

// One alert the add-in showed.
struct Alert {
    std::string text;         // the characters the length byte counted
    unsigned lengthByte = 0;  // the length byte as received (or of the text a number became)
    int type = 0;             // 1 OK/Cancel question, 2 information, 3 error
    std::string helpReference;
};

// One registration, with the seven texts after the module as received (a
// macro type or category given as a number is kept as its text).  A repeated
// registration of the same procedure updates its texts, keeps its
// identifier and adds 1 to its use count.
struct Registration {
    enum Text { kProcedure, kTypeText, kFunctionText, kArgumentText, kMacroType, kCategory, kShortcut };
    std::string module;
    std::array<std::string, 7> texts;
    // Help topic, function help and argument helps, when given.
    std::vector<std::string> helpTexts;
    bool accepted = false;
    double id = 0.0;
    int useCount = 0;   // 0 once unregistered; a refused row never had one
    int macroType = 1;  // 0 hidden, 1 function, 2 command
    void* procedure = nullptr;
};

// A name in the add-in's hidden name space: each registration defines its
// function text as one, whose value is the register identifier.
struct HiddenName {
    std::string name;
    double registerId = 0.0;
};

// What the user does in a dialog box: OK with the entries typed into some
// item rows (row numbers of the definition, from 0; the other rows keep
// their initial values), or Cancel.  On OK the integer and number edit
// boxes check their entries as the real host's do, which keep OK from
// closing the box; an entry they refuse makes the host refuse the action.
// `unchecked` skips those checks and hands every entry back as typed, so
// that a command's own checks of its entries can be reached.
struct DialogAction {
    bool ok = true;
    std::vector<std::pair<int, std::string>> entries;
    bool unchecked = false;
    bool operator==(const DialogAction&) const = default;
};

// Where the host is when the add-in calls back.  Hooks and commands may call
// everything; a worksheet function only what a recalculation allows; the
// release hook only xlFree.
enum class CallContext {
    None,               // outside any call of the host's (the entry routine, a stray thread)
    Hook,               // xlAutoOpen, xlAutoRegister, xlAutoClose, ...
    WorksheetFunction,  // a registered function during Host::Call, type text without '#'
    MacroFunction,      // the same, registered with '#' (a macro-sheet equivalent)
    Command,            // a registered command run by Host::RunCommand
    AutoFree,           // xlAutoFree, handed back an answer
};
const char* ContextName(CallContext context);

// The name of a callback the host answers (xlfRegister); nothing for one it
// does not answer.
const char* CallbackName(int function);

// One callback as the host received it.
struct CallRecord {
    int function = 0;
    int count = 0;
    int code = 0;
    CallContext context = CallContext::None;
    std::string why;  // for a refused or failed call: the reason
};

// What the user answers when the host asks, given before it asks: a
// script's steps, a test's, or someone asked there and then (askAlert).
// With no answer left the host takes the one that changes nothing, so a
// script never waits, and nothing is confirmed that no one answered.
struct ScriptedAnswers {
    // What the user does in the next dialog boxes, oldest first; with none
    // left the host cancels.
    std::deque<DialogAction> dialogActions;
    // Answers of OK/Cancel alerts and message boxes (Yes 6, No 7), oldest
    // first.  When none is queued, an OK/Cancel alert answers Cancel, and a
    // message box No: Cancel where there is no No, Abort on
    // Abort/Retry/Ignore, OK where it is the only button.
    std::deque<bool> alertAnswers;
    std::deque<int> messageBoxAnswers;
    // Answers an OK/Cancel alert when none is queued (true OK), instead of
    // Cancel: a person asked, say on a terminal.
    std::function<bool(const Alert&)> askAlert;
    // The user's break key: the checks of xlAbort are counted from 1 over
    // the session, and before each check whose number is here the user has
    // pressed it.  A check with FALSE answers a pending break and clears it;
    // the end of the outermost call (a command, a recalculation) clears it.
    std::set<long> breakAtChecks;
    // A break key outside the script, such as a signal handler's flag: when
    // set at a check, the user has pressed it; the check clears the flag.
    volatile std::sig_atomic_t* breakKey = nullptr;
};

// Who is told what the host shows, as it shows it (a transcript, a
// progress line); each is optional.
struct Observers {
    // Each alert as it is shown.
    std::function<void(const Alert&)> onAlert;
    // Each line of the host's own diagnostics (a refused argument).
    std::function<void(const std::string&)> onDiagnostic;
    // Each change of the status bar as it is made.
    std::function<void(const std::optional<std::string>&)> onStatus;
    // Each dialog box as it is shown, drawn from its definition.
    std::function<void(const std::string& drawing)> onDialog;
    // Each dialog box as read from its definition, with the action the user
    // takes in it (Cancel when none is queued).
    std::function<void(const DialogBox& box, const DialogAction& action)> onDialogBox;
    // After xlSet has written cells, the text of the area written, such as
    // "DATA.CSV!$D$1:$E$3".
    std::function<void(const std::string& where)> onSet;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host* Current();

    // Loads the module file and runs its entry routine; false with `error`.
    bool Load(const std::string& path, std::string& error);
    // Takes a module that is linked into this program and runs its entry.
    void LoadLinked(std::unique_ptr<Module> module);
    // Runs the module's exit routine and unloads it; its registrations and
    // names go with it.
    void Unload();
    const Module* LoadedModule() const { return module_.get(); }

    // Runs the add-in's open hook; false when it has none.
    bool Open();

    // Whether the host finds the module's procedures by their exact names,
    // as the real host's loader does on Windows, or ignoring case.
#if defined(_WIN32)
    bool exactProcedureNames = true;
#else
    bool exactProcedureNames = false;
#endif
    // The loaded module's procedure `name` as this host looks it up; null
    // when there is none.
    void* Procedure(std::string_view name) const;
    // Whether `module`, as a registration names it, is the loaded module: its
    // full path, its file name with or without the extension (ignoring case).
    bool NamesLoadedModule(std::string_view module) const;

    // Calls the worksheet function registered under `functionText`
    // (ignoring case) with `arguments`, as a formula would.  Arguments that
    // do not convert, missing functions and host failures answer with an
    // error value and a diagnostic line.
    Value Call(std::string_view functionText, const std::vector<Value>& arguments);
    // Runs the command registered under `functionText` (type text "A"), as
    // the host's menu does: its answer as a boolean, #NAME? when there is no
    // such command.
    Value RunCommand(std::string_view functionText);

    // Calls the add-in's register hook with a procedure name: its answer,
    // #VALUE! when it has none or answers something else than a number.
    Value AutoRegister(std::string_view procedure);

    const std::vector<Registration>& Registrations() const { return registrations_; }
    // The registration in use that the hidden name `functionText` (ignoring
    // case) stands for; null when none.
    const Registration* FindRegistration(std::string_view functionText) const;
    const std::vector<HiddenName>& Names() const { return names_; }
    // The hidden name `name`, ignoring case; null when not defined.
    const HiddenName* FindName(std::string_view name) const;
    // Whether any registration of the module is still in use (the real host
    // unloads a module once every use count has fallen to 0).
    bool ModuleInUse() const;
    // When an xlfUnregister made during a call of the host's takes the last
    // registration out of use, the module is unloaded (WEP, and its
    // registrations and names go) once the outermost call returns: the Exit
    // command, which unregisters every entry while it runs, finishes first.
    // With `keepUnusedModule` set the module stays loaded and the unload is
    // only counted.  Callbacks made outside any call never unload it.
    bool keepUnusedModule = false;
    // The unloads of an unused module made (or, kept, due) so far.
    int UnusedModuleUnloads() const { return unusedModuleUnloads_; }

    // The add-in manager.  Adding the add-in runs its xlAutoAdd, removing it
    // xlAutoRemove, closing it xlAutoClose, after which the host takes every
    // registration left out of use (and so unloads the module, as above).
    // Each answers the hook's answer as a number; #VALUE! with a diagnostic
    // when no module is loaded or it has no such hook.
    Value AddAddin();
    Value RemoveAddin();
    Value CloseAddin();
    // The add-in's name as the manager lists it: xlAddInManagerInfo with the
    // number `action`, its answer as text (an error value as it is; #VALUE!
    // for no answer or no hook, with a diagnostic).
    Value AddinManagerInfo(double action = 1);

    // The menu bars, the worksheet menu bar (1) first.  A session may start
    // with another, such as WorksheetMenuBar(false), a bar without Help.
    std::vector<MenuBar> menuBars{WorksheetMenuBar()};
    // The bar numbered `id`; null when there is none.
    MenuBar* FindBar(int id);
    const MenuBar* FindBar(int id) const;
    // Chooses the entry `entry` of the menu `menu` on the worksheet menu bar
    // (names found as xlfGetBar finds them) and runs its command with
    // RunCommand.  With a diagnostic: #N/A for a menu or entry that is not
    // there, #VALUE! for a separator or an entry without a command, #NAME?
    // for a command that is not registered, or no longer.
    Value ChooseMenuEntry(std::string_view menu, std::string_view entry);

    // The user's answers, given beforehand, and those told what is shown.
    ScriptedAnswers answers;
    Observers observers;

    const std::vector<Alert>& Alerts() const { return alerts_; }
    void ClearAlerts() { alerts_.clear(); }
    // The text and the caption of each message box shown, oldest first.
    std::vector<std::string> messageBoxTexts;
    std::vector<std::string> messageBoxCaptions;
    // The checks of xlAbort made so far (answers.breakAtChecks counts them).
    long AbortChecks() const { return abortChecks_; }

    // The status bar: the text the add-in put there with MESSAGE(TRUE, text),
    // none while the bar shows the host's own text.
    const std::optional<std::string>& StatusText() const { return status_; }
    // Each change of the status bar, oldest first.
    const std::vector<std::optional<std::string>>& StatusHistory() const { return statusHistory_; }
    void ClearStatusHistory() { statusHistory_.clear(); }

    // The open documents, the active one and its selection.
    Workbook workbook;
    // Why each dialog action was refused (an entry an edit box refuses, a
    // typing into a row that is no edit box, OK where there is none),
    // oldest first: "dialog box "TITLE": ...".
    std::vector<std::string> dialogRefusals;

    // Refuse what the real host refuses in the context of a call: from a
    // worksheet function xlSet, commands and the functions of commands and
    // macro sheets (code 2, nothing shown); inside xlAutoFree every callback
    // but xlFree (code 2); outside any call every callback but xlFree (code
    // 32).  Off by default, so that every alert is shown.
    bool strict = false;

    // The contexts the host is in, innermost last (calls can nest: a command
    // may have the host recalculate, a hook may register).
    CallContext CurrentContext() const { return contexts_.empty() ? CallContext::None : contexts_.back(); }
    const std::vector<CallContext>& Contexts() const { return contexts_; }

    // Whether callbacks are logged in Calls(): tests and `zantiq --trace`
    // turn it on.  Off, nothing is kept (a fit makes millions of callbacks).
    bool recordCalls = false;
    const std::vector<CallRecord>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // Values the host filled that still hold host memory (strings, arrays
    // with their strings, reference lists) not yet given back with xlFree.
    std::size_t OutstandingValues() const { return owned_.size(); }

    // Makes callback number `count` from now (1 = the next) fail with
    // xlretFailed; `persistent` keeps failing every later one too.  0 stops.
    // Only callbacks fail so; the host's own allocations never do.
    void FailCallback(long count, bool persistent = false);
    bool CallbackFaultFired() const { return faultFired_; }

    // The body of the callback.  No exception leaves it: a failure inside
    // (the host out of memory) answers xlretFailed and is recorded.
    int Dispatch(int function, XLOPER* result, int count, XLOPER** arguments) noexcept;
    // Answers a message box the add-in shows (message_box_*.cpp).
    int AnswerMessageBox(const char* text, const char* caption, unsigned style) noexcept;

private:
    friend struct Callbacks;

    // The host memory behind one value it filled, released all at once.
    struct HostMemory {
        std::vector<std::unique_ptr<std::byte[]>> blocks;
    };

    // Held by each of the host's entry points into the module for the whole
    // call: when the outermost one returns, an unload that fell due is made.
    class EntryScope {
    public:
        explicit EntryScope(Host& host) : host_(host) {}
        ~EntryScope();
        EntryScope(const EntryScope&) = delete;
        EntryScope& operator=(const EntryScope&) = delete;

    private:
        Host& host_;
    };

    // Enters a context for the length of a call into the add-in.
    class ContextScope {
    public:
        ContextScope(Host& host, CallContext context);
        ~ContextScope();
        ContextScope(const ContextScope&) = delete;
        ContextScope& operator=(const ContextScope&) = delete;

    private:
        Host& host_;
        bool entered_;
    };

    int Serve(int function, XLOPER* result, int count, XLOPER** arguments, std::string& why);

    Value CallFunction(std::string_view functionText, const std::vector<Value>& arguments);
    // After an answer is copied: frees the host memory in it when it is
    // marked xlbitXLFree, and hands it back to xlAutoFree when marked
    // xlbitDLLFree.
    void FinishAnswer(XLOPER* answer) noexcept;
    void HandBack(XLOPER* answer) noexcept;

    // Host memory: `FillText` and `FillCopy` set `target` to a value whose
    // memory the host keeps until xlFree (FillCopy: false, and nothing set,
    // for a value that is not well formed); `Release` frees it and clears the
    // pointer inside the record.
    void FillText(std::string_view text, XLOPER& target);
    bool FillCopy(const XLOPER& source, XLOPER& target);
    // An xltypeRef of `areas` on sheet `sheetId`, its list in host memory.
    void FillReference(std::uint32_t sheetId, const std::vector<Area>& areas, XLOPER& target);
    void Release(XLOPER& value);
    void Diagnose(const std::string& line) noexcept;

    // Registration: `arguments` as xlfRegister takes them, the answer in
    // `answer` (a number or #VALUE!); the return code.
    int RegisterFrom(int count, XLOPER** arguments, XLOPER& answer);
    // The stages of RegisterFrom: a procedure of the loaded module given
    // without a type text, registered by the register hook; a registration
    // that found its procedure, in use under its identifier.
    int RegisterThroughHook(const std::string& procedure, XLOPER& answer);
    void EnterAccepted(Registration registration, XLOPER& answer);
    Registration* FindByProcedure(void* procedure);
    void DefineName(const std::string& name, double registerId);
    // Why `functionText` finds no registration in use, for a diagnostic.
    std::string WhyNotRegistered(std::string_view functionText, const char* what) const;
    // After a use count fell: the unload falls due once no registration is
    // in use, when the host is inside a call.
    void NoteUseCountFell();
    // Runs the add-in's hook `name` (int with no arguments) as the add-in
    // manager does; #VALUE! with a diagnostic when there is none.
    Value RunManagerHook(const char* name);

    std::unique_ptr<Module> module_;
    std::vector<Registration> registrations_;
    std::vector<HiddenName> names_;
    std::vector<Alert> alerts_;
    std::vector<CallRecord> calls_;
    std::vector<CallContext> contexts_;
    std::vector<std::string> registeringProcedures_;  // the register hook's calls in progress
    std::unordered_map<const void*, HostMemory> owned_;
    double nextRegisterId_ = 1.0;
    bool closing_ = false;  // the close hook is running
    bool unloadDue_ = false;
    int unusedModuleUnloads_ = 0;
    long abortChecks_ = 0;
    bool breakPending_ = false;
    std::optional<std::string> status_;
    std::vector<std::optional<std::string>> statusHistory_;
    long failCountdown_ = 0;
    bool failPersistent_ = false;
    bool faultFired_ = false;
};

// The text of a counted string as the host reads it: the length byte's
// count of characters.
std::string CountedText(const char* counted);

// Faults in the first `bytes` of the heap, once per process, for a program
// whose first call into the add-in should cost what a later one does
// (heap.cpp).  Every Host keeps the heap the add-in gives back; this only
// spares the first call the faults of its fresh pages.
void WarmHeap(std::size_t bytes);

// Starts or stops answering the system's message boxes shown on this thread
// through the current host (Windows: a hook on the thread's windows); where
// the add-in's message box is the host's own MessageBox there is nothing to
// do (message_box_posix.cpp, message_box_windows.cpp).
void StartAnsweringMessageBoxes();
void StopAnsweringMessageBoxes();

}  // namespace zantiq::host
