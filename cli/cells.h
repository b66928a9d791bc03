// Reading worksheet values from the command line and printing answers:
// CSV files, inline matrices such as "2,1;1,2", whole numbers, and CSV
// output with every number in its shortest exact form.
//
// A range read from a file or an inline matrix is held to a sheet's rules:
// no more than a sheet's rows and columns, every row with the same number
// of fields, no blank rows except at the end, and no column that is empty
// in every row (a separator at the end of every line).  A field that is
// present and empty ("1,,3") is an empty cell, as on a sheet.
#pragma once

#include "value.h"
#include "workbook.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zantiq::cli {

// The size of a sheet, and the most characters a cell holds.
inline constexpr std::size_t kSheetRows = 65536;
inline constexpr std::size_t kSheetColumns = 256;
inline constexpr std::size_t kCellCharacters = 32767;

// `text` with its ASCII letters in upper case.
std::string Upper(std::string text);

// One finite number and nothing else: at most one sign, then a digit or a
// decimal point ("+-2", "inf" and "1e999" are not numbers).
bool ParseNumber(const std::string& text, double& number);

// Whether `text` ends in `ending`, ignoring the case of ASCII letters.
bool EndsWithIgnoringCase(const std::string& text, std::string_view ending);

// Whether an argument names a file rather than an inline matrix by its
// form alone: it holds a path separator or ends in .csv or .txt.
bool LooksLikePath(const std::string& text);

// One argument, the `position`th of its call: a file when `text` names an
// existing file or directory or looks like a path, else an inline matrix
// (rows split by ';', cells by ','), a single cell being a scalar and an
// argument of only blanks an empty cell.  False with `error` set when a
// file cannot be read or the range breaks a sheet's rules.
bool ParseArgument(const std::string& text, host::Value& value, std::string& error, std::size_t position = 1);

// How a CSV text's fields become cells.  A user's file (Plain, as `call` and
// `fit` read their files) reads as spreadsheets import CSV: a field that is a
// number is a number, quoted or not, any other a text; a line end inside a
// quoted field is an LF.  A document (Document, as a script's `open` reads
// what `save` wrote) reads by its marks: a quoted field is a text, an empty
// one too, with its line ends as written; unquoted, a number is a number,
// TRUE and FALSE (any case) booleans and an error's name (#N/A) its error.
enum class CsvReading { Plain, Document };

// The range of the CSV file at `path`; a UTF-8 byte-order mark at its start
// is skipped.  False with `error` set ("cannot read PATH: ...", or the
// file, line and fault).
bool ReadCsvFile(const std::string& path, host::Value& value, std::string& error,
                 CsvReading reading = CsvReading::Plain);

// The range of CSV `text`, one row a line (LF, CRLF or CR), quoted fields
// as spreadsheets write them; `where` names the text in messages.
bool ParseCsv(std::string_view text, const std::string& where, host::Value& value, std::string& error,
              CsvReading reading = CsvReading::Plain);

// Whether `path` is a regular file; false with `reason` ("no such file or
// directory", "it is a directory", ...) when it is not.
bool IsReadableFile(const std::string& path, std::string& reason);

// The length of the valid UTF-8 sequence that starts `text` at `at` (no
// overlong form, no surrogate, nothing past U+10FFFF); 0 for none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// `text` for a message: each byte that is no part of printable UTF-8 text
// (a control character, a byte of no valid sequence) as \xNN, the rest as
// it is.  With `keepLineEnds` the lines stay lines, and a line of blanks
// and "^" marking a place in the line above keeps marking it.
std::string Printable(std::string_view text, bool keepLineEnds = false);

// The shortest text that reads back as the same double.
std::string FormatNumber(double number);

// A cell for reading: a number to six significant digits, anything else
// as a sheet shows it.
std::string ReadableCell(const host::Value& value);

// A cell as a sheet print shows it: a text as it is, a number in its
// shortest exact form when `exact`, else as ReadableCell shows it.
std::string SheetCellText(const host::Value& cell, bool exact);

// A value as CSV: one line per row of an array.
std::string FormatCsv(const host::Value& value);

// A value for reading: numbers to six significant digits in aligned
// columns; a long single column is laid out across, eight values a line,
// each line headed by the row of its first value.
std::string FormatTable(const host::Value& value);

// A column's letters: 0 is A, 25 Z, 26 AA, 255 IV.
std::string ColumnLetters(std::size_t column);

// The cells of `area` (an array value of its size) laid out as on a sheet:
// a line of column letters, then one line a row headed by its number;
// numbers to six significant digits, or in their shortest exact form when
// `exact`, right-aligned, texts left-aligned, empty cells blank.
std::string FormatSheet(const host::Value& cells, const host::Area& area, bool exact);

// A document's cells from A1 to the last row and column in use, as CSV
// that reads back as CsvReading::Document: a text quoted when it would
// otherwise read as anything else (a number, a boolean, an error, another
// text, an empty cell), booleans and errors by their names.  Nothing when
// the document is empty.
std::optional<std::string> DocumentCsv(const host::Document& document);

// The first cell of the document that `cells` (its CSV read back) does not
// hold as the same type and value, every number to its last bit: "$B$2
// holds "12", it reads back as 12"; empty when there is none.
std::string FirstDifference(const host::Document& document, const host::Value& cells);

}  // namespace zantiq::cli
