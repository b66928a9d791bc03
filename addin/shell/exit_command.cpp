// The Exit command: once the user confirms, every entry of the registration
// table is unregistered and the add-in closed, which deletes the names and
// the menu.  The add-in stays listed in the host's add-in manager.
#include "shell.h"
#include "zantiq.h"

namespace zantiq::shell {

namespace {

constexpr const char* kExitQuestion = "Do you really want to remove the Add-In tools";
constexpr const char* kExitCaption = "ZANTIQ.XLL";

// Unregisters row `row` of the add-in at `path`: its register identifier,
// asked of the host, is handed to the unregister call and then given back.
void UnregisterRow(unsigned row, XLOPER* path)
{
    XLOPER procedure{};
    procedure.xltype = xltypeStr;
    procedure.val.str = bridge::TableCell(RegistrationTable, row, kProcedure);
    XLOPER identifier{};
    // A row the host cannot name has no identifier to unregister.
    if (bridge::HostCall(xlfRegisterId, &identifier, {path, &procedure}) != xlretSuccess)
        return;
    bridge::HostCall(xlfUnregister, nullptr, {&identifier});
    bridge::HostCall(xlFree, nullptr, {&identifier});
}

}  // namespace

}  // namespace zantiq::shell

using namespace zantiq;

ZANTIQ_EXPORT short FEXIT()
{
    if (MessageBox(nullptr, shell::kExitQuestion, shell::kExitCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    XLOPER path{};
    if (bridge::HostCall(xlGetName, &path, {}) == xlretSuccess) {
        for (unsigned row = 0; row < shell::kRegistrationRows; ++row)
            shell::UnregisterRow(row, &path);
        bridge::HostCall(xlFree, nullptr, {&path});
    }
    return static_cast<short>(XLAUTOCLOSE());
}
