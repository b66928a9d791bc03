// The host's answers to each callback, one group of function numbers per
// file (callbacks_*.cpp), and the small readings of argument records they
// share.
#pragma once

#include "host.h"

#include <optional>
#include <string>

namespace zantiq::host {

// A value's type without its ownership bits.
inline WORD BaseType(const XLOPER& value)
{
    return static_cast<WORD>(value.xltype & ~(xlbitDLLFree | xlbitXLFree));
}

inline bool IsText(const XLOPER* value)
{
    return value != nullptr && BaseType(*value) == xltypeStr && value->val.str != nullptr;
}

// An optional argument left out: not passed, or passed as Missing or Nil.
inline bool IsOmitted(int count, XLOPER** arguments, int index)
{
    if (index >= count || arguments[index] == nullptr)
        return true;
    WORD type = BaseType(*arguments[index]);
    return type == xltypeMissing || type == xltypeNil;
}

inline bool IsNumber(const XLOPER* value)
{
    return value != nullptr && (BaseType(*value) == xltypeNum || BaseType(*value) == xltypeInt);
}

inline double NumberOf(const XLOPER& value)
{
    return BaseType(value) == xltypeInt ? static_cast<double>(value.val.w) : value.val.num;
}

// Conversions of xlCoerce (callbacks_coerce.cpp), also used where another
// callback converts an argument implicitly.  Each answers nothing when the
// value does not convert.
std::optional<std::string> CoerceToText(const XLOPER& value);
std::optional<double> CoerceToNumber(const XLOPER& value);
// Rounded half away from zero, within -32768..32767.
std::optional<short> CoerceToInteger(const XLOPER& value);

// `number` as TEXT shows it in `format` (callbacks_status.cpp); nothing for
// a format TEXT does not take here.
std::optional<std::string> FormatNumberText(double number, const std::string& format);

struct Callbacks {
    // callbacks_memory.cpp
    static int Free(Host& host, int count, XLOPER** arguments);
    static int GetName(Host& host, XLOPER* result, int count);
    // callbacks_alert.cpp
    static int Alert(Host& host, XLOPER* result, int count, XLOPER** arguments);
    // callbacks_register.cpp
    static int Register(Host& host, XLOPER* result, int count, XLOPER** arguments);
    static int RegisterId(Host& host, XLOPER* result, int count, XLOPER** arguments);
    static int Unregister(Host& host, XLOPER* result, int count, XLOPER** arguments);
    // callbacks_coerce.cpp
    static int Coerce(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    // callbacks_status.cpp
    static int Abort(Host& host, XLOPER* result, int count, XLOPER** arguments);
    static int Message(Host& host, XLOPER* result, int count, XLOPER** arguments);
    static int Text(Host& host, XLOPER* result, int count, XLOPER** arguments);
};

}  // namespace zantiq::host
