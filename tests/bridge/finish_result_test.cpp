// FinishResult, the last step of every worksheet function's answer: a
// number that is not finite becomes #NUM!, and nothing else changes.
#include "addin_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zantiq::testing {
namespace {

using namespace zantiq::bridge;

using FinishResultTest = AddinTest;

TEST_F(FinishResultTest, NumbersThatAreNotFiniteBecomeNumErrorsAndNothingElseChanges)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Finite values at the edges, negative zero, the smallest positive double and the lowest
    // finite one, stand beside the infinities and NaNs, so a test for finiteness that catches too
    // much fails here.
    const double cells[] = {1.5, inf, -inf, std::nan(""), -std::nan(""), 0.0, -0.0, 5e-324, -1.7976931348623157e308};
    const bool notFinite[] = {false, true, true, true, true, false, false, false, false};
    // 2 x 6 gives 12 cells: 0 to 8 take the numbers above, 9 to 11 are set by hand to other types.
    XLOPER* result = NewResultArray(2, 6, xltypeNum);
    ASSERT_NE(result, nullptr);
    XLOPER* cell = result->val.array.lparray;
    for (unsigned i = 0; i < 9; ++i)
        cell[i].val.num = cells[i];
    // An error cell already there, and a boolean, stay as they are.
    cell[9].xltype = xltypeErr;
    cell[9].val.err = xlerrValue;
    cell[10].xltype = xltypeErr;
    cell[10].val.err = xlerrNA;
    cell[11].xltype = xltypeBool;
    cell[11].val.xbool = 1;
    // Read after the array is made, so that the comparisons below measure FinishResult alone.
    const long blocks = LiveBlocks();
    const long allocations = AllocationCount();

    // The same pointer comes back because the cells are changed in place.
    EXPECT_EQ(FinishResult(result), result);

    EXPECT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
    EXPECT_EQ(result->val.array.rows, 2);
    EXPECT_EQ(result->val.array.columns, 6);
    for (unsigned i = 0; i < 9; ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        if (notFinite[i]) {
            EXPECT_EQ(cell[i].xltype, xltypeErr);
            EXPECT_EQ(cell[i].val.err, xlerrNum);
        } else {
            EXPECT_EQ(cell[i].xltype, xltypeNum);
            // Compares bits, since == would take -0.0 and 0.0 as equal and miss a lost sign.
            EXPECT_EQ(std::memcmp(&cell[i].val.num, &cells[i], sizeof(double)), 0) << "the same bits";
        }
    }
    EXPECT_EQ(cell[9].xltype, xltypeErr);
    EXPECT_EQ(cell[9].val.err, xlerrValue);
    EXPECT_EQ(cell[10].val.err, xlerrNA);
    EXPECT_EQ(cell[11].xltype, xltypeBool);
    EXPECT_EQ(cell[11].val.xbool, 1);
    EXPECT_EQ(LiveBlocks(), blocks);
    EXPECT_EQ(AllocationCount(), allocations) << "nothing allocated";
    EXPECT_TRUE(TakeAlerts().empty()) << "no message";
    XLAUTOFREE(result);
}

TEST_F(FinishResultTest, ErrorResultAndNothingPassThrough)
{
    // ErrorResult holds a plain error and no array, so there are no cells to go through; the same
    // pointer must come back, and likewise for null.
    EXPECT_EQ(FinishResult(&ErrorResult), &ErrorResult);
    EXPECT_EQ(ErrorResult.xltype, xltypeErr);
    EXPECT_EQ(ErrorResult.val.err, xlerrNA);
    EXPECT_EQ(FinishResult(nullptr), nullptr);
    EXPECT_TRUE(TakeAlerts().empty());
}

}  // namespace
}  // namespace zantiq::testing
