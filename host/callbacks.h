// The host's answers to each callback, one group of function numbers per
// file (callbacks_*.cpp), and the small readings of argument records they
// share.
#pragma once

#include "host.h"

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantiq::host {

struct DialogBox;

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

// Answers that hold no host memory: an error value, a number, a boolean,
// as records, or written into a result record (a null one takes nothing).
inline XLOPER ErrorValue(WORD code)
{
    XLOPER value{};
    value.xltype = xltypeErr;
    value.val.err = code;
    return value;
}

inline XLOPER NumberValue(double number)
{
    XLOPER value{};
    value.xltype = xltypeNum;
    value.val.num = number;
    return value;
}

inline XLOPER BooleanValue(bool flag)
{
    XLOPER value{};
    value.xltype = xltypeBool;
    value.val.xbool = flag ? 1 : 0;
    return value;
}

inline void SetError(XLOPER* result, WORD code)
{
    if (result != nullptr)
        *result = ErrorValue(code);
}

inline void SetNumber(XLOPER* result, double number)
{
    if (result != nullptr)
        *result = NumberValue(number);
}

inline void SetBoolean(XLOPER* result, bool flag)
{
    if (result != nullptr)
        *result = BooleanValue(flag);
}

// Conversions of xlCoerce (callbacks_coerce.cpp), also used where another
// callback converts an argument implicitly.  Each answers nothing when the
// value does not convert.
std::optional<std::string> CoerceToText(const XLOPER& value);
std::optional<double> CoerceToNumber(const XLOPER& value);
// Rounded half away from zero, within -32768..32767.
std::optional<short> CoerceToInteger(const XLOPER& value);
// Numbers are TRUE unless 0; texts only when they read TRUE or FALSE.
std::optional<bool> CoerceToBoolean(const XLOPER& value);

// Area `index` of a reference list, read from the list's start so that an
// index past the declared first area stays within the list's block.
inline XLREF AreaOfList(const XLMREF& list, std::size_t index)
{
    XLREF area;
    std::memcpy(&area, reinterpret_cast<const char*>(&list) + offsetof(XLMREF, reftbl) + index * sizeof(XLREF),
                sizeof area);
    return area;
}

// Counted strings that records point into while the host builds a value
// that it then copies into host memory (FillCopy).
class RecordTexts {
public:
    // Sets `target` to a string record of `text`; false, and nothing set,
    // for a text longer than the 255 characters a counted string holds.
    bool Text(std::string_view text, XLOPER& target);

private:
    std::deque<std::string> texts_;
};

// A cell's value as a record (an empty cell is Nil); texts kept in `texts`.
// False for a text too long for a counted string.
bool CellRecord(const Value& cell, RecordTexts& texts, XLOPER& target);

// The document and areas a reference record addresses: an SRef the active
// document's, a Ref those of the open document with its sheet identifier.
struct SheetAreas {
    Document* document = nullptr;
    std::vector<Area> areas;
};
// Nothing, with `why`, for a record that is not a reference, has no areas,
// or addresses a sheet that is not open.
std::optional<SheetAreas> ReadReference(Host& host, const XLOPER& reference, std::string& why);

// The values behind a reference of one area, as xlCoerce hands them on:
// one cell as its value (Nil when empty), several as an xltypeMulti over
// `cells`; texts kept in `texts`.  Code xlretFailed, with `why`, for several
// areas, a sheet that is not open, more cells than an array holds, or a text
// too long for a counted string.
int ReferenceValues(Host& host, const XLOPER& reference, RecordTexts& texts, std::vector<XLOPER>& cells,
                    XLOPER& value, std::string& why);

// `number` as TEXT shows it in `format` (callbacks_status.cpp); nothing for
// a format TEXT does not take here.
std::optional<std::string> FormatNumberText(double number, const std::string& format);

// Where the real host serves a callback, from the strictest: everywhere
// callbacks are (even outside any call and in xlAutoFree); in every call
// into the add-in; besides hooks and commands only in worksheet functions
// registered with '#' (macro-sheet information functions); in hooks and
// commands only (commands, xlSet and the functions that act on the
// workspace).
enum class CallClass { Anywhere, AnyCall, MacroSheet, CommandOnly };

using CallbackHandler = int (*)(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);

// One callback the host answers: a row of the table in host.cpp, which both
// the strict check and the dispatcher read, so that a new callback is one row.
struct CallbackRow {
    int function;
    const char* name;
    CallClass callClass;
    CallbackHandler handler;
};

// The row of `function`; nothing for a function this host does not answer.
const CallbackRow* FindCallback(int function);

// The answers, each of the one signature of CallbackHandler: the arguments
// as the add-in passed them, the reason of a failure written into `why`.
struct Callbacks {
    // callbacks_memory.cpp
    static int Free(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int GetName(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    // callbacks_alert.cpp
    static int Alert(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    // callbacks_register.cpp
    static int Register(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int RegisterId(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Unregister(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int SetName(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    // callbacks_menu.cpp
    static int GetBar(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int AddMenu(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int DeleteMenu(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    // callbacks_coerce.cpp
    static int Coerce(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    // callbacks_workbook.cpp
    static int SheetId(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int GetWindow(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Selection(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Reftext(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Textref(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Find(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Left(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Set(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int DialogBox(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    // A dialog action refused: `reason` in `why`, as a diagnostic and in
    // Host::dialogRefusals; xlretFailed.
    static int RefuseAction(Host& host, const host::DialogBox& box, const std::string& reason, std::string& why);
    // callbacks_sheet_name.cpp
    static int SheetName(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    // callbacks_status.cpp
    static int Abort(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Message(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Text(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    // callbacks_names.cpp
    static int NameDefinition(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Len(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Mid(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int Evaluate(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int GetDocument(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static int ProtectDocument(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    // callbacks_udf.cpp
    static int Udf(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string& why);
    static void FillAnswer(Host& host, const Value& answer, XLOPER* result);
};

// Sets the C library's heap, once per process, to keep the blocks the
// add-in gives back between its calls (heap.cpp).
void KeepHeap();

}  // namespace zantiq::host
