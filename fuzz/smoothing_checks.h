// What both smoothers answer: for each point i with a full window of m
// values around it, sum over k of weight k times value i - h + k, added
// from 0.0 in window order and then divided by the divisor, to the bit
// where those sums stay in the range of doubles (plain_sums.h otherwise);
// the first h outputs repeat output h, the last h repeat output n - h - 1.
#pragma once

#include "harness.h"
#include "plain_sums.h"

#include <cmath>

namespace zantiq::fuzz {

inline bool SameCell(const XLOPER& a, const XLOPER& b)
{
    if (a.xltype != b.xltype)
        return false;
    return a.xltype == xltypeNum ? a.val.num == b.val.num : a.val.err == b.val.err;
}

// Output i of an answer of the data's shape (one row or one column).
inline const XLOPER& Output(const Call& call, bool inRow, std::size_t i)
{
    return inRow ? call.Cell(0, i) : call.Cell(i, 0);
}

// n >= m values, m odd weights; `divisor` was worked out by `divisorSums`.
inline void CheckSmoothed(Call& call, bool inRow, const double* values, std::size_t n, const double* weights,
                          std::size_t m, PlainSum::Pair divisor, const PlainSum& divisorSums)
{
    const std::size_t h = m / 2;
    for (std::size_t i = h; i + h < n; ++i) {
        PlainSum sums = divisorSums;
        PlainSum::Pair sum = PlainSum::Of(0.0);
        for (std::size_t k = 0; k < m; ++k)
            sum = sums.Add(sum, sums.Mul(PlainSum::Of(weights[k]), PlainSum::Of(values[i - h + k])));
        const PlainSum::Pair expected = sums.Div(sum, divisor);
        if (!sums.Accepts(Output(call, inRow, i), expected))
            call.Fail("output %zu is not the weighted sum %.17Lg", i, expected.wide);
    }
    for (std::size_t t = 0; t < h; ++t) {
        if (!SameCell(Output(call, inRow, t), Output(call, inRow, h)))
            call.Fail("output %zu differs from output %zu, the first with a full window", t, h);
        if (!SameCell(Output(call, inRow, n - 1 - t), Output(call, inRow, n - h - 1)))
            call.Fail("output %zu differs from output %zu, the last with a full window", n - 1 - t, n - h - 1);
    }
}

}  // namespace zantiq::fuzz
