// The output area of a command: tested against every input range it read,
// and fitted to the result from its top-left cell within the sheet.
#include "addin_fixture.h"
#include "dialogs.h"

namespace zantiq::testing {
namespace {

// A one-area reference: its list, and its record made over the list where
// the range now lives.
struct Range {
    XLMREF list{};
    IDSHEET sheet = 0;

    // Inputs and output share the sheet number 7 unless a case gives another, so they can overlap
    // by default. The parameter hides the member of the same name, hence the this-> below.
    Range(const char* a1, IDSHEET sheet = 7)
    {
        auto parsed = host::ParseReference(a1, true);
        EXPECT_TRUE(parsed && parsed->areas.size() == 1) << a1;
        const host::Area area = parsed->areas.at(0);
        list.count = 1;
        // An XLREF takes both rows first and then both columns, not one corner after the other.
        list.reftbl[0] = {area.firstRow, area.lastRow, area.firstColumn, area.lastColumn};
        this->sheet = sheet;
    }
    XLOPER Record() const
    {
        XLOPER record{};
        record.xltype = xltypeRef;
        // The record points into this object, so it is valid only while the Range lives and stays
        // in place. The cast is needed because lpmref is not const; a function that changes the
        // area through it may be given only a Range that is not const.
        record.val.mref.lpmref = const_cast<XLMREF*>(&list);
        record.val.mref.idSheet = sheet;
        return record;
    }
    std::string Text() const
    {
        const XLREF& r = list.reftbl[0];
        return host::AreaText({r.rwFirst, r.rwLast, r.colFirst, r.colLast}, true);
    }
};

using OutputAreaTest = AddinTest;

// Ranges that merely touch do not overlap: A11:C12 starts just below A1:A10 and is allowed, while
// C3:F9 shares the single cell C3 with B2:C3 and is refused. Equal cells on different sheets do
// not count.
TEST_F(OutputAreaTest, OverlapWithAnyInputOnTheSameSheetIsRefused)
{
    struct Case {
        const char* name;
        std::vector<Range> inputs;
        Range output;
        bool overlaps;
    };
    const Case cases[] = {
        {"inside the input", {Range("A1:A10")}, Range("A5:A6"), true},
        {"the next column", {Range("A1:A10")}, Range("B1:B10"), false},
        {"below the input", {Range("A1:A10")}, Range("A11:C12"), false},
        {"one corner cell", {Range("B2:C3")}, Range("C3:F9"), true},
        {"around the input", {Range("B2:C3")}, Range("A1:D4"), true},
        {"another sheet", {Range("A1:A10", 7)}, Range("A1:A10", 8), false},
        {"the first of two inputs", {Range("A1:A10"), Range("B1:B10")}, Range("A3:A4"), true},
        {"the second of two inputs", {Range("A1:A10"), Range("B1:B10")}, Range("B9"), true},
        {"the first of three inputs", {Range("A1:A5"), Range("C1:C5"), Range("E1:E5")}, Range("A2"), true},
        {"none of three inputs", {Range("A1:A5"), Range("C1:C5"), Range("E1:E5")}, Range("B1:B5"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inputs start empty for each case; ranges kept from an earlier case would be tested
        // against this output too.
        dialogs::InputRanges inputs{};
        for (const Range& input : c.inputs)
            dialogs::KeepInputRange(inputs, input.Record());
        EXPECT_EQ(dialogs::OutputOverlapsInput(inputs, c.output.Record()), c.overlaps);
        if (c.overlaps)
            ExpectOneMessage(bridge::kMsgOverlap);
        else
            EXPECT_TRUE(TakeAlerts().empty());
    }
}

// The sheet ends at row 65536 and column IV, the 256th. Seven rows from A65530 end exactly at
// 65536 and fit, but from A65531 they would need row 65537. IT is column 254, so three columns fit
// and four do not.
TEST_F(OutputAreaTest, OutputTakesTheResultsSizeFromItsTopLeftCell)
{
    struct Case {
        const char* output;
        WORD rows;
        WORD columns;
        const char* fitted;  // null: it does not fit, message 4
    };
    const Case cases[] = {
        {"D4:Z100", 3, 2, "$D$4:$E$6"},
        {"A1", 4, 3, "$A$1:$C$4"},
        {"IV65536", 1, 1, "$IV$65536"},
        {"A65530:B65536", 7, 2, "$A$65530:$B$65536"},
        {"A65531", 7, 2, nullptr},
        {"IT1", 3, 4, nullptr},
        {"IT1:IV3", 3, 3, "$IT$1:$IV$3"},
        {"A1", 1, 257, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " for " + std::to_string(c.rows) + " x " + std::to_string(c.columns));
        // The function resizes the area in place through the record, so each case works on a Range
        // of its own that is not const, and Text() afterwards shows what was written.
        Range output(c.output);
        const std::string before = output.Text();
        XLOPER record = output.Record();
        EXPECT_EQ(dialogs::FitOutputToResult(record, c.rows, c.columns), c.fitted != nullptr);
        if (c.fitted != nullptr) {
            EXPECT_EQ(output.Text(), c.fitted);
            EXPECT_TRUE(TakeAlerts().empty());
        } else {
            EXPECT_EQ(output.Text(), before) << "the area is left as it was";
            ExpectOneMessage(bridge::kMsgBadReference);
        }
    }
}

}  // namespace
}  // namespace zantiq::testing
