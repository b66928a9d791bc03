// The stand-in host's XLCALL32.DLL: the library from which an add-in on
// Windows imports the host's callback Excel4v.  The host program hands it
// its dispatcher once at start (ZantiqConnectHost); every call of the
// add-in goes on to that.  Until then every call fails.  Excel4v has the
// host's calling convention, from its declaration in xlcall.h.
#include "xlcall.h"

namespace {

using Callback = int (HOSTAPI*)(int, XLOPER*, int, XLOPER**);
Callback HostCallback = nullptr;

}  // namespace

extern "C" void ZantiqConnectHost(Callback callback)
{
    HostCallback = callback;
}

extern "C" int Excel4v(int function, XLOPER* result, int count, XLOPER* arguments[])
{
    if (HostCallback == nullptr)
        return xlretFailed;
    return HostCallback(function, result, count, arguments);
}
