// Registration: xlfRegister, xlfRegisterId and xlfUnregister, the module a
// registration names, and the hidden names that registrations define.
//
// A registration names the loaded module by its full path or its file name
// (with or without the extension), ignoring case, as the real host finds a
// loaded module; any other module is refused.  The procedure is found by its
// export name; an ordinal is refused, since the host reads no ordinal table.
// Without a type text the module's register hook (xlAutoRegister) registers
// the procedure and its answer is the answer.  Registering a procedure again
// keeps its identifier and adds 1 to its use count; each registration
// defines its function text as a hidden name whose value is the identifier.
//
// xlfUnregister takes a registration out of use when its count falls to 0:
// it can no longer be called or run.  Once no registration of the module is
// in use the module is unloaded, when the outermost call into it returns
// (Host::EntryScope).  xlfSetName deletes or defines a hidden name.  Deleting
// a registration's name here always succeeds, and the function text then
// finds the registration no more; the real host may fail to delete it, or
// leave it in its function wizard.  Deleting a name that is not defined
// answers TRUE too.
#include "callbacks.h"

namespace zantiq::host {

namespace {

// The positions of xlfRegister's arguments.  A registration's texts are
// those from the procedure to the shortcut, in this order (Registration::Text);
// the help topic, the function help and the argument helps (one from
// kFirstArgumentHelp on for each argument) are its help texts.
enum RegisterArgument {
    kModuleArgument,
    kProcedureArgument,
    kTypeTextArgument,
    kFunctionTextArgument,
    kArgumentTextArgument,
    kMacroTypeArgument,
    kCategoryArgument,
    kShortcutArgument,
    kHelpTopicArgument,
    kFunctionHelpArgument,
    kFirstArgumentHelp,
};

// The registration's text that argument `index` gives (procedure to shortcut).
constexpr std::size_t TextOfArgument(int index)
{
    return static_cast<std::size_t>(index - kProcedureArgument);
}
static_assert(TextOfArgument(kTypeTextArgument) == Registration::kTypeText);
static_assert(TextOfArgument(kFunctionTextArgument) == Registration::kFunctionText);
static_assert(TextOfArgument(kArgumentTextArgument) == Registration::kArgumentText);
static_assert(TextOfArgument(kMacroTypeArgument) == Registration::kMacroType);
static_assert(TextOfArgument(kCategoryArgument) == Registration::kCategory);
static_assert(TextOfArgument(kShortcutArgument) == Registration::kShortcut);
static_assert(TextOfArgument(kShortcutArgument) + 1 == std::tuple_size_v<decltype(Registration::texts)>);

using RegisterHook = XLOPER* (HOSTAPI*)(XLOPER*);
using CloseHook = int (HOSTAPI*)();

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

std::string_view FileName(std::string_view path)
{
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view Stem(std::string_view fileName)
{
    std::size_t dot = fileName.find_last_of('.');
    return dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// Two paths of the same file, letters compared ignoring case and either
// separator standing for the other.
bool SamePath(std::string_view first, std::string_view second)
{
    if (first.size() != second.size())
        return false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (IsSeparator(first[i]) && IsSeparator(second[i]))
            continue;
        if (!SameTextIgnoringCase(first.substr(i, 1), second.substr(i, 1)))
            return false;
    }
    return true;
}

// The macro type: 0 hidden, 1 function (also when omitted), 2 command.
std::optional<int> MacroType(const std::string& text)
{
    if (text.empty() || text == "1")
        return 1;
    if (text == "0")
        return 0;
    if (text == "2")
        return 2;
    return std::nullopt;
}

// xlfRegister's arguments read into `registration`, `ordinal` set when the
// procedure is given by a number; xlretInvXloper for an argument of a type
// it does not take.  The macro type and the category may be numbers, read
// as their texts; every other text argument must be a text when given.
int ReadRegistration(int count, XLOPER** arguments, Registration& registration, bool& ordinal)
{
    if (!IsText(arguments[kModuleArgument]))
        return xlretInvXloper;
    registration.module = CountedText(arguments[kModuleArgument]->val.str);
    const XLOPER* procedure = arguments[kProcedureArgument];
    ordinal = false;
    if (IsText(procedure)) {
        registration.texts[Registration::kProcedure] = CountedText(procedure->val.str);
    } else if (IsNumber(procedure)) {
        ordinal = true;
        registration.texts[Registration::kProcedure] = GeneralText(NumberOf(*procedure));
    } else {
        return xlretInvXloper;
    }
    for (int i = kTypeTextArgument; i < count; ++i) {
        if (IsOmitted(count, arguments, i))
            continue;
        std::string text;
        if (IsText(arguments[i]))
            text = CountedText(arguments[i]->val.str);
        else if ((i == kMacroTypeArgument || i == kCategoryArgument) && IsNumber(arguments[i]))
            text = GeneralText(NumberOf(*arguments[i]));
        else
            return xlretInvXloper;
        if (i <= kShortcutArgument)
            registration.texts[TextOfArgument(i)] = std::move(text);
        else
            registration.helpTexts.push_back(std::move(text));
    }
    return xlretSuccess;
}

}  // namespace

bool Host::NamesLoadedModule(std::string_view module) const
{
    if (!module_ || module.empty())
        return false;
    const std::string& path = module_->Path();
    if (module.find_first_of("/\\") != std::string_view::npos)
        return SamePath(module, path);
    std::string_view file = FileName(path);
    return SameTextIgnoringCase(module, file) || SameTextIgnoringCase(module, Stem(file));
}

const HiddenName* Host::FindName(std::string_view name) const
{
    for (const HiddenName& hidden : names_) {
        if (SameTextIgnoringCase(hidden.name, name))
            return &hidden;
    }
    return nullptr;
}

void Host::DefineName(const std::string& name, double registerId)
{
    if (name.empty())
        return;
    for (HiddenName& hidden : names_) {
        if (SameTextIgnoringCase(hidden.name, name)) {
            hidden.registerId = registerId;
            return;
        }
    }
    names_.push_back({name, registerId});
}

const Registration* Host::FindRegistration(std::string_view functionText) const
{
    const HiddenName* name = FindName(functionText);
    if (name == nullptr)
        return nullptr;
    for (const Registration& registration : registrations_) {
        if (registration.accepted && registration.useCount > 0 && registration.id == name->registerId)
            return &registration;
    }
    return nullptr;
}

Registration* Host::FindByProcedure(void* procedure)
{
    for (Registration& registration : registrations_) {
        if (registration.accepted && registration.procedure == procedure)
            return &registration;
    }
    return nullptr;
}

std::string Host::WhyNotRegistered(std::string_view functionText, const char* what) const
{
    if (const HiddenName* name = FindName(functionText)) {
        for (const Registration& registration : registrations_) {
            if (registration.accepted && registration.id == name->registerId)
                return std::string(functionText) + " is no longer registered: its use count is 0";
        }
    }
    return std::string("no ") + what + " is registered as " + std::string(functionText);
}

void Host::NoteUseCountFell()
{
    if (!contexts_.empty() && module_ && !ModuleInUse())
        unloadDue_ = true;
}

bool Host::ModuleInUse() const
{
    for (const Registration& registration : registrations_) {
        if (registration.accepted && registration.useCount > 0)
            return true;
    }
    return false;
}

// A registration without a type text (or with an empty one) of a procedure
// of the loaded module: the register hook registers it, and its answer is
// the answer.
int Host::RegisterThroughHook(const std::string& procedure, XLOPER& answer)
{
    // The real host would call the hook again and again until its stack
    // overflows.
    for (const std::string& running : registeringProcedures_) {
        if (SameTextIgnoringCase(running, procedure)) {
            Diagnose("xlAutoRegister registers " + procedure + " without a type text, which calls it again");
            return xlretSuccess;
        }
    }
    Value hookAnswer = AutoRegister(procedure);
    answer = hookAnswer.kind == Value::Kind::Number ? NumberValue(hookAnswer.number)
                                                    : ErrorValue(hookAnswer.IsError() ? hookAnswer.error : xlerrValue);
    return xlretSuccess;
}

// A registration that found its procedure: in the place of the procedure's
// registration with its identifier and one more use, else new with the next
// identifier; its function text defined as the identifier's name.
void Host::EnterAccepted(Registration registration, XLOPER& answer)
{
    Registration* entered = FindByProcedure(registration.procedure);
    if (entered != nullptr) {
        registration.id = entered->id;
        registration.useCount = entered->useCount + 1;
        *entered = std::move(registration);
    } else {
        registration.id = nextRegisterId_++;
        registration.useCount = 1;
        entered = &registrations_.emplace_back(std::move(registration));
    }
    DefineName(entered->texts[Registration::kFunctionText], entered->id);
    answer = NumberValue(entered->id);
}

int Host::RegisterFrom(int count, XLOPER** arguments, XLOPER& answer)
{
    answer = ErrorValue(xlerrValue);
    if (count <= kProcedureArgument)
        return xlretInvCount;  // the module alone (loading it) is not served
    Registration registration;
    bool ordinal = false;
    if (int code = ReadRegistration(count, arguments, registration, ordinal))
        return code;
    const std::string procedure = registration.texts[Registration::kProcedure];
    bool ours = NamesLoadedModule(registration.module);
    if (ordinal && ours)
        Diagnose("procedure " + procedure + " is given by its ordinal; this host reads no ordinal table");

    if (registration.texts[Registration::kTypeText].empty()) {
        if (ours && !ordinal)
            return RegisterThroughHook(procedure, answer);
        registrations_.push_back(std::move(registration));
        return xlretSuccess;
    }

    std::optional<int> macroType = MacroType(registration.texts[Registration::kMacroType]);
    if (ours && !ordinal && macroType)
        registration.procedure = Procedure(procedure);
    registration.macroType = macroType.value_or(1);
    registration.accepted = registration.procedure != nullptr;
    if (registration.accepted)
        EnterAccepted(std::move(registration), answer);
    else
        registrations_.push_back(std::move(registration));
    return xlretSuccess;
}

int Callbacks::Register(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    XLOPER answer{};
    int code = host.RegisterFrom(count, arguments, answer);
    if (code == xlretSuccess && result != nullptr)
        *result = answer;
    return code;
}

// xlfRegisterId(module, procedure, type text): the identifier of the
// procedure's registration in use, registering it first when there is none.
int Callbacks::RegisterId(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 2 || count > 3)
        return xlretInvCount;
    const XLOPER* module = arguments[kModuleArgument];
    const XLOPER* name = arguments[kProcedureArgument];
    if (!IsText(module) || !(IsText(name) || IsNumber(name)))
        return xlretInvXloper;
    XLOPER answer = ErrorValue(xlerrValue);
    if (IsText(name) && host.NamesLoadedModule(CountedText(module->val.str))) {
        void* procedure = host.Procedure(CountedText(name->val.str));
        Registration* known = procedure != nullptr ? host.FindByProcedure(procedure) : nullptr;
        if (known != nullptr && known->useCount > 0) {
            answer = NumberValue(known->id);
        } else if (int code = host.RegisterFrom(count, arguments, answer); code != xlretSuccess) {
            return code;
        }
    }
    if (result != nullptr)
        *result = answer;
    return xlretSuccess;
}

// xlfUnregister(identifier): 1 less in the registration's use count, TRUE
// when it was in use.  xlfUnregister(module): every registration of the
// module out of use, whatever its count, and the module's close hook run.
int Callbacks::Unregister(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count != 1)
        return xlretInvCount;
    XLOPER answer = BooleanValue(false);
    if (IsNumber(arguments[0])) {
        double id = NumberOf(*arguments[0]);
        for (Registration& registration : host.registrations_) {
            if (registration.accepted && registration.id == id && registration.useCount > 0) {
                --registration.useCount;
                answer = BooleanValue(true);
                break;
            }
        }
        host.NoteUseCountFell();
    } else if (IsText(arguments[0])) {
        if (!host.NamesLoadedModule(CountedText(arguments[0]->val.str))) {
            answer = ErrorValue(xlerrValue);
        } else {
            for (Registration& registration : host.registrations_)
                registration.useCount = 0;
            host.NoteUseCountFell();
            answer = BooleanValue(true);
            auto close = reinterpret_cast<CloseHook>(host.Procedure("xlAutoClose"));
            if (close != nullptr && !host.closing_) {
                host.closing_ = true;
                {
                    Host::ContextScope scope(host, CallContext::Hook);
                    close();
                }
                host.closing_ = false;
            }
        }
    } else {
        return xlretInvXloper;
    }
    if (result != nullptr)
        *result = answer;
    return xlretSuccess;
}

// xlfSetName(name): the hidden name deleted.  xlfSetName(name, number): the
// hidden name defined as the number (only numbers: the values the add-in's
// name space holds).  TRUE, also for a name that was not defined; #VALUE!
// for a name that is not a text or a value that is not a number.
int Callbacks::SetName(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 1 || count > 2)
        return xlretInvCount;
    if (!IsText(arguments[0]) || arguments[0]->val.str[0] == 0) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    std::string name = CountedText(arguments[0]->val.str);
    if (IsOmitted(count, arguments, 1)) {
        std::erase_if(host.names_,
                      [&name](const HiddenName& hidden) { return SameTextIgnoringCase(hidden.name, name); });
    } else if (IsNumber(arguments[1])) {
        host.DefineName(name, NumberOf(*arguments[1]));
    } else {
        host.Diagnose("SET.NAME: this host gives hidden names numbers only, not the value given for " + name);
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    SetBoolean(result, true);
    return xlretSuccess;
}

}  // namespace zantiq::host
