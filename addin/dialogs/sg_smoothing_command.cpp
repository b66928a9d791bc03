// The command "fSmoothSg": SmoothSG of the data range with the smoothing
// and derivative numbers typed into the dialog box.
#include "dialogs.h"
#include "zantiq.h"

using namespace zantiq;
using namespace zantiq::bridge;
using namespace zantiq::dialogs;

namespace {

constexpr WORD kRows = 13;
constexpr WORD kDataRow = 3;
constexpr WORD kSmoothRow = 5;
constexpr WORD kDerivativeRow = 7;
constexpr WORD kOutputRow = 9;

}  // namespace

// Returns 0 when the command stopped at or before its dialog box, 1 once
// the user confirmed it.  Both numbers are converted before either is
// tested, so two bad fields give one message; their limits are SmoothSG's.
ZANTIQ_EXPORT short FSMOOTHSG()
{
    const InitialTexts texts[] = {{1, kDataRow, kOutputRow}};
    XLOPER answer;
    if (!RunCommandDialog(SGSmoothingDialog, kRows, texts, 1, answer))
        return 0;
    InputRanges inputs{};
    FP* data = ReadInputRange(answer, kDataRow, inputs);
    if (data != nullptr) {
        short smoothNum = 0;
        short derivNum = 0;
        const bool smoothGood = ReadIntegerField(answer, kSmoothRow, smoothNum);
        const bool derivGood = ReadIntegerField(answer, kDerivativeRow, derivNum);
        if (smoothGood && derivGood) {
            XLOPER* result = SMOOTHSG(data, static_cast<WORD>(smoothNum), static_cast<WORD>(derivNum));
            FreeBlock(data);
            WriteCommandOutput(result, answer, kOutputRow, inputs);
        } else {
            ShowMessage(kMsgBadDialogInfo);
            FreeBlock(data);
        }
    }
    HostCall(xlFree, nullptr, {&answer});
    return 1;
}
