// The dialog run of a command: the active sheet checked, the definition
// built and prefilled from the selection, the dialog box shown, and what
// was taken for it released as soon as it closes.
#include "dialogs.h"

#include <cassert>

namespace zantiq::dialogs {

using namespace bridge;

bool RunCommandDialog(const TextTable& table, WORD rows, const InitialTexts* texts, WORD count, XLOPER& answer)
{
    assert(count <= kMaxInitialTextCalls);
    answer = XLOPER{};
    answer.xltype = xltypeNil;
    if (!CheckActiveSheet())
        return false;
    XLOPER definition{};
    if (!BuildDialogDefinition(definition, table, rows))
        return false;

    // Two texts from each call, the selection's again in each; the ones
    // that are made go into their boxes, when the texts name one.
    XLOPER made[2 * kMaxInitialTextCalls];
    for (XLOPER& text : made) {
        text = XLOPER{};
        text.xltype = xltypeNil;
    }
    for (WORD i = 0; i < count && i < kMaxInitialTextCalls; ++i) {
        XLOPER& first = made[2 * i];
        XLOPER& second = made[2 * i + 1];
        SelectionReferenceTexts(first, second, texts[i].distance);
        if (texts[i].selectionRow != 0 && first.xltype == xltypeStr)
            SetDialogInitText(first, definition, texts[i].selectionRow);
        if (texts[i].beyondRow != 0 && second.xltype == xltypeStr)
            SetDialogInitText(second, definition, texts[i].beyondRow);
    }

    int code = HostCall(xlfDialogBox, &answer, {&definition});
    for (XLOPER& text : made) {
        if (text.xltype == xltypeStr)
            HostCall(xlFree, nullptr, {&text});
    }
    FreeBlock(definition.val.array.lparray);

    // Cancel answers FALSE; a failure of the host answers nothing.
    if (code != xlretSuccess) {
        answer = XLOPER{};
        answer.xltype = xltypeNil;
        return false;
    }
    if (answer.xltype != xltypeMulti) {
        HostCall(xlFree, nullptr, {&answer});
        answer = XLOPER{};
        answer.xltype = xltypeNil;
        return false;
    }
    return true;
}

}  // namespace zantiq::dialogs
