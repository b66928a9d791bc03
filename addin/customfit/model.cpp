// The model of a custom fit and the sums of squares over its data points.
// The running fit calls the model through one pointer, so that its caller
// decides what the model is.
#include "customfit.h"

#include <cmath>

namespace zantiq::customfit {

WORD PointCount = 0;
WORD ParameterCount = 0;
bool ModelFailed = false;
ModelFunction Model = nullptr;

double EvaluateModel(int index, const double* parameters, double x)
{
    if (Model == nullptr) {
        ModelFailed = true;
        return 0.0;
    }
    return Model(index, parameters, x);
}

double SumOfSquares(const double* parameters, const double* x, const double* y)
{
    ModelFailed = false;
    double sum = 0.0;
    for (WORD i = 0; i < PointCount; ++i) {
        double residual = EvaluateModel(i, parameters, x[i]) - y[i];
        // A sum with a point the model could not give is no sum: the points
        // after it are not asked.
        if (ModelFailed)
            return std::nan("");
        sum += residual * residual;
    }
    return sum;
}

void StartingSumOfSquares(const double* y, const double* parameters, const double* x)
{
    double sum = SumOfSquares(parameters, x, y);
    // A model that fails at the start ends the fit: no sum is shown.
    if (ModelFailed)
        return;
    ShowStartingSum(sum);
}

}  // namespace zantiq::customfit
