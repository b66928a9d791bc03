// The host's records, codes and function numbers as this add-in uses them.
//
// The layout is the host's with natural alignment (doubles on 8 bytes, also
// in the 32-bit host): an XLOPER is its value union followed by its 16-bit
// type word, 24 bytes in all with 64-bit pointers and 16 with 32-bit ones;
// an FP is two 16-bit counts followed, at the next 8-byte boundary, by the
// doubles.  Sizes are always taken with sizeof, never written out.
#pragma once

#include <cstddef>
#include <cstdint>

// The host's calling convention, of every call across the interface: the
// add-in's entries and hooks as the host calls them, and Excel4v.  The
// 32-bit Windows host calls with __stdcall (the callee takes its arguments
// off the stack, and the names are decorated with their byte count, as in
// DIAGONALIZE@4); x64 and the other systems have one convention.
#if defined(_WIN32) && defined(__i386__)
#define HOSTAPI __stdcall
#else
#define HOSTAPI
#endif

using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BYTE = std::uint8_t;
// A sheet identifier: 32 bits in the 16-bit host, pointer-wide in the
// 32-bit and 64-bit ones; the record's layout is the same either way.
using IDSHEET = std::uintptr_t;

// One rectangular area of a sheet: rows 16-bit, columns 8-bit, from 0.
struct XLREF {
    WORD rwFirst;
    WORD rwLast;
    BYTE colFirst;
    BYTE colLast;
};

// A reference list: a 16-bit area count followed by that many areas.
struct XLMREF {
    WORD count;
    XLREF reftbl[1];
};

struct XLOPER {
    union {
        double num;      // xltypeNum
        char* str;       // xltypeStr: a counted string
        WORD xbool;      // xltypeBool: 0 or 1
        WORD err;        // xltypeErr: an error code
        short w;         // xltypeInt
        struct {         // xltypeSRef: one area of the current sheet
            WORD count;
            XLREF ref;
        } sref;
        struct {         // xltypeRef: areas of a given sheet
            XLMREF* lpmref;
            IDSHEET idSheet;
        } mref;
        struct {         // xltypeMulti: cells stored row after row
            XLOPER* lparray;
            WORD rows;
            WORD columns;
        } array;
    } val;
    WORD xltype;
};

// The host's array of doubles: row count, column count, values row by row.
struct FP {
    WORD rows;
    WORD columns;
    double array[1];
};

static_assert(sizeof(XLREF) == 6 && alignof(XLREF) == 2);
static_assert(sizeof(XLMREF) == 8 && offsetof(XLMREF, reftbl) == 2);
static_assert(alignof(XLOPER) == 8 && offsetof(XLOPER, val.sref.ref) == 2);
static_assert(offsetof(FP, array) == 8);
#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(XLOPER) == 24 && offsetof(XLOPER, xltype) == 16);
static_assert(offsetof(XLOPER, val.array.rows) == 8 && offsetof(XLOPER, val.array.columns) == 10);
static_assert(offsetof(XLOPER, val.mref.idSheet) == 8 && sizeof(IDSHEET) == 8);
#elif UINTPTR_MAX == UINT32_MAX
static_assert(sizeof(XLOPER) == 16 && offsetof(XLOPER, xltype) == 8);
static_assert(offsetof(XLOPER, val.array.rows) == 4 && offsetof(XLOPER, val.array.columns) == 6);
static_assert(offsetof(XLOPER, val.mref.idSheet) == 4 && sizeof(IDSHEET) == 4);
#else
#error "the host records are laid out for 32-bit or 64-bit pointers"
#endif

// The doubles of an FP, reached from its start so that indexing past the
// declared first element stays within the block the owner allocated.
inline double* FpValues(FP* fp)
{
    return reinterpret_cast<double*>(reinterpret_cast<char*>(fp) + offsetof(FP, array));
}

// Bytes of an FP block holding the given number of cells.
inline std::size_t FpBytes(std::size_t cells)
{
    return offsetof(FP, array) + cells * sizeof(double);
}

// Type codes.
constexpr WORD xltypeNum = 0x0001;
constexpr WORD xltypeStr = 0x0002;
constexpr WORD xltypeBool = 0x0004;
constexpr WORD xltypeRef = 0x0008;
constexpr WORD xltypeErr = 0x0010;
constexpr WORD xltypeFlow = 0x0020;
constexpr WORD xltypeMulti = 0x0040;
constexpr WORD xltypeMissing = 0x0080;
constexpr WORD xltypeNil = 0x0100;
constexpr WORD xltypeSRef = 0x0400;
constexpr WORD xltypeInt = 0x0800;

// Set on values that the add-in releases itself when the host hands them back.
constexpr WORD xlbitDLLFree = 0x4000;
// Set on values whose memory the host releases at xlFree.
constexpr WORD xlbitXLFree = 0x1000;

// Error codes.
constexpr WORD xlerrNull = 0;
constexpr WORD xlerrDiv0 = 7;
constexpr WORD xlerrValue = 15;
constexpr WORD xlerrRef = 23;
constexpr WORD xlerrName = 29;
constexpr WORD xlerrNum = 36;
constexpr WORD xlerrNA = 42;

// Return codes of the callback.
constexpr int xlretSuccess = 0;
constexpr int xlretAbort = 1;
constexpr int xlretInvXlfn = 2;
constexpr int xlretInvCount = 4;
constexpr int xlretInvXloper = 8;
constexpr int xlretStackOvfl = 16;
constexpr int xlretFailed = 32;
constexpr int xlretUncalced = 64;

// Function numbers of the host functions this add-in calls.
constexpr int xlCommand = 0x8000;
constexpr int xlSpecial = 0x4000;

constexpr int xlFree = 16384;
constexpr int xlCoerce = 16386;
constexpr int xlSet = 16387;
constexpr int xlSheetId = 16388;
constexpr int xlSheetNm = 16389;
constexpr int xlAbort = 16390;
constexpr int xlGetName = 16393;
constexpr int xlfMid = 31;
constexpr int xlfLen = 32;
constexpr int xlfText = 48;
constexpr int xlfSetName = 88;
constexpr int xlfSelection = 95;
constexpr int xlfGetName = 107;
constexpr int xlfLeft = 115;
constexpr int xlfFind = 124;
constexpr int xlfReftext = 146;
constexpr int xlfTextref = 147;
constexpr int xlfRegister = 149;
constexpr int xlfAddMenu = 152;
constexpr int xlfDeleteMenu = 158;
constexpr int xlfDialogBox = 161;
constexpr int xlfGetBar = 182;
constexpr int xlfGetWindow = 187;
constexpr int xlfGetDocument = 188;
constexpr int xlfUnregister = 201;
constexpr int xlUDF = 255;
constexpr int xlfEvaluate = 257;
constexpr int xlfRegisterId = 267;
constexpr int xlcProtectDocument = 28 | xlCommand;
constexpr int xlcAlert = 118 | xlCommand;
constexpr int xlcMessage = 122 | xlCommand;

static_assert(xlcProtectDocument == 32796 && xlcAlert == 32886 && xlcMessage == 32890);

// The host's callback: every call of the add-in into the host goes through it.
extern "C" int HOSTAPI Excel4v(int function, XLOPER* result, int count, XLOPER* arguments[]);
