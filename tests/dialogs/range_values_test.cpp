// The values of an input range as an FP block: numbers row after row, an
// empty cell as 0, and a clear message for a single cell, a cell that is
// not a number or a range beyond the capacity.
#include "addin_fixture.h"
#include "dialogs.h"

namespace zantiq::testing {
namespace {

// An array value of the host's kind, its cells owned by the test.
struct Cells {
    std::vector<XLOPER> cells;
    XLOPER value{};

    Cells(WORD rows, WORD columns, std::vector<XLOPER> given) : cells(std::move(given))
    {
        cells.resize(static_cast<std::size_t>(rows) * columns, Nil());
        value.xltype = xltypeMulti;
        value.val.array.lparray = cells.data();
        value.val.array.rows = rows;
        value.val.array.columns = columns;
    }
    static XLOPER Num(double number)
    {
        XLOPER cell{};
        cell.xltype = xltypeNum;
        cell.val.num = number;
        return cell;
    }
    static XLOPER Nil()
    {
        XLOPER cell{};
        cell.xltype = xltypeNil;
        return cell;
    }
    static XLOPER Of(WORD type)
    {
        XLOPER cell{};
        cell.xltype = type;
        return cell;
    }
};

using RangeValuesTest = AddinTest;

TEST_F(RangeValuesTest, NumbersComeRowAfterRowAndEmptyCellsAsZero)
{
    Cells range(3, 2, {Cells::Num(1.5), Cells::Num(-2), Cells::Nil(), Cells::Num(4), Cells::Num(1e300), Cells::Nil()});
    FP* block = dialogs::ReadRangeValues(range.value);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->rows, 3);
    EXPECT_EQ(block->columns, 2);
    const double expected[] = {1.5, -2, 0, 4, 1e300, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(FpValues(block)[i], expected[i]) << "value " << i;
    EXPECT_TRUE(host.Alerts().empty());
    bridge::FreeBlock(block);
}

TEST_F(RangeValuesTest, RangesThatCannotBeReadGiveTheirMessageAndNoBlock)
{
    char text[] = "\x03" "abc";
    XLOPER textCell = Cells::Of(xltypeStr);
    textCell.val.str = text;
    XLOPER boolCell = Cells::Of(xltypeBool);
    boolCell.val.xbool = 1;
    XLOPER errorCell = Cells::Of(xltypeErr);
    errorCell.val.err = xlerrDiv0;
    struct Case {
        const char* name;
        Cells range;
        int message;
    };
    Case cases[] = {
        {"a text cell", Cells(2, 1, {Cells::Num(1), textCell}), bridge::kMsgBadDialogInfo},
        {"a boolean cell", Cells(1, 3, {boolCell}), bridge::kMsgBadDialogInfo},
        {"an error cell", Cells(2, 2, {Cells::Num(1), Cells::Num(2), Cells::Num(3), errorCell}),
         bridge::kMsgBadDialogInfo},
        {"one cell as an array", Cells(1, 1, {Cells::Num(1)}), bridge::kMsgSingleCell},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        long before = AllocationCount();
        EXPECT_EQ(dialogs::ReadRangeValues(c.range.value), nullptr);
        EXPECT_EQ(AllocationCount(), before) << "nothing is allocated";
        ExpectOneMessage(c.message);
    }
    // Past the capacity: the message names the range's cells.
    Cells large(8192, 1, {});
    EXPECT_EQ(dialogs::ReadRangeValues(large.value), nullptr);
    ExpectOneMessageWith(bridge::kMsgRangeTooLarge, {"8192"});
    // The host gives the value itself for a range of one cell.
    XLOPER single = Cells::Num(3);
    EXPECT_EQ(dialogs::ReadRangeValues(single), nullptr);
    ExpectOneMessage(bridge::kMsgSingleCell);
}

TEST_F(RangeValuesTest, TheLargestRangeIsReadAndNoMemoryIsMessageZero)
{
    Cells range(8191, 1, {Cells::Num(5)});
    FP* block = dialogs::ReadRangeValues(range.value);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->rows, 8191);
    EXPECT_EQ(FpValues(block)[0], 5.0);
    EXPECT_EQ(FpValues(block)[8190], 0.0);
    bridge::FreeBlock(block);

    FailAllocation(1);
    EXPECT_EQ(dialogs::ReadRangeValues(range.value), nullptr);
    FailAllocation(0);
    ExpectOneMessage(bridge::kMsgOutOfMemory);
}

}  // namespace
}  // namespace zantiq::testing
