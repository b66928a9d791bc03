// The stand-in spreadsheet host: it loads the add-in as the real host's
// loader does, answers the add-in's callbacks through Excel4v, keeps the
// registrations, and calls worksheet functions the way the real host does.
// One Host is current at a time; the callback reaches it.
#pragma once

#include "xlcall.h"
#include "module.h"
#include "value.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zantiq::host {

// One alert the add-in showed.
struct Alert {
    std::string text;         // the characters the length byte counted
    unsigned lengthByte = 0;  // the length byte as received
    int type = 0;             // 1 OK/Cancel question, 2 information, 3 error
    std::string helpReference;
};

// One row the add-in registered, with the seven texts as received.
struct Registration {
    enum Text { kProcedure, kTypeText, kFunctionText, kArgumentText, kMacroType, kCategory, kShortcut };
    std::string module;
    std::array<std::string, 7> texts;
    bool accepted = false;
    double id = 0.0;
    void* procedure = nullptr;
};

// One callback as the host received it.
struct CallRecord {
    int function = 0;
    int count = 0;
    int code = 0;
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
    // Runs the module's exit routine and unloads it.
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

    // Calls the worksheet function registered under `functionText`
    // (ignoring case) with `arguments`, as a formula would.  Conversion
    // failures and missing functions answer with an error value.
    Value Call(std::string_view functionText, const std::vector<Value>& arguments);

    // Calls the add-in's register hook with a procedure name.
    Value AutoRegister(std::string_view procedure);

    const std::vector<Registration>& Registrations() const { return registrations_; }
    const Registration* FindRegistration(std::string_view functionText) const;

    const std::vector<Alert>& Alerts() const { return alerts_; }
    void ClearAlerts() { alerts_.clear(); }
    // Called for each alert as it is shown.
    std::function<void(const Alert&)> onAlert;
    // Called with a line of the host's own diagnostics (a refused argument).
    std::function<void(const std::string&)> onDiagnostic;
    // Answers of OK/Cancel alerts and message boxes, oldest first; when
    // none is queued, alerts answer OK and message boxes Yes.
    std::deque<bool> alertAnswers;
    std::deque<int> messageBoxAnswers;
    std::vector<std::string> messageBoxTexts;

    // Refuse what the real host refuses in the context of a call (an alert
    // or xlSet from a worksheet function, any callback but xlFree inside
    // xlAutoFree).  Off by default, so that every alert is shown.
    bool strict = false;

    // Whether callbacks are logged in Calls() (off for long benchmark runs).
    bool recordCalls = true;
    const std::vector<CallRecord>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // Values the host filled that still hold host memory (not yet given
    // back with xlFree).
    std::size_t OutstandingValues() const { return owned_.size(); }

    // Makes callback number `count` from now (1 = the next) fail with
    // xlretFailed; `persistent` keeps failing every later one too.  0 stops.
    void FailCallback(long count, bool persistent = false);
    bool CallbackFaultFired() const { return faultFired_; }

    // The body of the callback.
    int Dispatch(int function, XLOPER* result, int count, XLOPER** arguments);
    int AnswerMessageBox(const char* text, const char* caption, unsigned style);

private:
    friend struct Callbacks;

    // Host memory behind a value handed to the add-in.
    char* OwnString(std::string_view text);
    void ReleaseOwned(const XLOPER& value);
    void Diagnose(const std::string& line);

    std::unique_ptr<Module> module_;
    std::vector<Registration> registrations_;
    std::vector<Alert> alerts_;
    std::vector<CallRecord> calls_;
    std::unordered_map<const void*, std::unique_ptr<char[]>> owned_;
    double nextRegisterId_ = 1.0;
    long failCountdown_ = 0;
    bool failPersistent_ = false;
    bool faultFired_ = false;
};

// The text of a counted string as the host reads it: the length byte's
// count of characters.
std::string CountedText(const char* counted);

// Starts or stops answering the system's message boxes shown on this thread
// through the current host (Windows: a hook on the thread's windows); where
// the add-in's message box is the host's own MessageBox there is nothing to
// do (message_box_posix.cpp, message_box_windows.cpp).
void StartAnsweringMessageBoxes();
void StopAnsweringMessageBoxes();

}  // namespace zantiq::host
