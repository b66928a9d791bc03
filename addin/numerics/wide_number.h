// Numbers over the full exponent range: a double's significand with an
// exponent of its own, and their sums, products and quotients.
#pragma once

#include <cmath>

namespace zantiq::numerics {

// A double's significand with an exponent of its own, value = fraction x
// 2^exponent, the fraction 0 or of magnitude 0.5 up to (not including) 1.
// Each operation rounds the fraction once, to nearest, at the same place
// as the double operation would; so a computation that overflows or
// underflows nowhere gives the same bits in these numbers as in doubles,
// and one that would gives the value of a double without exponent bounds.
// Only ToDouble goes back into the range of doubles (an infinity above it).
// The worksheet functions take this way only where the magnitudes of their
// inputs could take a sum, product or quotient out of that range.
struct WideNumber {
    double fraction = 0.0;
    int exponent = 0;

    WideNumber() = default;
    // Exact, subnormal numbers included; an infinity or a NaN is kept as
    // the fraction.
    WideNumber(double value)  // NOLINT: converts implicitly, as a double would
    {
        int power = 0;
        fraction = std::frexp(value, &power);
        exponent = std::isfinite(value) ? power : 0;
    }
};

// fraction x 2^exponent for a fraction of any magnitude (0.25 to 2 in use).
inline WideNumber WideOf(double fraction, int exponent)
{
    WideNumber value(fraction);
    if (value.fraction != 0.0 && std::isfinite(value.fraction))
        value.exponent += exponent;
    return value;
}

inline WideNumber operator-(WideNumber value)
{
    value.fraction = -value.fraction;
    return value;
}

inline WideNumber operator*(WideNumber a, WideNumber b)
{
    return WideOf(a.fraction * b.fraction, a.exponent + b.exponent);
}

inline WideNumber operator/(WideNumber a, WideNumber b)
{
    return WideOf(a.fraction / b.fraction, a.exponent - b.exponent);
}

inline WideNumber operator+(WideNumber a, WideNumber b)
{
    const bool aPlain = a.fraction != 0.0 && std::isfinite(a.fraction);
    const bool bPlain = b.fraction != 0.0 && std::isfinite(b.fraction);
    if (aPlain && b.fraction == 0.0)
        return a;
    if (bPlain && a.fraction == 0.0)
        return b;
    if (!aPlain || !bPlain)
        return WideNumber(a.fraction + b.fraction);  // zeros, infinities, NaNs
    if (a.exponent < b.exponent) {
        WideNumber larger = b;
        b = a;
        a = larger;
    }
    // Below 2^-64 of a's fraction b is less than half its last place: the
    // sum rounds to a.  Above, the shifted fraction is exact.
    const int shift = b.exponent - a.exponent;
    if (shift < -64)
        return a;
    return WideOf(a.fraction + std::ldexp(b.fraction, shift), a.exponent);
}

inline WideNumber operator-(WideNumber a, WideNumber b)
{
    return a + (-b);
}

// True when |value| > limit, limit a positive double.
inline bool MagnitudeAbove(WideNumber value, double limit)
{
    if (value.fraction == 0.0 || !std::isfinite(value.fraction))
        return std::fabs(value.fraction) > limit;
    const WideNumber bound(limit);
    if (value.exponent != bound.exponent)
        return value.exponent > bound.exponent;
    return std::fabs(value.fraction) > bound.fraction;
}
inline bool MagnitudeAbove(double value, double limit)
{
    return std::fabs(value) > limit;
}

// The nearest double; an infinity above the largest.
inline double ToDouble(WideNumber value)
{
    return std::ldexp(value.fraction, value.exponent);
}
inline double ToDouble(double value)
{
    return value;
}

}  // namespace zantiq::numerics
