// xlAbort, xlcMessage and xlfText: the user's break key as a session
// scripts it, the status bar with the history of its texts, and numbers
// formatted as text the way the host's TEXT function does.
//
// TEXT takes the formats "0", "0.00" and the like (zeros, then optionally a
// point and zeros), the same with an exponent ("0.000000E+00", "0.00E-0":
// one zero before the point; E+ shows the exponent's sign always, E- only
// when it is negative; the exponent's zeros are its fewest digits).  Any
// other format ("General" too, which TEXT may not take), or a value that is
// not a number, gives #VALUE!.  The number is first taken to 15 significant digits, as the host
// holds it for display, and then rounded half away from zero.
#include "callbacks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zantiq::host {

namespace {

// The digits of a number's magnitude: digits[0] stands at 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal FifteenDigits(double magnitude)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14E", magnitude);
    Decimal decimal;
    const char* c = buffer;
    for (; *c != 'E'; ++c) {
        if (*c != '.')
            decimal.digits.push_back(*c);
    }
    decimal.exponent = std::atoi(c + 1);
    return decimal;
}

// Keeps the first `count` digits, rounding half away from zero; a carry out
// of the first digit adds a digit in front.  A count past the digits pads
// with zeros; a negative count leaves none.
void RoundDigits(Decimal& decimal, int count)
{
    if (count < 0) {
        decimal.digits.clear();
        return;
    }
    if (static_cast<std::size_t>(count) >= decimal.digits.size()) {
        decimal.digits.append(static_cast<std::size_t>(count) - decimal.digits.size(), '0');
        return;
    }
    bool up = decimal.digits[static_cast<std::size_t>(count)] >= '5';
    decimal.digits.resize(static_cast<std::size_t>(count));
    if (!up)
        return;
    int i = count - 1;
    while (i >= 0 && decimal.digits[static_cast<std::size_t>(i)] == '9')
        decimal.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
        ++decimal.digits[static_cast<std::size_t>(i)];
    } else {
        decimal.digits.insert(decimal.digits.begin(), '1');
        ++decimal.exponent;
    }
}

bool AllZeros(const std::string& digits)
{
    return digits.find_first_not_of('0') == std::string::npos;
}

// A format of the kinds above, read: -1 in `integerZeros` when it is none.
struct NumberFormat {
    int integerZeros = -1;
    int fractionZeros = 0;
    bool scientific = false;
    bool alwaysSign = false;  // E+
    int exponentZeros = 0;
};

NumberFormat ReadFormat(const std::string& text)
{
    NumberFormat format;
    std::size_t i = 0;
    auto zeros = [&] {
        std::size_t start = i;
        while (i < text.size() && text[i] == '0')
            ++i;
        return static_cast<int>(i - start);
    };
    int integerZeros = zeros();
    if (integerZeros == 0)
        return format;
    if (i < text.size() && text[i] == '.') {
        ++i;
        format.fractionZeros = zeros();
        if (format.fractionZeros == 0)
            return format;
    }
    if (i < text.size() && text[i] == 'E') {
        if (integerZeros != 1 || i + 1 >= text.size() || (text[i + 1] != '+' && text[i + 1] != '-'))
            return format;
        format.scientific = true;
        format.alwaysSign = text[i + 1] == '+';
        i += 2;
        format.exponentZeros = zeros();
        if (format.exponentZeros == 0)
            return format;
    }
    if (i == text.size())
        format.integerZeros = integerZeros;
    return format;
}

std::string Scientific(double number, const NumberFormat& format)
{
    Decimal decimal = FifteenDigits(std::fabs(number));
    RoundDigits(decimal, 1 + format.fractionZeros);
    decimal.digits.resize(static_cast<std::size_t>(1 + format.fractionZeros));
    bool zero = AllZeros(decimal.digits);
    int exponent = zero ? 0 : decimal.exponent;
    std::string text = (number < 0.0 && !zero) ? "-" : "";
    text += decimal.digits[0];
    if (format.fractionZeros > 0)
        text += "." + decimal.digits.substr(1);
    text += 'E';
    if (exponent < 0)
        text += '-';
    else if (format.alwaysSign)
        text += '+';
    std::string digits = std::to_string(std::abs(exponent));
    if (digits.size() < static_cast<std::size_t>(format.exponentZeros))
        digits.insert(0, static_cast<std::size_t>(format.exponentZeros) - digits.size(), '0');
    return text + digits;
}

std::string Fixed(double number, const NumberFormat& format)
{
    Decimal decimal = FifteenDigits(std::fabs(number));
    if (number == 0.0)
        decimal = Decimal{"0", 0};
    // Keep the digits down to 10^-fractionZeros.
    RoundDigits(decimal, decimal.exponent + 1 + format.fractionZeros);
    auto digitAt = [&decimal](int power) {
        long index = static_cast<long>(decimal.exponent) - power;
        if (index < 0 || index >= static_cast<long>(decimal.digits.size()))
            return '0';
        return decimal.digits[static_cast<std::size_t>(index)];
    };
    std::string whole;
    for (int power = decimal.digits.empty() ? 0 : std::max(decimal.exponent, 0); power >= 0; --power)
        whole += digitAt(power);
    std::size_t firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "" : whole.substr(firstNonZero);
    if (whole.size() < static_cast<std::size_t>(format.integerZeros))
        whole.insert(0, static_cast<std::size_t>(format.integerZeros) - whole.size(), '0');
    std::string fraction;
    for (int power = -1; power >= -format.fractionZeros; --power)
        fraction += digitAt(power);
    bool zero = decimal.digits.empty() || AllZeros(decimal.digits);
    std::string text = (number < 0.0 && !zero) ? "-" : "";
    text += whole;
    if (format.fractionZeros > 0)
        text += "." + fraction;
    return text;
}

// The value's logical: a boolean, or a number (not 0 is TRUE).
std::optional<bool> Logical(const XLOPER& value)
{
    switch (BaseType(value)) {
    case xltypeBool: return value.val.xbool != 0;
    case xltypeNum: return value.val.num != 0.0;
    case xltypeInt: return value.val.w != 0;
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> FormatNumberText(double number, const std::string& format)
{
    if (!std::isfinite(number))
        return std::nullopt;
    NumberFormat read = ReadFormat(format);
    if (read.integerZeros < 0)
        return std::nullopt;
    return read.scientific ? Scientific(number, read) : Fixed(number, read);
}

int Callbacks::Abort(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count > 1)
        return xlretInvCount;
    bool clear = false;
    if (!IsOmitted(count, arguments, 0)) {
        std::optional<bool> retain = Logical(*arguments[0]);
        if (!retain)
            return xlretInvXloper;
        clear = !*retain;
    }
    ++host.abortChecks_;
    if (host.answers.breakAtChecks.count(host.abortChecks_) != 0)
        host.breakPending_ = true;
    if (host.answers.breakKey != nullptr && *host.answers.breakKey != 0) {
        *host.answers.breakKey = 0;
        host.breakPending_ = true;
    }
    bool pending = host.breakPending_;
    if (clear)
        host.breakPending_ = false;
    SetBoolean(result, pending);
    return xlretSuccess;
}

int Callbacks::Message(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 1 || count > 2)
        return xlretInvCount;
    if (IsOmitted(count, arguments, 0))
        return xlretInvXloper;
    std::optional<bool> show = Logical(*arguments[0]);
    if (!show)
        return xlretInvXloper;
    std::optional<std::string> text;
    if (*show) {
        text = IsOmitted(count, arguments, 1) ? std::string() : CoerceToText(*arguments[1]);
        if (!text)
            return xlretInvXloper;
    }
    host.status_ = text;
    host.statusHistory_.push_back(text);
    if (host.observers.onStatus)
        host.observers.onStatus(text);
    SetBoolean(result, true);
    return xlretSuccess;
}

int Callbacks::Text(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count != 2)
        return xlretInvCount;
    if (IsOmitted(count, arguments, 0) || IsOmitted(count, arguments, 1))
        return xlretInvXloper;
    std::optional<double> number = CoerceToNumber(*arguments[0]);
    std::optional<std::string> format = CoerceToText(*arguments[1]);
    std::optional<std::string> text;
    if (number && format)
        text = FormatNumberText(*number, *format);
    if (result == nullptr)
        return xlretSuccess;
    if (!text) {
        *result = XLOPER{};
        result->xltype = xltypeErr;
        result->val.err = xlerrValue;
        return xlretSuccess;
    }
    host.FillText(*text, *result);
    return xlretSuccess;
}

}  // namespace zantiq::host
