// EvaluatePolynomial: a polynomial's value by Horner's rule, one multiply
// and one add per degree.
#include "numerics.h"

namespace zantiq::numerics {

double EvaluatePolynomial(double t, const double* coefficients, WORD degree)
{
    double value = coefficients[degree];
    for (WORD j = degree; j > 0; --j)
        value = coefficients[j - 1] + t * value;
    return value;
}

}  // namespace zantiq::numerics
