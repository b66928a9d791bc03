// The add-in manager: the hooks it calls when the user adds, removes or
// closes the add-in, and the name it lists for it.  Each hook runs in the
// context of a hook.  Closing the add-in takes every registration left out
// of use afterwards, as the real host unregisters what its close hook left,
// and so unloads the module once the close returns.
#include "callbacks.h"

namespace zantiq::host {

namespace {

using ManagerHook = int (HOSTAPI*)();
using InfoHook = XLOPER* (HOSTAPI*)(XLOPER*);

}  // namespace

Value Host::RunManagerHook(const char* name)
{
    if (!module_) {
        Diagnose(std::string("no add-in is loaded to call ") + name);
        return Value::Error(xlerrValue);
    }
    auto hook = reinterpret_cast<ManagerHook>(Procedure(name));
    if (hook == nullptr) {
        Diagnose(module_->Path() + " has no " + name);
        return Value::Error(xlerrValue);
    }
    ContextScope scope(*this, CallContext::Hook);
    return Value::Number(hook());
}

Value Host::AddAddin()
{
    EntryScope entry(*this);
    return RunManagerHook("xlAutoAdd");
}

Value Host::RemoveAddin()
{
    EntryScope entry(*this);
    return RunManagerHook("xlAutoRemove");
}

Value Host::CloseAddin()
{
    EntryScope entry(*this);
    bool wasClosing = closing_;
    closing_ = true;  // an xlfUnregister of the module inside does not close it again
    Value answer = RunManagerHook("xlAutoClose");
    closing_ = wasClosing;
    for (Registration& registration : registrations_)
        registration.useCount = 0;
    if (module_)
        unloadDue_ = true;
    return answer;
}

Value Host::AddinManagerInfo(double action)
{
    EntryScope entry(*this);
    if (!module_) {
        Diagnose("no add-in is loaded to call xlAddInManagerInfo");
        return Value::Error(xlerrValue);
    }
    auto hook = reinterpret_cast<InfoHook>(Procedure("xlAddInManagerInfo"));
    if (hook == nullptr) {
        Diagnose(module_->Path() + " has no xlAddInManagerInfo");
        return Value::Error(xlerrValue);
    }
    XLOPER argument{};
    argument.xltype = xltypeNum;
    argument.val.num = action;
    XLOPER* answer = nullptr;
    {
        ContextScope scope(*this, CallContext::Hook);
        answer = hook(&argument);
    }
    if (answer == nullptr) {
        Diagnose("xlAddInManagerInfo answered with no value");
        return Value::Error(xlerrValue);
    }
    // A text as it is, an error value as it is, anything else as the text
    // the manager shows for it.
    Value copy = Value::Error(xlerrValue);
    if (BaseType(*answer) == xltypeErr) {
        copy = Value::Error(answer->val.err);
    } else if (std::optional<std::string> text = CoerceToText(*answer)) {
        copy = Value::Text(*text);
    } else {
        Diagnose("xlAddInManagerInfo answered with a value the host cannot read");
    }
    FinishAnswer(answer);
    return copy;
}

}  // namespace zantiq::host
