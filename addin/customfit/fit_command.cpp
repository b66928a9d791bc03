// The Custom Fit command "fCustomFit": the data and the parameters read
// from its dialog box, the output and the model macro's cell checked, CUSTOMFIT
// run on them and its result written into the output range; then how the
// fit ended.
#include "customfit.h"
#include "dialogs.h"
#include "zantiq.h"

using namespace zantiq;
using namespace zantiq::bridge;
using namespace zantiq::dialogs;

namespace {

constexpr WORD kRows = 11;
constexpr WORD kDataRow = 3;
constexpr WORD kParameterRow = 5;
constexpr WORD kOutputRow = 7;

// CUSTOMFIT's result: a row for each point, and at least one for each of
// its four statistics; a column for the curve and one for each parameter.
constexpr unsigned kStatisticRows = 4;

unsigned ResultRows(const FP& data)
{
    return data.rows > kStatisticRows ? data.rows : kStatisticRows;
}

unsigned ResultColumns(const FP& parameters)
{
    return static_cast<unsigned>(parameters.columns) + 1;
}

// The model macro is an input of the fit too: its reference is found as
// the fit finds it and kept among the inputs, and an output whose result
// area (`rows` x `columns`) would cover its cell is refused with message
// 37 before the fit runs.  False also after the look-up's own message (18
// to 20, or 38 for a protected document).
bool CheckModelCell(InputRanges& inputs, unsigned rows, unsigned columns)
{
    bool clear = customfit::FindModelMacro();
    const XLOPER& model = customfit::ModelMacroRef;
    if (clear && model.val.mref.lpmref != nullptr && model.val.mref.lpmref->count > 0) {
        const XLREF area = ResultArea(OutputReference, rows, columns);
        const XLREF& cell = model.val.mref.lpmref->reftbl[0];
        if (model.val.mref.idSheet == OutputReference.val.mref.idSheet && AreasShareACell(area, cell)) {
            char field[kDocumentNameBytes];
            ShowMessageWith(kMsgOutputOverModel, ReferenceField(model, field, sizeof field));
            clear = false;
        } else {
            KeepInputArea(inputs, model.val.mref.idSheet, cell);
        }
    }
    customfit::ReleaseModelMacro();
    return clear;
}

}  // namespace

// Returns 1 when it wrote the fit's result, 0 when it stopped or failed:
// at its box, a bad range, a bad output (checked against the result's
// whole size, which the ranges tell), the model macro not found or under
// the output, or the fit giving no result.
ZANTIQ_EXPORT short FCUSTOMFIT()
{
    const InitialTexts texts[] = {{1, kDataRow, kParameterRow}, {2, 0, kOutputRow}};
    XLOPER answer;
    if (!RunCommandDialog(CustomFitDialog, kRows, texts, 2, answer))
        return 0;
    InputRanges inputs{};
    bool written = false;
    FP* data = ReadInputRange(answer, kDataRow, inputs);
    FP* parameters = data != nullptr ? ReadInputRange(answer, kParameterRow, inputs) : nullptr;
    if (parameters != nullptr) {
        const unsigned rows = ResultRows(*data);
        const unsigned columns = ResultColumns(*parameters);
        if (CheckOutputEntry(answer, kOutputRow, inputs, rows, columns) && CheckModelCell(inputs, rows, columns)) {
            XLOPER* result = CUSTOMFIT(data, parameters);
            FreeBlock(parameters);
            FreeBlock(data);
            parameters = data = nullptr;
            const bool failed = result != nullptr && result->xltype == xltypeErr;
            written = WriteResult(result, inputs);
            // After the output: a fit that did not converge, and the bounds
            // that held a parameter, each in its own alert.  A fit whose
            // result the host did not take has no parameters written to
            // speak of; a fit that could not start says so over its #N/A.
            if (written || failed)
                customfit::ShowFitEnding();
            else
                customfit::ClearFitEnding();
        }
    }
    FreeBlock(parameters);
    FreeBlock(data);
    HostCall(xlFree, nullptr, {&answer});
    return CommandAnswer(written);
}
