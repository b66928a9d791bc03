// Ranges read from CSV files and inline matrices: no larger than a sheet,
// every row as wide as the first, no empty line or column that can only be
// a formatting accident, and messages that say where a range went wrong.
#include "cells.h"
#include "command_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace zantiq::testing {
namespace {

// Feeds the CSV file reader and the argument parser tables of small inputs and checks either the
// range they produce or the complete error message. Tests that need files write them through the
// fixture's Write and put the returned path into the expected message. Accepted ranges are mostly
// compared by printing them back with FormatCsv, so the expected text is the normalised form and
// not the input. Inline matrices go through ParseArgument, which the later tests also use for
// single numbers and for arguments that name files.
std::string Repeat(const std::string& text, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// A row of `columns` ones.
std::string Ones(std::size_t columns)
{
    // Needs columns to be at least 1, since 0 - 1 wraps to a huge unsigned count. Ones(3) is
    // "1,1,1" and a newline.
    return "1" + Repeat(",1", columns - 1) + "\n";
}

using RangeFiles = FileFolder;

TEST_F(RangeFiles, RangesLargerThanASheetAreRefusedWhileReading)
{
    struct Case {
        const char* name;
        std::string contents;
        std::string error;  // after the file's path; empty when the range is read
        // Compared only when the range is read; refused cases leave both sizes at 0.
        std::size_t rows;
        std::size_t columns;
    };
    // Each limit is tested on both sides: 256 columns, 65536 rows and 32767 characters are read,
    // and one more of each is refused. In late.csv the third row is both too wide and unlike the
    // first row's 3 columns, and the width is what must be reported.
    const Case cases[] = {
        // One line of 5,000 commas above 5,000 short lines: refused at its
        // first line, not padded to 5,000 x 5,001 cells.
        {"wide.csv", Repeat(",", 5000) + "\n" + Repeat("1\n", 5000),
         ", line 1: more than 256 columns (the width of a sheet)", 0, 0},
        {"wider.csv", Repeat(",", 20000) + "\n" + Repeat("1\n", 20000),
         ", line 1: more than 256 columns (the width of a sheet)", 0, 0},
        {"late.csv", Ones(3) + Ones(3) + Ones(257), ", line 3: more than 256 columns (the width of a sheet)", 0, 0},
        {"columns.csv", Ones(256) + Ones(256), "", 2, 256},
        {"rows.csv", Repeat("1\n", 65536), "", 65536, 1},
        {"tall.csv", Repeat("1\n", 65537), ", line 65537: more than 65536 rows (the height of a sheet)", 0, 0},
        {"cell.csv", "1," + std::string(32767, 'x') + "\n", "", 1, 2},
        {"long.csv", "1," + std::string(32768, 'x') + "\n",
         ", line 1: a cell of more than 32767 characters (the most a cell holds)", 0, 0},
    };
    for (const Case& c : cases) {
        std::string path = Write(c.name, c.contents);
        host::Value value;
        std::string error;
        bool read = cli::ReadCsvFile(path, value, error);
        if (c.error.empty()) {
            ASSERT_TRUE(read) << c.name << ": " << error;
            EXPECT_EQ(value.rows, c.rows) << c.name;
            EXPECT_EQ(value.columns, c.columns) << c.name;
        } else {
            EXPECT_FALSE(read) << c.name;
            // The whole message is compared, so a change of wording or of the reported line in the
            // reader has to be repeated in these tables.
            EXPECT_EQ(error, path + c.error) << c.name;
        }
    }
}

TEST_F(RangeFiles, FormattingAccidentsAreRefusedWithTheirLine)
{
    struct Case {
        const char* contents;
        // The NUL case has 9 bytes: "1,2" and its newline make 4, "3," 2, the NUL 1, "4" and its
        // newline 2. strlen would stop after 6 and lose the byte under test.
        std::size_t size;  // for contents holding a NUL; 0 for strlen
        const char* error;  // after the file's path
    };
    // A line counts as empty when it holds only blanks, tabs or commas, and the first of several
    // is the one reported. The hint about a trailing comma is expected only when the empty column
    // is the last one. An unclosed quote is reported at the line where it opens, not at the end of
    // the file.
    const Case cases[] = {
        // A comma at the end of every line of x and y would make 5 x 2 ranges.
        {"1,\n2,\n3,\n4,\n5,\n", 0, ": column 2 is empty in every row (a comma at the end of every line?)"},
        {"1,,3\n4,,6\n", 0, ": column 2 is empty in every row"},
        {",1\n,2\n", 0, ": column 1 is empty in every row"},
        {"1,2,\n", 0, ": column 3 is empty (a comma at the end of every line?)"},
        {"1\n2\n\n3\n", 0, ", line 3: an empty line inside the data (empty lines may only end the file)"},
        {"1\n2\n \t\n\n3\n", 0, ", line 3: an empty line inside the data (empty lines may only end the file)"},
        {"1,2\n,\n3,4\n", 0, ", line 2: an empty line inside the data (empty lines may only end the file)"},
        {"\n1\n2\n", 0, ", line 1: an empty line before the data (empty lines may only end the file)"},
        {"1,2\n3\n", 0, ", line 2: 1 field where line 1 has 2 (every row needs the same number of fields)"},
        {"1,2\r\n3,4\r\n5,6,7\r\n", 0,
         ", line 3: 3 fields where line 1 has 2 (every row needs the same number of fields)"},
        {"1,\"2\n3,4\n", 0, ", line 1: a quoted field that is never closed"},
        {"\"1\"2,3\n", 0, ", line 1: text after the closing quote of a field"},
        {"1,2\n3,\0" "4\n", 9, ", line 2: a NUL byte (this is not a text file)"},
    };
    int number = 0;
    for (const Case& c : cases) {
        std::string contents(c.contents, c.size ? c.size : std::char_traits<char>::length(c.contents));
        std::string path = Write("accident" + std::to_string(++number) + ".csv", contents);
        host::Value value;
        std::string error;
        EXPECT_FALSE(cli::ReadCsvFile(path, value, error)) << contents;
        EXPECT_EQ(error, path + c.error) << contents;
    }
}

TEST_F(RangeFiles, FilesWithoutCellsCannotBeRead)
{
    struct Case {
        const char* contents;
        const char* reason;
    };
    // These failures concern the file as a whole, so the message starts with "cannot read" and
    // names no line. The UTF-16 literal is split because "\xFE1" would be read as one hex escape
    // and "\02" as one octal escape.
    const Case cases[] = {
        {"", "the file is empty"},
        {"\xEF\xBB\xBF", "the file is empty"},
        {"\n\r\n  \n,,\n", "the file is empty (only empty lines)"},
        {"\xFF\xFE" "1\0,\0" "2\0", "it is UTF-16 text (save it as CSV in UTF-8)"},
    };
    int number = 0;
    for (const Case& c : cases) {
        // Copying from a C string stops at the first NUL, which leaves only 3 bytes of the UTF-16
        // case. The byte-order mark survives that and identifies the case, so all 8 bytes can then
        // be assigned.
        std::string contents = c.contents;
        if (contents.starts_with("\xFF\xFE"))
            contents.assign(c.contents, 8);
        std::string path = Write("empty" + std::to_string(++number) + ".csv", contents);
        host::Value value;
        std::string error;
        EXPECT_FALSE(cli::ReadCsvFile(path, value, error));
        EXPECT_EQ(error, "cannot read " + path + ": " + c.reason);
    }
}

TEST_F(RangeFiles, SheetFilesAreReadAsASheetWritesThem)
{
    struct Case {
        const char* contents;
        const char* cells;  // the range read, as CSV
    };
    // The right-hand text shows what was understood: " 1 , -2.5 " comes back as "1,-2.5", "+3,.5"
    // as "3,0.5", and a quoted "1" without its quotes. In "1,,3" over "4,5," columns 2 and 3 each
    // have one filled cell, so neither is refused as an empty column.
    const Case cases[] = {
        {"\xEF\xBB\xBF" "2,1\r\n1,2\r\n", "2,1\n1,2\n"},  // the byte-order mark a spreadsheet writes
        {"1,,3\n", "1,,3\n"},                          // a present, empty field is an empty cell
        {"1,,3\n4,5,\n", "1,,3\n4,5,\n"},
        {" 1 , -2.5 \n+3,.5\n", "1,-2.5\n3,0.5\n"},
        {"1\n2\n3\n\n \n\n", "1\n2\n3\n"},               // empty lines may end the file
        {"1,2\n3,4\n,\n", "1,2\n3,4\n"},
        {"1,2\r3,4\r", "1,2\n3,4\n"},                  // lines ended by CR alone
        {"1,2\n3,4", "1,2\n3,4\n"},                    // the last line without its end
        {"\"1\",\"a,b\"\n\"2\",\"say \"\"hi\"\"\"\n", "1,\"a,b\"\n2,\"say \"\"hi\"\"\"\n"},
        {"\"two\nlines\",1\n3,4\n", "\"two\nlines\",1\n3,4\n"},
        {"7\n", "7\n"},
    };
    int number = 0;
    for (const Case& c : cases) {
        std::string path = Write("sheet" + std::to_string(++number) + ".csv", c.contents);
        host::Value value;
        std::string error;
        ASSERT_TRUE(cli::ReadCsvFile(path, value, error)) << c.contents << ": " << error;
        EXPECT_EQ(cli::FormatCsv(value), c.cells) << c.contents;
    }
    host::Value value;
    std::string error;
    ASSERT_TRUE(cli::ReadCsvFile(Write("gap.csv", "1,,3\n"), value, error));
    // Printed CSV shows nothing between the commas whatever the cell's kind, so the kind is
    // checked directly. Indexes count from 0: row 0, column 1 is the gap in "1,,3".
    EXPECT_EQ(value.At(0, 1).kind, host::Value::Kind::Empty);
    ASSERT_TRUE(cli::ReadCsvFile(Write("one.csv", "\xEF\xBB\xBF" "5\n"), value, error));
    // A file with one cell gives a plain number and not a 1 x 1 array, also when a byte-order mark
    // precedes it.
    EXPECT_EQ(value.kind, host::Value::Kind::Number) << "one cell is a scalar";
    EXPECT_EQ(value.number, 5);
}

TEST(Ranges, InlineMatricesFollowTheFileRules)
{
    struct Case {
        std::string text;
        // Exactly one of cells and error is set in each case, and cells being null is what selects
        // the refused branch below.
        const char* cells;  // the range read as CSV, or null
        const char* error;  // when refused
    };
    // Semicolons part the rows and one may end the matrix, as a newline does in a file. Empty or
    // blank text is accepted as a single empty cell, while text made only of separators, a lone CR
    // or newline among them, is refused. The last case repeats "1," 256 times and adds a "1",
    // which makes 257 columns.
    const Case cases[] = {
        {"2,1;1,2", "2,1\n1,2\n", nullptr},
        {"1,,3", "1,,3\n", nullptr},
        {"1,2;3,4;", "1,2\n3,4\n", nullptr},
        {"-1;+2;.5", "-1\n2\n0.5\n", nullptr},
        {"", "\n", nullptr},
        {" \t ", "\n", nullptr},
        {"\r", nullptr, "argument 2: no cells, only separators"},
        {"\n", nullptr, "argument 2: no cells, only separators"},
        {"1,2;3", nullptr, "argument 2, row 2: 1 field where row 1 has 2 (every row needs the same number of fields)"},
        {"1;;2", nullptr, "argument 2, row 2: an empty row inside the data (empty rows may only end the matrix)"},
        {"1,2,;3,4,", nullptr, "argument 2: column 3 is empty in every row (a comma at the end of every row?)"},
        {"1,2,", nullptr, "argument 2: column 3 is empty (a comma at the end of every row?)"},
        {",;,", nullptr, "argument 2: no cells, only separators"},
        {Repeat("1,", 256) + "1", nullptr, "argument 2, row 1: more than 256 columns (the width of a sheet)"},
    };
    for (const Case& c : cases) {
        host::Value value;
        std::string error;
        // The final 2 is the argument's position, which the messages give in place of a file's
        // path, with "row" for "line".
        bool read = cli::ParseArgument(c.text, value, error, 2);
        if (c.cells != nullptr) {
            ASSERT_TRUE(read) << c.text << ": " << error;
            EXPECT_EQ(cli::FormatCsv(value), c.cells) << c.text;
        } else {
            EXPECT_FALSE(read) << c.text;
            EXPECT_EQ(error, c.error) << c.text;
        }
    }
}

TEST(Ranges, ANumberHasOneSignThenDigits)
{
    struct Case {
        const char* text;
        // False does not mean refused: the argument is still accepted, but as text, and the value
        // beside it is ignored.
        bool number;
        double value;
    };
    // Besides doubled signs, text is what becomes of a blank after the sign, names such as inf and
    // nan, hexadecimal, trailing words, and 1e999, which is beyond the range of a double. The
    // numbers expected are exact in binary, so they can be compared with plain equality.
    const Case cases[] = {
        {"+2", true, 2},       {"-2", true, -2},   {"+.5", true, 0.5},  {"-0.25e1", true, -2.5},
        {"+-2", false, 0},     {"-+2", false, 0},  {"++2", false, 0},   {"--2", false, 0},
        {"+ 2", false, 0},     {"+inf", false, 0}, {"-nan", false, 0},  {"+", false, 0},
        {"1e999", false, 0},   {"0x10", false, 0}, {"3 apples", false, 0},
    };
    for (const Case& c : cases) {
        host::Value value;
        std::string error;
        ASSERT_TRUE(cli::ParseArgument(c.text, value, error)) << c.text << ": " << error;
        if (c.number) {
            ASSERT_EQ(value.kind, host::Value::Kind::Number) << c.text;
            EXPECT_EQ(value.number, c.value) << c.text;
        } else {
            EXPECT_EQ(value.kind, host::Value::Kind::Text) << c.text;
        }
    }
}

TEST_F(RangeFiles, ArgumentsThatLookLikePathsAreReadAsFiles)
{
    std::string data = Write("data", "1,2\n2,1\n");
    // A directory with a .csv name shows that the kind of the entry decides, not its extension.
    std::filesystem::create_directory(folder_ / "tables.csv");
    std::string missing = (folder_ / "missing.csv").string();
    struct Case {
        std::string text;
        std::string error;  // empty when read
    };
    // The missing names are recognised as paths by an extension, in either case, or by a slash,
    // and so give an error instead of becoming text. The relative ones are looked up in the
    // directory the test runs in, which must not contain them.
    const Case cases[] = {
        {data, ""},  // a file's name needs no extension
        {missing, "cannot read " + missing + ": no such file or directory"},
        {"missing.CSV", "cannot read missing.CSV: no such file or directory"},
        {"notes.txt", "cannot read notes.txt: no such file or directory"},
        {"no/such", "cannot read no/such: no such file or directory"},
        {folder_.string(), "cannot read " + folder_.string() + ": it is a directory"},
        {(folder_ / "tables.csv").string(), "cannot read " + (folder_ / "tables.csv").string() + ": it is a directory"},
        {"/dev/null", "cannot read /dev/null: it is not a regular file"},
    };
    for (const Case& c : cases) {
        host::Value value;
        std::string error;
        bool read = cli::ParseArgument(c.text, value, error);
        EXPECT_EQ(read, c.error.empty()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }

    // A word without a path's form is a file too when it names one; a
    // directory so named cannot be read.
    std::filesystem::path before = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back at the end. The checks
    // in between are EXPECT and not ASSERT, because a failing ASSERT would return before that and
    // leave later tests in this folder.
    std::filesystem::current_path(folder_);
    std::filesystem::create_directory("results");
    host::Value value;
    std::string error;
    EXPECT_TRUE(cli::ParseArgument("data", value, error)) << error;
    EXPECT_EQ(cli::FormatCsv(value), "1,2\n2,1\n");
    EXPECT_FALSE(cli::ParseArgument("results", value, error));
    EXPECT_EQ(error, "cannot read results: it is a directory");
    std::filesystem::current_path(before);
}

TEST(Ranges, TheExamplesRead)
{
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZANTIQ_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".csv")
            continue;
        host::Value value;
        std::string error;
        EXPECT_TRUE(cli::ReadCsvFile(entry.path().string(), value, error)) << error;
        // One cell reads as a scalar, so every example has to hold more than one.
        EXPECT_TRUE(value.IsArray()) << entry.path();
        ++read;
    }
    // Without this, a folder holding no .csv files would pass with nothing checked.
    EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace zantiq::testing
