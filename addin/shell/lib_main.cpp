// The library's entry and exit.  LIBMAIN sets up the static values that the
// rest of the add-in relies on and turns every static text table into
// counted strings; WEP has nothing of its own to do.
#include "dialogs.h"
#include "shell.h"
#include "zantiq.h"

#include <cstring>

namespace zantiq::shell {

char ModuleNameText[] = "\x06ZANTIQ";
char ManagerNameText[] = "\x15Zantiq Standalone DLL";
char HelpReferenceText[] = "\x0EZANTIQ.HLP!101";

namespace {

void SetUpReference(XLOPER& reference, XLMREF& list)
{
    std::memset(&reference, 0, sizeof reference);
    std::memset(&list, 0, sizeof list);
    list.count = 1;
    reference.xltype = xltypeRef;
    reference.val.mref.lpmref = &list;
}

// The active sheet's record holds only a sheet identifier; the document
// name's record is a string over the add-in's own copy of the name, empty
// until a command has run.
void SetUpActiveDocument()
{
    std::memset(&dialogs::ActiveSheetId, 0, sizeof dialogs::ActiveSheetId);
    dialogs::ActiveSheetId.xltype = xltypeRef;
    std::memset(dialogs::ActiveDocumentText, 0, sizeof dialogs::ActiveDocumentText);
    std::memset(&dialogs::ActiveDocumentName, 0, sizeof dialogs::ActiveDocumentName);
    dialogs::ActiveDocumentName.xltype = xltypeStr;
    dialogs::ActiveDocumentName.val.str = dialogs::ActiveDocumentText;
}

}  // namespace

}  // namespace zantiq::shell

using namespace zantiq;

ZANTIQ_EXPORT int LIBMAIN(HINSTANCE instance, WORD /*dataSegment*/, WORD /*heapSize*/,
                          char* /*commandLine*/)
{
    bridge::ErrorResult.xltype = xltypeErr;
    bridge::ErrorResult.val.err = xlerrNA;
    bridge::MessageHelpRef.xltype = xltypeStr;
    bridge::MessageHelpRef.val.str = shell::HelpReferenceText;
    shell::SetUpReference(dialogs::InputReference, dialogs::InputReferenceList);
    shell::SetUpReference(dialogs::OutputReference, dialogs::OutputReferenceList);
    shell::SetUpActiveDocument();
    bridge::ModuleInstance = instance;

    const bridge::TextTable* tables[] = {
        &shell::RegistrationTable,      &shell::MenuTable,
        &dialogs::DiagonalizeDialog,    &dialogs::PolyFitDialog,
        &dialogs::SplineFitDialog,      &dialogs::SGSmoothingDialog,
        &dialogs::WtsSmoothingDialog,   &dialogs::MODensityDialog,
        &dialogs::CalcSplineDialog,     &dialogs::AboutDialog,
        &dialogs::CustomFitDialog,
    };
    for (const bridge::TextTable* table : tables)
        shell::PrepareTable(*table);

    bridge::ScratchReset();
    return 1;
}

ZANTIQ_EXPORT int WEP(int /*exitKind*/)
{
    return 1;
}
