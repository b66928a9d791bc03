// The host's workbook on its own: reference texts in both styles, the cells
// of a document, and the open documents with their identifiers.
#include "workbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

using host::Area;
using host::Value;

// Rows and columns count from 0 and both ends are included, so Cells(0, 3, 0, 1) is $A$1:$B$4. The
// bounds are stored as given, without sorting, which lets tests pass backwards areas on purpose.
Area Cells(std::uint16_t firstRow, std::uint16_t lastRow, std::uint8_t firstColumn, std::uint8_t lastColumn)
{
    return Area{firstRow, lastRow, firstColumn, lastColumn};
}

// Each text read in its style, and written back the way the host writes it.
TEST(ReferenceText, ReadsAndWritesBothStyles)
{
    struct Case {
        const char* text;
        bool a1;
        const char* document;
        std::vector<Area> areas;
        const char* written;
    };
    // Corners may come in any order and are sorted for rows and columns separately: B1:A4 gives
    // rows 0 to 3 and columns 0 to 1. Column letters count in base 26 from A = 1, less one for the
    // index, so AA is 26 and IV is 9 * 26 + 22 - 1 = 255, the last column.
    const Case cases[] = {
        {"$A$1", true, "", {Cells(0, 0, 0, 0)}, "$A$1"},
        {"A1", true, "", {Cells(0, 0, 0, 0)}, "$A$1"},
        {"$A$1:$B$4", true, "", {Cells(0, 3, 0, 1)}, "$A$1:$B$4"},
        {"a$1:B$4", true, "", {Cells(0, 3, 0, 1)}, "$A$1:$B$4"},
        {"B4:A1", true, "", {Cells(0, 3, 0, 1)}, "$A$1:$B$4"},
        {"B1:A4", true, "", {Cells(0, 3, 0, 1)}, "$A$1:$B$4"},
        {"$IV$65536", true, "", {Cells(65535, 65535, 255, 255)}, "$IV$65536"},
        {"A1:IV65536", true, "", {Cells(0, 65535, 0, 255)}, "$A$1:$IV$65536"},
        {"Z9:AA10", true, "", {Cells(8, 9, 25, 26)}, "$Z$9:$AA$10"},
        {"A1,C3:D4", true, "", {Cells(0, 0, 0, 0), Cells(2, 3, 2, 3)}, "$A$1,$C$3:$D$4"},
        {"DATA.CSV!$A$1:$B$4", true, "DATA.CSV", {Cells(0, 3, 0, 1)}, "DATA.CSV!$A$1:$B$4"},
        {"R1C1", false, "", {Cells(0, 0, 0, 0)}, "R1C1"},
        {"R1C1:R5C1", false, "", {Cells(0, 4, 0, 0)}, "R1C1:R5C1"},
        {"r2c3", false, "", {Cells(1, 1, 2, 2)}, "R2C3"},
        {"R4C2:R1C1", false, "", {Cells(0, 3, 0, 1)}, "R1C1:R4C2"},
        {"R65536C256", false, "", {Cells(65535, 65535, 255, 255)}, "R65536C256"},
        {"R1C1,R3C3:R4C4", false, "", {Cells(0, 0, 0, 0), Cells(2, 3, 2, 3)}, "R1C1,R3C3:R4C4"},
        {"DATA.CSV!R1C1:R4C2", false, "DATA.CSV", {Cells(0, 3, 0, 1)}, "DATA.CSV!R1C1:R4C2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = host::ParseReference(c.text, c.a1);
        // Ends the test on a failure, because the lines below read through parsed.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->documentName, c.document);
        EXPECT_EQ(parsed->areas, c.areas);
        // Written from the parsed areas rather than the expected ones, so this checks the whole
        // way from text to text. Small letters and missing dollar signs come back in the standard
        // form.
        EXPECT_EQ(host::ReferenceText(parsed->areas, c.a1, parsed->documentName), c.written);
    }
}

TEST(ReferenceText, RefusesWhatIsNotAReferenceOfTheStyle)
{
    // A65537 and IW1 lie one past the last row and column, IW being index 256. Leading zeros,
    // spaces, whole rows or columns, and a document name with no cell after it are refused too.
    const char* a1[] = {"",     "A0",    "A65537", "IW1",   "AAA1", "A",     "1",   "1A",   "A1:", ":A1",
                        "A1,",  ",A1",   "A1,,B2", " A1",   "A1 ",  "A1x",   "$$A1", "A$$1", "A1$", "A01",
                        "!A1",  "X!Y!A1", "A:A",   "1:1",   "R1C1", "A1:B",  "A-1", "DATA.CSV!"};
    for (const char* text : a1)
        EXPECT_FALSE(host::ParseReference(text, true).has_value()) << "A1 style: \"" << text << '"';
    // Here both numbers must be written out and absolute, so RC, R1C and R[1]C1 are refused, and
    // one area in the other style spoils the whole list.
    const char* r1c1[] = {"",       "R0C1",  "R1C0",   "R65537C1", "R1C257", "R[1]C1", "RC",  "R1C",   "RC1",
                          "R1",     "C1",    "A1",     "R1C1:",    "R1C1,",  "R01C1",  "R1C1 ", "$R$1C1", "R1C1:A1",
                          "R-1C1",  "!R1C1", "R1C1R2C2"};
    for (const char* text : r1c1)
        EXPECT_FALSE(host::ParseReference(text, false).has_value()) << "R1C1 style: \"" << text << '"';
}

TEST(ReferenceText, EitherStyleTriesA1First)
{
    struct Case {
        const char* text;
        const char* document;
        Area area;
    };
    // R1 is valid in A1 style and so means row 0 of column 17, R being the 18th letter. R1C1 fails
    // in that style, and just then is read as row 1, column 1.
    const Case cases[] = {
        {"$B$2", "", Cells(1, 1, 1, 1)},
        {"R1C1", "", Cells(0, 0, 0, 0)},          // not a cell of column R
        {"R1", "", Cells(0, 0, 17, 17)},          // a cell of column R
        {"DATA.CSV!R2C3", "DATA.CSV", Cells(1, 1, 2, 2)},
    };
    for (const Case& c : cases) {
        auto parsed = host::ParseAnyReference(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->documentName, c.document);
        EXPECT_EQ(parsed->areas, std::vector<Area>{c.area}) << c.text;
    }
    EXPECT_FALSE(host::ParseAnyReference("Input range").has_value());
    EXPECT_FALSE(host::ParseAnyReference("").has_value());
}

TEST(Document, HoldsSparseCellsAndReadsRanges)
{
    host::Document sheet;
    EXPECT_FALSE(sheet.UsedArea().has_value());
    sheet.SetCell(1, 2, Value::Number(3));
    sheet.SetCell(4, 0, Value::Text("x"));
    sheet.SetCell(65535, 255, Value::Boolean(true));
    EXPECT_EQ(sheet.Cell(1, 2), Value::Number(3));
    EXPECT_EQ(sheet.Cell(0, 0), Value::Empty());
    EXPECT_EQ(sheet.Cell(65536, 0), Value::Empty()) << "outside the sheet reads as empty";
    // The used area is the smallest rectangle around the filled cells: rows 1, 4 and 65535 with
    // columns 2, 0 and 255 give rows 1 to 65535 and columns 0 to 255.
    EXPECT_EQ(sheet.UsedArea(), Cells(1, 65535, 0, 255));

    // Setting an empty value removes the cell, so the used area shrinks back to the two cells
    // left.
    sheet.SetCell(65535, 255, Value::Empty());
    EXPECT_EQ(sheet.UsedArea(), Cells(1, 4, 0, 2));
    // Columns 2 to 1 are read as 1 to 2 and the values run row by row: the 3 in row 1, column 2
    // comes second.
    EXPECT_EQ(sheet.Range(Cells(1, 2, 2, 1)),
              Value::Array(2, 2, {Value::Empty(), Value::Number(3), Value::Empty(), Value::Empty()}))
        << "a backwards area reads as its normal form";

    // Writing outside the sheet throws, unlike reading there. An array is refused even at 1 by 1,
    // since a cell takes single values.
    EXPECT_THROW(sheet.SetCell(65536, 0, Value::Number(1)), std::out_of_range);
    EXPECT_THROW(sheet.SetCell(0, 256, Value::Number(1)), std::out_of_range);
    EXPECT_THROW(sheet.SetCell(0, 0, Value::Array(1, 1, {Value::Number(1)})), std::invalid_argument);
    EXPECT_EQ(sheet.UsedArea(), Cells(1, 4, 0, 2)) << "a refused cell changes nothing";

    sheet.SetCell(2, 1, Value::Number(5));
    // Sorted, this covers rows 2 to 4 and columns 0 to 1, or as given here rows 4 to 1 and columns
    // 2 to 0: all three filled cells lie within it.
    sheet.Clear(Cells(4, 1, 2, 0));
    EXPECT_EQ(sheet.Cell(2, 1), Value::Empty());
    EXPECT_EQ(sheet.Cell(4, 0), Value::Empty());
    EXPECT_EQ(sheet.Cell(1, 2), Value::Empty());
    EXPECT_FALSE(sheet.UsedArea().has_value());
}

// Cells of every kind across the chunks of their columns: each reads back
// as set, overwriting a text frees its place, clearing every cell gives the
// chunks back.
TEST(Document, KeepsEveryKindOfCellAcrossChunksAndGivesTheRoomBack)
{
    host::Document sheet;
    // The size of a document without cells, the base for the last check of the test.
    const std::size_t empty = sheet.StorageBytes();
    struct Case {
        std::size_t row, column;
        // Rows 1023 and 1024 lie on either side of a chunk border. The empty text must read back
        // as a text and not as an empty cell.
        Value value;
    } cases[] = {
        {0, 0, Value::Number(-0.0)},
        {1023, 0, Value::Text("last row of the first chunk")},
        {1024, 0, Value::Boolean(false)},
        {1025, 0, Value::Boolean(true)},
        {40000, 7, Value::Error(42)},
        {65535, 255, Value::Number(1e308)},
        {300, 100, Value::Text("")},
        {301, 100, Value::Text(std::string(32767, 'w'))},
    };
    for (const Case& c : cases)
        sheet.SetCell(c.row, c.column, c.value);
    // A second loop, so each cell is read after all were written and a later write that disturbed
    // an earlier cell would show.
    for (const Case& c : cases)
        EXPECT_EQ(sheet.Cell(c.row, c.column), c.value) << c.row << ", " << c.column;
    // Needed besides the comparison above, as -0.0 and 0.0 compare equal as numbers.
    EXPECT_TRUE(std::signbit(sheet.Cell(0, 0).number)) << "the number's bits kept";
    EXPECT_EQ(sheet.UsedArea(), Cells(0, 65535, 0, 255));

    // A text written over by a number, by another text, then cleared.
    for (int round = 0; round < 100; ++round) {
        // The text differs in each round and the number replaces it at once, so the cell ends as a
        // number and its last text place is free.
        sheet.SetCell(5, 5, Value::Text("text " + std::to_string(round) + std::string(40, 'x')));
        sheet.SetCell(5, 5, Value::Number(round));
    }
    EXPECT_EQ(sheet.Cell(5, 5), Value::Number(99));
    std::size_t kept = sheet.StorageBytes();
    sheet.SetCell(5, 5, Value::Text(std::string(40, 'y')));
    // A bound and not an exact size: the 40 characters may add up to 64 bytes.
    EXPECT_LE(sheet.StorageBytes(), kept + 64) << "the freed place taken again";

    sheet.Clear(Cells(0, 65535, 0, 255));
    EXPECT_FALSE(sheet.UsedArea().has_value());
    EXPECT_EQ(sheet.Cell(1023, 0), Value::Empty());
    // Some bookkeeping may remain after clearing, so the size is held to a margin of 64 KB over
    // the empty document.
    EXPECT_LT(sheet.StorageBytes(), empty + 64 * 1024) << "no chunk kept";
}

TEST(Workbook, OpensFindsAndClosesDocuments)
{
    host::Workbook book;
    EXPECT_EQ(book.Active(), nullptr);
    host::Document& data = book.Open("DATA.CSV");
    // Identifiers are kept as numbers, because they are compared again after their documents may
    // have been closed.
    std::uint32_t dataId = data.sheetId;
    data.SetCell(0, 0, Value::Number(1));
    data.isProtected = true;
    book.Select({Cells(3, 0, 1, 0)});
    EXPECT_EQ(book.Selection(), std::vector<Area>{Cells(0, 3, 0, 1)}) << "areas kept in their normal form";

    host::Document& other = book.Open("OTHER.CSV");
    std::uint32_t otherId = other.sheetId;
    EXPECT_NE(otherId, dataId);
    EXPECT_EQ(book.Active(), &other);
    EXPECT_EQ(book.Selection(), std::vector<Area>{Cells(0, 0, 0, 0)}) << "A1 selected in a new document";
    // Names match without regard to case but must be complete, so DATA without its ending finds
    // nothing. The address is compared too: opening a second document must not move the first.
    EXPECT_EQ(book.Find("data.csv"), &data);
    EXPECT_EQ(book.FindSheet(dataId), &data);
    // 0 is no document's identifier here, and FindSheet does not take it for the active document.
    EXPECT_EQ(book.FindSheet(0), nullptr);
    EXPECT_EQ(book.Find("DATA"), nullptr);

    // Opened again under the same name: empty, unprotected, same identifier.
    host::Document& again = book.Open("Data.csv");
    // The same object is emptied and used again, so data stays valid and the number of documents
    // stays at two. The name takes the new spelling.
    EXPECT_EQ(&again, &data);
    EXPECT_EQ(again.sheetId, dataId);
    EXPECT_EQ(again.name, "Data.csv");
    EXPECT_EQ(again.Cell(0, 0), Value::Empty());
    EXPECT_FALSE(again.isProtected);
    EXPECT_EQ(book.Documents().size(), 2u);

    EXPECT_TRUE(book.Activate("other.csv"));
    EXPECT_FALSE(book.Activate("NONE.CSV"));
    // The failed Activate left the active document as it was.
    EXPECT_EQ(book.Active(), &other);
    EXPECT_TRUE(book.Close("OTHER.CSV"));
    // From here on the reference other must not be used, as its document is closed; otherId still
    // serves below.
    EXPECT_EQ(book.Active(), &data) << "the other open document becomes active";
    EXPECT_FALSE(book.Close("OTHER.CSV"));
    host::Document& third = book.Open("THIRD.CSV");
    EXPECT_NE(third.sheetId, dataId);
    EXPECT_NE(third.sheetId, otherId) << "a closed document's identifier is not reused";
    EXPECT_TRUE(book.Close("DATA.CSV"));
    EXPECT_TRUE(book.Close("THIRD.CSV"));
    EXPECT_EQ(book.Active(), nullptr);
    EXPECT_THROW(book.Select({}), std::invalid_argument);
}

}  // namespace
}  // namespace zantiq::testing
