// The USER calls on Windows: the message table is the module's string-table
// resource (resources/zantiq.rc.in), read with LoadStringA; the formatter and
// the message box are the system's own.
#include "win32.h"

int LoadString(HINSTANCE instance, UINT id, char* buffer, int bufferMax)
{
    // A count of 0 would make LoadStringA hand out a pointer instead.
    if (buffer == nullptr || bufferMax <= 0)
        return 0;
    return LoadStringA(instance, id, buffer, bufferMax);
}

int wsprintf(char* out, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    int written = wvsprintfA(out, format, arguments);
    va_end(arguments);
    return written < 0 ? 0 : written;
}

extern "C" int MessageBox(HWND owner, const char* text, const char* caption, UINT style)
{
    return MessageBoxA(owner, text, caption, style);
}
