// SMOOTHSG(Data, SmoothNum, DerivNum): an array of the data's shape, the
// Savitzky-Golay window sums of the weights below; all zeros when the data
// is shorter than the window.
#include "bridge.h"
#include "harness.h"
#include "smoothing_checks.h"
#include "zantiq.h"

using namespace zantiq;
using namespace zantiq::fuzz;

namespace {

// By DerivNum and SmoothNum - 1: the weights, leftmost point first, and
// the divisor.
struct Filter {
    // Room for the widest window, 2 x 5 + 3 = 13 points; shorter filters leave zeros at the end.
    double weights[13];
    double divisor;
};

// Each smoothing filter's weights add up to its divisor, so constant data stays as it is. The
// derivative weights add up to 0, and their scale is for points one unit apart: on 4, 1, 0, 1, 4
// the first filter of the last group gives (8 - 1 - 0 - 1 + 8) / 7 = 2, the second derivative of x
// squared.
const Filter kFilters[3][5] = {
    {{{-3, 12, 17, 12, -3}, 35},
     {{-2, 3, 6, 7, 6, 3, -2}, 21},
     {{-21, 14, 39, 54, 59, 54, 39, 14, -21}, 231},
     {{-36, 9, 44, 69, 84, 89, 84, 69, 44, 9, -36}, 429},
     {{-11, 0, 9, 16, 21, 24, 25, 24, 21, 16, 9, 0, -11}, 143}},
    {{{-2, -1, 0, 1, 2}, 10},
     {{-3, -2, -1, 0, 1, 2, 3}, 28},
     {{-4, -3, -2, -1, 0, 1, 2, 3, 4}, 60},
     {{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}, 110},
     {{-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6}, 182}},
    {{{2, -1, -2, -1, 2}, 7},
     {{5, 0, -3, -4, -3, 0, 5}, 42},
     {{28, 7, -8, -17, -20, -17, -8, 7, 28}, 462},
     {{15, 6, -1, -6, -9, -10, -9, -6, -1, 6, 15}, 429},
     {{22, 11, 2, -5, -10, -13, -14, -13, -10, -5, 2, 11, 22}, 1001}},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Call call("SMOOTHSG", data, size);
    FpArgument& values = call.Fp("Data");
    const WORD smoothNum = call.Word("SmoothNum");
    const WORD derivNum = call.Word("DerivNum");

    const std::size_t n = values.length();
    Expected expected;
    expected.message = bridge::kMsgSmoothSG;
    // The first reason that applies is the one kept. These two range tests are also the bounds of
    // kFilters, so a new filter must change both.
    if (smoothNum < 1 || smoothNum > 5)
        expected.whyNot = "SmoothNum is not 1 to 5";
    else if (derivNum > 2)
        expected.whyNot = "DerivNum is above 2";
    else if (values.rows() > 1 && values.columns() > 1)
        expected.whyNot = "Data is neither one row nor one column";
    else if (values.cells() == 0)
        expected.whyNot = "Data has no cells";
    else if (values.cells() > bridge::kMaxResultCells)
        expected.whyNot = "the answer would pass the result capacity";
    else
        expected.arrayAllowed = true;
    expected.rows = values.rows();
    expected.columns = values.columns();

    if (call.Run(expected, [&] { return SMOOTHSG(values.get(), smoothNum, derivNum); }) == nullptr)
        return 0;
    const bool inRow = values.rows() == 1;
    // SmoothNum 1 to 5 gives windows of 5, 7, 9, 11 and 13 points.
    const std::size_t window = 2 * static_cast<std::size_t>(smoothNum) + 3;
    // Data exactly as long as the window has one full window and takes the other branch.
    if (n < window) {
        // No point has a full window: every output is 0.
        for (std::size_t i = 0; i < n; ++i) {
            const XLOPER& cell = Output(call, inRow, i);
            // The type is tested first because val is a union, and num means something only in a
            // number cell. A -0.0 passes as 0.
            if (cell.xltype != xltypeNum || cell.val.num != 0.0)
                call.Fail("output %zu is not 0 although no point has a full window", i);
        }
    } else {
        const Filter& filter = kFilters[derivNum][smoothNum - 1];
        CheckSmoothed(call, inRow, values.values(), n, filter.weights, window, PlainSum::Of(filter.divisor), PlainSum());
    }
    call.Release();
    return 0;
}
