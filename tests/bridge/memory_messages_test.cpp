// Working memory, numbered messages, counted strings, result arrays and
// row-pointer matrices.
#include "addin_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zantiq::testing {
namespace {

using namespace zantiq::bridge;

using BridgeTest = AddinTest;

TEST_F(BridgeTest, ShowMessageShowsTheTextWithItsLengthAndHelpReference)
{
    ShowMessage(kMsgMatrixNotSquare);
    ASSERT_EQ(host.Alerts().size(), 1u);
    const host::Alert& alert = host.Alerts()[0];
    EXPECT_EQ(alert.text, "Symmetric matrix must be square");
    // The length byte counts the 31 characters of the text, without itself or a NUL.
    EXPECT_EQ(alert.lengthByte, 31u);
    EXPECT_EQ(alert.type, 3);
    EXPECT_EQ(alert.helpReference, "ZANTIQ.HLP!101");
}

TEST_F(BridgeTest, IdentifierWithoutTextShowsNothing)
{
    // The numbered texts run from 0 to 22, as the next test walks them; these identifiers lie
    // above and below that range.
    for (int id : {99, 1000, -1}) {
        ShowMessage(id);
        EXPECT_TRUE(host.Alerts().empty()) << "id " << id;
    }
}

TEST_F(BridgeTest, EveryMessageFitsTheBufferWithItsLengthByte)
{
    for (int id = 0; id <= 22; ++id) {
        ShowMessage(id);
        ASSERT_EQ(host.Alerts().size(), 1u) << "id " << id;
        EXPECT_EQ(host.Alerts()[0].lengthByte, MessageText(id).size());
        EXPECT_FALSE(MessageText(id).empty());
        // Without this the next identifier would find two alerts and fail the size check.
        host.ClearAlerts();
    }
    ShowMessage(kMsgBadReference);
    // The longest text has 79 characters; its length byte and NUL make 81 bytes.
    EXPECT_EQ(host.Alerts()[0].lengthByte + 2, 81u) << "the longest text with length byte and NUL";
}

TEST_F(BridgeTest, MessageWithFieldsShowsThemInPlaceClippedToAnAlert)
{
    char rows[kMessageFieldBytes];
    char columns[kMessageFieldBytes];
    // Each field is written into a buffer of the caller, so two fields in one message need two
    // buffers that live until the call returns. The example is over the limit: 100 x 70 is 7000
    // cells, more than 6552.
    ShowMessageWith(kMsgResultTooLarge, CountField(100, rows), NumberField(70, columns));
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_EQ(host.Alerts()[0].text, "A result of 100 x 70 cells (rows x columns) is too large: a result holds at most 6552 cells");
    EXPECT_EQ(host.Alerts()[0].type, 3);
    EXPECT_EQ(host.Alerts()[0].helpReference, "ZANTIQ.HLP!101");
    host.ClearAlerts();

    // A field of none is empty; a long one is clipped with the text to 255.
    ShowMessageWith(kMsgTooManyFitParameters, nullptr);
    // The text simply stops where the null field would stand, with the blank before it kept.
    EXPECT_EQ(host.Alerts()[0].text, "A custom fit takes at most 90 parameters; the parameters range has ");
    host.ClearAlerts();
    std::string longField(400, 'x');
    ShowMessageWith(kMsgTooManyFitParameters, longField.c_str());
    // 255 is the largest count a single length byte can hold; the 400 characters of the field
    // alone would exceed it.
    EXPECT_EQ(host.Alerts()[0].lengthByte, 255u);
    EXPECT_EQ(host.Alerts()[0].text.size(), 255u);

    char number[kMessageFieldBytes];
    EXPECT_STREQ(NumberField(0.5, number), "0.5");
    EXPECT_STREQ(NumberField(-3, number), "-3");
}

TEST_F(BridgeTest, ReportFailureShowsTheMessageAndAnswersErrorResult)
{
    // The address of ErrorResult is the answer itself, so a failing function can report and return
    // in one statement.
    EXPECT_EQ(ReportFailure(kMsgPolyCurveFit), &ErrorResult);
    ExpectOneMessage(kMsgPolyCurveFit);
}

TEST_F(BridgeTest, AllocBlockIsZeroFilledAndFailsWithMessage0)
{
    auto* block = static_cast<unsigned char*>(AllocBlock(100));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(block[i], 0);
    FreeBlock(block);

    // The count starts at this call: a block was already allocated above, yet 1 means the next
    // request.
    FailAllocation(1);
    EXPECT_EQ(AllocBlock(16), nullptr);
    // ExpectOneMessage also takes the alert away, which the check for no alerts after RawAlloc
    // relies on.
    ExpectOneMessage(kMsgOutOfMemory);

    FailAllocation(1);
    EXPECT_EQ(RawAlloc(16, true), nullptr);
    EXPECT_TRUE(host.Alerts().empty()) << "RawAlloc shows nothing";

    void* empty = AllocBlock(0);
    // Null is kept for failure, so a request of 0 bytes must still give a pointer that can be
    // released.
    EXPECT_NE(empty, nullptr) << "an empty request is not a failure";
    FreeBlock(empty);
    // Releasing null is allowed and does nothing that this test can see.
    FreeBlock(nullptr);
}

TEST_F(BridgeTest, SameCountedIgnoresCaseOfLettersOnly)
{
    struct Case {
        const char* first;
        const char* second;
        // 0 means equal and 1 different, as with strcmp, not a truth value.
        int expected;
    };
    // Length byte and characters are separate literals because a hex escape takes in all hex
    // digits after it: the D of Diagonalize would become part of the number. '[' and '{' differ by
    // 0x20 just as 'A' and 'a' do, so folding case by that bit alone would wrongly match them.
    const Case cases[] = {
        {"\x0B" "Diagonalize", "\x0B" "dIAGONALIZE", 0},
        {"\x0B" "Diagonalize", "\x0A" "Diagonaliz", 1},
        {"\x03" "a[b", "\x03" "A{B", 1},  // '[' and '{' are not letters
        {"\x00", "\x00", 0},
        {"\x02" "ab", "\x02" "ac", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameCounted(c.first, c.second), c.expected) << c.first + 1 << " / " << c.second + 1;

    // Strings of up to 255 characters compare in full.
    std::string a(256, 'q');
    std::string b = a;
    // Byte 0 is the length, so 256 bytes hold 255 characters, at 1 to 255. Where char is signed
    // this byte reads as -1, and a comparison that used it so would stop too early.
    a[0] = b[0] = static_cast<char>(255);
    // The difference is in the very last character, which a loop ending one short would miss.
    b[255] = 'r';
    EXPECT_EQ(SameCounted(a.c_str(), b.c_str()), 1);
}

TEST_F(BridgeTest, CountedToTextAndAppendCounted)
{
    const char counted[] = "\x0C" "twelve chars";
    char text[64] = "twenty-six characters here";
    ASSERT_EQ(std::strlen(text), 26u);
    // The 12 characters go in where the NUL of the text stood: 26 + 12 = 38, well within the 64
    // bytes.
    AppendCounted(text, counted);
    EXPECT_EQ(std::strlen(text), 38u);
    EXPECT_STREQ(text, "twenty-six characters heretwelve chars");

    char copy[16];
    EXPECT_EQ(CountedToText(copy, counted), 12u);
    EXPECT_STREQ(copy, "twelve chars");

    // Into a field: as much as it holds with its NUL, nothing past it.
    char field[8] = "xxxxxxx";
    // A size of 6 leaves room for 5 characters and the NUL at index 5; index 6 must keep its 'x'.
    // The answer is the number of characters copied, not the 12 available.
    EXPECT_EQ(CountedToField(field, counted, 6), 5u);
    EXPECT_STREQ(field, "twelv");
    EXPECT_EQ(field[6], 'x');
    // One byte holds the NUL and nothing else.
    EXPECT_EQ(CountedToField(field, counted, 1), 0u);
    EXPECT_STREQ(field, "");
    EXPECT_EQ(CountedToField(copy, counted, sizeof copy), 12u);
    EXPECT_STREQ(copy, "twelve chars");
}

TEST_F(BridgeTest, NewResultArrayIsOneBlockOfZeroNumbers)
{
    struct Shape {
        WORD rows;
        WORD columns;
    };
    for (Shape shape : {Shape{3, 2}, Shape{1, 1}}) {
        XLOPER* result = NewResultArray(shape.rows, shape.columns, xltypeNum);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
        EXPECT_EQ(result->val.array.lparray, result + 1) << "cells right behind the header";
        EXPECT_EQ(result->val.array.rows, shape.rows);
        EXPECT_EQ(result->val.array.columns, shape.columns);
        for (unsigned i = 0; i < shape.rows * shape.columns; ++i) {
            EXPECT_EQ(result->val.array.lparray[i].xltype, xltypeNum);
            EXPECT_EQ(result->val.array.lparray[i].val.num, 0.0);
        }
        // Header and cells share one allocation, so releasing the header's address releases the
        // cells too.
        EXPECT_EQ(LiveBlocks(), 1);
        XLAUTOFREE(result);
        EXPECT_EQ(LiveBlocks(), 0);
    }
}

// NewNumberArray writes each cell once; the header, the types and the bits
// of every number are those of a blank array filled afterwards and
// finished (its values that are not finite #NUM!), and finishing it again
// changes nothing.
TEST_F(BridgeTest, NewNumberArrayHoldsWhatABlankArrayFilledAndFinishedHolds)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Eight values fill the 2 x 4 and 8 x 1 shapes exactly; the 1 x 1 shape reads just the first.
    const double values[] = {1.5, -0.0, 5e-324, inf, std::nan(""), -1.7976931348623157e308, 0.1, -inf};
    struct Shape {
        WORD rows;
        WORD columns;
    };
    for (Shape shape : {Shape{2, 4}, Shape{8, 1}, Shape{1, 1}}) {
        SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.columns));
        XLOPER* once = NewNumberArray(shape.rows, shape.columns, values);
        XLOPER* filled = NewResultArray(shape.rows, shape.columns, xltypeNum);
        ASSERT_NE(once, nullptr);
        ASSERT_NE(filled, nullptr);
        const unsigned cells = shape.rows * shape.columns;
        for (unsigned i = 0; i < cells; ++i)
            filled->val.array.lparray[i].val.num = values[i];
        EXPECT_EQ(once->xltype, xltypeMulti | xlbitDLLFree);
        EXPECT_EQ(once->val.array.lparray, once + 1) << "cells right behind the header";
        EXPECT_EQ(once->val.array.rows, shape.rows);
        EXPECT_EQ(once->val.array.columns, shape.columns);
        EXPECT_EQ(LiveBlocks(), 2) << "one block each";
        FinishResult(filled);
        // The first pass compares the array as NewNumberArray left it, the second after
        // FinishResult has gone over it as well.
        for (bool again : {false, true}) {
            if (again)
                FinishResult(once);
            for (unsigned i = 0; i < cells; ++i) {
                const XLOPER& a = once->val.array.lparray[i];
                const XLOPER& b = filled->val.array.lparray[i];
                // Stops here on a mismatch, because the type decides which member of the union is
                // read below.
                ASSERT_EQ(a.xltype, b.xltype) << "cell " << i << (again ? " finished again" : "");
                if (a.xltype == xltypeNum)
                    EXPECT_EQ(std::memcmp(&a.val.num, &b.val.num, sizeof(double)), 0) << "cell " << i;
                else
                    EXPECT_EQ(a.val.err, xlerrNum) << "cell " << i;
            }
        }
        XLAUTOFREE(filled);
        XLAUTOFREE(once);
    }

    // 2 x 3277 is 6554 cells, two over the limit. The values hold just eight numbers, so the
    // refusal has to come before any cell is copied.
    EXPECT_EQ(NewNumberArray(2, 3277, values), nullptr);
    ExpectOneMessageWith(kMsgResultTooLarge, {"2", "3277"});
    EXPECT_EQ(LiveBlocks(), 0);
    FailAllocation(1);
    EXPECT_EQ(NewNumberArray(2, 2, values), nullptr);
    ExpectOneMessage(kMsgOutOfMemory);
}

TEST_F(BridgeTest, ResultCapacityIs6552Cells)
{
    EXPECT_TRUE(ResultFits(81, 80));
    // 1638 x 4 is exactly 6552, so the limit itself still fits; 82 x 81 below is 6642 and does
    // not.
    EXPECT_TRUE(ResultFits(1638, 4));
    EXPECT_TRUE(ResultFits(kMaxResultCells, 1));
    EXPECT_TRUE(host.Alerts().empty());
    EXPECT_FALSE(ResultFits(82, 81));
    ExpectOneMessageWith(kMsgResultTooLarge, {"82", "81"});
    // The product is 2 to the 80th, which wraps to 0 in a 64-bit size_t and would then pass as
    // small.
    EXPECT_FALSE(ResultFits(static_cast<std::size_t>(1) << 40, static_cast<std::size_t>(1) << 40))
        << "the product must not wrap";
    ExpectOneMessageWith(kMsgResultTooLarge, {"1099511627776", "1099511627776"});

    EXPECT_EQ(NewResultArray(2, 3277, xltypeNum), nullptr);
    ExpectOneMessageWith(kMsgResultTooLarge, {"2", "3277"});
    // A result that is too large is refused before memory is asked for.
    EXPECT_EQ(AllocationCount(), 0);
    FailAllocation(1);
    EXPECT_EQ(NewResultArray(2, 2, xltypeNum), nullptr);
    ExpectOneMessage(kMsgOutOfMemory);
}

TEST_F(BridgeTest, ErrorResultIsNeverReleased)
{
    // The hook must leave this shared record and null alone; functions go on answering with the
    // same ErrorResult.
    XLAUTOFREE(&ErrorResult);
    XLAUTOFREE(nullptr);
    EXPECT_EQ(ErrorResult.xltype, xltypeErr);
    EXPECT_EQ(ErrorResult.val.err, xlerrNA);
}

TEST_F(BridgeTest, ToggleDllFreeFlipsOnlyThatBit)
{
    XLOPER* result = NewResultArray(1, 2, xltypeNum);
    // The argument itself is returned, so the call can be used inside an expression.
    EXPECT_EQ(ToggleDllFree(result)->xltype, xltypeMulti);
    EXPECT_EQ(ToggleDllFree(result)->xltype, xltypeMulti | xlbitDLLFree);
    ToggleDllFree(result);
    XLAUTOFREE(result);  // released without the bit as well
    EXPECT_EQ(LiveBlocks(), 0);
}

TEST_F(BridgeTest, RowPointersViewTheArgumentInPlace)
{
    FpArgument matrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    double** rows = RowPointers(matrix.values(), 3, 3);
    ASSERT_NE(rows, nullptr);
    // Measured in bytes: one row of 3 doubles is 24.
    EXPECT_EQ(reinterpret_cast<char*>(rows[1]) - reinterpret_cast<char*>(rows[0]), 24);
    rows[2][1] = -8;
    // Row 2, column 1 is value 2 * 3 + 1 = 7 of the argument, so the write went through to it with
    // no copy between.
    EXPECT_EQ(matrix.values()[7], -8);
    // Releases the table of row pointers; the numbers still belong to the argument.
    FreeBlock(rows);

    FailAllocation(1);
    EXPECT_EQ(RowPointers(matrix.values(), 3, 3), nullptr);
    ExpectOneMessage(kMsgOutOfMemory);
}

TEST_F(BridgeTest, MatrixIsTwoBlocksReleasedTogether)
{
    double** matrix = NewMatrix(4, 4);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(AllocationCount(), 2);
    // Row 3 starts 3 * 4 = 12 doubles after row 0: the rows lie end to end, which lets the loop
    // below reach all 16 cells through row 0.
    EXPECT_EQ(matrix[3] - matrix[0], 12);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[0][i], 0.0);
    FreeMatrix(matrix);
    EXPECT_EQ(LiveBlocks(), 0);

    // When the second request fails the first block already exists, and NewMatrix must release it
    // before answering null.
    for (long failing : {1L, 2L}) {
        FailAllocation(failing);
        EXPECT_EQ(NewMatrix(4, 4), nullptr);
        ExpectOneMessage(kMsgOutOfMemory);
        EXPECT_EQ(LiveBlocks(), 0) << "nothing left when allocation " << failing << " fails";
    }
}

}  // namespace
}  // namespace zantiq::testing
