// Dialog boxes: a definition table read into its box and items, and the
// text picture the host draws of a box.
//
// A definition is the host's table of 7 columns: item code, x, y, width,
// height, text, initial value or result; row 0 describes the box itself
// (column 0 may hold a help reference, column 6 the default item).
#include "dialog_box.h"

#include "callbacks.h"

#include <algorithm>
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
            box.defaultItem = std::move(initial);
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

// ==== Drawing ==============================================================

namespace {

constexpr double kUnitsPerColumn = 5.0;
constexpr double kUnitsPerLine = 10.0;
constexpr int kMaxInnerColumns = 78;  // 80 with the frame
constexpr int kMaxInnerLines = 50;
constexpr int kEditColumns = 20;
// Beyond any box: keeps far-off coordinates within an int.
constexpr double kFarAway = 1000.0;

// Dialog units as characters or lines, from 0; `otherwise` when empty.
int Cells(std::optional<double> units, double perCell, int otherwise)
{
    if (!units)
        return otherwise;
    return static_cast<int>(std::floor(std::clamp(*units / perCell, 0.0, kFarAway)));
}

// The label of an item as printed; a button without one says what it does.
std::string LabelOf(const DialogItem& item)
{
    std::string label = LabelAsShown(item.text);
    if (!label.empty() || !IsButton(item.code))
        return label;
    return DefaultButtonText(item.code);
}

struct Place {
    int line = 0;
    int column = 0;
    int width = 1;
    int height = 1;
};

int DefaultWidth(const DialogItem& item, const std::string& label)
{
    int length = static_cast<int>(label.size());
    if (IsEditBox(item.code))
        return kEditColumns;
    if (IsButton(item.code) || item.code == kOptionButton || item.code == kCheckBox)
        return length + 4;
    if (IsFrame(item.code))
        return std::max(length + 6, 10);
    if (item.code == kStaticText)
        return std::max(length, 1);
    return std::max(length + 2, 10);
}

class Canvas {
public:
    Canvas(int lines, int columns) : rows_(lines, std::string(columns, ' ')), columns_(columns) {}

    // Writes `text` from (line, column), clipped at the edges.
    void Put(int line, int column, std::string_view text)
    {
        if (line < 0 || line >= static_cast<int>(rows_.size()))
            return;
        for (std::size_t i = 0; i < text.size(); ++i) {
            int at = column + static_cast<int>(i);
            if (at >= 0 && at < columns_)
                rows_[line][at] = text[i];
        }
    }

    const std::vector<std::string>& Rows() const { return rows_; }

private:
    std::vector<std::string> rows_;
    int columns_;
};

// `text` cut or padded with blanks to `width`; centred when asked.
std::string Fit(std::string_view text, int width, bool centred = false)
{
    if (width <= 0)
        return {};
    std::string fitted(text.substr(0, static_cast<std::size_t>(width)));
    int spare = width - static_cast<int>(fitted.size());
    int before = centred ? spare / 2 : 0;
    return std::string(before, ' ') + fitted + std::string(spare - before, ' ');
}

// A frame of `place` with `label` in its top edge.
void DrawFrame(Canvas& canvas, const Place& place, const std::string& label)
{
    int width = std::max(place.width, 4);
    int height = std::max(place.height, 2);
    std::string edge = "+" + std::string(width - 2, '-') + "+";
    canvas.Put(place.line, place.column, edge);
    if (!label.empty() && width >= 7)
        canvas.Put(place.line, place.column + 2, " " + Fit(label, std::min<int>(label.size(), width - 6)) + " ");
    for (int line = 1; line < height - 1; ++line) {
        canvas.Put(place.line + line, place.column, "|");
        canvas.Put(place.line + line, place.column + width - 1, "|");
    }
    canvas.Put(place.line + height - 1, place.column, edge);
}

// Words of `text` over up to `height` lines of `width` characters.
void DrawWrapped(Canvas& canvas, const Place& place, const std::string& text)
{
    if (place.height <= 1) {
        canvas.Put(place.line, place.column, Fit(text, place.width));
        return;
    }
    std::vector<std::string> lines(1);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        while (!word.empty() && static_cast<int>(lines.size()) <= place.height) {
            std::string& line = lines.back();
            int room = place.width - static_cast<int>(line.size()) - (line.empty() ? 0 : 1);
            if (room >= static_cast<int>(word.size())) {
                line += (line.empty() ? "" : " ") + word;
                word.clear();
            } else if (line.empty()) {
                // A word longer than the line is cut over several.
                line = word.substr(0, static_cast<std::size_t>(place.width));
                word.erase(0, static_cast<std::size_t>(place.width));
                lines.emplace_back();
            } else {
                lines.emplace_back();
            }
        }
    }
    for (int line = 0; line < place.height && line < static_cast<int>(lines.size()); ++line)
        canvas.Put(place.line + line, place.column, lines[line]);
}

void DrawItem(Canvas& canvas, const DialogItem& item, const Place& place, const std::string& label)
{
    int inner = std::max(place.width - 2, 1);
    if (IsEditBox(item.code)) {
        canvas.Put(place.line, place.column, "[" + Fit(item.initial, inner) + "]");
    } else if (IsButton(item.code)) {
        canvas.Put(place.line, place.column, "[" + Fit(label, inner, true) + "]");
    } else if (item.code == kStaticText) {
        DrawWrapped(canvas, place, label);
    } else if (item.code == kOptionButton) {
        canvas.Put(place.line, place.column, Fit("( ) " + label, place.width));
    } else if (item.code == kCheckBox) {
        bool checked = item.initial == "TRUE" || item.initial == "1";
        canvas.Put(place.line, place.column, Fit(std::string(checked ? "[X] " : "[ ] ") + label, place.width));
    } else {
        canvas.Put(place.line, place.column, "[" + Fit(label, inner) + "]");
    }
}

}  // namespace

std::string LabelAsShown(const std::string& text)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            ++i;
        else if (text[i] == '&')
            continue;
        shown += text[i];
    }
    return shown;
}

std::string DrawDialogBox(const DialogBox& box)
{
    // Places first, so that an empty box size can fit the items.
    std::vector<Place> places;
    std::vector<std::string> labels;
    int nextLine = 1;
    int right = 0, bottom = 0;
    for (const DialogItem& item : box.items) {
        labels.push_back(LabelOf(item));
        Place place;
        place.column = Cells(item.x, kUnitsPerColumn, 1);
        // An edit box is taller than a line of text: its text sits half a
        // line under its top, level with the label the tables put 5 units
        // lower beside it.
        std::optional<double> y = item.y;
        if (y && IsEditBox(item.code))
            *y += kUnitsPerLine / 2;
        place.line = Cells(y, kUnitsPerLine, nextLine);
        place.width = std::max(Cells(item.width, kUnitsPerColumn, DefaultWidth(item, labels.back())), 1);
        place.height = std::max(Cells(item.height, kUnitsPerLine, IsFrame(item.code) ? 3 : 1), 1);
        if (IsFrame(item.code))
            place.height = std::max(place.height, 2);
        nextLine = place.line + place.height;
        right = std::max(right, place.column + place.width);
        bottom = std::max(bottom, place.line + place.height);
        places.push_back(place);
    }
    std::string title = LabelAsShown(box.title);
    int columns = Cells(box.width, kUnitsPerColumn, std::max(right + 1, static_cast<int>(title.size()) + 6));
    int lines = Cells(box.height, kUnitsPerLine, bottom + 1);
    columns = std::clamp(columns, 4, kMaxInnerColumns);
    lines = std::clamp(lines, 1, kMaxInnerLines);

    Canvas canvas(lines, columns);
    // Frames under the items inside them.
    for (std::size_t i = 0; i < box.items.size(); ++i) {
        if (IsFrame(box.items[i].code))
            DrawFrame(canvas, places[i], labels[i]);
    }
    for (std::size_t i = 0; i < box.items.size(); ++i) {
        if (!IsFrame(box.items[i].code))
            DrawItem(canvas, box.items[i], places[i], labels[i]);
    }

    std::string top = "+" + std::string(columns, '-') + "+";
    if (!title.empty() && columns >= 5) {
        std::string shown = " " + title.substr(0, static_cast<std::size_t>(columns - 4)) + " ";
        top.replace(2, shown.size(), shown);
    }
    std::string drawing = top + "\n";
    for (const std::string& row : canvas.Rows())
        drawing += "|" + row + "|\n";
    drawing += "+" + std::string(columns, '-') + "+\n";
    return drawing;
}

}  // namespace zantiq::host
