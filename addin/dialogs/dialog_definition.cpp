// Dialog definitions: a dialog table turned into the array value that the
// host's dialog-box function takes, the initial texts set into it, and the
// entries read back from the host's answer.
#include "dialogs.h"

#include <cassert>

namespace zantiq::dialogs {

bool BuildDialogDefinition(XLOPER& definition, const bridge::TextTable& table, WORD rows)
{
    assert(rows <= table.rows && table.columns == kDialogColumns);
    const std::size_t cells = static_cast<std::size_t>(rows) * kDialogColumns;
    auto* cell = static_cast<XLOPER*>(bridge::AllocBlock(cells * sizeof(XLOPER)));
    definition.val.array.lparray = cell;
    if (cell == nullptr)
        return false;
    for (WORD r = 0; r < rows; ++r) {
        for (WORD c = 0; c < kDialogColumns; ++c, ++cell) {
            // The host reads every cell, numbers included, from its text;
            // an empty text leaves the value to the host.
            char* text = bridge::TableCell(table, r, c);
            if (bridge::CountedLength(text) != 0) {
                cell->xltype = xltypeStr;
                cell->val.str = text;
            } else {
                cell->xltype = xltypeNil;
            }
        }
    }
    definition.xltype = xltypeMulti;
    definition.val.array.rows = rows;
    definition.val.array.columns = kDialogColumns;
    return true;
}

void SetDialogInitText(const XLOPER& text, XLOPER& definition, WORD row)
{
    assert(row < definition.val.array.rows);
    XLOPER& cell = definition.val.array.lparray[static_cast<std::size_t>(row) * kDialogColumns + kValueColumn];
    cell.xltype = xltypeStr;
    cell.val.str = text.val.str;
}

const XLOPER* DialogEntry(const XLOPER& answer, WORD row)
{
    if (answer.xltype != xltypeMulti || answer.val.array.lparray == nullptr ||
        row >= answer.val.array.rows || answer.val.array.columns <= kValueColumn)
        return nullptr;
    return &answer.val.array.lparray[static_cast<std::size_t>(row) * answer.val.array.columns + kValueColumn];
}

}  // namespace zantiq::dialogs
