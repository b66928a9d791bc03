// The stand-in host's own cell values: what a worksheet cell or a formula
// argument holds, independent of the add-in's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantiq::host {

struct Value {
    enum class Kind { Empty, Number, Text, Boolean, Error, Array };

    Kind kind = Kind::Empty;
    double number = 0.0;
    std::string text;
    bool boolean = false;
    std::uint16_t error = 0;
    // An array: rows x columns cells, row after row.
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<Value> cells;

    static Value Empty() { return {}; }
    static Value Number(double number);
    static Value Text(std::string text);
    static Value Boolean(bool flag);
    static Value Error(std::uint16_t code);
    static Value Array(std::size_t rows, std::size_t columns, std::vector<Value> cells);

    bool IsError() const { return kind == Kind::Error; }
    bool IsArray() const { return kind == Kind::Array; }
    const Value& At(std::size_t row, std::size_t column) const { return cells[row * columns + column]; }

    bool operator==(const Value& other) const = default;
};

// The host's name of an error code: "#N/A", "#VALUE!", ...
std::string ErrorName(std::uint16_t code);

// The error code of one of those names, letters in either case; none for
// any other text.
std::optional<std::uint16_t> ErrorCodeOfName(std::string_view name);

// A number as the host writes it in its general format: at most 15
// significant digits, no trailing zeros, and an exponent ("1E+20",
// "1.5E-07") below 1E-4 or from 1E+15 on (42, 0.5, 0.0001, 1E-05).
std::string GeneralText(double number);

// `text` without the blanks at either end: spaces and tabs, or the
// characters of `blanks` where a reader takes fewer (EVALUATE's formula
// text, spaces only).  Line ends are no blanks: a CSV reader or a script
// reader ends its lines itself.
std::string_view Trim(std::string_view text, std::string_view blanks = " \t");

}  // namespace zantiq::host
