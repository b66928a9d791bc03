// Calling a registered worksheet function as a formula does: each argument
// is converted by its type letter, the procedure is called, its answer is
// copied, and an answer marked for the add-in's release goes back to the
// add-in's release hook.
#include "host.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace zantiq::host {

namespace {

// Arguments per call that the host supports for worksheet functions.
constexpr std::size_t kMaxCallArguments = 4;

// One converted argument: an FP block (K) or an unsigned 16-bit integer (H).
struct Argument {
    std::unique_ptr<double[]> block;  // 8-byte aligned storage of the FP
    FP* fp = nullptr;
    WORD word = 0;
    bool isWord = false;
};

using Arguments = std::vector<Argument>;

// K: a number or an array of numbers; empty cells count as 0.  Anything
// else refuses the call.
bool ConvertArray(const Value& value, Argument& argument, std::string& why)
{
    std::size_t rows = 1;
    std::size_t columns = 1;
    const Value* cells = &value;
    if (value.IsArray()) {
        rows = value.rows;
        columns = value.columns;
        cells = value.cells.data();
    } else if (value.kind != Value::Kind::Number) {
        why = "is not a range of numbers";
        return false;
    }
    if (rows == 0 || columns == 0 || rows > 0xFFFF || columns > 0xFFFF) {
        why = "has no cells or more rows or columns than a range can have";
        return false;
    }
    std::size_t count = rows * columns;
    std::size_t doubles = (FpBytes(count) + sizeof(double) - 1) / sizeof(double);
    argument.block = std::make_unique<double[]>(doubles);
    argument.fp = reinterpret_cast<FP*>(argument.block.get());
    argument.fp->rows = static_cast<WORD>(rows);
    argument.fp->columns = static_cast<WORD>(columns);
    double* target = FpValues(argument.fp);
    for (std::size_t i = 0; i < count; ++i) {
        const Value& cell = cells[i];
        if (cell.kind == Value::Kind::Empty) {
            target[i] = 0.0;
        } else if (cell.kind == Value::Kind::Number && std::isfinite(cell.number)) {
            target[i] = cell.number;
        } else {
            why = "holds a cell that is not a number (row " + std::to_string(i / columns + 1) + ", column " +
                  std::to_string(i % columns + 1) + ")";
            return false;
        }
    }
    return true;
}

// H: a whole number from 0 to 65535.
bool ConvertWord(const Value& value, Argument& argument, std::string& why)
{
    const Value* number = &value;
    if (value.IsArray() && value.cells.size() == 1)
        number = &value.cells[0];
    if (number->kind != Value::Kind::Number || !(number->number >= 0.0) || number->number > 65535.0 ||
        std::floor(number->number) != number->number) {
        why = "is not a whole number from 0 to 65535";
        return false;
    }
    argument.word = static_cast<WORD>(number->number);
    argument.isWord = true;
    return true;
}

// Calls `procedure` with the arguments' C types, FP* for K and WORD for H.
template <typename... Done>
XLOPER* Invoke(void* procedure, const Arguments& arguments, std::size_t next, Done... done)
{
    if (next == arguments.size())
        return reinterpret_cast<XLOPER* (HOSTAPI*)(Done...)>(procedure)(done...);
    if constexpr (sizeof...(Done) < kMaxCallArguments) {
        const Argument& argument = arguments[next];
        if (argument.isWord)
            return Invoke(procedure, arguments, next + 1, done..., argument.word);
        return Invoke(procedure, arguments, next + 1, done..., argument.fp);
    } else {
        return nullptr;
    }
}

WORD BaseType(const XLOPER& value)
{
    return static_cast<WORD>(value.xltype & ~(xlbitDLLFree | xlbitXLFree));
}

// Copies one cell of an answer; false for a value the host cannot hold.
bool CopyScalar(const XLOPER& source, Value& target)
{
    switch (BaseType(source)) {
    case xltypeNum: target = Value::Number(source.val.num); return true;
    case xltypeInt: target = Value::Number(source.val.w); return true;
    case xltypeBool: target = Value::Boolean(source.val.xbool != 0); return true;
    case xltypeErr: target = Value::Error(source.val.err); return true;
    case xltypeNil: target = Value::Empty(); return true;
    case xltypeStr:
        if (source.val.str == nullptr)
            return false;
        target = Value::Text(CountedText(source.val.str));
        return true;
    default: return false;
    }
}

bool CopyAnswer(const XLOPER& answer, Value& target)
{
    if (BaseType(answer) != xltypeMulti)
        return CopyScalar(answer, target);
    std::size_t rows = answer.val.array.rows;
    std::size_t columns = answer.val.array.columns;
    if (rows == 0 || columns == 0 || answer.val.array.lparray == nullptr)
        return false;
    std::vector<Value> cells(rows * columns);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const XLOPER& cell = answer.val.array.lparray[i];
        if (BaseType(cell) == xltypeMulti || !CopyScalar(cell, cells[i]))
            return false;
    }
    target = Value::Array(rows, columns, std::move(cells));
    return true;
}

}  // namespace

Value Host::Call(std::string_view functionText, const std::vector<Value>& values)
{
    const Registration* registration = FindRegistration(functionText);
    if (registration == nullptr) {
        Diagnose("no worksheet function is registered as " + std::string(functionText));
        return Value::Error(xlerrName);
    }
    // Copies: the add-in may call back into the host while it runs.
    const std::string typeText = registration->texts[Registration::kTypeText];
    const std::string name = registration->texts[Registration::kFunctionText];
    void* procedure = registration->procedure;
    if (typeText.empty() || typeText[0] != 'R') {
        Diagnose(name + " is not a worksheet function");
        return Value::Error(xlerrValue);
    }
    std::string letters = typeText.substr(1);
    if (values.size() != letters.size()) {
        Diagnose(name + " takes " + std::to_string(letters.size()) + " arguments, not " +
                 std::to_string(values.size()));
        return Value::Error(xlerrValue);
    }
    if (letters.size() > kMaxCallArguments) {
        Diagnose(name + " takes more arguments than this host passes");
        return Value::Error(xlerrValue);
    }

    Arguments arguments(letters.size());
    for (std::size_t i = 0; i < letters.size(); ++i) {
        std::string why;
        bool converted = false;
        if (letters[i] == 'K')
            converted = ConvertArray(values[i], arguments[i], why);
        else if (letters[i] == 'H')
            converted = ConvertWord(values[i], arguments[i], why);
        else
            why = std::string("has the type letter ") + letters[i] + ", which this host does not pass";
        if (!converted) {
            Diagnose(name + ": argument " + std::to_string(i + 1) + " " + why);
            return Value::Error(xlerrValue);
        }
    }

    XLOPER* answer = Invoke(procedure, arguments, 0);
    Value copy = Value::Error(xlerrValue);
    if (answer == nullptr) {
        Diagnose(name + " answered with no value");
        return copy;
    }
    if (!CopyAnswer(*answer, copy)) {
        Diagnose(name + " answered with a value the host cannot read");
        copy = Value::Error(xlerrValue);
    }
    if (answer->xltype & xlbitDLLFree) {
        if (auto release = reinterpret_cast<void (HOSTAPI*)(XLOPER*)>(Procedure("xlAutoFree")))
            release(answer);
    }
    return copy;
}

}  // namespace zantiq::host
