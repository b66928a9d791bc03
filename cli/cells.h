// Reading worksheet values from the command line and printing answers:
// CSV files, inline matrices such as "2,1;1,2", whole numbers, and CSV
// output with every number in its shortest exact form.
#pragma once

#include "value.h"

#include <string>

namespace zantiq::cli {

// One argument: the CSV file at `text` when there is one, else an inline
// matrix (rows split by ';', cells by ','), a single cell being a scalar.
// False with `error` set when a file cannot be read.
bool ParseArgument(const std::string& text, host::Value& value, std::string& error);

// The cells of CSV text, one row a line; ragged rows are padded with
// empty cells.
host::Value ParseCsv(const std::string& text);

// The shortest text that reads back as the same double.
std::string FormatNumber(double number);

// A value as CSV: one line per row of an array.
std::string FormatCsv(const host::Value& value);

// A value for reading: numbers to six significant digits in aligned
// columns; a long single column is laid out across, eight values a line,
// each line headed by the row of its first value.
std::string FormatTable(const host::Value& value);

}  // namespace zantiq::cli
