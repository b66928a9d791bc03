// The command "fCalcSpline": CalcSpline of the fitted x, the spline
// coefficients and the x values to interpolate at, three input ranges.
#include "dialogs.h"
#include "zantiq.h"

using namespace zantiq;
using namespace zantiq::bridge;
using namespace zantiq::dialogs;

namespace {

constexpr WORD kRows = 13;
constexpr WORD kFittedXRow = 3;
constexpr WORD kCoefficientRow = 5;
constexpr WORD kInterpolatedXRow = 7;
constexpr WORD kOutputRow = 9;

}  // namespace

// Returns 1 when it wrote its result, 0 when it stopped or failed.  The
// boxes suggest the selection for both x ranges, the coefficients two
// cells beyond it and the output six beyond.
ZANTIQ_EXPORT short FCALCSPLINE()
{
    const InitialTexts texts[] = {{2, kFittedXRow, kCoefficientRow}, {6, kInterpolatedXRow, kOutputRow}};
    XLOPER answer;
    if (!RunCommandDialog(CalcSplineDialog, kRows, texts, 2, answer))
        return 0;
    InputRanges inputs{};
    bool written = false;
    FP* fittedX = ReadInputRange(answer, kFittedXRow, inputs);
    FP* coefficients = fittedX != nullptr ? ReadInputRange(answer, kCoefficientRow, inputs) : nullptr;
    FP* interpolatedX = coefficients != nullptr ? ReadInputRange(answer, kInterpolatedXRow, inputs) : nullptr;
    if (interpolatedX != nullptr && CheckOutputEntry(answer, kOutputRow, inputs)) {
        XLOPER* result = CALCSPLINE(fittedX, coefficients, interpolatedX);
        FreeBlock(interpolatedX);
        FreeBlock(coefficients);
        FreeBlock(fittedX);
        fittedX = coefficients = interpolatedX = nullptr;
        written = WriteResult(result, inputs);
    }
    FreeBlock(interpolatedX);
    FreeBlock(coefficients);
    FreeBlock(fittedX);
    HostCall(xlFree, nullptr, {&answer});
    return CommandAnswer(written);
}
