// What a command reads from the sheet and the dialog box: the values of an
// input range as an FP block for the worksheet function, and the integer
// fields.
#include "dialogs.h"

namespace zantiq::dialogs {

using namespace bridge;

namespace {

// A cell that a worksheet function can read as a number: a number, or an
// empty cell, which counts as 0.
bool IsNumberCell(const XLOPER& cell)
{
    return cell.xltype == xltypeNum || cell.xltype == xltypeInt || cell.xltype == xltypeNil;
}

double NumberOfCell(const XLOPER& cell)
{
    switch (cell.xltype) {
    case xltypeNum: return cell.val.num;
    case xltypeInt: return cell.val.w;
    default: return 0.0;
    }
}

// Message 23, naming the range's cells, for a range beyond the capacity.
FP* RangeTooLarge(std::size_t cells)
{
    char count[kMessageFieldBytes];
    ShowMessageWith(kMsgRangeTooLarge, CountField(static_cast<long>(cells), count));
    return nullptr;
}

}  // namespace

FP* ReadRangeValues(const XLOPER& values)
{
    // The host gives the value itself for a range of one cell.
    if (values.xltype != xltypeMulti || values.val.array.lparray == nullptr) {
        ShowMessage(kMsgSingleCell);
        return nullptr;
    }
    const WORD rows = values.val.array.rows;
    const WORD columns = values.val.array.columns;
    const std::size_t cells = static_cast<std::size_t>(rows) * columns;
    if (cells < 2) {
        ShowMessage(kMsgSingleCell);
        return nullptr;
    }
    if (cells > kMaxRangeCells)
        return RangeTooLarge(cells);
    const XLOPER* cell = values.val.array.lparray;
    for (std::size_t i = 0; i < cells; ++i) {
        if (!IsNumberCell(cell[i])) {
            ShowMessage(kMsgBadDialogInfo);
            return nullptr;
        }
    }
    auto* block = static_cast<FP*>(AllocBlock(FpBytes(cells)));
    if (block == nullptr)
        return nullptr;
    block->rows = rows;
    block->columns = columns;
    double* number = FpValues(block);
    for (std::size_t i = 0; i < cells; ++i)
        number[i] = NumberOfCell(cell[i]);
    return block;
}

FP* ReadInputRange(const XLOPER& answer, WORD row, InputRanges& inputs)
{
    if (!ReadDialogReference(InputReference, answer, row))
        return nullptr;
    KeepInputRange(inputs, InputReference);
    // Refused before the host builds the values of a range far too large.
    const XLREF& area = InputReferenceList.reftbl[0];
    const std::size_t cells = (static_cast<std::size_t>(area.rwLast) - area.rwFirst + 1) *
                              (static_cast<std::size_t>(area.colLast) - area.colFirst + 1);
    if (cells > kMaxRangeCells)
        return RangeTooLarge(cells);
    XLOPER values{};
    values.xltype = xltypeNil;
    if (HostCall(xlCoerce, &values, {&InputReference}) != xlretSuccess) {
        ShowMessage(kMsgBadReference);
        return nullptr;
    }
    FP* block = ReadRangeValues(values);
    HostCall(xlFree, nullptr, {&values});
    return block;
}

bool ReadIntegerField(const XLOPER& answer, WORD row, short& value)
{
    const XLOPER* entry = DialogEntry(answer, row);
    if (entry == nullptr || entry->xltype == xltypeNil || entry->xltype == xltypeMissing)
        return false;
    XLOPER typed = *entry;
    XLOPER converted{};
    converted.xltype = xltypeNil;
    if (HostCall(xlCoerce, &converted, {&typed, ScratchInt(static_cast<short>(xltypeInt))}) != xlretSuccess)
        return false;
    const bool good = converted.xltype == xltypeInt;
    if (good)
        value = converted.val.w;
    HostCall(xlFree, nullptr, {&converted});
    return good;
}

}  // namespace zantiq::dialogs
