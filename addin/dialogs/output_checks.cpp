// The output entry of a command checked before the computation: one area,
// on a document the host may write, clear of every input range.
#include "dialogs.h"

namespace zantiq::dialogs {

using namespace bridge;

namespace {

// GET.DOCUMENT's type number for "the contents are protected".
constexpr double kProtectionInfo = 7;

XLOPER Empty()
{
    XLOPER value{};
    value.xltype = xltypeNil;
    return value;
}

}  // namespace

const char* ReferenceField(const XLOPER& reference, char* text, std::size_t bytes)
{
    XLOPER written = Empty();
    XLOPER copy = reference;
    HostCall(xlfReftext, &written, {&copy, ScratchBool(1)});
    text[0] = '?';
    text[1] = '\0';
    if (written.xltype == xltypeStr && written.val.str != nullptr && CountedLength(written.val.str) > 0)
        CountedToField(text, written.val.str, bytes);
    HostCall(xlFree, nullptr, {&written});
    return text;
}

bool OutputDocumentProtected(const XLOPER& output)
{
    // The reference holds the sheet; the host names its document.
    XLOPER copy = output;
    XLOPER name = Empty();
    if (HostCall(xlSheetNm, &name, {&copy}) != xlretSuccess || name.xltype != xltypeStr || name.val.str == nullptr) {
        HostCall(xlFree, nullptr, {&name});
        return false;
    }
    XLOPER state = Empty();
    HostCall(xlfGetDocument, &state, {ScratchNumber(kProtectionInfo), &name});
    const bool isProtected = state.xltype == xltypeBool && state.val.xbool != 0;
    if (isProtected) {
        char text[kDocumentNameBytes];
        CountedToField(text, name.val.str, sizeof text);
        ShowMessageWith(kMsgOutputProtected, text);
    }
    HostCall(xlFree, nullptr, {&name, &state});
    return isProtected;
}

bool CheckOutputEntry(const XLOPER& answer, WORD outputRow, const InputRanges& inputs, unsigned rows,
                      unsigned columns)
{
    if (!ReadDialogReference(OutputReference, answer, outputRow))
        return false;
    if (OutputDocumentProtected(OutputReference))
        return false;
    // The cells a result of that size would take, tested on a copy: the
    // write fits the record itself to the result's real size.
    XLMREF list{};
    list.count = 1;
    list.reftbl[0] = ResultArea(OutputReference, rows, columns);
    XLOPER covered = OutputReference;
    covered.val.mref.lpmref = &list;
    return !OutputOverlapsInput(inputs, covered);
}

}  // namespace zantiq::dialogs
