#include "cells.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace zantiq::cli {

namespace {

std::string Trim(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A number only when the whole cell is one finite number.
host::Value ParseCell(const std::string& raw)
{
    std::string text = Trim(raw);
    if (text.empty())
        return host::Value::Empty();
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (*begin == '+')
        ++begin;
    double number = 0.0;
    auto [stop, status] = std::from_chars(begin, end, number);
    if (status == std::errc() && stop == end && std::isfinite(number))
        return host::Value::Number(number);
    return host::Value::Text(text);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

host::Value BuildRows(const std::vector<std::string>& lines)
{
    std::vector<std::vector<host::Value>> rows;
    std::size_t columns = 0;
    for (const std::string& line : lines) {
        std::vector<host::Value> row;
        for (const std::string& cell : Split(line, ','))
            row.push_back(ParseCell(cell));
        columns = std::max(columns, row.size());
        rows.push_back(std::move(row));
    }
    if (rows.size() == 1 && columns == 1)
        return rows[0][0];
    std::vector<host::Value> cells;
    for (auto& row : rows) {
        row.resize(columns);
        for (auto& cell : row)
            cells.push_back(std::move(cell));
    }
    return host::Value::Array(rows.size(), columns, std::move(cells));
}

std::string FormatCell(const host::Value& value)
{
    switch (value.kind) {
    case host::Value::Kind::Empty: return "";
    case host::Value::Kind::Number: return FormatNumber(value.number);
    case host::Value::Kind::Boolean: return value.boolean ? "TRUE" : "FALSE";
    case host::Value::Kind::Error: return host::ErrorName(value.error);
    case host::Value::Kind::Text: {
        if (value.text.find_first_of(",\"\n") == std::string::npos)
            return value.text;
        std::string quoted = "\"";
        for (char c : value.text) {
            if (c == '"')
                quoted += '"';
            quoted += c;
        }
        return quoted + "\"";
    }
    case host::Value::Kind::Array: return "";
    }
    return "";
}

}  // namespace

host::Value ParseCsv(const std::string& text)
{
    std::vector<std::string> lines = Split(text, '\n');
    while (!lines.empty() && Trim(lines.back()).empty())
        lines.pop_back();
    if (lines.empty())
        return host::Value::Empty();
    return BuildRows(lines);
}

bool ParseArgument(const std::string& text, host::Value& value, std::string& error)
{
    std::error_code status;
    if (std::filesystem::is_regular_file(text, status)) {
        std::ifstream file(text, std::ios::binary);
        std::ostringstream contents;
        if (!file || !(contents << file.rdbuf())) {
            error = "cannot read " + text;
            return false;
        }
        value = ParseCsv(contents.str());
        return true;
    }
    value = BuildRows(Split(text, ';'));
    return true;
}

std::string FormatNumber(double number)
{
    char buffer[64];
    auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (status != std::errc())
        return "#NUM!";
    return std::string(buffer, end);
}

namespace {

std::string ReadableCell(const host::Value& value)
{
    if (value.kind != host::Value::Kind::Number)
        return FormatCell(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value.number);
    return buffer;
}

std::string PadLeft(const std::string& text, std::size_t width)
{
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

std::string FormatTable(const host::Value& value)
{
    if (!value.IsArray())
        return "  " + ReadableCell(value) + "\n";
    constexpr std::size_t kAcross = 8;
    constexpr std::size_t kLongColumn = 10;
    std::vector<std::string> texts;
    std::size_t width = 0;
    for (const host::Value& cell : value.cells) {
        texts.push_back(ReadableCell(cell));
        width = std::max(width, texts.back().size());
    }
    std::string out;
    if (value.columns == 1 && value.rows > kLongColumn) {
        std::size_t label = std::to_string(value.rows).size();
        for (std::size_t start = 0; start < texts.size(); start += kAcross) {
            out += "  " + PadLeft(std::to_string(start + 1), label) + ":";
            for (std::size_t i = start; i < std::min(texts.size(), start + kAcross); ++i)
                out += "  " + PadLeft(texts[i], width);
            out += '\n';
        }
        return out;
    }
    for (std::size_t r = 0; r < value.rows; ++r) {
        for (std::size_t c = 0; c < value.columns; ++c)
            out += "  " + PadLeft(texts[r * value.columns + c], width);
        out += '\n';
    }
    return out;
}

std::string FormatCsv(const host::Value& value)
{
    if (!value.IsArray())
        return FormatCell(value) + "\n";
    std::string out;
    for (std::size_t r = 0; r < value.rows; ++r) {
        for (std::size_t c = 0; c < value.columns; ++c) {
            if (c > 0)
                out += ',';
            out += FormatCell(value.At(r, c));
        }
        out += '\n';
    }
    return out;
}

}  // namespace zantiq::cli
