// A document written as CSV and read back as a document: every cell comes
// back with its type and value, numbers to the last bit; and how that
// reading differs from a user's CSV file read for `call`.
#include "cells.h"
#include "xlcall.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

using cli::CsvReading;
using host::Value;

TEST(SaveCsv, EveryCellReadsBackAsItWas)
{
    const std::vector<Value> cells = {
        Value::Number(0.1), Value::Number(1.0 / 3), Value::Number(-0.0), Value::Number(0.0),
        Value::Number(std::numeric_limits<double>::denorm_min()), Value::Number(std::numeric_limits<double>::min()),
        Value::Number(std::numeric_limits<double>::max()), Value::Number(-1e21), Value::Number(123456789012345678.0),
        Value::Text("12"), Value::Text("007"), Value::Text("-0"), Value::Text("1e5"), Value::Text(".5"),
        Value::Text("+3"), Value::Text("TRUE"), Value::Text("false"), Value::Text("#N/A"), Value::Text("#div/0!"),
        Value::Text("a, b"), Value::Text("say \"hi\""), Value::Text("\""), Value::Text("two\nlines"),
        Value::Text("cr\rand\r\ncrlf"), Value::Text(" padded "), Value::Text("\ttab"), Value::Text(""),
        Value::Text("#ERR43!"), Value::Text("plain words"), Value::Boolean(true), Value::Boolean(false),
        Value::Error(xlerrNull), Value::Error(xlerrDiv0), Value::Error(xlerrValue), Value::Error(xlerrRef),
        Value::Error(xlerrName), Value::Error(xlerrNum), Value::Error(xlerrNA),
    };
    // The values across, then backwards in the second row with every
    // third cell left empty, so that empty cells are read back too.
    host::Document document;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        document.SetCell(0, c, cells[c]);
        if (c % 3 != 1)
            document.SetCell(1, c, cells[cells.size() - 1 - c]);
    }
    std::optional<std::string> csv = cli::DocumentCsv(document);
    ASSERT_TRUE(csv);
    Value read;
    std::string error;
    ASSERT_TRUE(cli::ParseCsv(*csv, "SAVED", read, error, CsvReading::Document)) << error;
    EXPECT_EQ(cli::FirstDifference(document, read), "");
    ASSERT_EQ(read.rows, 2u);
    ASSERT_EQ(read.columns, cells.size());
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const Value& cell = document.Cell(r, c);
            const Value& back = read.At(r, c);
            EXPECT_EQ(back.kind, cell.kind) << r << ", " << c;
            if (cell.kind == Value::Kind::Number)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(back.number), std::bit_cast<std::uint64_t>(cell.number))
                    << cell.number;
            else
                EXPECT_EQ(back, cell) << r << ", " << c;
        }
    }
    // Only what would read back as something else is quoted.
    EXPECT_TRUE(csv->starts_with("0.1,0.3333333333333333,-0,0,5e-324,2.2250738585072014e-308,"
                                 "1.7976931348623157e+308,-1e+21,123456789012345680,"
                                 "\"12\",\"007\",\"-0\",\"1e5\",\".5\",\"+3\",\"TRUE\",\"false\",\"#N/A\",\"#div/0!\","
                                 "\"a, b\",\"say \"\"hi\"\"\",\"\"\"\",\"two\nlines\",\"cr\rand\r\ncrlf\",\" padded \","
                                 "\"\ttab\",\"\",#ERR43!,plain words,TRUE,FALSE,"
                                 "#NULL!,#DIV/0!,#VALUE!,#REF!,#NAME?,#NUM!,#N/A\n"))
        << *csv;
}

TEST(SaveCsv, ACellThatWouldReadBackOtherwiseIsNamed)
{
    // An error code without a name is written as a text would be.
    host::Document document;
    document.SetCell(0, 0, Value::Number(1));
    document.SetCell(1, 1, Value::Error(43));
    std::optional<std::string> csv = cli::DocumentCsv(document);
    ASSERT_TRUE(csv);
    Value read;
    std::string error;
    ASSERT_TRUE(cli::ParseCsv(*csv, "SAVED", read, error, CsvReading::Document)) << error;
    EXPECT_EQ(cli::FirstDifference(document, read), "$B$2 holds #ERR43!, it reads back as \"#ERR43!\"");
    EXPECT_EQ(cli::FirstDifference(document, Value::Number(1)), "it reads back as 1 x 1 cells");
}

TEST(SaveCsv, ADocumentReadsByItsMarksAUsersFileAsToday)
{
    struct Case {
        std::string field;
        Value plain;     // a user's file, read for call and fit
        Value document;  // a saved document, read by open
    };
    const Case cases[] = {
        {"12", Value::Number(12), Value::Number(12)},
        {"\"12\"", Value::Number(12), Value::Text("12")},
        {"\" 7 \"", Value::Number(7), Value::Text(" 7 ")},
        {"TRUE", Value::Text("TRUE"), Value::Boolean(true)},
        {"false", Value::Text("false"), Value::Boolean(false)},
        {"\"TRUE\"", Value::Text("TRUE"), Value::Text("TRUE")},
        {"#N/A", Value::Text("#N/A"), Value::Error(xlerrNA)},
        {"#value!", Value::Text("#value!"), Value::Error(xlerrValue)},
        {"\"#N/A\"", Value::Text("#N/A"), Value::Text("#N/A")},
        {"\"\"", Value::Empty(), Value::Text("")},
        {"\"a\r\nb\"", Value::Text("a\nb"), Value::Text("a\r\nb")},
        {"\"a\rb\"", Value::Text("a\nb"), Value::Text("a\rb")},
        {"  words  ", Value::Text("words"), Value::Text("words")},
    };
    for (const Case& c : cases) {
        // Beside a number, above a text, so that an empty cell is let pass.
        std::string text = "1," + c.field + "\n2,x\n";
        for (CsvReading reading : {CsvReading::Plain, CsvReading::Document}) {
            Value read;
            std::string error;
            ASSERT_TRUE(cli::ParseCsv(text, "FILE", read, error, reading)) << c.field << ": " << error;
            ASSERT_EQ(read.cells.size(), 4u) << c.field;
            EXPECT_EQ(read.At(0, 1), reading == CsvReading::Plain ? c.plain : c.document) << c.field;
        }
    }
    // A line end inside a quoted text still counts as a line of the file.
    Value read;
    std::string error;
    EXPECT_FALSE(cli::ParseCsv("\"a\r\nb\",1\r\n2\r\n", "FILE", read, error, CsvReading::Document));
    EXPECT_EQ(error, "FILE, line 3: 1 field where line 1 has 2 (every row needs the same number of fields)");
}

}  // namespace
}  // namespace zantiq::testing
