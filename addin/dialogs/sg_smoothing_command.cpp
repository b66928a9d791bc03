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

// Returns 1 when it wrote its result, 0 when it stopped or failed.  Both
// numbers are converted before either is tested, so two bad fields give
// one message; their limits are SmoothSG's.
ZANTIQ_EXPORT short FSMOOTHSG()
{
    const InitialTexts texts[] = {{1, kDataRow, kOutputRow}};
    XLOPER answer;
    if (!RunCommandDialog(SGSmoothingDialog, kRows, texts, 1, answer))
        return 0;
    InputRanges inputs{};
    bool written = false;
    FP* data = ReadInputRange(answer, kDataRow, inputs);
    if (data != nullptr) {
        short smoothNum = 0;
        short derivNum = 0;
        const bool smoothGood = ReadIntegerField(answer, kSmoothRow, smoothNum);
        const bool derivGood = ReadIntegerField(answer, kDerivativeRow, derivNum);
        if (!smoothGood || !derivGood) {
            ShowMessage(kMsgBadDialogInfo);
        } else if (CheckOutputEntry(answer, kOutputRow, inputs)) {
            XLOPER* result = SMOOTHSG(data, static_cast<WORD>(smoothNum), static_cast<WORD>(derivNum));
            FreeBlock(data);
            data = nullptr;
            written = WriteResult(result, inputs);
        }
    }
    FreeBlock(data);
    HostCall(xlFree, nullptr, {&answer});
    return CommandAnswer(written);
}
