// The output area of a command: the test that it shares no cell with any
// input range the command read, and its fitting to the size of a result.
#include "dialogs.h"

#include <cassert>

namespace zantiq::dialogs {

using namespace bridge;

namespace {

// Zero-based indices of the sheet's last row and column. They are also the largest values of a
// WORD and a BYTE, so a checked or cut index survives the casts below.
constexpr unsigned kLastRow = 65535;
constexpr unsigned kLastColumn = 255;

}  // namespace

bool AreasShareACell(const XLREF& a, const XLREF& b)
{
    // The areas are apart only if one ends before the other starts, in rows or in columns. Bounds
    // are inclusive: rows 0-4 and 4-8 meet in row 4.
    return !(a.rwFirst > b.rwLast || b.rwFirst > a.rwLast || b.colLast < a.colFirst || b.colFirst > a.colLast);
}

void KeepInputArea(InputRanges& inputs, IDSHEET sheet, const XLREF& area)
{
    assert(inputs.count < kMaxInputRanges);
    // Keeps the writes inside the arrays when the assert is compiled out.
    if (inputs.count >= kMaxInputRanges)
        return;
    inputs.sheets[inputs.count] = sheet;
    inputs.areas[inputs.count] = area;
    ++inputs.count;
}

void KeepInputRange(InputRanges& inputs, const XLOPER& reference)
{
    assert(reference.xltype == xltypeRef);
    // The area is copied by value, because the next ReadInputRange overwrites InputReference.
    KeepInputArea(inputs, reference.val.mref.idSheet, reference.val.mref.lpmref->reftbl[0]);
}

XLREF ResultArea(const XLOPER& output, unsigned rows, unsigned columns)
{
    XLREF area = output.val.mref.lpmref->reftbl[0];
    // Summed as unsigned so that it cannot wrap before the cut: 10 rows from row 65530 give 65539,
    // cut to 65535.
    const unsigned lastRow = area.rwFirst + (rows > 0 ? rows - 1 : 0);
    const unsigned lastColumn = area.colFirst + (columns > 0 ? columns - 1 : 0);
    area.rwLast = static_cast<WORD>(lastRow < kLastRow ? lastRow : kLastRow);
    area.colLast = static_cast<BYTE>(lastColumn < kLastColumn ? lastColumn : kLastColumn);
    return area;
}

bool OutputOverlapsInput(const InputRanges& inputs, const XLOPER& output)
{
    if (output.xltype != xltypeRef || output.val.mref.lpmref == nullptr)
        return false;
    const XLREF& area = output.val.mref.lpmref->reftbl[0];
    for (WORD i = 0; i < inputs.count && i < kMaxInputRanges; ++i) {
        // Ranges on two sheets never overlap, whatever their cells.
        if (inputs.sheets[i] == output.val.mref.idSheet && AreasShareACell(inputs.areas[i], area)) {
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
    // A zero count may have wrapped the sums above, so it is tested by itself.
    if (rows == 0 || columns == 0 || lastRow > kLastRow || lastColumn > kLastColumn) {
        ShowMessage(kMsgBadReference);
        return false;
    }
    // Writes through to the list that `output` points to.
    area.rwLast = static_cast<WORD>(lastRow);
    area.colLast = static_cast<BYTE>(lastColumn);
    return true;
}

}  // namespace zantiq::dialogs
