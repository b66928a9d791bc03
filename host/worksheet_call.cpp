// Calling a registered worksheet function as a formula does: each argument
// is converted by its type letter, the procedure is called in the context of
// a worksheet function, its answer is copied, and an answer marked for the
// add-in's release goes back to the add-in's release hook.  A null answer
// reads as #NUM!, Missing and Nil as 0.  Commands run the same way in the
// context of a command.
#include "callbacks.h"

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
// else refuses the call with #VALUE!.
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
    if (value.IsArray() && value.cells.size() != count) {
        why = "holds " + std::to_string(value.cells.size()) + " cells, not its " + std::to_string(rows) + " x " +
              std::to_string(columns);
        return false;
    }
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

// H: an unsigned 16-bit integer.  A number outside 0..65535 gives #NUM!, as
// the real host checks an integer argument against its type's limits.  So
// does a number with a fraction: whether the real host truncates or rounds
// it is not documented, and a guess would give a wrong answer silently.
// Anything but a number gives #VALUE!.
bool ConvertWord(const Value& value, Argument& argument, std::string& why, WORD& error)
{
    const Value* number = &value;
    if (value.IsArray() && value.cells.size() == 1)
        number = &value.cells[0];
    if (number->kind != Value::Kind::Number) {
        why = "is not a number";
        error = xlerrValue;
        return false;
    }
    if (!(number->number >= 0.0) || number->number > 65535.0 || std::floor(number->number) != number->number) {
        why = "is not a whole number from 0 to 65535";
        error = xlerrNum;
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

// Copies one cell of an answer; false for a value the host cannot hold.
bool CopyScalar(const XLOPER& source, Value& target)
{
    switch (BaseType(source)) {
    case xltypeNum: target = Value::Number(source.val.num); return true;
    case xltypeInt: target = Value::Number(source.val.w); return true;
    case xltypeBool: target = Value::Boolean(source.val.xbool != 0); return true;
    case xltypeErr: target = Value::Error(source.val.err); return true;
    case xltypeNil:
    case xltypeMissing: target = Value::Number(0.0); return true;  // the cell shows 0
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

Value Host::Call(std::string_view functionText, const std::vector<Value>& arguments)
{
    // Nothing the host does for a call may end the program: a failure of its
    // own (an argument too large for its memory) answers an error value.
    EntryScope entry(*this);
    const char* failure = nullptr;
    std::string detail;
    try {
        return CallFunction(functionText, arguments);
    } catch (const std::bad_alloc&) {
        failure = "the host ran out of memory";
    } catch (const std::exception& error) {
        failure = "the host failed";
        try {
            detail = error.what();
        } catch (...) {
        }
    } catch (...) {
        failure = "the host failed";
    }
    try {
        Diagnose(std::string(functionText) + ": " + failure + (detail.empty() ? "" : ": " + detail));
    } catch (...) {
    }
    return Value::Error(xlerrValue);
}

Value Host::CallFunction(std::string_view functionText, const std::vector<Value>& values)
{
    const Registration* registration = FindRegistration(functionText);
    if (registration == nullptr) {
        Diagnose(WhyNotRegistered(functionText, "worksheet function"));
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
    // After the letters: '!' volatile, '#' a macro-sheet equivalent.
    std::string letters;
    bool macroEquivalent = false;
    for (char letter : typeText.substr(1)) {
        if (letter == '#')
            macroEquivalent = true;
        else if (letter != '!')
            letters += letter;
    }
    if (values.size() != letters.size()) {
        Diagnose(name + " takes " + std::to_string(letters.size()) + (letters.size() == 1 ? " argument" : " arguments") +
                 ", not " + std::to_string(values.size()));
        return Value::Error(xlerrValue);
    }
    if (letters.size() > kMaxCallArguments) {
        Diagnose(name + " takes more arguments than this host passes");
        return Value::Error(xlerrValue);
    }

    Arguments arguments(letters.size());
    for (std::size_t i = 0; i < letters.size(); ++i) {
        std::string why;
        WORD error = xlerrValue;
        bool converted = false;
        if (letters[i] == 'K')
            converted = ConvertArray(values[i], arguments[i], why);
        else if (letters[i] == 'H')
            converted = ConvertWord(values[i], arguments[i], why, error);
        else
            why = std::string("has the type letter ") + letters[i] + ", which this host does not pass";
        if (!converted) {
            Diagnose(name + ": argument " + std::to_string(i + 1) + " " + why);
            return Value::Error(error);
        }
    }

    XLOPER* answer = nullptr;
    {
        ContextScope scope(*this, macroEquivalent ? CallContext::MacroFunction : CallContext::WorksheetFunction);
        answer = Invoke(procedure, arguments, 0);
    }
    // A null answer reads as #NUM!.
    if (answer == nullptr) {
        Diagnose(name + " answered with no value");
        return Value::Error(xlerrNum);
    }
    Value copy = Value::Error(xlerrValue);
    bool copied = false;
    try {
        copied = CopyAnswer(*answer, copy);
    } catch (...) {
        FinishAnswer(answer);
        throw;
    }
    FinishAnswer(answer);
    if (!copied) {
        Diagnose(name + " answered with a value the host cannot read");
        copy = Value::Error(xlerrValue);
    }
    return copy;
}

void Host::FinishAnswer(XLOPER* answer) noexcept
{
    // Host memory in an answer marked so is the host's to free once copied;
    // an answer marked for the add-in goes back to its release hook.
    if (answer->xltype & xlbitXLFree)
        Release(*answer);
    if (answer->xltype & xlbitDLLFree)
        HandBack(answer);
}

Value Host::RunCommand(std::string_view functionText)
{
    EntryScope entry(*this);
    const Registration* registration = FindRegistration(functionText);
    if (registration == nullptr) {
        Diagnose(WhyNotRegistered(functionText, "command"));
        return Value::Error(xlerrName);
    }
    if (registration->macroType != 2 || registration->texts[Registration::kTypeText] != "A") {
        Diagnose(registration->texts[Registration::kFunctionText] + " is not a command");
        return Value::Error(xlerrValue);
    }
    auto command = reinterpret_cast<short (HOSTAPI*)()>(registration->procedure);
    ContextScope scope(*this, CallContext::Command);
    return Value::Boolean(command() != 0);
}

}  // namespace zantiq::host
