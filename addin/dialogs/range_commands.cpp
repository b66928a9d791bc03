// The generic drivers of the commands with one or two input ranges, and the
// commands that are thin entries into them.  Each reads its ranges from the
// confirmed dialog box, calls the exported worksheet function directly and
// writes its result into the output range.
#include "dialogs.h"
#include "zantiq.h"

namespace zantiq::dialogs {

using namespace bridge;

short RunOneRangeCommand(OneRangeFunction function, const TextTable& table, WORD rows, WORD inputRow,
                         WORD outputRow)
{
    const InitialTexts texts[] = {{1, inputRow, outputRow}};
    XLOPER answer;
    if (!RunCommandDialog(table, rows, texts, 1, answer))
        return 0;
    InputRanges inputs{};
    bool written = false;
    FP* input = ReadInputRange(answer, inputRow, inputs);
    if (input != nullptr && CheckOutputEntry(answer, outputRow, inputs)) {
        XLOPER* result = function(input);
        FreeBlock(input);
        input = nullptr;
        written = WriteResult(result, inputs);
    }
    FreeBlock(input);
    HostCall(xlFree, nullptr, {&answer});
    return CommandAnswer(written);
}

short RunTwoRangeCommand(TwoRangeFunction function, const TextTable& table, WORD rows, WORD firstRow,
                         WORD secondRow, WORD outputRow)
{
    const InitialTexts texts[] = {{1, firstRow, secondRow}, {2, 0, outputRow}};
    XLOPER answer;
    if (!RunCommandDialog(table, rows, texts, 2, answer))
        return 0;
    InputRanges inputs{};
    bool written = false;
    FP* first = ReadInputRange(answer, firstRow, inputs);
    FP* second = first != nullptr ? ReadInputRange(answer, secondRow, inputs) : nullptr;
    if (second != nullptr && CheckOutputEntry(answer, outputRow, inputs)) {
        XLOPER* result = function(first, second);
        FreeBlock(second);
        FreeBlock(first);
        first = second = nullptr;
        written = WriteResult(result, inputs);
    }
    FreeBlock(second);
    FreeBlock(first);
    HostCall(xlFree, nullptr, {&answer});
    return CommandAnswer(written);
}

}  // namespace zantiq::dialogs

using namespace zantiq;
using namespace zantiq::dialogs;

// The commands "fDiagonalize", "fMODensity", "fCubicSplines" and
// "fSmoothWt" ("fCustomFit" is the custom fit's own, fit_command.cpp).  Each
// returns 1 when it wrote its result, 0 when it stopped or failed.
ZANTIQ_EXPORT short FDIAGONALIZE()
{
    return RunOneRangeCommand(DIAGONALIZE, DiagonalizeDialog, 8, 2, 4);
}

ZANTIQ_EXPORT short FMODENSITY()
{
    return RunTwoRangeCommand(MODENSITY, MODensityDialog, 11, 3, 5, 7);
}

ZANTIQ_EXPORT short FCUBICSPLINES()
{
    return RunTwoRangeCommand(CUBICSPLINES, SplineFitDialog, 11, 3, 5, 7);
}

ZANTIQ_EXPORT short FSMOOTHWT()
{
    return RunTwoRangeCommand(SMOOTHWEIGHTS, WtsSmoothingDialog, 11, 3, 5, 7);
}
