// The dialog tables of the commands and of the About box.  Every cell is a
// text, numbers included; row 0 describes the box, the other rows its items
// (type, x, y, width, height, label, initial value).
#include "dialogs.h"

namespace zantiq::dialogs {

namespace {

// Room for the longest text with its leading blank and its NUL. The first line of the About box
// takes 45 characters, 46 bytes with the NUL, so two bytes are spare. A literal that does not fit
// in 48 bytes is a compile error, not a cut text.
constexpr WORD kCellWidth = 48;
using DialogRow = char[kDialogColumns][kCellWidth];

// Rows count from 0 with the box itself, and entries are read back by that number, so here the
// ranges sit in rows 2 and 4, each after its label. The blank that opens each text is the place of
// its length byte: BuildDialogDefinition reads the first byte as a count, and a lone blank stands
// for an empty text, which becomes a nil cell.
DialogRow DiagonalizeCells[8] = {
    {" ZANTIQ.HLP!1", " ", " ", " 380", " 110", " Diagonalize", " "},
    {" 5", " 15", " 15", " ", " ", " &Input range", " "},
    {" 10", " 185", " 10", " 160", " ", " ", " "},
    {" 5", " 15", " 45", " ", " ", " &Output range", " "},
    {" 10", " 185", " 40", " 160", " ", " ", " "},
    {" 1", " 15", " 75", " 88", " ", " OK", " "},
    {" 2", " 135", " 75", " 88", " ", " Cancel", " "},
    {" 24", " 260", " 75", " 88", " ", " Help", " "},
};

// The Input frame in row 1 takes no entry but still uses up a row number, so the ranges are in
// rows 3, 5 and 7. The frame runs from y 15 to 15 + 80 = 95, and the output box at y 100 stays
// below it.
DialogRow MODensityCells[11] = {
    {" ZANTIQ.HLP!6", " ", " ", " 350", " 180", " MO Density", " "},
    {" 14", " 15", " 15", " 300", " 80", " Input", " "},
    {" 5", " 25", " 35", " ", " ", " &Coefs range", " "},
    {" 10", " 135", " 30", " 160", " ", " ", " "},
    {" 5", " 25", " 65", " ", " ", " O&cc range", " "},
    {" 10", " 135", " 60", " 160", " ", " ", " "},
    {" 5", " 25", " 105", " ", " ", " &Output range", " "},
    {" 10", " 135", " 100", " 160", " ", " ", " "},
    {" 1", " 15", " 140", " 88", " ", " OK", " "},
    {" 2", " 125", " 140", " 88", " ", " Cancel", " "},
    {" 24", " 240", " 140", " 88", " ", " Help", " "},
};

// Row 7 is the order, a number box that opens with 2; the ranges are in rows 3, 5 and 9. The
// ampersand marks a label's access key, and Order uses its r because Output has the O.
DialogRow PolyFitCells[13] = {
    {" ZANTIQ.HLP!2", " ", " ", " 380", " 180", " Polynomial Fit", " "},
    {" 14", " 15", " 15", " 350", " 100", " &Input", " "},
    {" 5", " 25", " 35", " ", " ", " &Xvar range", " "},
    {" 10", " 185", " 30", " 160", " ", " ", " "},
    {" 5", " 25", " 65", " ", " ", " &Yvar range", " "},
    {" 10", " 185", " 60", " 160", " ", " ", " "},
    {" 5", " 25", " 95", " ", " ", " O&rder", " "},
    {" 7", " 185", " 90", " 40", " ", " ", " 2"},
    {" 5", " 25", " 130", " ", " ", " &Output range", " "},
    {" 10", " 185", " 125", " 160", " ", " ", " "},
    {" 1", " 30", " 155", " 88", " ", " OK", " "},
    {" 2", " 150", " 155", " 88", " ", " Cancel", " "},
    {" 24", " 270", " 155", " 88", " ", " Help", " "},
};

// The range boxes end at x 135 + 160 = 295, inside the frame's right edge at 15 + 300 = 315.
// Widening one means checking the frame and the box width of 350 too.
DialogRow SplineFitCells[11] = {
    {" ZANTIQ.HLP!3", " ", " ", " 350", " 180", " Spline Fitting", " "},
    {" 14", " 15", " 15", " 300", " 75", " Input", " "},
    {" 5", " 25", " 35", " ", " ", " &Xvar range", " "},
    {" 10", " 135", " 30", " 160", " ", " ", " "},
    {" 5", " 25", " 65", " ", " ", " &Yvar range", " "},
    {" 10", " 135", " 60", " 160", " ", " ", " "},
    {" 5", " 25", " 110", " ", " ", " &Output range", " "},
    {" 10", " 135", " 105", " 160", " ", " ", " "},
    {" 1", " 15", " 140", " 88", " ", " OK", " "},
    {" 2", " 125", " 140", " 88", " ", " Cancel", " "},
    {" 24", " 240", " 140", " 88", " ", " Help", " "},
};

DialogRow WtsSmoothingCells[11] = {
    {" ZANTIQ.HLP!5", " ", " ", " 380", " 180", " Wts Smoothing", " "},
    {" 14", " 15", " 15", " 350", " 80", " Input", " "},
    {" 5", " 25", " 35", " ", " ", " &Data range", " "},
    {" 10", " 185", " 30", " 160", " ", " ", " "},
    {" 5", " 25", " 65", " ", " ", " &Weights range", " "},
    {" 10", " 185", " 60", " 160", " ", " ", " "},
    {" 5", " 25", " 110", " ", " ", " &Output range", " "},
    {" 10", " 185", " 105", " 160", " ", " ", " "},
    {" 1", " 25", " 140", " 88", " ", " OK", " "},
    {" 2", " 145", " 140", " 88", " ", " Cancel", " "},
    {" 24", " 270", " 140", " 88", " ", " Help", " "},
};

// Apart from the title, the help topic and the second label, this repeats the layout of
// WtsSmoothingCells. The two are separate arrays, so a change of layout in one does not reach the
// other.
DialogRow CustomFitCells[11] = {
    {" ZANTIQ.HLP!8", " ", " ", " 380", " 180", " Custom Fitting", " "},
    {" 14", " 15", " 15", " 350", " 80", " Input", " "},
    {" 5", " 25", " 35", " ", " ", " &Data range", " "},
    {" 10", " 185", " 30", " 160", " ", " ", " "},
    {" 5", " 25", " 65", " ", " ", " &Parameters range", " "},
    {" 10", " 185", " 60", " 160", " ", " ", " "},
    {" 5", " 25", " 110", " ", " ", " &Output range", " "},
    {" 10", " 185", " 105", " 160", " ", " ", " "},
    {" 1", " 25", " 140", " 88", " ", " OK", " "},
    {" 2", " 145", " 140", " 88", " ", " Cancel", " "},
    {" 24", " 270", " 140", " 88", " ", " Help", " "},
};

// Two number boxes, rows 5 and 7, stand between the data range in row 3 and the output in row 9.
// The initial 0 of row 7 is a text of one character, so its cell is sent as a string, whereas a
// lone blank would leave the value to the host.
DialogRow SGSmoothingCells[13] = {
    {" ZANTIQ.HLP!4", " ", " ", " 380", " 210", " S-G Smoothing", " "},
    {" 14", " 15", " 15", " 350", " 100", " Input", " "},
    {" 5", " 25", " 35", " ", " ", " &Data range", " "},
    {" 10", " 185", " 30", " 160", " ", " ", " "},
    {" 5", " 25", " 65", " ", " ", " &SmoothNum", " "},
    {" 7", " 185", " 60", " 40", " ", " ", " 2"},
    {" 5", " 25", " 95", " ", " ", " &DerivNum", " "},
    {" 7", " 185", " 90", " 40", " ", " ", " 0"},
    {" 5", " 25", " 130", " ", " ", " &Output range", " "},
    {" 10", " 185", " 125", " 160", " ", " ", " "},
    {" 1", " 25", " 170", " 88", " ", " OK", " "},
    {" 2", " 145", " 170", " 88", " ", " Cancel", " "},
    {" 24", " 270", " 170", " 88", " ", " Help", " "},
};

// Row 7, the interpolated x range, has no width: the host chooses it.
DialogRow CalcSplineCells[13] = {
    {" ZANTIQ.HLP!7", " ", " ", " 380", " 210", " CalcSpline", " "},
    {" 14", " 15", " 15", " 350", " 100", " Input", " "},
    {" 5", " 25", " 35", " ", " ", " &Fitted X range", " "},
    {" 10", " 185", " 30", " 160", " ", " ", " "},
    {" 5", " 25", " 65", " ", " ", " &Coef range", " "},
    {" 10", " 185", " 60", " 160", " ", " ", " "},
    {" 5", " 25", " 95", " ", " ", " &Interpolated X range", " "},
    {" 10", " 185", " 90", " ", " ", " ", " "},
    {" 5", " 25", " 130", " ", " ", " &Output range", " "},
    {" 10", " 185", " 125", " 160", " ", " ", " "},
    {" 1", " 25", " 170", " 88", " ", " OK", " "},
    {" 2", " 145", " 170", " 88", " ", " Cancel", " "},
    {" 24", " 270", " 170", " 88", " ", " Help", " "},
};

// The About box: who made the add-in, its version, and where its users
// find support (voice, fax, e-mail), then its OK button; no help.  The
// numbers lie in the range set aside for fictional use and the mail domain
// is a reserved one; no person is named.
DialogRow AboutCells[8] = {
    {" ", " ", " ", " 300", " 145", " About Zantiq", " "},
    {" 5", " 5", " 15", " ", " ", " Zantiq scientific add-in, by the Zantiq team", " "},
    {" 5", " 5", " 30", " ", " ", " Version 1.0", " "},
    {" 5", " 5", " 45", " ", " ", " Support for ZANTIQ.XLL:", " "},
    {" 5", " 5", " 60", " ", " ", " Voice: +1 555 0100", " "},
    {" 5", " 5", " 75", " ", " ", " Fax: +1 555 0199", " "},
    {" 5", " 5", " 90", " ", " ", " E-mail: support@zantiq.example", " "},
    {" 1", " 105", " 113", " 75", " ", " OK", " "},
};

// The parameter is a plain pointer, so the array's bound is lost and the count must be given
// again, equal to the declared one.
constexpr bridge::TextTable MakeTable(DialogRow* rows, WORD count)
{
    // The nested arrays lie in memory without gaps, so a start address and the sizes are enough to
    // find a cell. With seven columns, row 7, column 6 begins (7 * 7 + 6) * 48 = 2640 bytes in,
    // which in PolyFitCells is the initial order.
    return {&rows[0][0][0], count, kDialogColumns, kCellWidth};
}

}  // namespace

// A row added to a table changes the array's bound, the count here and the row constants of the
// command that reads it.
const bridge::TextTable DiagonalizeDialog = MakeTable(DiagonalizeCells, 8);
const bridge::TextTable PolyFitDialog = MakeTable(PolyFitCells, 13);
const bridge::TextTable SplineFitDialog = MakeTable(SplineFitCells, 11);
const bridge::TextTable SGSmoothingDialog = MakeTable(SGSmoothingCells, 13);
const bridge::TextTable WtsSmoothingDialog = MakeTable(WtsSmoothingCells, 11);
const bridge::TextTable MODensityDialog = MakeTable(MODensityCells, 11);
// FCALCSPLINE uses all 13 rows and reads its ranges from rows 3, 5, 7 and 9. The selection's texts
// are set into the built definition, not into this table, so the next run starts from the blank
// boxes again.
const bridge::TextTable CalcSplineDialog = MakeTable(CalcSplineCells, 13);
const bridge::TextTable AboutDialog = MakeTable(AboutCells, 8);
const bridge::TextTable CustomFitDialog = MakeTable(CustomFitCells, 11);

}  // namespace zantiq::dialogs
