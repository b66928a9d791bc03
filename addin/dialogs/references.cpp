// The persistent reference records of the dialog commands.  Start-up sets
// their type and area count; commands change only the areas and sheets.
#include "dialogs.h"

namespace zantiq::dialogs {

XLOPER InputReference;
XLOPER OutputReference;
XLMREF InputReferenceList;
XLMREF OutputReferenceList;

}  // namespace zantiq::dialogs
