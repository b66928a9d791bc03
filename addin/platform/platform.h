// The few calls of the old Windows USER and KERNEL libraries that the add-in
// makes, declared once so that the add-in's code calls them by those names.
// Each platform build provides the definitions: posix/ over the C
// library, with the message box the host's; windows/ over the real USER32
// and KERNEL32 calls.
#pragma once

#include <cstddef>
#include <cstdint>

using HINSTANCE = void*;
using HWND = void*;
using HGLOBAL = void*;
using UINT = unsigned int;

// Message-box styles and answers.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Global-memory flags.
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Loads string `id` of the module's message table into `buffer`, at most
// `bufferMax` - 1 characters and a NUL; returns the count copied, 0 when
// there is no such string.
int LoadString(HINSTANCE instance, UINT id, char* buffer, int bufferMax);

// Formats like printf into `out` (at most 1024 bytes with the NUL); returns
// the count written.
int wsprintf(char* out, const char* format, ...);

int lstrlen(const char* text);
char* lstrcpy(char* destination, const char* source);
char* lstrcat(char* destination, const char* source);

#if defined(_WIN32)
// On Windows these are KERNEL32's own entries, called directly.
extern "C" {
__declspec(dllimport) HGLOBAL __stdcall GlobalAlloc(UINT flags, std::size_t bytes);
__declspec(dllimport) void* __stdcall GlobalLock(HGLOBAL block);
__declspec(dllimport) int __stdcall GlobalUnlock(HGLOBAL block);
__declspec(dllimport) HGLOBAL __stdcall GlobalFree(HGLOBAL block);
}
#else
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
int GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // none on success, the block on failure

// Where these global blocks come from: the C heap, unless a test puts its
// own allocator here (none for either restores the heap).  Windows has no
// such place; its blocks are the system's.
using GlobalAllocate = void* (*)(std::size_t bytes, bool zeroFill);
using GlobalRelease = void (*)(void* block);
void SetGlobalMemory(GlobalAllocate allocate, GlobalRelease release);
#endif

// Gives memory that the heap no longer holds back to the system.
void HeapCompact();

// The system's message box; its answer is one of the ID values above.
extern "C" int MessageBox(HWND owner, const char* text, const char* caption, UINT style);
