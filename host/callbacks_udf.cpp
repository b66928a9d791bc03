// xlUDF(macro, index, parameters, x): calls a function macro of a macro
// sheet by the reference xlfEvaluate gave for it, with a model's three
// arguments, and answers what the macro answers.
//
// Where the real host's answer is not documented this host chooses: a first
// argument that is no reference to a macro's cell (a text, a register
// identifier, a cell without a macro, a sheet that is not open) fails the
// call with xlretFailed, the call could not be made; a macro called with
// other arguments than a number, a one-row array of numbers and a number,
// or with fewer parameters than its formula names, answers #VALUE! as a
// formula calling a function wrongly does.  A formula that gives NaN or an
// infinity answers #NUM!.  A C++ macro's answer goes back as it is (texts
// and arrays in host memory, given back with xlFree); one that throws fails
// the call with xlretFailed (Host::Dispatch).
#include "callbacks.h"

#include <cmath>

namespace zantiq::host {

namespace {

// The macro in the one cell a reference record addresses; null, with `why`,
// for anything else.
Macro* MacroOf(Host& host, const XLOPER* reference, std::string& why)
{
    Document* document = nullptr;
    XLREF cell{};
    if (reference != nullptr && BaseType(*reference) == xltypeSRef) {
        document = host.workbook.Active();
        cell = reference->val.sref.ref;
    } else if (reference != nullptr && BaseType(*reference) == xltypeRef) {
        const XLMREF* list = reference->val.mref.lpmref;
        if (list == nullptr || list->count != 1) {
            why = "the macro's reference has not one area";
            return nullptr;
        }
        cell = AreaOfList(*list, 0);
        IDSHEET id = reference->val.mref.idSheet;
        if (id <= 0xFFFFFFFFu)
            document = host.workbook.FindSheet(static_cast<std::uint32_t>(id));
    } else {
        why = "the first argument is not the reference of a macro";
        return nullptr;
    }
    Macro* macro = nullptr;
    if (document != nullptr && cell.rwFirst == cell.rwLast && cell.colFirst == cell.colLast)
        macro = document->MacroAt(cell.rwFirst, cell.colFirst);
    if (macro == nullptr)
        why = "the reference addresses no macro";
    return macro;
}

// Whether `value` is a one-row array of numbers.
bool IsParameterRow(const XLOPER* value)
{
    if (value == nullptr || BaseType(*value) != xltypeMulti || value->val.array.lparray == nullptr ||
        value->val.array.rows != 1 || value->val.array.columns == 0)
        return false;
    for (WORD k = 0; k < value->val.array.columns; ++k) {
        if (!IsNumber(&value->val.array.lparray[k]))
            return false;
    }
    return true;
}

// A number as a macro's answer: #NUM! when it is not finite.
void SetAnswer(XLOPER* result, double number)
{
    if (result == nullptr)
        return;
    if (!std::isfinite(number)) {
        SetError(result, xlerrNum);
        return;
    }
    *result = XLOPER{};
    result->xltype = xltypeNum;
    result->val.num = number;
}

}  // namespace

// A C++ macro's answer as a record in `result`: numbers as SetAnswer sets
// them, texts and arrays in host memory; #VALUE! for a text longer than a
// counted string or an array that a record cannot hold.
void Callbacks::FillAnswer(Host& host, const Value& answer, XLOPER* result)
{
    if (result == nullptr)
        return;
    switch (answer.kind) {
    case Value::Kind::Number: SetAnswer(result, answer.number); return;
    case Value::Kind::Text:
        if (answer.text.size() > 255)
            SetError(result, xlerrValue);
        else
            host.FillText(answer.text, *result);
        return;
    case Value::Kind::Array: {
        RecordTexts texts;
        std::vector<XLOPER> cells(answer.cells.size());
        bool fits = answer.rows > 0 && answer.rows <= 0xFFFF && answer.columns > 0 && answer.columns <= 0xFFFF &&
                    answer.cells.size() == answer.rows * answer.columns;
        for (std::size_t i = 0; fits && i < cells.size(); ++i) {
            fits = CellRecord(answer.cells[i], texts, cells[i]);
            if (fits && cells[i].xltype == xltypeNum && !std::isfinite(cells[i].val.num))
                SetError(&cells[i], xlerrNum);
        }
        if (!fits) {
            SetError(result, xlerrValue);
            return;
        }
        XLOPER array{};
        array.xltype = xltypeMulti;
        array.val.array.lparray = cells.data();
        array.val.array.rows = static_cast<WORD>(answer.rows);
        array.val.array.columns = static_cast<WORD>(answer.columns);
        if (!host.FillCopy(array, *result))
            SetError(result, xlerrValue);
        return;
    }
    default: {
        // Empty, a boolean or an error: a plain record.
        RecordTexts none;
        CellRecord(answer, none, *result);
        return;
    }
    }
}

int Callbacks::Udf(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why)
{
    if (count < 1)
        return xlretInvCount;
    Macro* macro = MacroOf(host, arguments[0], why);
    if (macro == nullptr)
        return xlretFailed;
    ++macro->calls;
    if (count != 4 || !IsNumber(arguments[1]) || !IsParameterRow(arguments[2]) || !IsNumber(arguments[3])) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    double index = NumberOf(*arguments[1]);
    double x = NumberOf(*arguments[3]);
    const XLOPER* cells = arguments[2]->val.array.lparray;
    std::size_t given = arguments[2]->val.array.columns;

    if (CompiledFormula* formula = macro->compiled.get()) {
        // A formula calls nothing back, so nothing replaces it while it runs.
        std::size_t used = ParametersUsed(*formula);
        if (used > given) {
            SetError(result, xlerrValue);
            return xlretSuccess;
        }
        if (used > 0) {
            double* slots = ParameterSlot(*formula, 1);
            for (std::size_t k = 0; k < used; ++k)
                slots[k] = NumberOf(cells[k]);
        }
        SetAnswer(result, EvaluateFormula(*formula, index, x));
        return xlretSuccess;
    }
    // A C++ macro may call the host again, and so replace itself: it runs
    // on its own hold of the function and its own copy of the parameters.
    std::shared_ptr<const MacroFunction> function = macro->function;
    std::vector<double> parameters(given);
    for (std::size_t k = 0; k < given; ++k)
        parameters[k] = NumberOf(cells[k]);
    Value answer = (*function)(index, parameters, x);
    FillAnswer(host, answer, result);
    return xlretSuccess;
}

}  // namespace zantiq::host
