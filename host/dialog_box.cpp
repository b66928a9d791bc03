// Dialog boxes: a definition table read into its box and items.
//
// A definition is the host's table of 7 columns: item code, x, y, width,
// height, text, initial value or result; row 0 describes the box itself
// (column 0 may hold a help reference, column 6 the default item).
#include "dialog_box.h"

#include "callbacks.h"

#include <cmath>

namespace zantiq::host {

namespace {

constexpr std::size_t kDefinitionColumns = 7;

bool IsEmpty(const XLOPER& cell)
{
    WORD type = BaseType(cell);
    return type == xltypeNil || type == xltypeMissing ||
           (type == xltypeStr && cell.val.str != nullptr && cell.val.str[0] == 0);
}

// A cell of columns 0..4: a number, or a text that reads as one; nothing
// for an empty cell.  False for anything else.
bool ReadNumber(const XLOPER& cell, std::optional<double>& number)
{
    number.reset();
    if (IsEmpty(cell))
        return true;
    WORD type = BaseType(cell);
    if (type != xltypeNum && type != xltypeInt && type != xltypeStr)
        return false;
    number = CoerceToNumber(cell);
    return number.has_value();
}

// A cell of columns 5 and 6 as text; false for a cell that is no text,
// number or Nil (and, in column 6, no boolean).
bool ReadText(const XLOPER& cell, bool booleanAllowed, std::string& text)
{
    text.clear();
    switch (BaseType(cell)) {
    case xltypeNil:
    case xltypeMissing: return true;
    case xltypeBool:
        if (!booleanAllowed)
            return false;
        break;
    case xltypeStr:
    case xltypeNum:
    case xltypeInt: break;
    default: return false;
    }
    std::optional<std::string> converted = CoerceToText(cell);
    if (!converted)
        return false;
    text = std::move(*converted);
    return true;
}

// The item code of a row, its flags removed: 1..24, or 0 when it is none.
int ItemCode(std::optional<double> number)
{
    if (!number || *number != std::floor(*number) || *number < 1 || *number >= 400)
        return 0;
    int code = static_cast<int>(*number) % 100;
    return code >= 1 && code <= 24 ? code : 0;
}

}  // namespace

std::optional<DialogBox> ReadDialogBox(const XLOPER& definition, std::string& why)
{
    if (BaseType(definition) != xltypeMulti || definition.val.array.lparray == nullptr) {
        why = "the dialog definition is not an array";
        return std::nullopt;
    }
    std::size_t rows = definition.val.array.rows;
    std::size_t columns = definition.val.array.columns;
    if (rows < 2 || columns < kDefinitionColumns) {
        why = "the dialog definition has " + std::to_string(rows) + " rows and " + std::to_string(columns) +
              " columns, not at least 2 and 7";
        return std::nullopt;
    }
    auto cell = [&](std::size_t row, std::size_t column) -> const XLOPER& {
        return definition.val.array.lparray[row * columns + column];
    };
    auto refuse = [&](std::size_t row, std::size_t column, const char* what) {
        why = "the dialog definition's row " + std::to_string(row) + ", column " + std::to_string(column) + " " +
              what;
        return std::nullopt;
    };

    DialogBox box;
    for (std::size_t row = 0; row < rows; ++row) {
        std::optional<double> numbers[5];
        for (std::size_t column = 0; column < 5; ++column) {
            // Row 0, column 0 may hold a help reference, which the host keeps.
            if (row == 0 && column == 0) {
                std::string help;
                if (!ReadText(cell(0, 0), false, help))
                    return refuse(0, 0, "is not a help reference");
                continue;
            }
            if (!ReadNumber(cell(row, column), numbers[column]))
                return refuse(row, column, "is not a number");
        }
        std::string text, initial;
        if (!ReadText(cell(row, 5), false, text))
            return refuse(row, 5, "is not a text");
        if (!ReadText(cell(row, 6), true, initial))
            return refuse(row, 6, "is not a value");
        for (std::size_t column = kDefinitionColumns; column < columns; ++column) {
            WORD type = BaseType(cell(row, column));
            if (type == xltypeMulti || type == xltypeRef || type == xltypeSRef ||
                (type == xltypeStr && cell(row, column).val.str == nullptr))
                return refuse(row, column, "is not a value");
        }
        if (row == 0) {
            box.x = numbers[1];
            box.y = numbers[2];
            box.width = numbers[3];
            box.height = numbers[4];
            box.title = std::move(text);
            continue;
        }
        DialogItem item;
        item.code = ItemCode(numbers[0]);
        if (item.code == 0)
            return refuse(row, 0, "is not an item code");
        item.x = numbers[1];
        item.y = numbers[2];
        item.width = numbers[3];
        item.height = numbers[4];
        item.text = std::move(text);
        item.initial = std::move(initial);
        box.items.push_back(std::move(item));
    }
    return box;
}

}  // namespace zantiq::host
