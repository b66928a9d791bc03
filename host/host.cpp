// The host's lifecycle, the callback entry that the add-in imports, and the
// dispatcher that answers each function number.
#include "host.h"

#include <cmath>
#include <cstring>

namespace zantiq::host {

namespace {

Host* CurrentHost = nullptr;

using EntryRoutine = int (HOSTAPI*)(void*, WORD, WORD, char*);
using ExitRoutine = int (HOSTAPI*)(int);
using OpenHook = int (HOSTAPI*)();
using RegisterHook = XLOPER* (HOSTAPI*)(XLOPER*);

// A value's type without its ownership bits.
WORD BaseType(const XLOPER& value)
{
    return static_cast<WORD>(value.xltype & ~(xlbitDLLFree | xlbitXLFree));
}

bool IsText(const XLOPER* value)
{
    return value != nullptr && BaseType(*value) == xltypeStr && value->val.str != nullptr;
}

}  // namespace

std::string CountedText(const char* counted)
{
    if (counted == nullptr)
        return {};
    return std::string(counted + 1, static_cast<unsigned char>(counted[0]));
}

Host::Host()
{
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
    // where the system's loader does that itself, the host leaves it.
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
}

void* Host::Procedure(std::string_view name) const
{
    if (!module_)
        return nullptr;
    return exactProcedureNames ? module_->FindExactProc(name) : module_->FindProc(name);
}

bool Host::Open()
{
    if (!module_)
        return false;
    auto open = reinterpret_cast<OpenHook>(Procedure("xlAutoOpen"));
    if (open == nullptr)
        return false;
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
    std::string counted(1, static_cast<char>(procedure.size() & 0xFF));
    counted.append(procedure.substr(0, 255));
    XLOPER name{};
    name.xltype = xltypeStr;
    name.val.str = counted.data();
    XLOPER* answer = hook(&name);
    if (answer == nullptr)
        return Value::Error(xlerrValue);
    if (BaseType(*answer) == xltypeNum)
        return Value::Number(answer->val.num);
    if (BaseType(*answer) == xltypeErr)
        return Value::Error(answer->val.err);
    return Value::Error(xlerrValue);
}

const Registration* Host::FindRegistration(std::string_view functionText) const
{
    for (const Registration& registration : registrations_) {
        if (registration.accepted && SameTextIgnoringCase(registration.texts[Registration::kFunctionText], functionText))
            return &registration;
    }
    return nullptr;
}

void Host::FailCallback(long count, bool persistent)
{
    failCountdown_ = count;
    failPersistent_ = persistent;
    faultFired_ = false;
}

char* Host::OwnString(std::string_view text)
{
    std::size_t length = text.size() > 255 ? 255 : text.size();
    auto block = std::make_unique<char[]>(length + 2);
    block[0] = static_cast<char>(length);
    std::memcpy(block.get() + 1, text.data(), length);
    block[length + 1] = '\0';
    char* address = block.get();
    owned_.emplace(address, std::move(block));
    return address;
}

void Host::ReleaseOwned(const XLOPER& value)
{
    if (BaseType(value) == xltypeStr)
        owned_.erase(value.val.str);
}

void Host::Diagnose(const std::string& line)
{
    if (onDiagnostic)
        onDiagnostic(line);
}

int Host::AnswerMessageBox(const char* text, const char* /*caption*/, unsigned /*style*/)
{
    messageBoxTexts.emplace_back(text != nullptr ? text : "");
    if (messageBoxAnswers.empty())
        return 6;  // Yes
    int answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return answer;
}

// ==== Callbacks ==========================================================

struct Callbacks {
    static int Free(Host& host, int count, XLOPER** arguments)
    {
        for (int i = 0; i < count; ++i) {
            if (arguments[i] != nullptr)
                host.ReleaseOwned(*arguments[i]);
        }
        return xlretSuccess;
    }

    static int GetName(Host& host, XLOPER* result, int count)
    {
        if (count != 0)
            return xlretInvCount;
        if (result == nullptr)
            return xlretSuccess;
        if (!host.module_ || host.module_->Path().size() > 255)
            return xlretFailed;
        *result = XLOPER{};
        result->xltype = xltypeStr;
        result->val.str = host.OwnString(host.module_->Path());
        return xlretSuccess;
    }

    static int Alert(Host& host, XLOPER* result, int count, XLOPER** arguments)
    {
        if (count < 1 || count > 3)
            return xlretInvCount;
        if (!IsText(arguments[0]))
            return xlretInvXloper;
        zantiq::host::Alert alert;
        alert.lengthByte = static_cast<unsigned char>(arguments[0]->val.str[0]);
        alert.text = CountedText(arguments[0]->val.str);
        alert.type = 2;
        if (count >= 2 && arguments[1] != nullptr) {
            if (BaseType(*arguments[1]) == xltypeNum)
                alert.type = static_cast<int>(arguments[1]->val.num);
            else if (BaseType(*arguments[1]) == xltypeInt)
                alert.type = arguments[1]->val.w;
            else
                return xlretInvXloper;
        }
        if (count == 3) {
            if (!IsText(arguments[2]))
                return xlretInvXloper;
            alert.helpReference = CountedText(arguments[2]->val.str);
        }
        bool answer = true;
        if (alert.type == 1 && !host.alertAnswers.empty()) {
            answer = host.alertAnswers.front();
            host.alertAnswers.pop_front();
        }
        host.alerts_.push_back(alert);
        if (host.onAlert)
            host.onAlert(alert);
        if (result != nullptr) {
            *result = XLOPER{};
            result->xltype = xltypeBool;
            result->val.xbool = answer ? 1 : 0;
        }
        return xlretSuccess;
    }

    static int Register(Host& host, XLOPER* result, int count, XLOPER** arguments)
    {
        if (count < 2 || count > 30)
            return xlretInvCount;
        for (int i = 0; i < count; ++i) {
            if (!IsText(arguments[i]))
                return xlretInvXloper;
        }
        Registration registration;
        registration.module = CountedText(arguments[0]->val.str);
        for (int i = 1; i < count && i <= 7; ++i)
            registration.texts[i - 1] = CountedText(arguments[i]->val.str);

        // The module is the loaded one when named by its full path or by its
        // module name.
        bool ours = host.module_ && (SameTextIgnoringCase(registration.module, host.module_->Path()) ||
                                     SameTextIgnoringCase(registration.module, "ZANTIQ"));
        if (ours)
            registration.procedure = host.Procedure(registration.texts[Registration::kProcedure]);
        registration.accepted = registration.procedure != nullptr;

        XLOPER answer{};
        if (registration.accepted) {
            // Registering the same procedure again keeps its identifier.
            Registration* existing = nullptr;
            for (Registration& known : host.registrations_) {
                if (known.accepted && SameTextIgnoringCase(known.texts[Registration::kProcedure],
                                                           registration.texts[Registration::kProcedure]))
                    existing = &known;
            }
            registration.id = existing ? existing->id : host.nextRegisterId_++;
            answer.xltype = xltypeNum;
            answer.val.num = registration.id;
            if (existing)
                *existing = registration;
            else
                host.registrations_.push_back(registration);
        } else {
            answer.xltype = xltypeErr;
            answer.val.err = xlerrValue;
            host.registrations_.push_back(registration);
        }
        if (result != nullptr)
            *result = answer;
        return xlretSuccess;
    }

    static int Coerce(Host& /*host*/, XLOPER* result, int count, XLOPER** arguments)
    {
        if (count < 1 || count > 2)
            return xlretInvCount;
        const XLOPER* source = arguments[0];
        if (source == nullptr)
            return xlretInvXloper;
        if (count == 1)
            return xlretFailed;  // reading ranges comes with the workbook
        const XLOPER* target = arguments[1];
        if (target == nullptr || BaseType(*target) != xltypeInt || target->val.w != xltypeInt)
            return xlretFailed;
        double number = 0.0;
        switch (BaseType(*source)) {
        case xltypeNum: number = source->val.num; break;
        case xltypeInt: number = source->val.w; break;
        case xltypeBool: number = source->val.xbool ? 1.0 : 0.0; break;
        case xltypeStr: {
            std::string text = CountedText(source->val.str);
            char* end = nullptr;
            number = std::strtod(text.c_str(), &end);
            if (text.empty() || end != text.c_str() + text.size())
                number = NAN;
            break;
        }
        default: number = NAN; break;
        }
        XLOPER answer{};
        if (!std::isfinite(number) || number < -32768.5 || number >= 32767.5) {
            answer.xltype = xltypeErr;
            answer.val.err = xlerrValue;
            if (result != nullptr)
                *result = answer;
            return xlretFailed;
        }
        answer.xltype = xltypeInt;
        answer.val.w = static_cast<short>(std::lround(number));
        if (result != nullptr)
            *result = answer;
        return xlretSuccess;
    }
};

int Host::Dispatch(int function, XLOPER* result, int count, XLOPER** arguments)
{
    CallRecord record{function, count, xlretSuccess};
    if (failCountdown_ > 0 && --failCountdown_ == 0) {
        faultFired_ = true;
        if (failPersistent_)
            failCountdown_ = 1;
        record.code = xlretFailed;
        if (recordCalls)
            calls_.push_back(record);
        return xlretFailed;
    }
    if (count < 0 || count > 30 || (count > 0 && arguments == nullptr)) {
        record.code = xlretInvCount;
        if (recordCalls)
            calls_.push_back(record);
        return record.code;
    }
    int code;
    switch (function) {
    case xlFree: code = Callbacks::Free(*this, count, arguments); break;
    case xlGetName: code = Callbacks::GetName(*this, result, count); break;
    case xlcAlert: code = Callbacks::Alert(*this, result, count, arguments); break;
    case xlfRegister: code = Callbacks::Register(*this, result, count, arguments); break;
    case xlCoerce: code = Callbacks::Coerce(*this, result, count, arguments); break;
    default: code = xlretInvXlfn; break;
    }
    record.code = code;
    if (recordCalls)
        calls_.push_back(record);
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
