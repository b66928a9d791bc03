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
    // The host takes the array as an argument: it must not hand it back.
    if (result->xltype & xlbitDLLFree)
        result->xltype &= static_cast<WORD>(~xlbitDLLFree);
    // An array takes its own size from the top-left cell; an error value
    // fills the output area as the user typed it.
    bool fits = result->xltype == xltypeErr;
    if (result->xltype == xltypeMulti)
        fits = FitOutputToResult(OutputReference, result->val.array.rows, result->val.array.columns);
    if (fits && !OutputOverlapsInput(inputs, OutputReference))
        HostCall(xlSet, nullptr, {&OutputReference, result});
    ReleaseCommandResult(result);
    return true;
}

void WriteCommandOutput(XLOPER* result, const XLOPER& answer, WORD outputRow, const InputRanges& inputs)
{
    if (result == nullptr)
        return;
    if (ReadDialogReference(OutputReference, answer, outputRow))
        WriteResult(result, inputs);
    else
        ReleaseCommandResult(result);
}

}  // namespace zantiq::dialogs
