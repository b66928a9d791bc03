// The KERNEL string calls and the heap's compaction on Windows: the real
// lstrlenA, lstrcpyA and lstrcatA, and the C runtime's _heapmin.  The
// global-memory calls are KERNEL32's own (platform.h).
#include "win32.h"

int lstrlen(const char* text)
{
    return lstrlenA(text);
}

char* lstrcpy(char* destination, const char* source)
{
    return lstrcpyA(destination, source);
}

char* lstrcat(char* destination, const char* source)
{
    return lstrcatA(destination, source);
}

void HeapCompact()
{
    _heapmin();
}
