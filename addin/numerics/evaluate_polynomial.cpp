// EvaluatePolynomial: a polynomial's value by Horner's rule, one multiply
// and one add per degree, in doubles or in wide numbers.
#include "numerics.h"

namespace zantiq::numerics {

namespace {

template <typename Number>
Number Horner(Number t, const double* coefficients, WORD degree)
{
    Number value = coefficients[degree];
    for (WORD j = degree; j > 0; --j)
        value = Number(coefficients[j - 1]) + t * value;
    return value;
}

}  // namespace

double EvaluatePolynomial(double t, const double* coefficients, WORD degree)
{
    return Horner(t, coefficients, degree);
}

WideNumber EvaluatePolynomial(WideNumber t, const double* coefficients, WORD degree)
{
    return Horner(t, coefficients, degree);
}

}  // namespace zantiq::numerics
