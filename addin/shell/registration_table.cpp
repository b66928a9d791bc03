// The registration table: for each worksheet function and command, the
// seven texts that the host's register call takes after the module.  The
// spellings differ from row to row on purpose; the host receives them as
// they stand.
#include "shell.h"

namespace zantiq::shell {

namespace {

constexpr WORD kCellWidth = 32;

char RegistrationCells[kRegistrationRows][kRegistrationColumns][kCellWidth] = {
    {" CalcSpline", " RKKK", " CalcSpline", " Xorig,Coef,Xcalc", " 1", " Zantiq Add-In", " "},
    {" Diagonalize", " RK", " Diagonalize", " SymMat", " 1", " Zantiq Add-In", " "},
    {" MODensity", " RKK", " MODensity", " Coefficients, Occupancy", " 1", " Zantiq Add-In", " "},
    {" PolyCurveFit", " RKKH", " PolyCurvefit", " Xvar,Yvar,Order", " 1", " Zantiq Add-In", " "},
    {" CubicSplines", " RKK", " CubicSplines", " Xvar,Yvar", " 1", " Zantiq Add-In", " "},
    {" SmoothSG", " RKHH", " SmoothSG", " Data,SmoothNum,DerivNum", " 1", " Zantiq Add-In", " "},
    {" SmoothWeights", " RKK", " SmoothWt", " Data,Weights", " 1", " Zantiq Add-In", " "},
    {" fDiagonalize", " A", " fDiagonalize", " ", " 2", " Zantiq Add-In", " "},
    {" fMODensity", " A", " fMODensity", " ", " 2", " Zantiq Add-In", " "},
    {" fPolyCurveFit", " A", " fPolyCurvefit", " ", " 2", " Zantiq Add-In", " "},
    {" fCubicSplines", " A", " fCubicSplines", " ", " 2", " Zantiq Add-In", " "},
    {" fSmoothSg", " A", " fSmoothSg", " ", " 2", " Zantiq Add-In", " "},
    {" fSmoothWt", " A", " fSmoothWt", " ", " 2", " Zantiq Add-In", " "},
    {" fCalcSpline", " A", " fCalcSpline", " ", " 2", " ZANTIQ Add-In", " "},
    {" fCustomFit", " A", " fCustomFit", " ", " 2", " ZANTIQ Add-In", " "},
    {" fExit", " A", " fExit", " ", " 2", " Zantiq Add-In", " "},
    {" fAbout", " A", " fAbout", " ", " 2", " ZANTIQ Add-In", " "},
};

}  // namespace

const bridge::TextTable RegistrationTable = {&RegistrationCells[0][0][0], kRegistrationRows,
                                             kRegistrationColumns, kCellWidth};

}  // namespace zantiq::shell
