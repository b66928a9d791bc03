// The dialog commands: their dialog tables in the host's dialog-definition
// layout, and the persistent references that the commands read and write.
#pragma once

#include "bridge.h"

namespace zantiq::dialogs {

constexpr WORD kDialogColumns = 7;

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

// The input range read last and the output range of a command: each a
// reference record with its own one-area list.
extern XLOPER InputReference;
extern XLOPER OutputReference;
extern XLMREF InputReferenceList;
extern XLMREF OutputReferenceList;

}  // namespace zantiq::dialogs
