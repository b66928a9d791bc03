// The output of a command: the worksheet function's result written into
// the output range with the host's xlSet, and released.
#include "dialogs.h"
#include "zantiq.h"

namespace zantiq::dialogs {

using namespace bridge;

namespace {

// A result array goes back through the release hook, as one that the host
// handed back would; ErrorResult is static and stays.
void ReleaseCommandResult(XLOPER* result)
{
    if (result->xltype != xltypeErr)
        XLAUTOFREE(result);
}

}  // namespace

bool WriteResult(XLOPER* result, const InputRanges& inputs)
{
    // No value: the function has shown why (message 0).
    if (result == nullptr)
        return false;
    // The host takes the array as an argument: it must not hand it back.
    if (result->xltype & xlbitDLLFree)
        result->xltype &= static_cast<WORD>(~xlbitDLLFree);
    // An array takes its own size from the top-left cell; an error value
    // fills the output area as the user typed it.
    const bool isArray = result->xltype == xltypeMulti;
    bool fits = result->xltype == xltypeErr;
    if (isArray)
        fits = FitOutputToResult(OutputReference, result->val.array.rows, result->val.array.columns);
    bool written = false;
    if (fits && !OutputOverlapsInput(inputs, OutputReference)) {
        if (HostCall(xlSet, nullptr, {&OutputReference, result}) == xlretSuccess) {
            written = true;
        } else {
            char field[kDocumentNameBytes];
            ShowMessageWith(kMsgNotWritten, ReferenceField(OutputReference, field, sizeof field));
        }
    }
    ReleaseCommandResult(result);
    // The function's error value over the output is its answer, not a result.
    return written && isArray;
}

}  // namespace zantiq::dialogs
