// The Exit command: once the user confirms, every registration that the
// add-in holds is released, whatever its use count (each open registers
// every entry again), and the add-in closed, which deletes the names and
// the menu.  The add-in stays listed in the host's add-in manager.
#include "shell.h"
#include "zantiq.h"

namespace zantiq::shell {

namespace {

constexpr const char* kExitQuestion = "Do you really want to remove the Add-In tools";
constexpr const char* kExitCaption = "ZANTIQ.XLL";

// More releases of one registration than any session opens the add-in: a
// host that kept answering TRUE would otherwise hold Exit for ever.
constexpr unsigned kMostReleases = 4096;

// Releases every use of row `row` of the add-in at `path`.  The register
// identifier is asked once: asked again after the last release, the host
// would register the entry anew.  Then the identifier is unregistered
// until the host answers that it is no longer in use (FALSE).  False when
// the host gave no identifier, failed an unregister call or answered it
// otherwise than TRUE or FALSE, or still answered TRUE at the limit.
bool ReleaseRow(unsigned row, XLOPER* path)
{
    XLOPER procedure{};
    procedure.xltype = xltypeStr;
    procedure.val.str = bridge::TableCell(RegistrationTable, row, kProcedure);
    XLOPER identifier{};
    identifier.xltype = xltypeNil;
    if (bridge::HostCall(xlfRegisterId, &identifier, {path, &procedure}) != xlretSuccess ||
        identifier.xltype != xltypeNum) {
        bridge::HostCall(xlFree, nullptr, {&identifier});
        return false;
    }
    bool released = false;
    for (unsigned i = 0; i < kMostReleases; ++i) {
        XLOPER inUse{};
        inUse.xltype = xltypeNil;
        const int code = bridge::HostCall(xlfUnregister, &inUse, {&identifier});
        const bool answered = code == xlretSuccess && inUse.xltype == xltypeBool;
        const bool more = answered && inUse.val.xbool != 0;
        bridge::HostCall(xlFree, nullptr, {&inUse});
        // TRUE: one use released, there may be more.  FALSE: none is left.
        // A failed call or another answer: the use count is not known.
        if (!more) {
            released = answered;
            break;
        }
    }
    bridge::HostCall(xlFree, nullptr, {&identifier});
    return released;
}

}  // namespace

}  // namespace zantiq::shell

using namespace zantiq;

// 0 when the user declines (nothing changes) or the add-in's file cannot be
// named (message 40, nothing changes); 0 after message 41 naming the first
// entry whose registration may stay in use (the others released, names and
// menu removed); else 1.
ZANTIQ_EXPORT short FEXIT()
{
    if (MessageBox(nullptr, shell::kExitQuestion, shell::kExitCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    XLOPER path{};
    path.xltype = xltypeNil;
    if (bridge::HostCall(xlGetName, &path, {}) != xlretSuccess || path.xltype != xltypeStr) {
        bridge::HostCall(xlFree, nullptr, {&path});
        bridge::ShowMessage(bridge::kMsgExitNoPath);
        return 0;
    }
    int kept = -1;
    for (unsigned row = 0; row < shell::kRegistrationRows; ++row) {
        if (!shell::ReleaseRow(row, &path) && kept < 0)
            kept = static_cast<int>(row);
    }
    bridge::HostCall(xlFree, nullptr, {&path});
    const short closed = static_cast<short>(XLAUTOCLOSE());
    if (kept >= 0) {
        // The function text without its length byte.
        const char* name = bridge::TableCell(shell::RegistrationTable, static_cast<unsigned>(kept), shell::kFunctionText);
        bridge::ShowMessageWith(bridge::kMsgExitStillRegistered, name + 1);
        return 0;
    }
    return closed;
}
