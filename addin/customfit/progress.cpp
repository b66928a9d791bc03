// The progress of a custom fit in the host's status bar, and the user's
// break key: the starting sum, the iteration and sum after every trial, the
// question after a break, and the status bar given back at the end.
#include "customfit.h"

#include <cstring>

namespace zantiq::customfit {

using namespace zantiq::bridge;

namespace {

// Each text begins with the blank that becomes its length byte.
char StartingText[] = " Starting Sum of Squares: ";
char ProgressFormat[] = " Iteration: %d  Sum of Squares: ";
char SumFormat[] = " 0.000000E+00";
char CancelQuestion[] = " Are you sure you want to cancel this operation?";

// The host's alert type with OK and Cancel.
constexpr double kQuestionAlert = 1;

bool IsTrue(const XLOPER& answer)
{
    return (answer.xltype & ~(xlbitDLLFree | xlbitXLFree)) == xltypeBool && answer.val.xbool != 0;
}

// Appends the counted `text` to the buffer's text, as much of it as the
// buffer holds with its NUL.
void AppendClipped(char* buffer, const char* text)
{
    std::size_t used = std::strlen(buffer);
    std::size_t room = kStatusBufferBytes - 1 - used;
    if (CountedLength(text) <= room) {
        AppendCounted(buffer, text);
        return;
    }
    std::memcpy(buffer + used, text + 1, room);
    buffer[used + room] = '\0';
}

// Completes the text in `buffer` with `sum` as the host formats it, shows
// it in the status bar and releases the buffer.
void ShowWithSum(char* buffer, double sum)
{
    XLOPER formatted = {};
    HostCall(xlfText, &formatted, {ScratchNumber(sum), ScratchString(SumFormat)});
    // Any other answer leaves the text without its number.
    if (formatted.xltype == xltypeStr && formatted.val.str != nullptr)
        AppendClipped(buffer, formatted.val.str);
    HostCall(xlcMessage, nullptr, {ScratchBool(1), ScratchString(buffer)});
    HostCall(xlFree, nullptr, {&formatted});
    FreeBlock(buffer);
}

}  // namespace

void ShowStartingSum(double sum)
{
    // Without a buffer this display is skipped, after message 0.
    auto* buffer = static_cast<char*>(AllocBlock(kStatusBufferBytes));
    if (buffer == nullptr)
        return;
    lstrcpy(buffer, StartingText);
    ShowWithSum(buffer, sum);
}

bool ShowProgress(WORD iteration, double sum)
{
    // FALSE: the break is looked for and cleared.
    XLOPER broke = {};
    HostCall(xlAbort, &broke, {ScratchBool(0)});
    if (IsTrue(broke)) {
        XLOPER answer = {};
        HostCall(xlcAlert, &answer, {ScratchString(CancelQuestion), ScratchNumber(kQuestionAlert)});
        if (IsTrue(answer))
            return true;
    }
    auto* buffer = static_cast<char*>(AllocBlock(kStatusBufferBytes));
    if (buffer == nullptr)
        return false;
    wsprintf(buffer, ProgressFormat, static_cast<int>(iteration));
    ShowWithSum(buffer, sum);
    return false;
}

void RestoreStatusBar()
{
    HostCall(xlcMessage, nullptr, {ScratchBool(0)});
}

}  // namespace zantiq::customfit
