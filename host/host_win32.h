// The KERNEL32 and USER32 entries that the stand-in host and its Windows
// tests call, declared here with their real names, types and calling
// convention (WINAPI, __stdcall: it matters on 32-bit Windows; x64 has one
// convention).
#pragma once

#if defined(_WIN32)

#include <cstdint>

namespace zantiq::win32 {

using HMODULE = void*;
using HWND = void*;
using HHOOK = void*;
using DWORD = unsigned long;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HookProc = LRESULT(__stdcall*)(int code, WPARAM wParam, LPARAM lParam);

// This is the hook kind passed to SetWindowsHookExA; kHcbtActivate has the same value 5 but
// arrives as the hook procedure's `code`, so the two are not interchangeable.
constexpr int kWhCbt = 5;          // WH_CBT
constexpr int kHcbtActivate = 5;   // HCBT_ACTIVATE
// The low word of wParam carries the button's id, so this message with wParam 6 presses Yes.
constexpr unsigned kWmCommand = 0x0111;
// These ids are also what a message box returns, and the values ScriptedAnswers::messageBoxAnswers
// holds for Yes and No.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
// The control that holds a message box's text.
constexpr int kMessageBoxTextId = 0xFFFF;
// The window class of dialog boxes, message boxes among them.
constexpr const char* kDialogClass = "#32770";

}  // namespace zantiq::win32

extern "C" {

// KERNEL32
__declspec(dllimport) zantiq::win32::HMODULE __stdcall LoadLibraryA(const char* fileName);
// Each successful load adds a reference. Once the last is released, procedure addresses taken from
// the module dangle.
__declspec(dllimport) int __stdcall FreeLibrary(zantiq::win32::HMODULE module);
// Matches the name by exact case, as Host::exactProcedureNames reflects, and gives null when there
// is none.
__declspec(dllimport) void* __stdcall GetProcAddress(zantiq::win32::HMODULE module, const char* name);
// Adds no reference, so its result must not be passed to FreeLibrary.
__declspec(dllimport) zantiq::win32::HMODULE __stdcall GetModuleHandleA(const char* moduleName);
// A return equal to `size` means the path was cut short.
__declspec(dllimport) zantiq::win32::DWORD __stdcall GetModuleFileNameA(zantiq::win32::HMODULE module,
                                                                       char* fileName,
                                                                       zantiq::win32::DWORD size);
// The code is kept per thread and later calls may overwrite it, so read it right after the
// failure.
__declspec(dllimport) zantiq::win32::DWORD __stdcall GetLastError();
__declspec(dllimport) zantiq::win32::DWORD __stdcall GetCurrentThreadId();

// USER32
__declspec(dllimport) zantiq::win32::HHOOK __stdcall SetWindowsHookExA(int hookId, zantiq::win32::HookProc proc,
                                                                      zantiq::win32::HMODULE module,
                                                                      zantiq::win32::DWORD threadId);
__declspec(dllimport) int __stdcall UnhookWindowsHookEx(zantiq::win32::HHOOK hook);
// A hook procedure given a negative `code` must pass it on here and return the result.
__declspec(dllimport) zantiq::win32::LRESULT __stdcall CallNextHookEx(zantiq::win32::HHOOK hook, int code,
                                                                     zantiq::win32::WPARAM wParam,
                                                                     zantiq::win32::LPARAM lParam);
__declspec(dllimport) zantiq::win32::DWORD __stdcall GetWindowThreadProcessId(zantiq::win32::HWND window,
                                                                             zantiq::win32::DWORD* processId);
// `size` counts the terminating null: kDialogClass, six characters, needs at least 7.
__declspec(dllimport) int __stdcall GetClassNameA(zantiq::win32::HWND window, char* className, int size);
__declspec(dllimport) int __stdcall GetWindowTextA(zantiq::win32::HWND window, char* text, int size);
__declspec(dllimport) zantiq::win32::HWND __stdcall GetDlgItem(zantiq::win32::HWND dialog, int id);
__declspec(dllimport) unsigned __stdcall GetDlgItemTextA(zantiq::win32::HWND dialog, int id, char* text, int size);
// Queues the message and returns without waiting for the window to handle it.
__declspec(dllimport) int __stdcall PostMessageA(zantiq::win32::HWND window, unsigned message,
                                                 zantiq::win32::WPARAM wParam, zantiq::win32::LPARAM lParam);
__declspec(dllimport) int __stdcall LoadStringA(void* instance, unsigned id, char* buffer, int bufferMax);

}  // extern "C"

#endif  // _WIN32
