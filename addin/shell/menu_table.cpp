// The menu table: the add-in's menu on the worksheet menu bar in the host's
// menu-definition layout (name, macro, shortcut, status-bar text, help).
// Row 0 is the menu itself; "-" is a separator.
#include "shell.h"

namespace zantiq::shell {

namespace {

constexpr WORD kCellWidth = 48;

char MenuCells[kMenuRows][kMenuColumns][kCellWidth] = {
    {" &Zantiq", " ", " ", " The Zantiq Add-in", " ZANTIQ.HLP!100"},
    {" &PolyCurveFit...", " fPolyCurveFit", " ", " n'th order polynomial fitting", " ZANTIQ.HLP!100"},
    {" -", " ", " ", " ", " "},
    {" &CubicSplines...", " fCubicSplines", " ", " Calculate spline function coefficients", " ZANTIQ.HLP!100"},
    {" C&alcSpline...", " fCalcSpline", " ", " Calculate cubic spline interpolated Y values", " ZANTIQ.HLP!100"},
    {" -", " ", " ", " ", " "},
    {" Smooth&Wt...", " fSmoothWt", " ", " Weights smoothing of data", " ZANTIQ.HLP!100"},
    {" Smooth&SG...", " fSmoothSg", " ", " Savitsky-Golay smoothing of data", " ZANTIQ.HLP!100"},
    {" -", " ", " ", " ", " "},
    {" Custom&Fit...", " fCustomFit", " ", " Marquardt fitting", " ZANTIQ.HLP!100"},
    {" -", " ", " ", " ", " "},
    {" &Diagonalize...", " fDiagonalize", " ", " Diagonalize real-symmetric matrix", " ZANTIQ.HLP!100"},
    {" &MODensity...", " fMODensity", " ", " Calculate charges & bond orders", " ZANTIQ.HLP!100"},
    {" -", " ", " ", " ", " "},
    {" E&xit", " fExit", " ", " Remove Zantiq-add-in", " ZANTIQ.HLP!100"},
    {" -", " ", " ", " ", " "},
    {" A&bout...", " fAbout", " ", " About Zantiq Add-In", " ZANTIQ.HLP!100"},
};

}  // namespace

const bridge::TextTable MenuTable = {&MenuCells[0][0][0], kMenuRows, kMenuColumns, kCellWidth};

}  // namespace zantiq::shell
