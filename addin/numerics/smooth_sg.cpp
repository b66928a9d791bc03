// SMOOTHSG, the worksheet function "SmoothSG": Savitzky-Golay smoothing, or
// the first or second derivative per point step, of a row or column of
// equally spaced values; the answer has the shape of the data.
#include "numerics.h"
#include "zantiq.h"

using namespace zantiq;
using namespace zantiq::bridge;

// data       in: a single row or column of n values.
// smoothNum  in: 1 to 5, the window of 2 smoothNum + 3 points.
// derivNum   in: 0 smoothed values, 1 first, 2 second derivative.
// Returns the array of the shape of data, an answer beyond the range of
// doubles #NUM!, or ErrorResult after a message:
// 10 when an argument is out of range, data is not a single row or column,
// or it holds fewer points than the window; 0 when the data is beyond the
// result's capacity or memory runs out.  Nothing stays allocated on failure.
ZANTIQ_EXPORT XLOPER* SMOOTHSG(FP* data, WORD smoothNum, WORD derivNum)
{
    // Compared unsigned: a negative number from a dialog arrives as 32768 or
    // more and is refused with the rest.
    if (smoothNum == 0 || smoothNum > numerics::kSGWindows || derivNum >= numerics::kSGDerivatives)
        return ReportFailure(kMsgSmoothSG);
    if (data == nullptr || data->rows == 0 || data->columns == 0 || (data->rows > 1 && data->columns > 1))
        return ReportFailure(kMsgSmoothSG);
    const WORD rows = data->rows;
    const WORD columns = data->columns;
    const WORD n = rows > columns ? rows : columns;
    // Zeros where no point has a full window would pass for an answer.
    if (n < 2 * smoothNum + 3)
        return ReportFailure(kMsgSmoothSG);
    if (!ResultFits(rows, columns))
        return &ErrorResult;

    auto* output = static_cast<double*>(AllocBlock(static_cast<std::size_t>(n) * sizeof(double)));
    if (output == nullptr)
        return &ErrorResult;
    numerics::ApplySGFilter(FpValues(data), n, smoothNum, derivNum, output);

    XLOPER* result = NewNumberArray(rows, columns, output);
    if (result == nullptr)
        result = &ErrorResult;
    FreeBlock(output);
    return result;
}
