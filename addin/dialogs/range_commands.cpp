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
    FP* input = ReadInputRange(answer, inputRow, inputs);
    if (input != nullptr) {
        XLOPER* result = function(input);
        FreeBlock(input);
        WriteCommandOutput(result, answer, outputRow, inputs);
    }
    HostCall(xlFree, nullptr, {&answer});
    return 1;
}

short RunTwoRangeCommand(TwoRangeFunction function, const TextTable& table, WORD rows, WORD firstRow,
                         WORD secondRow, WORD outputRow)
{
    const InitialTexts texts[] = {{1, firstRow, secondRow}, {2, 0, outputRow}};
    XLOPER answer;
    if (!RunCommandDialog(table, rows, texts, 2, answer))
        return 0;
    InputRanges inputs{};
    FP* first = ReadInputRange(answer, firstRow, inputs);
    FP* second = first != nullptr ? ReadInputRange(answer, secondRow, inputs) : nullptr;
    if (second != nullptr) {
        XLOPER* result = function(first, second);
        FreeBlock(second);
        FreeBlock(first);
        WriteCommandOutput(result, answer, outputRow, inputs);
    } else {
        FreeBlock(first);
    }
    HostCall(xlFree, nullptr, {&answer});
    return 1;
}

}  // namespace zantiq::dialogs

using namespace zantiq;
using namespace zantiq::dialogs;

// The commands "fDiagonalize", "fMODensity", "fCubicSplines" and
// "fSmoothWt" ("fCustomFit" is the custom fit's own, fit_command.cpp).  Each returns 0 when it stopped at or before its dialog box,
// 1 once the user confirmed it, whatever happened afterwards.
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
