// CheckActiveSheet: the first step of every dialog command.  The sheet
// identifier and the document name are copied into the add-in's own
// records and the host's values given back at once, so that the name
// outlives the command's later host calls (the custom fit passes it to the
// host again).
#include "dialogs.h"

#include <cstring>

namespace zantiq::dialogs {

using namespace bridge;

namespace {

// Asks the host for the sheet identifier of `document` (none: the active
// sheet) and keeps it in ActiveSheetId.  Returns the host's code.
int TakeSheetId(XLOPER* document)
{
    XLOPER answer{};
    answer.xltype = xltypeNil;
    int code = document != nullptr ? HostCall(xlSheetId, &answer, {document}) : HostCall(xlSheetId, &answer, {});
    if (code != xlretSuccess)
        return code;
    if (answer.xltype == xltypeRef)
        ActiveSheetId.val.mref.idSheet = answer.val.mref.idSheet;
    HostCall(xlFree, nullptr, {&answer});
    return code;
}

}  // namespace

bool CheckActiveSheet()
{
    if (TakeSheetId(nullptr) != xlretSuccess) {
        ShowMessage(kMsgNoActiveSheet);
        return false;
    }
    XLOPER name{};
    name.xltype = xltypeNil;
    if (HostCall(xlfGetWindow, &name, {ScratchInt(1)}) != xlretSuccess)
        return false;
    bool isText = name.xltype == xltypeStr && name.val.str != nullptr;
    if (isText) {
        // A counted string has at most 255 characters: the copy always fits.
        unsigned length = CountedLength(name.val.str);
        std::memcpy(ActiveDocumentText, name.val.str, length + 1);
        ActiveDocumentText[length + 1] = '\0';
    }
    HostCall(xlFree, nullptr, {&name});
    if (!isText)
        return false;
    ActiveDocumentName.xltype = xltypeStr;
    ActiveDocumentName.val.str = ActiveDocumentText;
    // The sheet of the named document; when the host cannot tell, the
    // active sheet's identifier stays.
    TakeSheetId(&ActiveDocumentName);
    return true;
}

}  // namespace zantiq::dialogs
