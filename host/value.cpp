/*
 * Builds the host's cell values and turns error codes and numbers into the texts a user sees. Each
 * factory starts from an empty value and sets its kind with just the fields that kind uses, so the
 * others keep their defaults and the defaulted comparison works on them. Error codes and names
 * convert both ways through the one switch in ErrorName.
 */
#include "value.h"

#include "module.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

namespace zantiq::host {

Value Value::Number(double number)
{
    Value value;
    value.kind = Kind::Number;
    value.number = number;
    return value;
}

Value Value::Text(std::string text)
{
    Value value;
    value.kind = Kind::Text;
    value.text = std::move(text);
    return value;
}

Value Value::Boolean(bool flag)
{
    Value value;
    value.kind = Kind::Boolean;
    value.boolean = flag;
    return value;
}

Value Value::Error(std::uint16_t code)
{
    Value value;
    value.kind = Kind::Error;
    value.error = code;
    return value;
}

Value Value::Array(std::size_t rows, std::size_t columns, std::vector<Value> cells)
{
    Value value;
    value.kind = Kind::Array;
    value.rows = rows;
    value.columns = columns;
    value.cells = std::move(cells);
    return value;
}

std::string ErrorName(std::uint16_t code)
{
    switch (code) {
    case 0: return "#NULL!";
    case 7: return "#DIV/0!";
    case 15: return "#VALUE!";
    case 23: return "#REF!";
    case 29: return "#NAME?";
    case 36: return "#NUM!";
    case 42: return "#N/A";
    default: return "#ERR" + std::to_string(code) + "!";
    }
}

std::optional<std::uint16_t> ErrorCodeOfName(std::string_view name)
{
    static constexpr std::uint16_t kCodes[] = {0, 7, 15, 23, 29, 36, 42};
    // Only the listed codes read back; the "#ERR5!" form of another code does not.
    for (std::uint16_t code : kCodes) {
        if (SameTextIgnoringCase(name, ErrorName(code)))
            return code;
    }
    return std::nullopt;
}

std::string GeneralText(double number)
{
    if (!std::isfinite(number))
        return "#NUM!";
    if (number == 0.0)
        return "0";  // -0 too
    char buffer[32];
    // The longest result, such as "-1.23456789012345E-308", has 22 characters, so the buffer holds
    // it.
    std::snprintf(buffer, sizeof buffer, "%.15G", number);
    return buffer;
}

std::string_view Trim(std::string_view text, std::string_view blanks)
{
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // The second search must succeed, as `first` is no blank: "  ab " gives 3 - 2 + 1 = 2
    // characters.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace zantiq::host
