// The zantiq command end to end: its output, its alerts on standard error,
// and its exit codes.
#include "xlcall.h"
#include "cells.h"
#include "command_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zantiq::testing {
namespace {

// Runs the built command as a child process through Zantiq and compares its two captured streams
// and its exit code with literal text. The Cells tests instead call the cli parsing and formatting
// functions directly, in the test's own process. The exit codes pinned here are 0 for an answer, 1
// for a call that came to an error value and 2 for a command that could not be carried out.
TEST(Cli, CallPrintsTheAnswerAsCsv)
{
    struct Case {
        const char* arguments;
        const char* out;
        const char* err;
        int code;
    };
    // The last row of an answer holds the eigenvalues, largest first, with one eigenvector per
    // column above: 1,0;0,3 gives 3 before 1, so the vector 0,1 comes first. Digits such as
    // 3.0000000000000004 are compared as text, so a change in the order of the arithmetic can
    // break that case.
    const Case cases[] = {
        {"call Diagonalize 5", "1\n5\n", "", 0},
        {"call diagonalize \"1,0;0,3\"", "0,1\n1,0\n3,1\n", "", 0},
        {"call Diagonalize \"2,1;1,2\"",
         "0.7071067811865476,0.7071067811865476\n0.7071067811865476,-0.7071067811865476\n"
         "3.0000000000000004,1.0000000000000002\n", "", 0},
        {"call Diagonalize \"1,2,3;4,5,6\"", "#N/A\n", "alert: Symmetric matrix must be square\n", 1},
        {"call Diagonalize \"1,x;x,1\"", "#VALUE!\n",
         "zantiq: Diagonalize: argument 1 holds a cell that is not a number (row 1, column 2)\n", 1},
        {"call Diagonalize", "#VALUE!\n", "zantiq: Diagonalize takes 1 argument, not 0\n", 1},
        {"call Diagonalize 1 2", "#VALUE!\n", "zantiq: Diagonalize takes 1 argument, not 2\n", 1},
        {"call SmoothWt 1", "#VALUE!\n", "zantiq: SmoothWt takes 2 arguments, not 1\n", 1},
    };
    for (const Case& c : cases) {
        // The words go through a shell, hence the quotes inside the cases: a bare ; would end the
        // command.
        CommandRun run = Zantiq(c.arguments);
        EXPECT_EQ(run.out, c.out) << c.arguments;
        EXPECT_EQ(run.err, c.err) << c.arguments;
        EXPECT_EQ(run.code, c.code) << c.arguments;
    }
}

TEST(Cli, CsvFilesAreRead)
{
    CommandRun run = Zantiq("call Diagonalize " ZANTIQ_EXAMPLES_DIR "/butadiene.csv");
    EXPECT_EQ(run.code, 0);
    // The golden ratio is 1.61803398874989..., cut here rather than rounded, so that it stays a
    // prefix of the printed digits whatever the last few are.
    EXPECT_NE(run.out.find("1.618033988749"), std::string::npos) << run.out;
}

TEST(Cli, UsageErrorsExitWithTwo)
{
    for (const char* arguments : {"call NoSuchFunction 1", "frobnicate", "--xll /nonexistent/ZANTIQ.XLL call Diagonalize 1"}) {
        CommandRun run = Zantiq(arguments);
        EXPECT_EQ(run.code, 2) << arguments;
        EXPECT_FALSE(run.err.empty()) << arguments;
        EXPECT_TRUE(run.out.empty()) << arguments;
    }
}

TEST(Cli, TourRunsToTheEnd)
{
    CommandRun run = Zantiq("demo");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("=Diagonalize(butadiene.csv)"), std::string::npos);
    EXPECT_NE(run.out.find("Diagonalize    RK    Diagonalize"), std::string::npos);
    // Every command chosen from the menu, with its box and its output, one
    // cancelled and one alert.
    for (const char* command : {"fDiagonalize", "fMODensity", "fPolyCurveFit", "fCubicSplines", "fCalcSpline",
                                "fSmoothSg", "fSmoothWt"}) {
        std::string ran = std::string(command) + " answered TRUE.\n";
        // The box must follow the Running line at once. The position found is where the next two
        // searches start, so the output of an earlier command cannot satisfy them; if it is npos,
        // they fail as well.
        std::size_t shown = run.out.find("Running " + std::string(command) + ".\n+- ");
        EXPECT_NE(shown, std::string::npos) << command;
        EXPECT_NE(run.out.find("\nwritten: ", shown), std::string::npos) << command;
        EXPECT_NE(run.out.find(ran, shown), std::string::npos) << command;
    }
    EXPECT_NE(run.out.find("\nCancel.\nfSmoothWt answered FALSE.\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nalert: Single cell referenced in input dialog; "
                           "Requires reference to 2 or more cells\n"),
              std::string::npos);
    // The add-in's life: its menu after the open, About, Exit answered No,
    // then Yes, its menu gone and nothing registered.
    for (const char* shown : {
             "Menu bar: File  Edit  View  Insert  Format  Tools  Data  Window  Zantiq  Help\n",
             "Chose Zantiq > About... (status bar: About Zantiq Add-In).\nRunning fAbout.\n+- About Zantiq -",
             "\nNo.\nfExit answered FALSE.\n",
             "\nYes.\nfExit answered TRUE.\nThe host unloaded ZANTIQ.XLL: none of its registrations is in use.\n"
             "Menu bar: File  Edit  View  Insert  Format  Tools  Data  Window  Help\nNo registrations.\n",
         }) {
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown;
    }
    // The tour prints its alerts among its output, unlike call, so even the alert above leaves
    // this stream empty.
    EXPECT_EQ(run.err, "");
}

TEST(Cells, NumbersPrintInTheirShortestExactForm)
{
    struct Case {
        double number;
        const char* text;
    };
    const Case cases[] = {{0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {-2, "-2"}, {1e300, "1e+300"},
                          {5e-324, "5e-324"}};
    for (const Case& c : cases) {
        EXPECT_EQ(cli::FormatNumber(c.number), c.text);
        EXPECT_EQ(std::strtod(cli::FormatNumber(c.number).c_str(), nullptr), c.number);
    }
}

TEST(Cells, InlineMatricesAndCsvParse)
{
    host::Value value;
    std::string error;
    ASSERT_TRUE(cli::ParseArgument("2,1,0;1,,2", value, error)) << error;
    ASSERT_TRUE(value.IsArray());
    EXPECT_EQ(value.rows, 2u);
    EXPECT_EQ(value.columns, 3u);
    EXPECT_EQ(value.At(1, 1).kind, host::Value::Kind::Empty) << "a present, empty field is an empty cell";
    EXPECT_FALSE(cli::ParseArgument("2,1;1,,2", value, error)) << "ragged rows are refused, not padded";

    ASSERT_TRUE(cli::ParseArgument("42", value, error));
    EXPECT_EQ(value.kind, host::Value::Kind::Number);
    // strtod would take each of these, or at least its beginning, as a number; here they stay
    // text, and parsing still succeeds.
    for (const char* notNumber : {"inf", "nan", "1e999", "0x10", "3 apples"}) {
        ASSERT_TRUE(cli::ParseArgument(notNumber, value, error));
        EXPECT_EQ(value.kind, host::Value::Kind::Text) << notNumber;
    }
    host::Value csv;
    // The two CRLF pairs at the end leave one empty line, which is not counted as a row.
    ASSERT_TRUE(cli::ParseCsv("1,2\r\n3,4\r\n\r\n", "text", csv, error)) << error;
    ASSERT_TRUE(csv.IsArray());
    EXPECT_EQ(csv.rows, 2u);
    EXPECT_EQ(csv.At(1, 1).number, 4);
}

TEST(Cells, MessagesShowWhatIsNotTextEscaped)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    // Escapes are made byte by byte with two uppercase digits. The length 8 carries the string
    // past its NUL, where a plain literal would stop, and the last case is split in two because
    // its a would otherwise be read as one more hex digit.
    const Case cases[] = {
        {"plain words, \"quoted\"", "plain words, \"quoted\""},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"\x01\x1F\x7F\t\r\n", "\\x01\\x1F\\x7F\\x09\\x0D\\x0A"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xC2\x85", "\\xC2\\x85"},                              // U+0085, a control character
        {"\xC0\xAF", "\\xC0\\xAF"},                              // an overlong "/"
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},                     // overlong again
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                     // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},            // past U+10FFFF
        {"\xE2\x82", "\\xE2\\x82"},                              // cut short
        {"\xFF" "a", "\\xFFa"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::Printable(c.text), c.shown) << c.shown;
    // Lines kept, a caret under the line above still under its character.
    EXPECT_EQ(cli::Printable("bad\n  a\x01" "b\n    ^\n", true), "bad\n  a\\x01b\n       ^\n");
    // The escape takes four characters where the byte took one, so the caret moves from column 3
    // to 3 + 3 = 6, counted from 0.
    EXPECT_EQ(cli::Printable("  \x02\n   ^", true), "  \\x02\n      ^");
}

TEST(Cells, TablesAreReadable)
{
    std::vector<host::Value> cells = {host::Value::Number(1.0 / 3), host::Value::Error(xlerrValue),
                                      host::Value::Number(-2), host::Value::Number(1e-20)};
    // One width serves the table: 0.333333, at six digits, is the widest cell with 8 characters,
    // so each cell is right-aligned in 8 after two spaces.
    EXPECT_EQ(cli::FormatTable(host::Value::Array(2, 2, cells)),
              "  0.333333   #VALUE!\n        -2     1e-20\n");

    std::vector<host::Value> column;
    for (int i = 1; i <= 11; ++i)
        column.push_back(host::Value::Number(i));
    // A single column is wrapped eight values to a line, each line led by the index of its first
    // value counted from 1, here 1 and 9.
    EXPECT_EQ(cli::FormatTable(host::Value::Array(11, 1, column)),
              "   1:   1   2   3   4   5   6   7   8\n   9:   9  10  11\n");
    EXPECT_EQ(cli::FormatTable(host::Value::Error(xlerrNA)), "  #N/A\n");
}

}  // namespace
}  // namespace zantiq::testing
