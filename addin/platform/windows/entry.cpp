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

// The C run time's DLL start-up calls the thread-local storage set-up
// through this pointer, when it is not null, and the library member that
// would define it also brings the image's static TLS directory, its
// callbacks and their per-thread bookkeeping.  The module has no
// thread-local variable, so none of that is needed: defined here as null,
// the member is not linked, and the module carries no TLS directory.
using TlsCallback = void(__stdcall*)(void* module, unsigned long reason, void* reserved);
extern "C" const TlsCallback __dyn_tls_init_callback = nullptr;
