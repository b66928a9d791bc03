// The output area of a command: the test that it shares no cell with any
// input range the command read, and its fitting to the size of a result.
#include "dialogs.h"

#include <cassert>

namespace zantiq::dialogs {

using namespace bridge;

namespace {

constexpr unsigned kLastRow = 65535;
constexpr unsigned kLastColumn = 255;

bool AreasOverlap(const XLREF& a, const XLREF& b)
{
    return !(a.rwFirst > b.rwLast || b.rwFirst > a.rwLast || b.colLast < a.colFirst || b.colFirst > a.colLast);
}

}  // namespace

void KeepInputRange(InputRanges& inputs, const XLOPER& reference)
{
    assert(inputs.count < kMaxInputRanges && reference.xltype == xltypeRef);
    if (inputs.count >= kMaxInputRanges)
        return;
    inputs.sheets[inputs.count] = reference.val.mref.idSheet;
    inputs.areas[inputs.count] = reference.val.mref.lpmref->reftbl[0];
    ++inputs.count;
}

bool OutputOverlapsInput(const InputRanges& inputs, const XLOPER& output)
{
    if (output.xltype != xltypeRef || output.val.mref.lpmref == nullptr)
        return false;
    const XLREF& area = output.val.mref.lpmref->reftbl[0];
    for (WORD i = 0; i < inputs.count && i < kMaxInputRanges; ++i) {
        // Ranges on two sheets never overlap, whatever their cells.
        if (inputs.sheets[i] == output.val.mref.idSheet && AreasOverlap(inputs.areas[i], area)) {
            ShowMessage(kMsgOverlap);
            return true;
        }
    }
    return false;
}

bool FitOutputToResult(XLOPER& output, WORD rows, WORD columns)
{
    XLREF& area = output.val.mref.lpmref->reftbl[0];
    const unsigned lastRow = static_cast<unsigned>(area.rwFirst) + rows - 1;
    const unsigned lastColumn = static_cast<unsigned>(area.colFirst) + columns - 1;
    if (rows == 0 || columns == 0 || lastRow > kLastRow || lastColumn > kLastColumn) {
        ShowMessage(kMsgBadReference);
        return false;
    }
    area.rwLast = static_cast<WORD>(lastRow);
    area.colLast = static_cast<BYTE>(lastColumn);
    return true;
}

}  // namespace zantiq::dialogs
