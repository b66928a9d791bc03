// The documented sums of an answer, taken twice: in plain doubles, noting
// whether any step left the normal range of doubles (a result that is not
// finite or is subnormal, a subnormal operand, or a product or quotient that
// underflowed to 0), and in long doubles rounded after each step to a
// double's precision: what doubles would give without bounds on their
// exponent.  A cell holding the plain sum is always right.  Where that sum
// left the range, the add-in may take a way round it, and its cell may then
// also be near the long-double value, or #NUM! when that value is beyond
// the doubles or the plain sum is not finite (the add-in gives up the cell
// rather than answer a wrong number).
#pragma once

#include "harness.h"

#include <cfloat>
#include <cmath>

namespace zantiq::fuzz {

class PlainSum {
public:
    // value = a * b and the like, in both precisions.
    struct Pair {
        double plain;
        long double wide;
        long double scale;  // the sum of the magnitudes behind it
    };

    static Pair Of(double value) { return {value, value, std::fabs(static_cast<long double>(value))}; }

    // `pair` known only to within `spread`, as a value is that the add-in
    // takes through a scaling that can round it away.
    Pair Within(Pair pair, long double spread)
    {
        uncertain_ = true;
        pair.scale += spread;
        return pair;
    }

    // A value read from the answer.  Where it is 0 or subnormal it may be
    // the rounding of a value the add-in held closer, within half the
    // smallest subnormal number: its scale carries that much, so that the
    // slack of Accepts covers it.
    Pair Answer(double value)
    {
        Pair pair = Of(value);
        if (value == 0.0 || Subnormal(value)) {
            uncertain_ = true;
            pair.scale += static_cast<long double>(DBL_TRUE_MIN) * 1e11L;
        }
        return pair;
    }

    Pair Add(Pair a, Pair b)
    {
        Pair r{a.plain + b.plain, Round(a.wide + b.wide), a.scale + b.scale};
        Note(r, false, a.plain, b.plain);
        return r;
    }
    Pair Sub(Pair a, Pair b) { return Add(a, {-b.plain, -b.wide, b.scale}); }
    Pair Mul(Pair a, Pair b)
    {
        Pair r{a.plain * b.plain, Round(a.wide * b.wide), a.scale * b.scale};
        Note(r, a.plain != 0.0 && b.plain != 0.0, a.plain, b.plain);
        return r;
    }
    Pair Div(Pair a, Pair b)
    {
        // The divisor's own rounding counts too, magnified by the quotient.
        const long double divisor = std::fabs(b.wide);
        Pair r{a.plain / b.plain, Round(a.wide / b.wide),
               a.scale / divisor + std::fabs(a.wide) * b.scale / (divisor * divisor)};
        Note(r, a.plain != 0.0, a.plain, b.plain);
        return r;
    }
    Pair Sqrt(Pair a)
    {
        Pair r{std::sqrt(a.plain), Round(std::sqrt(a.wide)), std::sqrt(a.scale)};
        Note(r, false, a.plain, 1.0);
        return r;
    }

    bool clean() const { return clean_; }

    // Whether `cell` holds the sum `value` as the rules above say.
    bool Accepts(const XLOPER& cell, Pair value) const
    {
        const bool number = cell.xltype == xltypeNum;
        const bool numError = cell.xltype == xltypeErr && cell.val.err == xlerrNum;
        // The documented sum in doubles is always an answer; where it left
        // their range, a nearer one is too.
        if (number && cell.val.num == value.plain)
            return true;
        if (clean_ && !uncertain_)
            return false;
        if (numError && !std::isfinite(value.plain))
            return true;
        // Each step of the add-in's way round rounds to a double's
        // precision: allow that much of the magnitudes, and a few of the
        // smallest subnormal numbers.  Within that of the largest double,
        // the answer may be #NUM! or a number.
        const long double slack = value.scale * 1e-11L + 8 * static_cast<long double>(DBL_TRUE_MIN);
        const long double largest = DBL_MAX;
        if (numError)
            return std::fabs(value.wide) + slack >= largest;
        if (!number || std::fabs(value.wide) - slack > largest)
            return false;
        return std::fabs(cell.val.num - value.wide) <= slack;
    }

private:
    // `value` to a double's 53 bits, whatever its exponent.
    static long double Round(long double value)
    {
        if (value == 0 || !std::isfinite(value))
            return value;
        int exponent = 0;
        const long double fraction = std::frexp(value, &exponent);
        return std::ldexp(static_cast<long double>(static_cast<double>(fraction)), exponent);
    }

    static bool Subnormal(double value) { return value != 0.0 && std::fabs(value) < DBL_MIN; }

    // A step leaves the range when its result is not finite or subnormal,
    // is 0 where its operands said it could not be, or differs from the
    // unbounded one (rounded in the subnormal range to a normal number,
    // say); one with a subnormal operand stands where the add-in may have
    // held that operand closer.
    void Note(const Pair& result, bool nonzero, double a, double b)
    {
        if (!std::isfinite(result.plain) || Subnormal(result.plain) || (result.plain == 0.0 && nonzero) ||
            Subnormal(a) || Subnormal(b) || static_cast<long double>(result.plain) != result.wide)
            clean_ = false;
    }

    bool clean_ = true;
    bool uncertain_ = false;
};

}  // namespace zantiq::fuzz
