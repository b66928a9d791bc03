// The library's entry and exit on Windows: the loader calls DllMain, which
// runs LIBMAIN when the process attaches the library and WEP when it lets
// it go, as the old loader called them itself.
#include "win32.h"
#include "zantiq.h"

namespace {

// WEP's exit kinds: the library alone is freed, or the process ends.
constexpr int kWepFreeDll = 0;
constexpr int kWepSystemExit = 1;

}  // namespace

// instance  in: the library's module handle, kept by LIBMAIN for the
// message table.  reserved is non-null when the process is ending.
// Returns 1: loading may go on.
extern "C" int __stdcall DllMain(HINSTANCE instance, unsigned long reason, void* reserved)
{
    if (reason == kDllProcessAttach)
        return LIBMAIN(instance, 0, 0, nullptr);
    if (reason == kDllProcessDetach)
        return WEP(reserved != nullptr ? kWepSystemExit : kWepFreeDll);
    return 1;
}
