// xlCoerce: a value converted to one of the types of a mask, and the
// conversions themselves, which other callbacks use where the host converts
// an argument implicitly.
//
// Numbers to integers round half away from zero (the host's rule is not
// documented) and must land in -32768..32767; nothing wraps.  Text becomes
// a number only when it is a plain decimal number, and a boolean only when
// it reads TRUE or FALSE (ignoring case).  Numbers become text in the
// host's general format (GeneralText).  Errors convert to nothing else.
#include "callbacks.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace zantiq::host {

namespace {

// Optional blanks, a sign, digits with at most one decimal point, an
// optional exponent, optional blanks: a number; anything else is not.
std::optional<double> ParseNumber(std::string_view text)
{
    text = Trim(text);
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t whole = digits();
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fraction = digits();
    }
    if (whole + fraction == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double number = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<bool> ParseBoolean(std::string_view text)
{
    if (SameTextIgnoringCase(text, "TRUE"))
        return true;
    if (SameTextIgnoringCase(text, "FALSE"))
        return false;
    return std::nullopt;
}

// The top-left cell of an array, the value itself otherwise; null for an
// array without cells.
const XLOPER* Scalar(const XLOPER& value)
{
    if (BaseType(value) != xltypeMulti)
        return &value;
    if (value.val.array.lparray == nullptr || value.val.array.rows == 0 || value.val.array.columns == 0)
        return nullptr;
    return &value.val.array.lparray[0];
}

// xlCoerce's type mask: nothing when omitted; false, with `why`, for one
// that is not an integer.
bool ReadMask(int count, XLOPER** arguments, std::optional<WORD>& mask, std::string& why)
{
    if (IsOmitted(count, arguments, 1))
        return true;
    if (BaseType(*arguments[1]) != xltypeInt) {
        why = "the type mask is not an integer";
        return false;
    }
    mask = static_cast<WORD>(arguments[1]->val.w);
    return true;
}

// The first of number, integer and boolean in `mask` that `value` converts
// to, as a record that holds no host memory; nothing when none is.
std::optional<XLOPER> ScalarConversion(const XLOPER& value, WORD mask)
{
    if (mask & xltypeNum) {
        if (std::optional<double> number = CoerceToNumber(value))
            return NumberValue(*number);
    }
    if (mask & xltypeInt) {
        if (std::optional<short> integer = CoerceToInteger(value)) {
            XLOPER answer{};
            answer.xltype = xltypeInt;
            answer.val.w = *integer;
            return answer;
        }
    }
    if (mask & xltypeBool) {
        if (std::optional<bool> flag = CoerceToBoolean(value))
            return BooleanValue(*flag);
    }
    return std::nullopt;
}

}  // namespace

std::optional<bool> CoerceToBoolean(const XLOPER& value)
{
    const XLOPER* cell = Scalar(value);
    if (cell == nullptr)
        return std::nullopt;
    switch (BaseType(*cell)) {
    case xltypeBool: return cell->val.xbool != 0;
    case xltypeNum:
    case xltypeInt: {
        double number = NumberOf(*cell);
        if (!std::isfinite(number))
            return std::nullopt;
        return number != 0.0;
    }
    case xltypeStr:
        if (cell->val.str == nullptr)
            return std::nullopt;
        return ParseBoolean(CountedText(cell->val.str));
    case xltypeNil:
    case xltypeMissing: return false;
    default: return std::nullopt;
    }
}

std::optional<double> CoerceToNumber(const XLOPER& value)
{
    const XLOPER* cell = Scalar(value);
    if (cell == nullptr)
        return std::nullopt;
    switch (BaseType(*cell)) {
    case xltypeNum:
        if (!std::isfinite(cell->val.num))
            return std::nullopt;
        return cell->val.num;
    case xltypeInt: return static_cast<double>(cell->val.w);
    case xltypeBool: return cell->val.xbool ? 1.0 : 0.0;
    case xltypeStr:
        if (cell->val.str == nullptr)
            return std::nullopt;
        return ParseNumber(CountedText(cell->val.str));
    case xltypeNil:
    case xltypeMissing: return 0.0;
    default: return std::nullopt;
    }
}

std::optional<short> CoerceToInteger(const XLOPER& value)
{
    std::optional<double> number = CoerceToNumber(value);
    if (!number)
        return std::nullopt;
    double rounded = std::round(*number);
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<short>(rounded);
}

std::optional<std::string> CoerceToText(const XLOPER& value)
{
    const XLOPER* cell = Scalar(value);
    if (cell == nullptr)
        return std::nullopt;
    switch (BaseType(*cell)) {
    case xltypeStr:
        if (cell->val.str == nullptr)
            return std::nullopt;
        return CountedText(cell->val.str);
    case xltypeNum:
        if (!std::isfinite(cell->val.num))
            return std::nullopt;
        return GeneralText(cell->val.num);
    case xltypeInt: return std::to_string(cell->val.w);
    case xltypeBool: return std::string(cell->val.xbool ? "TRUE" : "FALSE");
    case xltypeNil:
    case xltypeMissing: return std::string();
    default: return std::nullopt;
    }
}

// xlCoerce(source, mask): without a mask (or with Missing or Nil) the value
// itself, a reference's being the values of its cells (ReferenceValues);
// with one, the value itself when its type is in the mask, else the
// first of number, integer, boolean, text and array in the mask that it
// converts to.  An array wanted as a scalar gives its top-left cell; a
// scalar wanted as an array gives a 1 x 1 array.
int Callbacks::Coerce(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why)
{
    if (count < 1 || count > 2)
        return xlretInvCount;
    const XLOPER* source = arguments[0];
    if (source == nullptr)
        return xlretInvXloper;
    std::optional<WORD> mask;
    if (!ReadMask(count, arguments, mask, why))
        return xlretInvXloper;
    WORD sourceType = BaseType(*source);
    bool reference = sourceType == xltypeRef || sourceType == xltypeSRef;
    // A reference not wanted as itself stands for the values of its cells,
    // which are then converted as any value is.
    RecordTexts texts;
    std::vector<XLOPER> cells;
    XLOPER values{};
    if (reference && !(mask && (*mask & sourceType))) {
        if (int code = ReferenceValues(host, *source, texts, cells, values, why))
            return code;
        source = &values;
        sourceType = BaseType(values);
    }

    // The value the mask is tried on: an array wanted as a scalar is its
    // top-left cell.
    const XLOPER* value = source;
    if (mask && sourceType == xltypeMulti && !(*mask & xltypeMulti)) {
        value = Scalar(*source);
        if (value == nullptr)
            return xlretInvXloper;
    }

    // The value as it is, else the first type of the mask it converts to:
    // a number, an integer or a boolean, a text, a 1 x 1 array.
    XLOPER answer{};
    if (!mask || (*mask & BaseType(*value))) {
        if (!host.FillCopy(*value, answer))
            return xlretInvXloper;
    } else if (std::optional<XLOPER> scalar = ScalarConversion(*value, *mask)) {
        answer = *scalar;
    } else if (std::optional<std::string> text = (*mask & xltypeStr) ? CoerceToText(*value) : std::nullopt) {
        host.FillText(*text, answer);
    } else {
        XLOPER cell = *value;
        cell.xltype = BaseType(cell);
        XLOPER single{};
        single.xltype = xltypeMulti;
        single.val.array.lparray = &cell;
        single.val.array.rows = 1;
        single.val.array.columns = 1;
        if (!(*mask & xltypeMulti) || !host.FillCopy(single, answer)) {
            why = "the value converts to none of the types asked for";
            return xlretFailed;
        }
    }
    if (result != nullptr)
        *result = answer;
    else
        host.Release(answer);
    return xlretSuccess;
}

}  // namespace zantiq::host
