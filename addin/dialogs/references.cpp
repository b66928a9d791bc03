// The persistent records of the dialog commands.  Start-up sets their types
// and the area counts; commands change only the areas, the sheets and the
// document name.
#include "dialogs.h"

namespace zantiq::dialogs {

XLOPER InputReference;
XLOPER OutputReference;
XLMREF InputReferenceList;
XLMREF OutputReferenceList;
XLOPER ActiveSheetId;
XLOPER ActiveDocumentName;
char ActiveDocumentText[kDocumentNameBytes];

}  // namespace zantiq::dialogs
