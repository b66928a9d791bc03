// EvaluateSpline: the value of a piecewise cubic at one x.  The interval is
// the first one that holds x, else the last.  Over knots that never
// decrease the intervals do not overlap, so the interval of the x before,
// its neighbour or a binary search (a count of the inner knots at or below
// x) finds the same one without stepping through all of them.
#include "numerics.h"

#include <cmath>

namespace zantiq::numerics {

namespace {

// The first i < m - 1 with knots[i] <= x < knots[i + 1], else m - 1.
WORD FirstIntervalHolding(const double* knots, WORD m, double x)
{
    WORD last = static_cast<WORD>(m - 1);
    for (WORD i = 0; i < last; ++i) {
        if (knots[i] <= x && x < knots[i + 1])
            return i;
    }
    return last;
}

// The same interval when the knots never decrease.  From x = knots[m - 1]
// on, and below the first knot (or for a NaN), no interval before the last
// holds x, so it is the last one.  Otherwise exactly one interval i < m - 1
// holds it: the one of the x before (`hint`) or its neighbour when the x
// values come in order, else the count of the inner knots at or below x.
WORD IntervalOfAscending(const double* knots, WORD m, double x, WORD hint)
{
    WORD last = static_cast<WORD>(m - 1);
    if (!(x >= knots[0]) || x >= knots[last])
        return last;
    if (hint < last && knots[hint] <= x) {
        if (x < knots[hint + 1])
            return hint;
        if (hint + 1 < last && x < knots[hint + 2])
            return static_cast<WORD>(hint + 1);
    }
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

}  // namespace

int EvaluateSpline(const double* knots, const double* coefficients, WORD m, const double* x, double* value,
                   WORD* hint, bool ordinary)
{
    auto* work = static_cast<double*>(bridge::AllocBlock(4 * sizeof(double)));
    if (work == nullptr)
        return 0;
    WORD i = hint != nullptr ? IntervalOfAscending(knots, m, *x, *hint) : FirstIntervalHolding(knots, m, *x);
    if (hint != nullptr)
        *hint = i;
    double t = *x - knots[i];
    const double* row = coefficients + static_cast<std::size_t>(i) * 4;
    for (int j = 0; j < 4; ++j)
        work[j] = row[j];
    double v = EvaluatePolynomial(t, work, 3);
    // Horner's products and sums stay in range with t and the coefficients
    // of ordinary magnitude; otherwise, or when the value overflowed, t and
    // the polynomial are taken again in wide numbers.
    if (!std::isfinite(v) || !IsOrdinary(t) || (!ordinary && !AllOrdinary(work, 4)))
        v = ToDouble(EvaluatePolynomial(WideNumber(*x) - WideNumber(knots[i]), work, 3));
    *value = v;
    bridge::FreeBlock(work);
    return 1;
}

}  // namespace zantiq::numerics
