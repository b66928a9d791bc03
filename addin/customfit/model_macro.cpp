// The user's model macro: found through the name CustomFitMacro of the
// active document, whose definition is a text constant holding the macro's
// reference (="MODELS.XLM!Decay"), and called through the host's xlUDF with
// the point's index, the parameters as one row and the point's x.
#include "customfit.h"

#include "dialogs.h"

namespace zantiq::customfit {

using namespace zantiq::bridge;

char ModelMacroNameText[] = "\x0F!CustomFitMacro";
XLOPER* ParameterArray = nullptr;
XLOPER ModelMacroRef = {{0.0}, xltypeNil};

namespace {

// GET.DOCUMENT's type number for "the contents are protected".
constexpr double kProtectionInfo = 7;
// The definition ="REF" loses its first two characters and its last one.
constexpr double kReferenceStart = 3;
constexpr double kQuoteCharacters = 3;

// The type of a value without the bits that say who releases it.
WORD BaseType(const XLOPER& value)
{
    return static_cast<WORD>(value.xltype & ~(xlbitXLFree | xlbitDLLFree));
}

XLOPER Empty()
{
    XLOPER value{};
    value.xltype = xltypeNil;
    return value;
}

// The look-up of the name on a document that is not protected: the
// definition, its length, the text between the quotes, and that text
// evaluated into ModelMacroRef.
bool LookUpModelMacro()
{
    XLOPER definition = Empty();
    HostCall(xlfGetName, &definition, {ScratchString(ModelMacroNameText)});
    if (BaseType(definition) != xltypeStr) {
        ShowMessage(kMsgDefineMacroName);
        HostCall(xlFree, nullptr, {&definition});
        return false;
    }
    XLOPER length = Empty();
    HostCall(xlfLen, &length, {&definition});
    if (BaseType(length) != xltypeNum) {
        ShowMessage(kMsgCheckMacroName);
        HostCall(xlFree, nullptr, {&definition, &length});
        return false;
    }
    // A definition too short to hold a quoted text gives an empty one,
    // which evaluates to no reference.
    double count = length.val.num - kQuoteCharacters;
    if (!(count > 0.0))
        count = 0.0;
    XLOPER cut = Empty();
    HostCall(xlfMid, &cut, {&definition, ScratchNumber(kReferenceStart), ScratchNumber(count)});
    HostCall(xlfEvaluate, &ModelMacroRef, {&cut});
    bool found = BaseType(ModelMacroRef) == xltypeRef;
    if (!found)
        ShowMessage(kMsgNoMacroReference);
    HostCall(xlFree, nullptr, {&definition, &cut});
    return found;
}

}  // namespace

bool FindModelMacro()
{
    // The host hides the names of a protected document (GET.NAME answers
    // #N/A), and lifting the protection to read it could drop the user's
    // password.  So the document stays as it is and the user is told.
    XLOPER isProtected = Empty();
    HostCall(xlfGetDocument, &isProtected, {ScratchNumber(kProtectionInfo), &dialogs::ActiveDocumentName});
    const bool locked = BaseType(isProtected) == xltypeBool && isProtected.val.xbool != 0;
    HostCall(xlFree, nullptr, {&isProtected});
    if (locked) {
        ShowMessageWith(kMsgModelDocumentProtected, dialogs::ActiveDocumentText + 1);
        return false;
    }
    return LookUpModelMacro();
}

void ReleaseModelMacro()
{
    if (ModelMacroRef.xltype != xltypeNil)
        HostCall(xlFree, nullptr, {&ModelMacroRef});
    ModelMacroRef = Empty();
}

namespace {

// The host's error values by the names the user sees in a cell.
struct ErrorText {
    WORD code;
    const char* name;
};
const ErrorText kErrorTexts[] = {
    {xlerrNull, "#NULL!"}, {xlerrDiv0, "#DIV/0!"}, {xlerrValue, "#VALUE!"}, {xlerrRef, "#REF!"},
    {xlerrName, "#NAME?"}, {xlerrNum, "#NUM!"},    {xlerrNA, "#N/A"},
};

// The longest part of a text answer quoted in the message.
constexpr std::size_t kQuotedCharacters = 40;

// What the macro answered instead of a number, in the user's words.
const char* AnswerField(const XLOPER& answer, char (&field)[kMessageFieldBytes])
{
    switch (BaseType(answer)) {
    case xltypeErr:
        for (const ErrorText& error : kErrorTexts) {
            if (error.code == answer.val.err)
                return error.name;
        }
        return "an error value";
    case xltypeBool: return answer.val.xbool != 0 ? "TRUE" : "FALSE";
    case xltypeStr: {
        char quoted[kQuotedCharacters + 1] = "";
        const char* more = "";
        if (answer.val.str != nullptr) {
            CountedToField(quoted, answer.val.str, sizeof quoted);
            more = CountedLength(answer.val.str) > kQuotedCharacters ? "..." : "";
        }
        wsprintf(field, "the text \"%s%s\"", quoted, more);
        return field;
    }
    case xltypeMulti:
        wsprintf(field, "an array of %d x %d values", static_cast<int>(answer.val.array.rows),
                 static_cast<int>(answer.val.array.columns));
        return field;
    case xltypeInt: wsprintf(field, "the integer %d", static_cast<int>(answer.val.w)); return field;
    case xltypeRef:
    case xltypeSRef: return "a reference";
    default: return "nothing";
    }
}

// The alert of a model that gave no number: which point, its x, and what
// came instead.  The fields are made before the message, as NumberField
// calls the host.
void ShowModelFailure(int index, double x, const XLOPER& answer)
{
    char point[kMessageFieldBytes];
    char zeroBased[kMessageFieldBytes];
    char abscissa[kMessageFieldBytes];
    char answered[kMessageFieldBytes];
    CountField(static_cast<long>(index) + 1, point);
    CountField(index, zeroBased);
    NumberField(x, abscissa);
    ShowMessageWith(kMsgModelGaveNoNumber, point, zeroBased, abscissa, AnswerField(answer, answered));
}

}  // namespace

bool ModelFailureShown = false;

double EvaluateModelMacro(int index, const double* parameters, double x)
{
    XLOPER point{};
    point.xltype = xltypeNum;
    point.val.num = static_cast<double>(index);
    XLOPER abscissa{};
    abscissa.xltype = xltypeNum;
    abscissa.val.num = x;
    XLOPER* cells = ParameterArray->val.array.lparray;
    for (WORD j = 0; j < ParameterCount; ++j)
        cells[j].val.num = parameters[j];

    double value = 0.0;
    XLOPER answer = Empty();
    // A call the host could not make leaves the answer empty: nothing.
    HostCall(xlUDF, &answer, {&ModelMacroRef, &point, ParameterArray, &abscissa});
    if (BaseType(answer) == xltypeNum) {
        value = answer.val.num;
    } else {
        ModelFailed = true;
        if (!ModelFailureShown) {
            ModelFailureShown = true;
            ShowModelFailure(index, x, answer);
        }
    }
    HostCall(xlFree, nullptr, {&answer});
    return value;
}

}  // namespace zantiq::customfit
