// The callbacks that read and write the workbook: the active sheet and its
// window (xlSheetId, xlfGetWindow), the selection, reference texts both ways
// (xlfReftext, xlfTextref), the text functions a command uses on them
// (xlfFind, xlfLeft), the values behind a reference (for xlCoerce), xlSet
// and the dialog boxes (xlfDialogBox), answered by the scripted actions of
// Host::answers.dialogActions.
//
// Where the real host's answer is not documented this host chooses: an
// unknown sheet or no document at all fails xlSheetId with xlretFailed;
// xlfSelection answers an external reference (xltypeRef, the sheet's
// identifier) as the macro help gives, for one area or several; the text of
// an external reference carries its document's prefix ("DATA.CSV!"),
// several areas joined by commas after one prefix, and the text of an
// xltypeSRef, internal, none; xlfTextref answers an
// xltypeSRef for one area without a prefix and an xltypeRef otherwise.  A
// dialog box closed with OK says it was closed by its default OK button
// (the first OK button when none is the default); an empty reference edit
// box gives Nil.  An integer edit box refuses an entry that is empty, no
// whole number or outside -32768..32767, a number edit box one that is no
// number, as the real host's boxes keep OK from closing: the host refuses
// the action (xlretFailed, a line in Host::dialogRefusals).  An unchecked
// action hands such entries back as typed (an empty integer box as Nil), so
// that a command's own checks are reached.
#include "callbacks.h"

#include "dialog_box.h"

#include <cmath>
#include <stdexcept>

namespace zantiq::host {

namespace {

// The most cells xlCoerce hands back as one array, and xlSet writes in one
// call: far more than a dialog command's ranges, far less than a sheet.
constexpr std::size_t kMaxRangeCells = std::size_t{1} << 20;

// A one-area reference record of the current sheet.
XLOPER SheetReference(const Area& area)
{
    XLOPER reference{};
    reference.xltype = xltypeSRef;
    reference.val.sref.count = 1;
    reference.val.sref.ref = XLREF{area.firstRow, area.lastRow, area.firstColumn, area.lastColumn};
    return reference;
}

Area AreaOf(const XLREF& ref)
{
    return Normalised(Area{ref.rwFirst, ref.rwLast, ref.colFirst, ref.colLast});
}

// An optional boolean argument; FALSE when omitted, nothing when it does
// not convert.
std::optional<bool> OptionalFlag(int count, XLOPER** arguments, int index)
{
    if (IsOmitted(count, arguments, index))
        return false;
    return CoerceToBoolean(*arguments[index]);
}

// An optional count argument, its fraction dropped as the host's text
// functions drop it; `omitted` when left out, nothing when it does not
// convert.
std::optional<double> OptionalCount(int count, XLOPER** arguments, int index, double omitted)
{
    if (IsOmitted(count, arguments, index))
        return omitted;
    std::optional<double> number = CoerceToNumber(*arguments[index]);
    if (!number)
        return std::nullopt;
    return std::trunc(*number);
}

// A value as a cell holds it: numbers that are not finite become #NUM!.
std::optional<Value> CellValue(const XLOPER& value)
{
    switch (BaseType(value)) {
    case xltypeNum:
        return std::isfinite(value.val.num) ? Value::Number(value.val.num) : Value::Error(xlerrNum);
    case xltypeInt: return Value::Number(value.val.w);
    case xltypeBool: return Value::Boolean(value.val.xbool != 0);
    case xltypeErr: return Value::Error(value.val.err);
    case xltypeStr:
        if (value.val.str == nullptr)
            return std::nullopt;
        return Value::Text(CountedText(value.val.str));
    case xltypeNil:
    case xltypeMissing: return Value::Empty();
    default: return std::nullopt;
    }
}

// Why an integer or number edit box refuses `text`; empty when it takes it.
std::string EntryRefusal(int code, const std::string& text)
{
    if (code != kIntegerEdit && code != kNumberEdit)
        return {};
    if (text.empty())
        return code == kIntegerEdit ? "an integer box takes no empty entry" : std::string();
    XLOPER typed{};
    RecordTexts texts;
    std::optional<double> number;
    if (texts.Text(text, typed))
        number = CoerceToNumber(typed);
    if (!number || !std::isfinite(*number))
        return code == kIntegerEdit ? "it is no integer" : "it is no number";
    if (code == kIntegerEdit && *number != std::floor(*number))
        return "it is no integer";
    if (code == kIntegerEdit && (*number < -32768.0 || *number > 32767.0))
        return "it is outside -32768..32767";
    return {};
}

// The label of an edit box: its own text, else the static text before it,
// without the "&" of its access key.
std::string EditBoxLabel(const host::DialogBox& box, std::size_t index)
{
    if (!box.items[index].text.empty())
        return ShownName(box.items[index].text);
    for (std::size_t i = index; i-- > 0;) {
        if (box.items[i].code == kStaticText)
            return ShownName(box.items[i].text);
        if (IsEditBox(box.items[i].code))
            break;
    }
    return {};
}

// An edit box's entry as the dialog box gives it back: a reference edit
// box's in R1C1 style, an integer edit box's as a number when it reads as
// an integer of the box's range; empty ones of these as Nil; any other
// entry as the text typed.  False for a text longer than a counted string.
bool EntryRecord(int code, const std::string& text, RecordTexts& texts, XLOPER& entry)
{
    entry = XLOPER{};
    if ((code == kReferenceEdit || code == kIntegerEdit) && text.empty()) {
        entry.xltype = xltypeNil;
        return true;
    }
    if (code == kReferenceEdit) {
        if (std::optional<ParsedReference> parsed = ParseAnyReference(text))
            return texts.Text(ReferenceText(parsed->areas, false, parsed->documentName), entry);
    }
    if (code == kIntegerEdit) {
        XLOPER typed{};
        if (!texts.Text(text, typed))
            return false;
        std::optional<double> number = CoerceToNumber(typed);
        if (number && *number == std::floor(*number) && *number >= -32768.0 && *number <= 32767.0) {
            entry.xltype = xltypeNum;
            entry.val.num = *number;
            return true;
        }
    }
    return texts.Text(text, entry);
}

// Why the host refuses an action's typing: into a row outside the box's
// items (rows 1 to rows - 1) or into one that is no edit box; empty when
// every row typed into is an edit box.
std::string TypingRefusal(const host::DialogBox& box, const DialogAction& action, std::size_t rows)
{
    for (const auto& entry : action.entries) {
        int row = entry.first;
        if (row < 1 || static_cast<std::size_t>(row) >= rows)
            return "the dialog action types into row " + std::to_string(row) + ", outside the items of rows 1.." +
                   std::to_string(rows - 1);
        if (!IsEditBox(box.items[row - 1].code))
            return "the dialog action types into row " + std::to_string(row) + ", item " +
                   std::to_string(box.items[row - 1].code) + ", which is not an edit box";
    }
    return {};
}

// The row of the button that closes the box with OK: the default OK button,
// else the first OK button; 0 when the box has none.
std::size_t OkButtonRow(const host::DialogBox& box, std::size_t rows)
{
    for (std::size_t row = 1; row < rows; ++row) {
        if (box.items[row - 1].code == kDefaultOkButton)
            return row;
    }
    for (std::size_t row = 1; row < rows; ++row) {
        if (box.items[row - 1].code == kOkButton)
            return row;
    }
    return 0;
}

// What keeps the entries from being handed back: an entry the box refuses
// (the host refuses the action), or one too long for the answer (the call
// fails).
struct EntryProblem {
    bool refused = false;
    std::string reason;
};

// Each edit box's entry written into column 6 of its row of `cells`, the
// definition's cells of `columns` columns: the last text typed into it, or
// its initial value, kept as it is unless it is the text of a reference or
// an integer, which reads as that entry typed would.  An integer or number
// box checks its entry unless the action is unchecked.
std::optional<EntryProblem> WriteEntries(const host::DialogBox& box, const DialogAction& action,
                                         std::size_t rows, std::size_t columns, std::vector<XLOPER>& cells,
                                         RecordTexts& texts)
{
    for (std::size_t row = 1; row < rows; ++row) {
        int code = box.items[row - 1].code;
        if (!IsEditBox(code))
            continue;
        XLOPER& entry = cells[row * columns + 6];
        const std::string* typed = nullptr;
        for (const auto& [typedRow, text] : action.entries) {
            if (static_cast<std::size_t>(typedRow) == row)
                typed = &text;  // the last typing counts
        }
        if (typed == nullptr && (BaseType(entry) != xltypeStr || (code != kReferenceEdit && code != kIntegerEdit)))
            continue;
        const std::string& text = typed != nullptr ? *typed : box.items[row - 1].initial;
        if (!action.unchecked) {
            std::string refusal = EntryRefusal(code, text);
            if (!refusal.empty()) {
                std::string label = EditBoxLabel(box, row - 1);
                return EntryProblem{true, "row " + std::to_string(row) + (label.empty() ? "" : " (" + label + ")") +
                                              " refuses \"" + text + "\": " + refusal};
            }
        }
        if (!EntryRecord(code, text, texts, entry))
            return EntryProblem{false, "the entry of row " + std::to_string(row) + " is longer than 255 characters"};
    }
    return std::nullopt;
}

}  // namespace

bool RecordTexts::Text(std::string_view text, XLOPER& target)
{
    if (text.size() > 255)
        return false;
    std::string& counted = texts_.emplace_back(1, static_cast<char>(text.size()));
    counted.append(text);
    target = XLOPER{};
    target.xltype = xltypeStr;
    target.val.str = counted.data();
    return true;
}

bool CellRecord(const Value& cell, RecordTexts& texts, XLOPER& target)
{
    target = XLOPER{};
    switch (cell.kind) {
    case Value::Kind::Empty: target.xltype = xltypeNil; return true;
    case Value::Kind::Number:
        target.xltype = xltypeNum;
        target.val.num = cell.number;
        return true;
    case Value::Kind::Boolean:
        target.xltype = xltypeBool;
        target.val.xbool = cell.boolean ? 1 : 0;
        return true;
    case Value::Kind::Error:
        target.xltype = xltypeErr;
        target.val.err = cell.error;
        return true;
    case Value::Kind::Text: return texts.Text(cell.text, target);
    case Value::Kind::Array: return false;  // a cell never holds one
    }
    return false;
}

std::optional<SheetAreas> ReadReference(Host& host, const XLOPER& reference, std::string& why)
{
    SheetAreas sheet;
    switch (BaseType(reference)) {
    case xltypeSRef:
        sheet.document = host.workbook.Active();
        if (sheet.document == nullptr) {
            why = "a reference to the active sheet, and no document is open";
            return std::nullopt;
        }
        sheet.areas.push_back(AreaOf(reference.val.sref.ref));
        return sheet;
    case xltypeRef: {
        const XLMREF* list = reference.val.mref.lpmref;
        if (list == nullptr || list->count == 0) {
            why = "a reference without areas";
            return std::nullopt;
        }
        IDSHEET id = reference.val.mref.idSheet;
        if (id <= 0xFFFFFFFFu)
            sheet.document = host.workbook.FindSheet(static_cast<std::uint32_t>(id));
        if (sheet.document == nullptr) {
            why = "a reference to sheet " + std::to_string(id) + ", which is not open";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < list->count; ++i)
            sheet.areas.push_back(AreaOf(AreaOfList(*list, i)));
        return sheet;
    }
    default: why = "not a reference"; return std::nullopt;
    }
}

int ReferenceValues(Host& host, const XLOPER& reference, RecordTexts& texts, std::vector<XLOPER>& cells,
                    XLOPER& value, std::string& why)
{
    std::optional<SheetAreas> sheet = ReadReference(host, reference, why);
    if (!sheet)
        return xlretFailed;
    if (sheet->areas.size() != 1) {
        why = "a reference of several areas has no one array of values";
        return xlretFailed;
    }
    const Area& area = sheet->areas[0];
    if (area.Rows() > 0xFFFF || area.Rows() * area.Columns() > kMaxRangeCells) {
        why = "a reference of more cells than this host hands back as one array";
        return xlretFailed;
    }
    const Document& document = *sheet->document;
    if (area.Rows() == 1 && area.Columns() == 1) {
        if (CellRecord(document.Cell(area.firstRow, area.firstColumn), texts, value))
            return xlretSuccess;
        why = "a cell's text is longer than a counted string holds";
        return xlretFailed;
    }
    cells.assign(area.Rows() * area.Columns(), XLOPER{});
    std::size_t at = 0;
    for (std::size_t row = area.firstRow; row <= area.lastRow; ++row) {
        for (std::size_t column = area.firstColumn; column <= area.lastColumn; ++column) {
            if (!CellRecord(document.Cell(row, column), texts, cells[at++])) {
                why = "a cell's text is longer than a counted string holds";
                return xlretFailed;
            }
        }
    }
    value = XLOPER{};
    value.xltype = xltypeMulti;
    value.val.array.lparray = cells.data();
    value.val.array.rows = static_cast<WORD>(area.Rows());
    value.val.array.columns = static_cast<WORD>(area.Columns());
    return xlretSuccess;
}

// xlSheetId(name): the sheet of the open document `name` (ignoring case),
// or without a name the active one, as an xltypeRef without areas.
int Callbacks::SheetId(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why)
{
    if (count > 1)
        return xlretInvCount;
    const Document* document = nullptr;
    if (IsOmitted(count, arguments, 0)) {
        document = host.workbook.Active();
        if (document == nullptr) {
            why = "no document is open";
            return xlretFailed;
        }
    } else {
        if (!IsText(arguments[0]))
            return xlretInvXloper;
        std::string name = CountedText(arguments[0]->val.str);
        document = host.workbook.Find(name);
        if (document == nullptr) {
            why = "no document named " + name + " is open";
            return xlretFailed;
        }
    }
    if (result != nullptr) {
        *result = XLOPER{};
        result->xltype = xltypeRef;
        result->val.mref.lpmref = nullptr;
        result->val.mref.idSheet = document->sheetId;
    }
    return xlretSuccess;
}

// xlfGetWindow(type, window): type 1 is the name of the document in the
// window (the active one, or the one named); #N/A without a document,
// #VALUE! for other types and unknown windows.
int Callbacks::GetWindow(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 1 || count > 2)
        return xlretInvCount;
    std::optional<double> type = IsOmitted(count, arguments, 0) ? std::nullopt : CoerceToNumber(*arguments[0]);
    if (!type || *type != 1.0) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    const Document* document = host.workbook.Active();
    if (!IsOmitted(count, arguments, 1)) {
        std::optional<std::string> window = CoerceToText(*arguments[1]);
        document = window ? host.workbook.Find(*window) : nullptr;
        if (document == nullptr) {
            SetError(result, xlerrValue);
            return xlretSuccess;
        }
    }
    if (document == nullptr) {
        SetError(result, xlerrNA);
        return xlretSuccess;
    }
    if (document->name.size() > 255) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    if (result != nullptr)
        host.FillText(document->name, *result);
    return xlretSuccess;
}

// xlfSelection: the selection of the active document.
int Callbacks::Selection(Host& host, XLOPER* result, int count, XLOPER**, std::string&)
{
    if (count != 0)
        return xlretInvCount;
    const Document* document = host.workbook.Active();
    if (document == nullptr) {
        SetError(result, xlerrNA);
        return xlretSuccess;
    }
    if (result == nullptr)
        return xlretSuccess;
    host.FillReference(document->sheetId, host.workbook.Selection(), *result);
    return xlretSuccess;
}

// xlfReftext(reference, a1): the reference as text, in A1 style when a1 is
// TRUE, else R1C1; an external reference (xltypeRef) with its document's
// prefix, an internal one (xltypeSRef) without.
int Callbacks::Reftext(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 1 || count > 2)
        return xlretInvCount;
    std::string why;
    std::optional<SheetAreas> sheet;
    if (!IsOmitted(count, arguments, 0))
        sheet = ReadReference(host, *arguments[0], why);
    std::optional<bool> a1 = OptionalFlag(count, arguments, 1);
    if (!sheet || !a1) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    bool external = BaseType(*arguments[0]) == xltypeRef;
    std::string text = ReferenceText(sheet->areas, *a1, external ? sheet->document->name : std::string());
    if (text.size() > 255) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    if (result != nullptr)
        host.FillText(text, *result);
    return xlretSuccess;
}

// xlfTextref(text, a1): the reference a text names, read in A1 style when
// a1 is TRUE, else R1C1; #REF! for a text that names none.
int Callbacks::Textref(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 1 || count > 2)
        return xlretInvCount;
    std::optional<bool> a1 = OptionalFlag(count, arguments, 1);
    if (!a1) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    std::optional<std::string> text;
    if (!IsOmitted(count, arguments, 0))
        text = CoerceToText(*arguments[0]);
    std::optional<ParsedReference> parsed;
    if (text)
        parsed = ParseReference(*text, *a1);
    const Document* document = nullptr;
    if (parsed)
        document = parsed->documentName.empty() ? host.workbook.Active() : host.workbook.Find(parsed->documentName);
    if (document == nullptr) {
        SetError(result, xlerrRef);
        return xlretSuccess;
    }
    if (result == nullptr)
        return xlretSuccess;
    if (parsed->documentName.empty() && parsed->areas.size() == 1)
        *result = SheetReference(parsed->areas[0]);
    else
        host.FillReference(document->sheetId, parsed->areas, *result);
    return xlretSuccess;
}

// xlfFind(find, within, start): where `find` first occurs in `within` from
// position `start` (1 when omitted), case-sensitive, counted from 1; #VALUE!
// when it does not, or `start` is outside the text.
int Callbacks::Find(Host&, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 2 || count > 3)
        return xlretInvCount;
    std::optional<std::string> find, within;
    if (!IsOmitted(count, arguments, 0))
        find = CoerceToText(*arguments[0]);
    if (!IsOmitted(count, arguments, 1))
        within = CoerceToText(*arguments[1]);
    std::optional<double> start = OptionalCount(count, arguments, 2, 1.0);
    if (!find || !within || !start || *start < 1.0 || *start > static_cast<double>(within->size())) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    std::size_t at = within->find(*find, static_cast<std::size_t>(*start) - 1);
    if (at == std::string::npos) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    SetNumber(result, static_cast<double>(at + 1));
    return xlretSuccess;
}

// xlfLeft(text, n): the first n characters (1 when omitted; all of them
// when the text is shorter); #VALUE! for a negative n.
int Callbacks::Left(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 1 || count > 2)
        return xlretInvCount;
    std::optional<std::string> text;
    if (!IsOmitted(count, arguments, 0))
        text = CoerceToText(*arguments[0]);
    std::optional<double> length = OptionalCount(count, arguments, 1, 1.0);
    if (!text || !length || *length < 0.0) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    if (*length < static_cast<double>(text->size()))
        text->resize(static_cast<std::size_t>(*length));
    if (result != nullptr)
        host.FillText(*text, *result);
    return xlretSuccess;
}

// xlSet(reference, value): writes constants into one area.  A single value
// fills every cell; an array goes cell by cell, one row repeated down, one
// column repeated right, #N/A past a smaller array, cut at the area; Nil
// cells and an omitted value clear.  A protected document is left as it is.
int Callbacks::Set(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why)
{
    if (count < 1 || count > 2)
        return xlretInvCount;
    if (arguments[0] == nullptr)
        return xlretInvXloper;
    WORD referenceType = BaseType(*arguments[0]);
    if (referenceType != xltypeSRef && referenceType != xltypeRef) {
        why = "the first argument is not a reference";
        return xlretInvXloper;
    }
    std::optional<SheetAreas> sheet = ReadReference(host, *arguments[0], why);
    if (!sheet)
        return xlretFailed;
    if (sheet->areas.size() != 1) {
        why = "a reference of several areas";
        return xlretInvXloper;
    }
    Document& document = *sheet->document;
    const Area area = sheet->areas[0];

    // Every value is read before any cell is written.
    bool clear = IsOmitted(count, arguments, 1);
    Value single;
    std::vector<Value> array;
    std::size_t arrayRows = 0, arrayColumns = 0;
    if (!clear) {
        const XLOPER& value = *arguments[1];
        if (BaseType(value) == xltypeMulti) {
            arrayRows = value.val.array.rows;
            arrayColumns = value.val.array.columns;
            if (value.val.array.lparray == nullptr || arrayRows == 0 || arrayColumns == 0) {
                why = "an array without cells";
                return xlretInvXloper;
            }
            array.reserve(arrayRows * arrayColumns);
            for (std::size_t i = 0; i < arrayRows * arrayColumns; ++i) {
                std::optional<Value> cell = CellValue(value.val.array.lparray[i]);
                if (!cell) {
                    why = "an array cell that is not a constant";
                    return xlretInvXloper;
                }
                array.push_back(std::move(*cell));
            }
        } else {
            std::optional<Value> cell = CellValue(value);
            if (!cell) {
                why = "a value that is not a constant";
                return xlretInvXloper;
            }
            single = std::move(*cell);
            clear = single.kind == Value::Kind::Empty;
        }
    }
    if (document.isProtected) {
        why = document.name + " is protected";
        return xlretFailed;
    }
    if (!clear && area.Rows() * area.Columns() > kMaxRangeCells) {
        why = "more cells than this host writes in one call";
        return xlretFailed;
    }

    if (clear) {
        document.Clear(area);
    } else {
        const Value missing = Value::Error(xlerrNA);
        for (std::size_t row = 0; row < area.Rows(); ++row) {
            for (std::size_t column = 0; column < area.Columns(); ++column) {
                const Value* cell = &single;
                if (!array.empty()) {
                    std::size_t r = arrayRows == 1 ? 0 : row;
                    std::size_t c = arrayColumns == 1 ? 0 : column;
                    cell = r < arrayRows && c < arrayColumns ? &array[r * arrayColumns + c] : &missing;
                }
                document.SetCell(area.firstRow + row, area.firstColumn + column, *cell);
            }
        }
    }
    SetBoolean(result, true);
    if (host.observers.onSet)
        host.observers.onSet(ReferenceText({area}, true, document.name));
    return xlretSuccess;
}

int Callbacks::RefuseAction(Host& host, const host::DialogBox& box, const std::string& reason, std::string& why)
{
    why = reason;
    std::string line = "dialog box \"" + box.title + "\": " + why;
    host.dialogRefusals.push_back(line);
    host.Diagnose(line);
    return xlretFailed;
}

// xlfDialogBox(definition): shows the box and takes the next scripted
// action: Cancel answers FALSE; OK a copy of the definition with each edit
// box's entry in column 6 and the closing OK button's row in row 0.  An
// action that types into a row that is no edit box fails the call.
int Callbacks::DialogBox(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why)
{
    if (count != 1)
        return xlretInvCount;
    if (arguments[0] == nullptr)
        return xlretInvXloper;
    const XLOPER& definition = *arguments[0];
    std::optional<host::DialogBox> box = ReadDialogBox(definition, why);
    if (!box)
        return xlretFailed;
    // The box as read, with what the user does in it (Cancel when nothing is queued).
    if (host.observers.onDialogBox)
        host.observers.onDialogBox(*box, host.answers.dialogActions.empty() ? DialogAction{false, {}, false}
                                                                            : host.answers.dialogActions.front());
    if (host.observers.onDialog)
        host.observers.onDialog(DrawDialogBox(*box));

    DialogAction action;
    action.ok = false;  // nothing scripted: the user cancels
    if (!host.answers.dialogActions.empty()) {
        action = std::move(host.answers.dialogActions.front());
        host.answers.dialogActions.pop_front();
    }
    if (!action.ok) {
        SetBoolean(result, false);
        return xlretSuccess;
    }

    const std::size_t rows = definition.val.array.rows;
    const std::size_t columns = definition.val.array.columns;
    if (std::string refusal = TypingRefusal(*box, action, rows); !refusal.empty())
        return RefuseAction(host, *box, refusal, why);
    const std::size_t okRow = OkButtonRow(*box, rows);
    if (okRow == 0)
        return RefuseAction(host, *box, "the dialog action closes with OK a box that has no OK button", why);

    // The answer: the definition's cells with the entries in column 6,
    // copied into host memory with every string.
    std::vector<XLOPER> cells(definition.val.array.lparray, definition.val.array.lparray + rows * columns);
    RecordTexts texts;
    if (std::optional<EntryProblem> problem = WriteEntries(*box, action, rows, columns, cells, texts)) {
        if (problem->refused)
            return RefuseAction(host, *box, problem->reason, why);
        why = problem->reason;
        host.Diagnose("dialog box \"" + box->title + "\": " + why);
        return xlretFailed;
    }
    cells[6] = XLOPER{};
    cells[6].xltype = xltypeNum;
    cells[6].val.num = static_cast<double>(okRow);

    XLOPER copy{};
    copy.xltype = xltypeMulti;
    copy.val.array.lparray = cells.data();
    copy.val.array.rows = definition.val.array.rows;
    copy.val.array.columns = definition.val.array.columns;
    XLOPER answer{};
    if (!host.FillCopy(copy, answer)) {
        why = "the dialog definition holds a cell that is not a value";
        return xlretInvXloper;
    }
    if (result != nullptr)
        *result = answer;
    else
        host.Release(answer);
    return xlretSuccess;
}

}  // namespace zantiq::host
