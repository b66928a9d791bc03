// The system's message box on Windows: the add-in calls the real
// MessageBoxA, and the host answers it as a user would.  A hook on the
// thread's windows sees each message box as it is activated, reads its
// caption, text and buttons, asks the current host for the answer and posts
// the click of that button.  A box that is never shown (no display: the
// call returns -1 at once) is never answered nor recorded.
#include "host.h"
#include "host_win32.h"

#include <cstring>

namespace zantiq::host {

namespace {

win32::HHOOK Hook = nullptr;
// The box last answered, so that a box activated again is not answered twice.
win32::HWND Answered = nullptr;

// Message-box styles as the buttons show them.
constexpr unsigned kOk = 0x0000;
constexpr unsigned kOkCancel = 0x0001;
constexpr unsigned kYesNo = 0x0004;

std::string WindowText(win32::HWND window)
{
    char text[1024];
    int length = GetWindowTextA(window, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// A message box of this thread: with Wine's programs sharing one desktop,
// the hook also sees other processes' boxes being activated.
bool IsMessageBox(win32::HWND window)
{
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        return false;
    char name[16];
    int length = GetClassNameA(window, name, sizeof name);
    return length > 0 && std::strcmp(name, win32::kDialogClass) == 0 &&
           GetDlgItem(window, win32::kMessageBoxTextId) != nullptr;
}

unsigned ButtonStyle(win32::HWND box)
{
    if (GetDlgItem(box, win32::kIdYes) != nullptr && GetDlgItem(box, win32::kIdNo) != nullptr)
        return kYesNo;
    if (GetDlgItem(box, win32::kIdCancel) != nullptr)
        return kOkCancel;
    return kOk;
}

win32::LRESULT __stdcall WatchWindows(int code, win32::WPARAM wParam, win32::LPARAM lParam)
{
    auto window = reinterpret_cast<win32::HWND>(wParam);
    Host* host = Host::Current();
    if (code == win32::kHcbtActivate && host != nullptr && window != Answered && IsMessageBox(window)) {
        Answered = window;
        char text[1024];
        unsigned length = GetDlgItemTextA(window, win32::kMessageBoxTextId, text, sizeof text);
        text[length < sizeof text ? length : sizeof text - 1] = '\0';
        int answer = host->AnswerMessageBox(text, WindowText(window).c_str(), ButtonStyle(window));
        PostMessageA(window, win32::kWmCommand, static_cast<win32::WPARAM>(answer), 0);
    }
    return CallNextHookEx(Hook, code, wParam, lParam);
}

}  // namespace

void StartAnsweringMessageBoxes()
{
    if (Hook == nullptr)
        Hook = SetWindowsHookExA(win32::kWhCbt, &WatchWindows, nullptr, GetCurrentThreadId());
}

void StopAnsweringMessageBoxes()
{
    if (Hook != nullptr)
        UnhookWindowsHookEx(Hook);
    Hook = nullptr;
    Answered = nullptr;
}

}  // namespace zantiq::host
