// xlSheetNm: the name of the sheet a reference is on, as the real host
// documents it: an external reference (xltypeRef) names its sheet by the
// identifier alone, its areas are not read, and an identifier of 0 or an
// internal reference (xltypeSRef) names the current sheet.  The real host
// answers "[Book1]Sheet1"; a document of this host is one sheet, whose name
// is the document's ("DATA.CSV"), as GET.WINDOW gives it.  Where the real
// host's answer is not documented this host chooses: a sheet that is not
// open, or no current sheet, fails with xlretFailed.
#include "callbacks.h"

namespace zantiq::host {

int Callbacks::SheetName(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why)
{
    if (count != 1)
        return xlretInvCount;
    if (arguments[0] == nullptr)
        return xlretInvXloper;
    const WORD type = BaseType(*arguments[0]);
    const Document* document = nullptr;
    if (type == xltypeSRef || (type == xltypeRef && arguments[0]->val.mref.idSheet == 0)) {
        document = host.workbook.Active();
        if (document == nullptr) {
            why = "no document is open";
            return xlretFailed;
        }
    } else if (type == xltypeRef) {
        const auto id = static_cast<std::uint32_t>(arguments[0]->val.mref.idSheet);
        document = host.workbook.FindSheet(id);
        if (document == nullptr) {
            why = "no open document has the sheet " + std::to_string(id);
            return xlretFailed;
        }
    } else {
        why = "the argument is not a reference";
        return xlretInvXloper;
    }
    if (document->name.size() > 255) {
        why = "a name too long for a counted string";
        return xlretFailed;
    }
    if (result != nullptr)
        host.FillText(document->name, *result);
    return xlretSuccess;
}

}  // namespace zantiq::host
