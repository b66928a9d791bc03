// The initial texts of the reference boxes: the current selection and a
// cell at a distance beyond it, as A1 texts of the host without the active
// document's prefix.
#include "dialogs.h"

#include <cstring>

namespace zantiq::dialogs {

using namespace bridge;

namespace {

constexpr unsigned kLastRow = 65535;
constexpr unsigned kLastColumn = 255;

// The text searched for between a document's name and its cells.
char SheetSeparatorText[] = " !";

void MakeEmpty(XLOPER& text)
{
    text = XLOPER{};
    text.xltype = xltypeNil;
}

// `text` = the host's A1 text of `reference`, without the active
// document's prefix; left empty when the host gives no text.
void ReferenceText(XLOPER& text, XLOPER& reference)
{
    MakeEmpty(text);
    if (HostCall(xlfReftext, &text, {&reference, ScratchBool(1)}) != xlretSuccess) {
        MakeEmpty(text);
        return;
    }
    if (text.xltype != xltypeStr || text.val.str == nullptr) {
        HostCall(xlFree, nullptr, {&text});
        MakeEmpty(text);
        return;
    }
    StripActiveSheetPrefix(text);
}

// The area of a one-area reference.
const XLREF& AreaOf(const XLOPER& reference)
{
    return reference.xltype == xltypeSRef ? reference.val.sref.ref : reference.val.mref.lpmref->reftbl[0];
}

}  // namespace

bool SelectionReferenceTexts(XLOPER& first, XLOPER& second, WORD distance)
{
    MakeEmpty(first);
    MakeEmpty(second);
    XLOPER selection{};
    selection.xltype = xltypeNil;
    if (HostCall(xlfSelection, &selection, {}) != xlretSuccess) {
        ShowMessage(kMsgBadReference);
        return false;
    }
    if (!IsSingleAreaReference(selection)) {
        HostCall(xlFree, nullptr, {&selection});
        ShowMessage(kMsgBadReference);
        return false;
    }

    // The cell beyond: to the right of a selection taller than wide, else
    // below it, in the selection's first row or column.  A cell that would
    // lie beyond the sheet gets no text.
    const XLREF area = AreaOf(selection);
    const unsigned width = static_cast<unsigned>(area.colLast) - area.colFirst;
    const unsigned height = static_cast<unsigned>(area.rwLast) - area.rwFirst;
    unsigned row = area.rwFirst;
    unsigned column = area.colFirst;
    if (width < height)
        column = static_cast<unsigned>(area.colLast) + distance;
    else
        row = static_cast<unsigned>(area.rwLast) + distance;

    ReferenceText(first, selection);
    if (row <= kLastRow && column <= kLastColumn) {
        XLOPER cell{};
        cell.xltype = xltypeSRef;
        cell.val.sref.count = 1;
        cell.val.sref.ref.rwFirst = static_cast<WORD>(row);
        cell.val.sref.ref.rwLast = static_cast<WORD>(row);
        cell.val.sref.ref.colFirst = static_cast<BYTE>(column);
        cell.val.sref.ref.colLast = static_cast<BYTE>(column);
        ReferenceText(second, cell);
    }
    HostCall(xlFree, nullptr, {&selection});
    return true;
}

void StripActiveSheetPrefix(XLOPER& text)
{
    if (text.xltype != xltypeStr || text.val.str == nullptr)
        return;
    XLOPER name{};
    name.xltype = xltypeNil;
    if (HostCall(xlfGetWindow, &name, {ScratchInt(1)}) != xlretSuccess)
        return;
    XLOPER position{};
    position.xltype = xltypeNil;
    XLOPER prefix{};
    prefix.xltype = xltypeNil;
    bool havePrefix = false;
    const unsigned length = CountedLength(text.val.str);
    if (name.xltype == xltypeStr && name.val.str != nullptr &&
        HostCall(xlfFind, &position, {ScratchString(SheetSeparatorText), &text}) == xlretSuccess) {
        // The position of the first "!", from 1; anything else (an error:
        // there is none) leaves the text as it is.
        if (position.xltype == xltypeNum && position.val.num >= 1.0 && position.val.num <= length) {
            const unsigned at = static_cast<unsigned>(position.val.num);
            havePrefix = HostCall(xlfLeft, &prefix, {&text, ScratchNumber(at - 1.0)}) == xlretSuccess;
            if (havePrefix && prefix.xltype == xltypeStr && prefix.val.str != nullptr &&
                SameCounted(prefix.val.str, name.val.str) == 0) {
                // The cells' part moves to the front, with a NUL behind it.
                char* characters = text.val.str + 1;
                std::memmove(characters, characters + at, length - at);
                characters[length - at] = '\0';
                text.val.str[0] = static_cast<char>(length - at);
            }
        }
        HostCall(xlFree, nullptr, {&position});
    }
    if (havePrefix)
        HostCall(xlFree, nullptr, {&prefix});
    HostCall(xlFree, nullptr, {&name});
}

}  // namespace zantiq::dialogs
