// The About command: the About box, built from its dialog table and shown
// with its OK button.  The box's answer is not used.
#include "dialogs.h"
#include "shell.h"
#include "zantiq.h"

using namespace zantiq;

ZANTIQ_EXPORT short FABOUT()
{
    XLOPER definition{};
    // Without the definition's block message 0 has been shown.
    if (!dialogs::BuildDialogDefinition(definition, dialogs::AboutDialog, dialogs::AboutDialog.rows))
        return 0;
    XLOPER answer{};
    int code = bridge::HostCall(xlfDialogBox, &answer, {&definition});
    bridge::FreeBlock(definition.val.array.lparray);
    if (code == xlretSuccess)
        bridge::HostCall(xlFree, nullptr, {&answer});
    return 1;
}
