// The hooks the host calls when the add-in is closed, added or removed in
// its add-in manager, and when the manager asks for the add-in's name.
#include "shell.h"
#include "zantiq.h"

namespace zantiq::shell {

XLOPER ManagerInfo;

namespace {

// The host's information alert.
constexpr short kInformationAlert = 2;
// The add-in manager's action that asks for the add-in's long name.
constexpr short kNameAction = 1;

// The greetings, each built in its own buffer behind a blank that becomes
// the length byte.
constexpr std::size_t kGreetingBytes = 80;
char AddGreeting[kGreetingBytes];
char RemoveGreeting[kGreetingBytes];

// Shows `opening` followed by the add-in file's name in an information
// alert, built in `buffer`.
void Greet(char* buffer, const char* opening)
{
    lstrcpy(buffer, opening);
    lstrcat(buffer, "ZANTIQ.XLL");
    bridge::HostCall(xlcAlert, nullptr, {bridge::ScratchString(buffer), bridge::ScratchInt(kInformationAlert)});
}

// The manager's action as an integer, converted by the host; false when it
// does not convert.
bool ActionNumber(XLOPER* action, short& number)
{
    if (action == nullptr)
        return false;
    XLOPER converted{};
    if (bridge::HostCall(xlCoerce, &converted, {action, bridge::ScratchInt(xltypeInt)}) != xlretSuccess)
        return false;
    bool isInteger = (converted.xltype & ~(xlbitDLLFree | xlbitXLFree)) == xltypeInt;
    number = converted.val.w;
    bridge::HostCall(xlFree, nullptr, {&converted});
    return isInteger;
}

}  // namespace

}  // namespace zantiq::shell

using namespace zantiq;

ZANTIQ_EXPORT int XLAUTOCLOSE()
{
    // Each registration defined its function text as a name; deleting the
    // names leaves the entries registered.
    for (unsigned row = 0; row < shell::kRegistrationRows; ++row) {
        char* name = bridge::TableCell(shell::RegistrationTable, row, shell::kFunctionText);
        bridge::HostCall(xlfSetName, nullptr, {bridge::ScratchString(name)});
    }
    shell::DeleteMenu();
    return 1;
}

ZANTIQ_EXPORT int XLAUTOADD()
{
    shell::Greet(shell::AddGreeting, " Thank you for adding ");
    return 1;
}

ZANTIQ_EXPORT int XLAUTOREMOVE()
{
    shell::Greet(shell::RemoveGreeting, " Thank you for removing ");
    return 1;
}

ZANTIQ_EXPORT XLOPER* XLADDINMANAGERINFO(XLOPER* action)
{
    shell::ManagerInfo = XLOPER{};
    short number = 0;
    if (shell::ActionNumber(action, number) && number == shell::kNameAction) {
        shell::ManagerInfo.xltype = xltypeStr;
        shell::ManagerInfo.val.str = shell::ManagerNameText;
    } else {
        shell::ManagerInfo.xltype = xltypeErr;
        shell::ManagerInfo.val.err = xlerrValue;
    }
    return &shell::ManagerInfo;
}
