// The dialog commands: their dialog tables in the host's dialog-definition
// layout, the dialog runner, the persistent references that the commands
// read and write with the checks made on them, and the command drivers.
#pragma once

#include "bridge.h"

namespace zantiq::dialogs {

constexpr WORD kDialogColumns = 7;
// The column of an item's initial value and, in the answer of the dialog
// box, of its result.
constexpr WORD kValueColumn = 6;

// The dialog tables, each prepared at start-up.
extern const bridge::TextTable DiagonalizeDialog;     // 8 rows
extern const bridge::TextTable PolyFitDialog;         // 13 rows
extern const bridge::TextTable SplineFitDialog;       // 11 rows
extern const bridge::TextTable SGSmoothingDialog;     // 13 rows
extern const bridge::TextTable WtsSmoothingDialog;    // 11 rows
extern const bridge::TextTable MODensityDialog;       // 11 rows
extern const bridge::TextTable CalcSplineDialog;      // 13 rows
extern const bridge::TextTable AboutDialog;           // 8 rows
extern const bridge::TextTable CustomFitDialog;       // 11 rows

// ==== Persistent records (references.cpp) ================================
// The input range read last and the output range of a command: each a
// reference record with its own one-area list.
extern XLOPER InputReference;
extern XLOPER OutputReference;
extern XLMREF InputReferenceList;
extern XLMREF OutputReferenceList;
// The active sheet of the command running or run last: only its sheet
// identifier is used, for a reference typed without a sheet.
extern XLOPER ActiveSheetId;
// The name of the document in the active window when the command started:
// a string record over the add-in's own copy of the name (the host's value
// is given back at once), so that it outlives the command's host calls.
extern XLOPER ActiveDocumentName;
// The copy: a length byte, up to 255 characters and a NUL.
constexpr std::size_t kDocumentNameBytes = 257;
extern char ActiveDocumentText[kDocumentNameBytes];

// ==== Dialog definitions (dialog_definition.cpp) =========================
// Fills `definition` with an array of rows x 7 cells over `table`: a cell
// is the table's own counted string, or empty (xltypeNil) for a string of
// length 0; no cell is a number.  The cells lie in one block that the
// caller releases with FreeBlock once the dialog box has closed.  Returns
// false after message 0 (the array pointer is then none).  `rows` is at
// most the table's row count.
bool BuildDialogDefinition(XLOPER& definition, const bridge::TextTable& table, WORD rows);

// Makes `text` (a string record) the initial value of item `row` of a
// built definition.  The text is not copied: it must stay valid until the
// dialog box has closed.  The row is one of the table's.
void SetDialogInitText(const XLOPER& text, XLOPER& definition, WORD row);

// The initial texts of a command's dialog box from one call of
// SelectionReferenceTexts: the selection's text into item `selectionRow`,
// and the text of the cell `distance` beyond the selection into item
// `beyondRow`.  A row of 0 (the box itself) takes no text.
struct InitialTexts {
    WORD distance;
    WORD selectionRow;
    WORD beyondRow;
};
// A command makes at most this many calls.
constexpr WORD kMaxInitialTextCalls = 2;

// The first steps of every dialog command: the active sheet is checked,
// the definition built from the first `rows` rows of `table`, the initial
// texts made (`count` calls as `texts` say) and set, and the dialog box
// shown; the texts and the definition are released as soon as it closes.
// Returns true when the user confirmed the box: `answer` then holds the
// host's result, an array of the definition's shape, which the caller gives
// back with xlFree.  False when the command stops there (message 3 for no
// active sheet, message 0 for no memory, nothing for Cancel), with nothing
// held.
bool RunCommandDialog(const bridge::TextTable& table, WORD rows, const InitialTexts* texts, WORD count,
                      XLOPER& answer);

// The value of item `row` in the answer of a dialog box; none when the
// answer has no such cell.
const XLOPER* DialogEntry(const XLOPER& answer, WORD row);

// ==== The active sheet (active_sheet.cpp) ================================
// Sets ActiveSheetId and ActiveDocumentName from the active window.
// Returns false after message 3 when there is no active sheet, or without
// a message when the active window's document has no name as text.
bool CheckActiveSheet();

// ==== Reference texts (selection_texts.cpp) ==============================
// Fills `first` with the A1 text of the current selection and `second`
// with the text of the single cell `distance` beyond it: to its right when
// the selection is taller than wide, else below it.  Each text loses the
// active document's prefix (StripActiveSheetPrefix).  A text that is not
// made (the cell would lie beyond the sheet, or the host gave no text) is
// left empty (xltypeNil), without a message.  The texts are the host's:
// the caller gives back the ones of type xltypeStr with xlFree.  Returns
// false after message 4, with both records empty, when the selection is
// not one area.
bool SelectionReferenceTexts(XLOPER& first, XLOPER& second, WORD distance);

// Shortens the reference text `text` (a string record) in place when it
// starts with the active window's document name and "!".
void StripActiveSheetPrefix(XLOPER& text);

// ==== References from the dialog box (dialog_reference.cpp) ==============
// True for a reference of one area: xltypeSRef, or xltypeRef whose list
// holds one area.
bool IsSingleAreaReference(const XLOPER& reference);

// Reads the entry of item `row` of the dialog answer, an R1C1 text, into
// `record` (InputReference or OutputReference): its area, and its sheet,
// or the active sheet's when the text names none.  Returns false after
// message 4 when the entry is empty, not a reference or of several areas;
// the record then keeps what it held.
bool ReadDialogReference(XLOPER& record, const XLOPER& answer, WORD row);

// ==== The output area (output_area.cpp) ==================================
// The input ranges that a command has read, kept for its duration so that
// its output is tested against each of them.
constexpr WORD kMaxInputRanges = 3;
struct InputRanges {
    WORD count;
    IDSHEET sheets[kMaxInputRanges];
    XLREF areas[kMaxInputRanges];
};

// Adds the range now in `reference` (a one-area xltypeRef) to `inputs`.
void KeepInputRange(InputRanges& inputs, const XLOPER& reference);
// Adds the area `area` of sheet `sheet` to `inputs` (the cell of a custom
// fit's model macro, which the fit reads as it reads its ranges).
void KeepInputArea(InputRanges& inputs, IDSHEET sheet, const XLREF& area);

// True when the two areas share a cell.
bool AreasShareACell(const XLREF& first, const XLREF& second);

// The area of `rows` x `columns` (at least 1 each) from the top-left cell
// of `output` (an xltypeRef), cut at the sheet's last row and column: the
// cells a result of that size would cover on the sheet.
XLREF ResultArea(const XLOPER& output, unsigned rows, unsigned columns);

// True after message 5 when `output` (an xltypeRef) shares a cell with any
// range of `inputs` on the same sheet; false otherwise, without a message.
bool OutputOverlapsInput(const InputRanges& inputs, const XLOPER& output);

// Resizes the area of `output` to `rows` x `columns` from its top-left
// cell, which stays.  Returns false after message 4, the area unchanged,
// when that would pass the sheet's last row or column (or the result has no
// cells).
bool FitOutputToResult(XLOPER& output, WORD rows, WORD columns);

// ==== The output checked before the computation (output_checks.cpp) =====
// Reads the output entry of item `outputRow` into OutputReference and
// checks it before anything is computed, so that a command refuses a bad
// output before its work, not after.  False after message 4 when the entry
// is not one area, message 36 when its document is protected (the host
// would write nothing there), message 5 when the area of `rows` x
// `columns` from its top-left cell shares a cell with an input range.  A
// command that cannot know its result's size passes 1 x 1: every result
// covers the top-left cell; the write tests the fitted area again.
bool CheckOutputEntry(const XLOPER& answer, WORD outputRow, const InputRanges& inputs, unsigned rows = 1,
                      unsigned columns = 1);

// True after message 36 when the host says that the document of `output`
// (an xltypeRef) is protected.  A document the host does not name, or
// whose protection it does not tell, counts as unprotected: the write's
// own answer then tells.
bool OutputDocumentProtected(const XLOPER& output);

// The text of `reference` as the host writes it in A1 style, into `text`
// (at most `bytes` - 1 characters and a NUL); "?" when the host gives none.
const char* ReferenceField(const XLOPER& reference, char* text, std::size_t bytes);

// ==== Range values (range_values.cpp) ====================================
// A new FP block of the values of a range, as xlCoerce gives them (an
// array; a range of one cell gives its value).  An empty cell counts as 0.
// None after message 6 for a single cell, message 23 for more than
// kMaxRangeCells cells, message 0 for no memory, message 7 for a cell that is not a
// number (text, boolean, error).  The caller releases the block with
// FreeBlock.
FP* ReadRangeValues(const XLOPER& values);

// Reads the range of item `row` of the dialog answer: the reference into
// InputReference, kept in `inputs`, and its values into a new FP block
// (ReadRangeValues).  None after message 4 for a bad entry or a range whose
// values the host cannot give, or after the messages of ReadRangeValues.
FP* ReadInputRange(const XLOPER& answer, WORD row, InputRanges& inputs);

// The integer typed into item `row` of the dialog answer, converted by the
// host.  False, without a message, when the entry is empty or the host
// cannot convert it to a 16-bit integer.
bool ReadIntegerField(const XLOPER& answer, WORD row, short& value);

// ==== Output (write_result.cpp) ==========================================
// Writes the worksheet function's result `result` into OutputReference,
// which CheckOutputEntry has read: an array fitted to its size from the
// top-left cell, an error value over the whole area as typed.  Nothing is
// written when the array does not fit on the sheet (message 4), the output
// overlaps an input (message 5) or the host refuses the write (message
// 39).  A result array is released through XLAUTOFREE in every case;
// ErrorResult is static and stays.  True only when a result array was
// written: an error value written, or nothing written, is false.  None
// (the function had no value) writes nothing and is false.
bool WriteResult(XLOPER* result, const InputRanges& inputs);

// What a command answers the host: 1 when it wrote its result, 0 when it
// stopped or failed, as the host's own commands answer FALSE.
inline short CommandAnswer(bool written)
{
    return written ? 1 : 0;
}

// ==== Drivers (range_commands.cpp) =======================================
// The worksheet functions that the generic drivers call.
using OneRangeFunction = XLOPER* (HOSTAPI*)(FP* input);
using TwoRangeFunction = XLOPER* (HOSTAPI*)(FP* first, FP* second);

// A command of one input range: the dialog box of `table` (`rows` rows)
// with the selection in item `inputRow` and the cell beyond it in
// `outputRow`; `function` of the range read from `inputRow`; its result
// written at the range of `outputRow`, which is checked before the
// function runs.  Returns 1 when the result was written, 0 otherwise (the
// command stopped at its dialog box, refused an entry, the function
// failed or the write was refused: each after its message, but Cancel).
short RunOneRangeCommand(OneRangeFunction function, const bridge::TextTable& table, WORD rows,
                         WORD inputRow, WORD outputRow);

// A command of two input ranges: the selection in `firstRow`, the cell 1
// beyond in `secondRow`, the cell 2 beyond in `outputRow`; `function` of
// the two ranges, first input first.  Returns as RunOneRangeCommand.
short RunTwoRangeCommand(TwoRangeFunction function, const bridge::TextTable& table, WORD rows, WORD firstRow,
                         WORD secondRow, WORD outputRow);

}  // namespace zantiq::dialogs
