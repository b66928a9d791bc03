// The interval of a piecewise cubic that holds x, and its value in wide
// numbers.  The interval is the first one that holds x, else the last.
// Over knots that never decrease the intervals do not overlap, so a binary
// search (a count of the inner knots at or below x) finds the same one
// without stepping through all of them.
#include "numerics.h"

#include <cmath>

namespace zantiq::numerics {

WORD FirstSplineInterval(const double* knots, WORD m, double x)
{
    WORD last = static_cast<WORD>(m - 1);
    for (WORD i = 0; i < last; ++i) {
        if (knots[i] <= x && x < knots[i + 1])
            return i;
    }
    return last;
}

// From x = knots[m - 1] on, and below the first knot (or for a NaN), no
// interval before the last holds x, so it is the last one.  Otherwise
// exactly one interval i < m - 1 holds it: the count of the inner knots at
// or below x.
WORD AscendingSplineInterval(const double* knots, WORD m, double x)
{
    WORD last = static_cast<WORD>(m - 1);
    if (!(x >= knots[0]) || x >= knots[last])
        return last;
    // Every knot before base is at or below x; the count lies between
    // base - first and base - first + length.
    const double* first = knots + 1;
    const double* base = first;
    std::size_t length = last;
    while (length > 1) {
        std::size_t half = length / 2;
        base = (base[half] <= x) ? base + half : base;
        length -= half;
    }
    return static_cast<WORD>((base - first) + (*base <= x ? 1 : 0));
}

double WideSplineValue(double x, double knot, const double* row)
{
    return ToDouble(EvaluatePolynomial(WideNumber(x) - WideNumber(knot), row, 3));
}

}  // namespace zantiq::numerics
