// The KERNEL string and global-memory calls, and the USER formatter, over the
// C library.
#include "platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The formatter's output limit, with its NUL.
constexpr std::size_t kFormatLimit = 1024;

}  // namespace

int wsprintf(char* out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(out, kFormatLimit, format, arguments);
    va_end(arguments);
    if (written < 0)
        return 0;
    return written < static_cast<int>(kFormatLimit) ? written : static_cast<int>(kFormatLimit) - 1;
}

int lstrlen(const char* text)
{
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

char* lstrcpy(char* destination, const char* source)
{
    return std::strcpy(destination, source);
}

char* lstrcat(char* destination, const char* source)
{
    return std::strcat(destination, source);
}

// A global block is a plain heap block; locking yields its address.
namespace {

void* HeapAllocate(std::size_t bytes, bool zeroFill)
{
    return zeroFill ? std::calloc(1, bytes) : std::malloc(bytes);
}

void HeapRelease(void* block)
{
    std::free(block);
}

GlobalAllocate AllocateGlobal = HeapAllocate;
GlobalRelease ReleaseGlobal = HeapRelease;

}  // namespace

void SetGlobalMemory(GlobalAllocate allocate, GlobalRelease release)
{
    AllocateGlobal = allocate != nullptr && release != nullptr ? allocate : HeapAllocate;
    ReleaseGlobal = allocate != nullptr && release != nullptr ? release : HeapRelease;
}

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    return AllocateGlobal(bytes == 0 ? 1 : bytes, (flags & GMEM_ZEROINIT) != 0);
}

void* GlobalLock(HGLOBAL block)
{
    return block;
}

int GlobalUnlock(HGLOBAL /*block*/)
{
    return 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (block != nullptr)
        ReleaseGlobal(block);
    return nullptr;
}

// The C library's heap already gives memory back to the system as blocks
// are released (it unmaps large blocks and trims the top of the heap past
// its threshold); forcing a trim on every release would only make the next
// result array fault its pages in again.
void HeapCompact()
{
}
