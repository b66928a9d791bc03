/*
 * Turns CSV files, CSV text and inline matrices into cell values within a sheet's limits, and
 * values back into CSV, tables and sheet prints. Text enters RangeReader in chunks: Take moves a
 * state machine by one character, EndField passes a finished field to ParseCell, EndRow checks and
 * stores the row, and Finish checks the whole range before handing it over. In the other direction
 * FormatCell asks ParseCell whether a text would survive unquoted, so the reading and writing
 * rules must change together. FirstDifference compares a document with its CSV read back.
 */
#include "cells.h"

#include "module.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace zantiq::cli {

namespace {

// One finite number and nothing else: at most one sign, then a digit or a
// decimal point ("+-2" and "+inf" are text).
bool ReadNumber(const std::string& text, double& number)
{
    std::size_t sign = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Checked by hand because from_chars would also take "inf" and "nan". A lone "." passes here
    // and is refused by from_chars below.
    if (sign >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[sign])) || text[sign] == '.'))
        return false;
    // from_chars takes a leading '-' but no '+', so only the '+' is stepped over.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    auto [stop, status] = std::from_chars(begin, end, number);
    // The whole text must be used up: "12abc" stops at the 'a' and is no number. "1e999" fails by
    // its status, being out of range.
    return status == std::errc() && stop == end && std::isfinite(number);
}

// A cell from its field.  Plain: empty, a number when the whole field is
// one, else text (a quoted field keeps its spaces).  Document: a quoted
// field is its text as written; an unquoted one empty, a number, a boolean,
// an error or else text.
host::Value ParseCell(const std::string& raw, bool quoted, CsvReading reading)
{
    if (reading == CsvReading::Document && quoted)
        return host::Value::Text(raw);
    std::string text(host::Trim(raw));
    // In a Plain reading a quoted field of blanks stays a text of those blanks, while "" with
    // nothing between the quotes is an empty cell.
    if (text.empty())
        return quoted && !raw.empty() ? host::Value::Text(raw) : host::Value::Empty();
    double number = 0.0;
    // A quoted field gets here only in a Plain reading, so there "12" in quotes becomes the number
    // 12.
    if (ReadNumber(text, number))
        return host::Value::Number(number);
    if (reading == CsvReading::Document && !quoted) {
        if (host::SameTextIgnoringCase(text, "TRUE") || host::SameTextIgnoringCase(text, "FALSE"))
            return host::Value::Boolean(host::SameTextIgnoringCase(text, "TRUE"));
        if (std::optional<std::uint16_t> code = host::ErrorCodeOfName(text))
            return host::Value::Error(*code);
    }
    // An unquoted text loses the blanks around it; a quoted one keeps them, as `raw` is used
    // instead of the trimmed copy.
    return host::Value::Text(quoted ? raw : text);
}

// Lets a system message, which may start with a capital, follow "cannot read PATH: " in
// mid-sentence.
std::string LowerFirst(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string Count(std::size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Reads a range as its text arrives, refusing it at the first fault, so
// that nothing beyond a sheet's size is ever held.  A file's rows are its
// lines (LF, CRLF or CR); an inline matrix's rows are split by ';' too.
class RangeReader {
public:
    RangeReader(std::string where, bool isInline, CsvReading reading = CsvReading::Plain)
        : where_(std::move(where)), inline_(isInline), reading_(reading)
    {
    }

    // May be called again and again with pieces cut anywhere, even between a CR and its LF or
    // between two quotes, since all that carries over is kept in members. After a failure it takes
    // nothing more, and the first error stays.
    bool Feed(std::string_view text)
    {
        for (char c : text) {
            if (failed_ || !Take(c))
                return false;
        }
        return !failed_;
    }

    // The range read; false with Error() set, NoCells() telling whether
    // the text held no cells at all.
    bool Finish(host::Value& value)
    {
        if (failed_)
            return false;
        // Only an open quote is a fault here. Text ending right after a closing quote leaves the
        // state at QuoteInQuoted, which is a complete field.
        if (state_ == State::Quoted)
            return Fail(quoteLine_, "a quoted field that is never closed");
        // Ends a last row that has no line end. After "1\n" no row has been started, so no empty
        // row is added.
        if (rowStarted_ && !(EndField() && EndRow()))
            return false;
        if (rows_ == 0) {
            noCells_ = true;
            error_ = where_ + (inline_ ? ": no cells, only separators" : ": no cells, only empty lines");
            return false;
        }
        for (std::size_t c = 0; c < columns_; ++c) {
            // "1,,3": one row may hold an empty cell between others.
            if (filled_[c] || (rows_ == 1 && c > 0 && c + 1 < columns_))
                continue;
            error_ = where_ + ": column " + std::to_string(c + 1) +
                     (rows_ == 1 ? " is empty" : " is empty in every row");
            if (c + 1 == columns_)
                error_ += inline_ ? " (a comma at the end of every row?)" : " (a comma at the end of every line?)";
            return false;
        }
        // The cells are moved out, so Finish can deliver its range only once. A range of one cell
        // becomes a scalar, not a 1 x 1 array.
        if (rows_ == 1 && columns_ == 1)
            value = std::move(cells_[0]);
        else
            value = host::Value::Array(rows_, columns_, std::move(cells_));
        return true;
    }

    const std::string& Error() const { return error_; }
    bool NoCells() const { return noCells_; }

private:
    // Field is unquoted text or the start of a field; Quoted is inside quotes; QuoteInQuoted has
    // just met a quote that either closes the field or is the first of a doubled pair; AfterQuoted
    // allows only blanks before the next separator.
    enum class State { Field, Quoted, QuoteInQuoted, AfterQuoted };

    // Handles one character; false means Fail has set the error. The order of the first steps
    // matters: the LF of a CRLF has to be dropped before rowStarted_ is set and before the switch,
    // or it would end a second, empty row.
    bool Take(char c)
    {
        // A document's quoted text keeps its line ends as written.
        bool keep = reading_ == CsvReading::Document && state_ == State::Quoted;
        // CRLF ends one line: the CR ended it.
        bool feedAfterReturn = afterReturn_ && c == '\n';
        // Updated before any return, so in "\r\n\n" the first LF belongs to the CR and the second
        // ends a line of its own.
        afterReturn_ = c == '\r';
        if (feedAfterReturn && !keep)
            return true;
        if (c == '\0')
            return Fail(line_, "a NUL byte (this is not a text file)");
        rowStarted_ = true;
        bool lineEnd = c == '\n' || c == '\r';
        // A ';' ends a row only in an inline matrix; in a file it is an ordinary character.
        bool rowEnd = lineEnd || (inline_ && c == ';');
        switch (state_) {
        case State::Quoted:
            if (c == '"') {
                state_ = State::QuoteInQuoted;
                return true;
            }
            // Line ends inside quotes are counted too, so that later messages give the right line
            // of the file. A CRLF kept as written counts once, at its CR.
            if (lineEnd && !feedAfterReturn)
                ++line_;
            // In a Plain reading a CR is stored as an LF. The LF that may follow it was dropped
            // above, so CRLF gives one LF as well.
            if (lineEnd && !keep)
                c = '\n';
            return Append(c);
        case State::QuoteInQuoted:
            // A doubled quote stands for one: "a""b" in the text gives a"b. Any other character
            // shows that the quote before it closed the field, and is then handled as text after a
            // quoted field.
            if (c == '"') {
                state_ = State::Quoted;
                return Append(c);
            }
            state_ = State::AfterQuoted;
            [[fallthrough]];
        case State::AfterQuoted:
            if (c == ' ' || c == '\t')
                return true;
            if (c == ',')
                return EndField();
            if (rowEnd)
                return EndField() && EndRow();
            return Fail(line_, "text after the closing quote of a field");
        case State::Field:
            // A quote opens a quoted field only when nothing but blanks precedes it, and those
            // blanks are dropped. In 5"x the quote is a plain character.
            if (c == '"' && field_.find_first_not_of(" \t") == std::string::npos) {
                state_ = State::Quoted;
                quoted_ = true;
                quoteLine_ = line_;
                field_.clear();
                return true;
            }
            if (c == ',')
                return EndField();
            if (rowEnd)
                return EndField() && EndRow();
            return Append(c);
        }
        return true;
    }

    bool Append(char c)
    {
        // Tested before the character is added, so the field never grows past the limit even when
        // the text has no separator at all.
        if (field_.size() == kCellCharacters)
            return Fail(line_, "a cell of more than " + std::to_string(kCellCharacters) +
                                   " characters (the most a cell holds)");
        field_ += c;
        return true;
    }

    // Turns the collected text into a cell of the current row and resets the field's state. The
    // width is tested first: 256 fields fit, and the end of the 257th fails.
    bool EndField()
    {
        if (row_.size() == kSheetColumns)
            return Fail(line_, "more than " + std::to_string(kSheetColumns) + " columns (the width of a sheet)");
        host::Value cell = ParseCell(field_, quoted_, reading_);
        // Stays true only while all cells so far are empty, so a row of mere separators such as
        // ",," counts as blank.
        rowBlank_ = rowBlank_ && cell.kind == host::Value::Kind::Empty;
        row_.push_back(std::move(cell));
        field_.clear();
        quoted_ = false;
        state_ = State::Field;
        return true;
    }

    bool EndRow()
    {
        // Saved because the next line moves rowLine_ on. A row with line ends inside quotes spans
        // several lines, and its faults are reported where it began.
        std::size_t at = rowLine_;
        bool blank = rowBlank_;
        rowLine_ = ++line_;
        rowBlank_ = true;
        rowStarted_ = false;
        if (blank) {
            // Empty rows are let pass only when no data follows them.
            if (blankLine_ == 0)
                blankLine_ = at;
            row_.clear();
            return true;
        }
        if (blankLine_ != 0) {
            std::string place = columns_ == 0 ? " before the data" : " inside the data";
            return Fail(blankLine_, inline_ ? "an empty row" + place + " (empty rows may only end the matrix)"
                                            : "an empty line" + place + " (empty lines may only end the file)");
        }
        if (columns_ == 0) {
            columns_ = row_.size();
            firstLine_ = at;
            filled_.assign(columns_, false);
        } else if (row_.size() != columns_) {
            return Fail(at, Count(row_.size(), "field") + " where " + Unit() + " " + std::to_string(firstLine_) +
                                " has " + std::to_string(columns_) + " (every row needs the same number of fields)");
        }
        if (rows_ == kSheetRows)
            return Fail(at, "more than " + std::to_string(kSheetRows) + " rows (the height of a sheet)");
        for (std::size_t c = 0; c < columns_; ++c) {
            // Must be noted before the cell is moved out on the next line.
            filled_[c] = filled_[c] || row_[c].kind != host::Value::Kind::Empty;
            cells_.push_back(std::move(row_[c]));
        }
        row_.clear();
        ++rows_;
        return true;
    }

    const char* Unit() const { return inline_ ? "row" : "line"; }

    // Returns false so that callers can write `return Fail(...)`. failed_ is never cleared, so a
    // reader that has failed cannot be used again.
    bool Fail(std::size_t line, const std::string& what)
    {
        failed_ = true;
        error_ = where_ + ", " + Unit() + " " + std::to_string(line) + ": " + what;
        return false;
    }

    std::string where_;
    bool inline_;
    CsvReading reading_;
    std::string error_;
    bool failed_ = false;
    bool noCells_ = false;

    State state_ = State::Field;
    std::string field_;
    // Stays set after the closing quote until EndField, because ParseCell has to know how the
    // field was written.
    bool quoted_ = false;
    // Whether the last character was a CR; kept as a member so that a CRLF split between two calls
    // of Feed is still one line end.
    bool afterReturn_ = false;
    // Cells wait here until EndRow has checked them, so cells_ only ever receives whole rows of
    // the right width.
    std::vector<host::Value> row_;
    bool rowBlank_ = true;
    // Whether a character has been read since the last row ended; tells Finish if there is a row
    // left to end.
    bool rowStarted_ = false;

    std::size_t line_ = 1;       // the line (row of an inline matrix) being read
    std::size_t rowLine_ = 1;    // where the current row began
    std::size_t quoteLine_ = 0;  // where the open quoted field began
    std::size_t blankLine_ = 0;  // the first empty row not yet followed by data; 0 for none
    std::size_t firstLine_ = 0;  // the first row of data

    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    // The cells row by row, rows_ * columns_ of them between rows.
    std::vector<host::Value> cells_;
    std::vector<bool> filled_;  // whether each column has a cell that is not empty
};

// Writes one cell so that a Document reading gives it back: numbers in full, booleans and errors
// by name, texts quoted where needed. An array inside a cell has no CSV form and comes out empty.
std::string FormatCell(const host::Value& value)
{
    switch (value.kind) {
    case host::Value::Kind::Empty: return "";
    case host::Value::Kind::Number: return FormatNumber(value.number);
    case host::Value::Kind::Boolean: return value.boolean ? "TRUE" : "FALSE";
    case host::Value::Kind::Error: return host::ErrorName(value.error);
    case host::Value::Kind::Text: {
        // Quoted when the reader would otherwise split it or read it as
        // another value: another text, a number, a boolean, an error, empty.
        bool plain = value.text.find_first_of(",\"\n\r") == std::string::npos &&
                     ParseCell(value.text, false, CsvReading::Document) == value;
        if (plain)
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

std::string Upper(std::string text)
{
    // The cast is needed since toupper is undefined for negative values, which a plain char can
    // have for bytes above 0x7F.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWithIgnoringCase(const std::string& text, std::string_view ending)
{
    // The length test comes first, as the subtraction would wrap around for a text shorter than
    // the ending.
    return text.size() >= ending.size() &&
           host::SameTextIgnoringCase(std::string_view(text).substr(text.size() - ending.size()), ending);
}

bool ParseNumber(const std::string& text, double& number)
{
    // Nothing is trimmed here, unlike in ParseCell, so " 12" is refused.
    return !text.empty() && ReadNumber(text, number);
}

bool LooksLikePath(const std::string& text)
{
    // The disk is not consulted, so "1/2" counts as a path because of its slash.
    return text.find_first_of("/\\") != std::string::npos || EndsWithIgnoringCase(text, ".csv") ||
           EndsWithIgnoringCase(text, ".txt");
}

bool IsReadableFile(const std::string& path, std::string& reason)
{
    namespace fs = std::filesystem;
    std::error_code status;
    // Follows symbolic links and, given an error code, reports failure without throwing. The file
    // is not opened, so a refused permission to read it may show up only when ReadCsvFile opens
    // it.
    fs::file_type type = fs::status(path, status).type();
    // Tested before the error code, which can be set for a missing path too; this way the wording
    // is the same on every system.
    if (type == fs::file_type::not_found)
        reason = "no such file or directory";
    else if (status)
        reason = LowerFirst(status.message());
    else if (type == fs::file_type::directory)
        reason = "it is a directory";
    else if (type != fs::file_type::regular)
        reason = "it is not a regular file";
    else
        return true;
    return false;
}

bool ParseCsv(std::string_view text, const std::string& where, host::Value& value, std::string& error,
              CsvReading reading)
{
    // `value` is written only on success and `error` only on failure. A byte-order mark is not
    // looked for here; ReadCsvFile skips it before feeding its reader.
    RangeReader reader(where, false, reading);
    if (reader.Feed(text) && reader.Finish(value))
        return true;
    error = reader.Error();
    return false;
}

bool ReadCsvFile(const std::string& path, host::Value& value, std::string& error, CsvReading reading)
{
    std::string reason;
    if (!IsReadableFile(path, reason)) {
        error = "cannot read " + path + ": " + reason;
        return false;
    }
    // Binary, so that line ends reach the reader unchanged on every platform and its line handling
    // decides.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + LowerFirst(std::generic_category().message(errno));
        return false;
    }
    RangeReader reader(path, false, reading);
    std::vector<char> buffer(1 << 16);
    bool start = true;
    bool empty = true;
    // The last read usually ends short and sets the fail state although it delivered bytes, so
    // gcount decides whether there is one more chunk to feed.
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0) {
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(file.gcount()));
        if (start) {
            // Only the first read can end short of the buffer before the
            // end of the file, so a mark at the start is whole here.
            start = false;
            if (chunk.starts_with("\xFF\xFE") || chunk.starts_with("\xFE\xFF")) {
                error = "cannot read " + path + ": it is UTF-16 text (save it as CSV in UTF-8)";
                return false;
            }
            if (chunk.starts_with("\xEF\xBB\xBF"))
                chunk.remove_prefix(3);
        }
        // Judged after the mark was removed, so a file holding only a byte-order mark is reported
        // as empty.
        empty = empty && chunk.empty();
        if (!reader.Feed(chunk)) {
            error = reader.Error();
            return false;
        }
    }
    // Has to come before Finish: a read that broke off would otherwise pass for the end of the
    // file, and a part of the range for the whole.
    if (file.bad()) {
        error = "cannot read " + path + ": a read error";
        return false;
    }
    if (reader.Finish(value))
        return true;
    if (reader.NoCells())
        error = "cannot read " + path + (empty ? ": the file is empty" : ": the file is empty (only empty lines)");
    else
        error = reader.Error();
    return false;
}

bool ParseArgument(const std::string& text, host::Value& value, std::string& error, std::size_t position)
{
    std::error_code status;
    // The form is tested first so that a mistyped "data.csv" gets "no such file or directory"
    // instead of being read as a text cell. An existing file wins over an inline matrix of the
    // same spelling.
    if (LooksLikePath(text) || std::filesystem::exists(text, status))
        return ReadCsvFile(text, value, error);
    // Without this, blanks alone would reach Finish as a blank row and fail with "no cells".
    if (host::Trim(text).empty()) {
        value = host::Value::Empty();
        return true;
    }
    RangeReader reader("argument " + std::to_string(position), true);
    if (reader.Feed(text) && reader.Finish(value))
        return true;
    error = reader.Error();
    return false;
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    // Reads without a bounds check: `at` must lie inside the text, and later bytes are read only
    // after the length test below.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    unsigned char lead = byte(0);
    // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 could only start overlong forms,
    // and leads above 0xF4 would pass U+10FFFF; all of them give 0.
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    }
    unsigned char second = length > 1 ? byte(1) : 0;
    // Some leads narrow the range of the second byte: after E0 and F0 a lower one is an overlong
    // form, after ED a higher one is a surrogate (ED A0 80 would be U+D800), after F4 a higher one
    // passes U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

namespace {

// The length of the valid UTF-8 sequence of a printable character at the
// start of `text`; 0 for a control character or a byte of no valid
// sequence.
std::size_t PrintableLength(std::string_view text)
{
    // Reads the first byte at once, so `text` must not be empty.
    unsigned char first = static_cast<unsigned char>(text[0]);
    if (first < 0x80)
        return first >= 0x20 && first != 0x7F ? 1 : 0;
    std::size_t length = Utf8SequenceLength(text, 0);
    // None of the control characters U+0080..U+009F.
    if (length == 2 && first == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0)
        return 0;
    return length;
}

}  // namespace

std::string Printable(std::string_view text, bool keepLineEnds)
{
    std::string shown;
    // Indexed by byte, because a caret line counts bytes of the raw text while the output has
    // other widths. For "a<TAB>b" the entries are 0, 1, 5, the tab being shown as the four
    // characters \x09, so a caret under the b moves from column 2 to 5.
    std::vector<std::size_t> columns;  // the column each byte of the current line is shown in
    std::vector<std::size_t> above;    // the same for the line above
    std::size_t column = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (keepLineEnds && text[i] == '\n') {
            shown += '\n';
            // One entry more than the line has bytes, so that a caret pointing at the end of the
            // line can be placed as well.
            columns.push_back(column);  // just past its end
            above = std::move(columns);
            columns.clear();
            column = 0;
            ++i;
            // A caret line under the line above marks the same character.
            std::size_t end = text.find('\n', i);
            std::string_view line = text.substr(i, end == std::string_view::npos ? end : end - i);
            std::size_t caret = line.find('^');
            // Only blanks and one final '^' make a caret line, and it must point within the line
            // above or just past it; any other line is shown as ordinary text.
            if (caret != std::string_view::npos && caret + 1 == line.size() &&
                line.find_first_not_of(' ') == caret && caret < above.size()) {
                shown += std::string(above[caret], ' ') + "^";
                i += line.size();
            }
            continue;
        }
        std::size_t length = PrintableLength(text.substr(i));
        // All bytes of a multi-byte character share its column; a byte that will be escaped gets
        // an entry of its own.
        columns.insert(columns.end(), std::max<std::size_t>(length, 1), column);
        if (length > 0) {
            shown.append(text.substr(i, length));
            i += length;
            column += 1;
            continue;
        }
        // Room for the backslash, the x, two digits and the closing NUL.
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[i]));
        shown += escape;
        column += 4;
        ++i;
    }
    return shown;
}

std::string FormatNumber(double number)
{
    char buffer[64];
    // Without a format or precision, to_chars gives the shortest digits that read back as the same
    // double, independent of the locale: 0.1 is written "0.1".
    auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (status != std::errc())
        return "#NUM!";
    return std::string(buffer, end);
}

// Rounds, so its result is for display only: 0.1234567 becomes 0.123457. Texts go through
// FormatCell and can come out in quotes, which keeps the text "12" apart from the number.
std::string ReadableCell(const host::Value& value)
{
    if (value.kind != host::Value::Kind::Number)
        return FormatCell(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value.number);
    return buffer;
}

std::string SheetCellText(const host::Value& cell, bool exact)
{
    // Taken first because ReadableCell could add CSV quotes, which a sheet print does not show.
    if (cell.kind == host::Value::Kind::Text)
        return cell.text;
    return exact && cell.kind == host::Value::Kind::Number ? FormatNumber(cell.number) : ReadableCell(cell);
}

namespace {

std::string PadLeft(const std::string& text, std::size_t width)
{
    // The comparison guards the unsigned subtraction; a text wider than `width` is returned whole,
    // never cut.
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
        // One width serves the whole table, the widest text of any column, where FormatSheet
        // measures each column separately.
        width = std::max(width, texts.back().size());
    }
    std::string out;
    // A column of 12 values prints as two lines headed " 1:" and " 9:", the label being as wide as
    // the largest row number. Up to ten rows stay one value a line.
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
            // Uses FormatCell and not ReadableCell, so numbers keep their full precision.
            out += FormatCell(value.At(r, c));
        }
        out += '\n';
    }
    return out;
}

std::string ColumnLetters(std::size_t column)
{
    std::string letters;
    for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    return letters;
}

// Works in two passes, since a column's width is known only when all its texts are. The area's
// rows and columns count from 0, so 1 is added wherever a row number is shown.
std::string FormatSheet(const host::Value& cells, const host::Area& area, bool exact)
{
    std::size_t rows = area.Rows();
    std::size_t columns = area.Columns();
    std::vector<std::string> texts(rows * columns);
    std::vector<std::size_t> widths(columns);
    // Starting from the width of the letters keeps a heading such as "AA" aligned over a column of
    // single digits.
    for (std::size_t c = 0; c < columns; ++c)
        widths[c] = ColumnLetters(area.firstColumn + c).size();
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const host::Value& cell = cells.IsArray() ? cells.At(r, c) : cells;
            std::string& text = texts[r * columns + c];
            text = SheetCellText(cell, exact);
            widths[c] = std::max(widths[c], text.size());
        }
    }
    std::size_t label = std::to_string(area.lastRow + 1).size();
    auto pad = [](const std::string& text, std::size_t width, bool right) {
        std::string blanks(width > text.size() ? width - text.size() : 0, ' ');
        return right ? blanks + text : text + blanks;
    };
    std::string out(label, ' ');
    for (std::size_t c = 0; c < columns; ++c)
        out += "  " + pad(ColumnLetters(area.firstColumn + c), widths[c], true);
    out += '\n';
    for (std::size_t r = 0; r < rows; ++r) {
        std::string line = pad(std::to_string(area.firstRow + r + 1), label, true);
        for (std::size_t c = 0; c < columns; ++c) {
            const host::Value& cell = cells.IsArray() ? cells.At(r, c) : cells;
            line += "  " + pad(texts[r * columns + c], widths[c], cell.kind != host::Value::Kind::Text);
        }
        // Drops the blanks left by padded texts and empty cells at the end. The row number is
        // always there, so the line never shrinks to nothing.
        out += line.substr(0, line.find_last_not_of(' ') + 1) + '\n';
    }
    return out;
}

std::optional<std::string> DocumentCsv(const host::Document& document)
{
    std::optional<host::Area> used = document.UsedArea();
    if (!used)
        return std::nullopt;
    // Cell by cell: a sparse document may reach far.
    std::string csv;
    // Starts at A1 even when the used area begins further in, so a field's place in the CSV is the
    // cell's address. The wide counters matter: a 16-bit one could never pass a last row of 65535.
    for (std::size_t r = 0; r <= used->lastRow; ++r) {
        for (std::size_t c = 0; c <= used->lastColumn; ++c) {
            if (c > 0)
                csv += ',';
            csv += FormatCell(document.Cell(r, c));
        }
        csv += '\n';
    }
    return csv;
}

std::string FirstDifference(const host::Document& document, const host::Value& cells)
{
    std::optional<host::Area> used = document.UsedArea();
    // A range of one cell is read back as a scalar, so it counts as 1 x 1.
    std::size_t rows = cells.IsArray() ? cells.rows : 1;
    std::size_t columns = cells.IsArray() ? cells.columns : 1;
    // Sizes are compared first; the loops below rely on it when they read both sides at the same
    // place.
    if (!used || rows != std::size_t(used->lastRow) + 1 || columns != std::size_t(used->lastColumn) + 1)
        return "it reads back as " + std::to_string(rows) + " x " + std::to_string(columns) + " cells";
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const host::Value& cell = document.Cell(r, c);
            const host::Value& read = cells.IsArray() ? cells.At(r, c) : cells;
            bool same = cell.kind == read.kind;
            if (same && cell.kind == host::Value::Kind::Number)
                same = std::bit_cast<std::uint64_t>(cell.number) == std::bit_cast<std::uint64_t>(read.number);
            else if (same)
                same = cell == read;
            if (same)
                continue;
            // Both fit the narrower types, being within the document's used area by the size test
            // above.
            auto row = static_cast<std::uint16_t>(r);
            auto column = static_cast<std::uint8_t>(c);
            // Texts are always quoted here, unlike in FormatCell, so that the text "12" and the
            // number 12 look different in the message; control characters come out as \xNN.
            auto shown = [](const host::Value& value) {
                if (value.kind == host::Value::Kind::Empty)
                    return std::string("empty");
                if (value.kind != host::Value::Kind::Text)
                    return FormatCell(value);
                std::string quoted = "\"";
                for (char letter : value.text)
                    quoted += letter == '"' ? std::string("\"\"") : std::string(1, letter);
                return Printable(quoted + "\"");
            };
            return host::AreaText(host::Area{row, row, column, column}, true) + " holds " + shown(cell) +
                   ", it reads back as " + shown(read);
        }
    }
    return {};
}

}  // namespace zantiq::cli
