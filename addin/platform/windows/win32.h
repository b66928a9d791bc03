// The USER32, KERNEL32 and C-runtime entries that the Windows platform layer
// calls, declared here with their real names, types and calling convention
// (WINAPI, __stdcall: it matters on 32-bit Windows; x64 has one convention).
#pragma once

#include "platform.h"

#include <cstdarg>

extern "C" {

// USER32
__declspec(dllimport) int __stdcall LoadStringA(HINSTANCE instance, UINT id, char* buffer, int bufferMax);
__declspec(dllimport) int __stdcall MessageBoxA(HWND owner, const char* text, const char* caption, UINT style);
// The va_list form of wsprintfA: the same formatter, 1024 bytes at most.
__declspec(dllimport) int __stdcall wvsprintfA(char* out, const char* format, std::va_list arguments);

// KERNEL32
__declspec(dllimport) int __stdcall lstrlenA(const char* text);
__declspec(dllimport) char* __stdcall lstrcpyA(char* destination, const char* source);
__declspec(dllimport) char* __stdcall lstrcatA(char* destination, const char* source);

// The C runtime (msvcrt): gives the heap's free blocks back to the system.
int __cdecl _heapmin();

}  // extern "C"

// Reasons of the loader's calls of DllMain.
constexpr unsigned long kDllProcessDetach = 0;
constexpr unsigned long kDllProcessAttach = 1;
