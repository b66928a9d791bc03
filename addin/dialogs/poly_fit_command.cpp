// The command "fPolyCurveFit": PolyCurveFit of the x and y ranges with the
// order typed into the dialog box.
#include "dialogs.h"
#include "zantiq.h"

using namespace zantiq;
using namespace zantiq::bridge;
using namespace zantiq::dialogs;

namespace {

constexpr WORD kRows = 13;
constexpr WORD kXRow = 3;
constexpr WORD kYRow = 5;
constexpr WORD kOrderRow = 7;
constexpr WORD kOutputRow = 9;

}  // namespace

// Returns 1 when it wrote its result, 0 when it stopped or failed.  The
// order's own limits are PolyCurveFit's.
ZANTIQ_EXPORT short FPOLYCURVEFIT()
{
    const InitialTexts texts[] = {{1, kXRow, kYRow}, {2, 0, kOutputRow}};
    XLOPER answer;
    if (!RunCommandDialog(PolyFitDialog, kRows, texts, 2, answer))
        return 0;
    InputRanges inputs{};
    bool written = false;
    FP* x = ReadInputRange(answer, kXRow, inputs);
    FP* y = x != nullptr ? ReadInputRange(answer, kYRow, inputs) : nullptr;
    short order = 0;
    if (y != nullptr && !ReadIntegerField(answer, kOrderRow, order)) {
        ShowMessage(kMsgBadDialogInfo);
        FreeBlock(y);
        y = nullptr;
    }
    if (y != nullptr && CheckOutputEntry(answer, kOutputRow, inputs)) {
        XLOPER* result = POLYCURVEFIT(x, y, static_cast<WORD>(order));
        FreeBlock(y);
        FreeBlock(x);
        x = y = nullptr;
        written = WriteResult(result, inputs);
    }
    FreeBlock(y);
    FreeBlock(x);
    HostCall(xlFree, nullptr, {&answer});
    return CommandAnswer(written);
}
