// References read back from the dialog box: the entry of a reference box,
// which the host returns as R1C1 text, becomes the area and sheet of one
// of the persistent reference records.
#include "dialogs.h"

namespace zantiq::dialogs {

using namespace bridge;

bool IsSingleAreaReference(const XLOPER& reference)
{
    if (reference.xltype == xltypeSRef)
        return true;
    return reference.xltype == xltypeRef && reference.val.mref.lpmref != nullptr &&
           reference.val.mref.lpmref->count == 1;
}

bool ReadDialogReference(XLOPER& record, const XLOPER& answer, WORD row)
{
    // An empty box comes back empty: no text to read.
    const XLOPER* entry = DialogEntry(answer, row);
    if (entry == nullptr || entry->xltype != xltypeStr || entry->val.str == nullptr ||
        CountedLength(entry->val.str) == 0) {
        ShowMessage(kMsgBadReference);
        return false;
    }
    XLOPER entryText = *entry;
    XLOPER reference{};
    reference.xltype = xltypeNil;
    if (HostCall(xlfTextref, &reference, {&entryText, ScratchBool(0)}) != xlretSuccess) {
        ShowMessage(kMsgBadReference);
        return false;
    }
    if (!IsSingleAreaReference(reference)) {
        HostCall(xlFree, nullptr, {&reference});
        ShowMessage(kMsgBadReference);
        return false;
    }
    XLMREF* list = record.val.mref.lpmref;
    if (reference.xltype == xltypeSRef) {
        record.val.mref.idSheet = ActiveSheetId.val.mref.idSheet;
        list->reftbl[0] = reference.val.sref.ref;
    } else {
        record.val.mref.idSheet = reference.val.mref.idSheet;
        list->reftbl[0] = reference.val.mref.lpmref->reftbl[0];
    }
    record.xltype = xltypeRef;
    list->count = 1;
    HostCall(xlFree, nullptr, {&reference});
    return true;
}

}  // namespace zantiq::dialogs
