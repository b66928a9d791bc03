// SMOOTHWEIGHTS, the worksheet function "SmoothWt": smoothing of a row or
// column of values with weights that the user supplies; the answer has the
// shape of the data.
#include "numerics.h"
#include "zantiq.h"

using namespace zantiq;
using namespace zantiq::bridge;

// data     in: a single row or column of N values.
// weights  in: M = the larger of its row and column counts; its first M
//    values in storage order are the weights, the first for the earliest
//    point of the window.
// Returns the array of the shape of data, or ErrorResult after a message:
// 11 when data is not a single row or column, or the weights are not
// usable (an even number, more than the points, or a sum that is 0 to the
// rounding of its terms); 0 when the data is beyond the result's capacity
// or memory runs out.  Every argument is checked before anything is
// allocated, and nothing stays allocated on failure.
ZANTIQ_EXPORT XLOPER* SMOOTHWEIGHTS(FP* data, FP* weights)
{
    if (data == nullptr || data->rows == 0 || data->columns == 0 || (data->rows > 1 && data->columns > 1))
        return ReportFailure(kMsgSmoothWt);
    if (weights == nullptr || weights->rows == 0 || weights->columns == 0)
        return ReportFailure(kMsgSmoothWt);
    const WORD rows = data->rows;
    const WORD columns = data->columns;
    const WORD n = rows > columns ? rows : columns;
    const WORD m = weights->rows > weights->columns ? weights->rows : weights->columns;
    const double* w = FpValues(weights);
    double weightSum = 0.0;
    for (WORD j = 0; j < m; ++j)
        weightSum += w[j];
    if (!numerics::UsableWeights(w, m, n, weightSum))
        return ReportFailure(kMsgSmoothWt);
    if (!ResultFits(rows, columns))
        return &ErrorResult;

    auto* output = static_cast<double*>(AllocBlock(static_cast<std::size_t>(n) * sizeof(double)));
    if (output == nullptr)
        return &ErrorResult;
    XLOPER* result = &ErrorResult;
    if (numerics::SmoothWithWeights(FpValues(data), n, m, w, weightSum, output)) {
        XLOPER* array = NewNumberArray(rows, columns, output);
        if (array != nullptr)
            result = array;
    }
    FreeBlock(output);
    return result;
}
