// The add-in's side of the host's callback interface: host calls with their
// scratch arguments, working memory, the numbered messages, counted strings,
// result arrays and row-pointer matrices.  Every other folder of the add-in
// reaches the host only through these functions.
#pragma once

#include "xlcall.h"
#include "platform.h"

#include <cstddef>
#include <initializer_list>

namespace zantiq::bridge {

// ==== Capacities =========================================================
// The host's blocks were once sized in 16 bits; these capacities come from
// that and are kept as the add-in's limits.  Larger inputs are refused
// before anything is allocated, as a failed allocation would be.

// A result array holds at most this many cells: (cells + 1) x 10 < 65536.
constexpr std::size_t kMaxResultCells = 6552;
// A range read into an FP block by a command holds at most this many cells.
constexpr std::size_t kMaxRangeCells = 8191;
// A custom fit takes at most this many parameters.
constexpr std::size_t kMaxFitParameters = 90;

// ==== Messages ===========================================================
enum MessageId : int {
    kMsgOutOfMemory = 0,
    kMsgMemoryError = 1,
    kMsgFreeError = 2,
    kMsgNoActiveSheet = 3,
    kMsgBadReference = 4,
    kMsgOverlap = 5,
    kMsgSingleCell = 6,
    kMsgBadDialogInfo = 7,
    kMsgMatrixNotSquare = 8,
    kMsgPolyCurveFit = 9,
    kMsgSmoothSG = 10,
    kMsgSmoothWt = 11,
    kMsgCubicSplines = 12,
    kMsgCalcSpline = 13,
    kMsgMODensity = 14,
    kMsgTooFewPairs = 15,
    kMsgNotAdjacentColumns = 16,
    kMsgParameterRows = 17,
    kMsgDefineMacroName = 18,
    kMsgCheckMacroName = 19,
    kMsgNoMacroReference = 20,
    kMsgMacroNotNumber = 21,
    kMsgTooManyParameters = 22,
    kMsgRangeTooLarge = 23,
    kMsgTooManyFitParameters = 24,
    kMsgResultTooLarge = 25,
    kMsgModelGaveNoNumber = 26,
    kMsgFitIterationLimit = 27,
    kMsgFitNoStepLowered = 28,
    kMsgFitZeroScale = 29,
    kMsgFitScaleNotFinite = 30,
    kMsgFitNoDerivatives = 31,
    kMsgFitCancelled = 32,
    kMsgStartOutsideBounds = 33,
    kMsgBoundsReversed = 34,
    kMsgBoundsHeld = 35,
    kMsgOutputProtected = 36,
    kMsgOutputOverModel = 37,
    kMsgModelDocumentProtected = 38,
    kMsgNotWritten = 39,
    kMsgExitNoPath = 40,
    kMsgExitStillRegistered = 41,
};

// The text being shown: the longest message with its length byte and NUL
// takes 81 bytes.
constexpr std::size_t kMessageBufferBytes = 96;
extern char MessageBuffer[kMessageBufferBytes];
// "ZANTIQ.HLP!101", passed with every alert.
extern XLOPER MessageHelpRef;
// The module's instance handle, through which messages are loaded.
extern HINSTANCE ModuleInstance;

// Shows message `id` in the host's alert and returns once it is closed; an
// identifier without a text shows nothing.
void ShowMessage(int id);

// Shows message `id` and returns ErrorResult: the one-line failure of a
// worksheet function.
XLOPER* ReportFailure(int id);

// A message whose text names what is wrong (a cell, a count, a limit) is a
// wsprintf format of %s fields only.  The alert shows it with the fields in
// place (a field of none as an empty text), clipped to the 255 characters
// an alert can hold.  Like ShowMessage it keeps the scratch values made
// before it.
constexpr std::size_t kFormattedMessageBytes = 1024;
void ShowMessageWith(int id, const char* first, const char* second = nullptr, const char* third = nullptr,
                     const char* fourth = nullptr);

// The room for one field of a message: a number as the host writes it, an
// index, a short name.
constexpr std::size_t kMessageFieldBytes = 64;
// `value` as text the way the host converts a number (xlCoerce to a
// string), clipped to the field; "?" when the host gives no text.  It calls
// the host, so fields are made before the message's other scratch values.
const char* NumberField(double value, char (&field)[kMessageFieldBytes]);
// A whole number as decimal digits.
const char* CountField(long value, char (&field)[kMessageFieldBytes]);

// ==== Host calls (host_call.cpp, scratch.cpp) ============================
// Calls host function `function` with `arguments`, the result going to
// `result` (or nowhere when none); returns the host's code.  Empties the
// scratch arena whatever the code.
int HostCall(int function, XLOPER* result, std::initializer_list<XLOPER*> arguments);

constexpr std::size_t kScratchBytes = 1024;

// Takes `bytes` from the scratch arena, keeping the next offset even; none
// when the request would pass the arena's end (the count then stays).
void* ScratchAlloc(std::size_t bytes);
void ScratchReset();
std::size_t ScratchInUse();
const void* ScratchStart();
// Sets the count in use back to `used`, a count read with ScratchInUse
// before a host call emptied the arena: the values below it, which that
// call did not touch, are in use again.
void ScratchRestore(std::size_t used);

// Temporary argument values for one host call; none when the arena is full.
//
// A scratch value lives until the next host call, a hidden one included:
// any routine that calls the host empties the arena, and a later value
// would then take the place of an earlier one.  So the values of a call are
// made last, in its argument list, after every allocation and every other
// call they depend on.  The one hidden call that keeps them is a numbered
// message (ShowMessage, and so AllocBlock's and NewResultArray's failure):
// it gives back only its own values, so a failure shown while arguments are
// being built leaves them as they were.
XLOPER* ScratchNumber(double value);
// `text` is a placeholder byte followed by NUL-terminated characters; the
// placeholder becomes the character count's low byte.  Nothing is copied.
XLOPER* ScratchString(char* text);
XLOPER* ScratchBool(short flag);
XLOPER* ScratchInt(short value);

// ==== Memory (memory.cpp) ================================================
// Where blocks come from.  Tests put a counting or failing allocator here;
// none restores the heap.  Every request and every release reaches methods
// put here, one call each (the heap's own are partly taken in line below).
struct AllocMethods {
    void* (*allocate)(std::size_t bytes, bool zeroFill);
    void (*release)(void* block);
};
void SetAllocMethods(const AllocMethods* methods);

// The heap's methods keep one block of this many bytes in the module's own
// storage and give it to a request of at most that size while it is not in
// use, so that a small block taken and released over and over never goes
// to the heap.  Where it starts, for the tests of the heap's methods.
constexpr std::size_t kKeptBlockBytes = 64;
const void* KeptBlockStart();

// Built with the address sanitizer.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZANTIQ_BRIDGE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ZANTIQ_BRIDGE_ASAN)
#define ZANTIQ_BRIDGE_ASAN 1
#endif

// The kept block and whether it may be taken and given back in line: one
// byte, 0 while the heap's methods are in use and the block is free, with
// kTaken while it is in use and kOtherMethods while other methods are.  A
// routine that takes a few doubles for every value it computes
// (CALCSPLINE) then pays a compare and a store of that byte for its block
// instead of two calls through the methods; the in-line path does what the
// heap's methods would.  Under the address sanitizer every request goes
// through the methods, which poison the parts of the kept block not in use.
namespace kept {
#if defined(ZANTIQ_BRIDGE_ASAN)
constexpr bool kInLine = false;
#else
constexpr bool kInLine = true;
#endif
constexpr unsigned char kTaken = 1;
constexpr unsigned char kOtherMethods = 2;
extern unsigned char state;
alignas(std::max_align_t) extern unsigned char block[kKeptBlockBytes];
}  // namespace kept

// RawAlloc and FreeBlock through the methods in use.
void* MethodsAllocate(std::size_t bytes, bool zeroFill);
void MethodsRelease(void* block);

// A block of `bytes` (at least one byte is taken), zero-filled on request;
// none on failure, with no message.
inline void* RawAlloc(std::size_t bytes, bool zeroFill)
{
    if (__builtin_expect(kept::kInLine && bytes <= kKeptBlockBytes && !zeroFill && kept::state == 0, 1)) {
        kept::state = kept::kTaken;
        return kept::block;
    }
    return MethodsAllocate(bytes, zeroFill);
}
// A zero-filled block, or none after message 0.
void* AllocBlock(std::size_t bytes);
// A block its taker writes before reading (no zero fill), or none after
// message 0; in line, so that a block of a few doubles stays the kept one's
// compare and store.
inline void* AllocUnfilled(std::size_t bytes)
{
    void* block = RawAlloc(bytes, false);
    if (block == nullptr)
        ShowMessage(kMsgOutOfMemory);
    return block;
}
// Releases a block of RawAlloc or AllocBlock; none is ignored.
inline void FreeBlock(void* block)
{
    if (__builtin_expect(kept::kInLine && block == kept::block && kept::state == kept::kTaken, 1)) {
        kept::state = 0;
        return;
    }
    MethodsRelease(block);
}

// ==== Counted strings (counted_string.cpp) ===============================
// The characters of a counted string: the length byte, then the text.
inline unsigned CountedLength(const char* counted)
{
    return static_cast<unsigned char>(counted[0]);
}
// Copies the characters of `source` to `destination` with a NUL; returns
// the count.
unsigned CountedToText(char* destination, const char* source);
// The same into a buffer of `bytes` (at least 1): at most bytes - 1
// characters, then the NUL.
unsigned CountedToField(char* destination, const char* source, std::size_t bytes);
// Appends the characters of `source` to the NUL-terminated `text`.  The
// combined text must stay below 256 characters.
char* AppendCounted(char* text, const char* source);
// 0 when the two counted strings are the same ignoring the case of ASCII
// letters, otherwise 1.
int SameCounted(const char* first, const char* second);

// A grid of counted strings stored in place, row after row, each cell
// `width` bytes: the static text tables of the add-in.  A cell holds a
// placeholder byte and its characters until PrepareTable writes the length.
struct TextTable {
    char* cells;
    WORD rows;
    WORD columns;
    WORD width;
};

inline char* TableCell(const TextTable& table, unsigned row, unsigned column)
{
    return table.cells + (static_cast<std::size_t>(row) * table.columns + column) * table.width;
}

// ==== Results (result_array.cpp) =========================================
// The one static #N/A that every worksheet function returns on failure.
extern XLOPER ErrorResult;

// True when a result of rows x columns cells is within the capacity;
// otherwise message 25 has been shown, naming the rows and columns.
bool ResultFits(std::size_t rows, std::size_t columns);

// One block: an xltypeMulti header carrying xlbitDLLFree, then the cells,
// each of `type` with eight zero bytes as its value.  None after message 25
// beyond the capacity, or message 0.
XLOPER* NewResultArray(WORD rows, WORD columns, WORD type);

// The same block with cell i the number values[i], rows x columns values
// row after row, each cell written once: its number and its type, the
// bytes behind them not at all.  It comes finished: a value that is not
// finite is #NUM! in its cell, as FinishResult makes it.  None after
// message 0.
XLOPER* NewNumberArray(WORD rows, WORD columns, const double* values);

// The same block with its cells not written at all, for a caller that
// writes every cell's type and value itself (the bytes of a value beyond
// what its type uses zero, as NewResultArray leaves them) and finishes the
// array with FinishResult wherever a number it wrote is not finite.  None
// after message 25 beyond the capacity, or message 0.
XLOPER* NewUnwrittenArray(WORD rows, WORD columns);

// The last step of every worksheet function's answer made with
// NewResultArray (NewNumberArray's come finished): each number cell
// whose value is not finite (an infinity or a NaN, which no cell of the
// host can hold) becomes the error #NUM!, the host's own answer for a
// number out of its range.  Other cells, and anything that is not an
// array (ErrorResult), are left as they are.  Shows nothing, allocates
// nothing; returns `result`.
XLOPER* FinishResult(XLOPER* result);

// Flips xlbitDLLFree in the value's type; returns the value.
XLOPER* ToggleDllFree(XLOPER* value);

// Releases a result array made by NewResultArray; ignores anything else,
// ErrorResult above all.
void ReleaseResult(XLOPER* value);

// ==== Matrices (matrix.cpp) ==============================================
// A table of `rows` pointers into `array`, one per row of `columns`
// doubles; none after message 0.  The array stays the owner's.
double** RowPointers(double* array, std::size_t rows, std::size_t columns);

// A zeroed data block of rows x columns doubles with its row table; none
// after message 0, with nothing left allocated.
double** NewMatrix(std::size_t rows, std::size_t columns);
void FreeMatrix(double** matrix);

}  // namespace zantiq::bridge
