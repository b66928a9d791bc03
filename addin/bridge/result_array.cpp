// Result arrays: the answer of every worksheet function is one block that
// holds the array header and its cells, marked for the add-in's release
// hook; ErrorResult is the one static answer of a failure.
#include "bridge.h"
#include "zantiq.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zantiq::bridge {

XLOPER ErrorResult;

bool ResultFits(std::size_t rows, std::size_t columns)
{
    // columns > max / rows is rows x columns > max, without the product.
    if (rows != 0 && columns > kMaxResultCells / rows) {
        char rowCount[kMessageFieldBytes];
        char columnCount[kMessageFieldBytes];
        ShowMessageWith(kMsgResultTooLarge, CountField(static_cast<long>(rows), rowCount),
                        CountField(static_cast<long>(columns), columnCount));
        return false;
    }
    return true;
}

namespace {

// The block of an array of rows x columns cells with its header written and
// its cells not; none after message 0.
XLOPER* NewArrayBlock(WORD rows, WORD columns)
{
    std::size_t cells = static_cast<std::size_t>(rows) * columns;
    if (!ResultFits(rows, columns))
        return nullptr;
    auto* header = static_cast<XLOPER*>(AllocUnfilled((cells + 1) * sizeof(XLOPER)));
    if (header == nullptr)
        return nullptr;
    std::memset(header, 0, sizeof(XLOPER));
    header->xltype = xltypeMulti | xlbitDLLFree;
    header->val.array.lparray = header + 1;
    header->val.array.rows = rows;
    header->val.array.columns = columns;
    return header;
}

// Bit 63 set when the value's bits, taken as a magnitude, reach an
// infinity's: an infinity or a NaN.  Or-ed over many values, it tells
// without a branch whether any is not finite; almost no answer has one.
inline std::uint64_t NotFiniteBit(double value)
{
    constexpr std::uint64_t kInfinityBits = std::uint64_t{0x7ff} << 52;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return kInfinityBits - 1 - (bits & 0x7fffffffffffffffu);
}

// Every number cell whose value is not finite becomes #NUM!.
void MarkNotFinite(XLOPER* cell, std::size_t cells)
{
    for (std::size_t i = 0; i < cells; ++i) {
        if (cell[i].xltype == xltypeNum && !std::isfinite(cell[i].val.num)) {
            cell[i].val.num = 0.0;
            cell[i].xltype = xltypeErr;
            cell[i].val.err = xlerrNum;
        }
    }
}

}  // namespace

XLOPER* NewResultArray(WORD rows, WORD columns, WORD type)
{
    XLOPER* header = NewArrayBlock(rows, columns);
    if (header == nullptr)
        return nullptr;
    XLOPER blank;
    std::memset(&blank, 0, sizeof blank);
    blank.xltype = type;
    XLOPER* cell = header + 1;
    const std::size_t cells = static_cast<std::size_t>(rows) * columns;
    for (std::size_t i = 0; i < cells; ++i)
        cell[i] = blank;
    return header;
}

XLOPER* NewUnwrittenArray(WORD rows, WORD columns)
{
    return NewArrayBlock(rows, columns);
}

XLOPER* NewNumberArray(WORD rows, WORD columns, const double* values)
{
    XLOPER* header = NewArrayBlock(rows, columns);
    if (header == nullptr)
        return nullptr;
    // The two fields of each cell stored straight from the values: a blank
    // copied in first would write every cell twice, and a local record
    // filled field by field and then copied is read back in wider pieces
    // than it was written, which the processor cannot forward from its
    // pending stores.
    XLOPER* cell = header + 1;
    const std::size_t cells = static_cast<std::size_t>(rows) * columns;
    std::uint64_t notFinite = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        cell[i].val.num = values[i];
        cell[i].xltype = xltypeNum;
        notFinite |= NotFiniteBit(values[i]);
    }
    // Finished as FinishResult would finish it, from the values just
    // written rather than from a second pass over the cells.
    if ((notFinite >> 63) != 0)
        MarkNotFinite(cell, cells);
    return header;
}

XLOPER* FinishResult(XLOPER* result)
{
    if (result == nullptr || (result->xltype & ~xlbitDLLFree) != xltypeMulti)
        return result;
    XLOPER* cell = result->val.array.lparray;
    const std::size_t cells = static_cast<std::size_t>(result->val.array.rows) * result->val.array.columns;
    std::uint64_t notFinite = 0;
    for (std::size_t i = 0; i < cells; ++i)
        notFinite |= NotFiniteBit(cell[i].val.num);
    if ((notFinite >> 63) != 0)
        MarkNotFinite(cell, cells);
    return result;
}

XLOPER* ToggleDllFree(XLOPER* value)
{
    value->xltype ^= xlbitDLLFree;
    return value;
}

void ReleaseResult(XLOPER* value)
{
    if (value == nullptr || value == &ErrorResult)
        return;
    if ((value->xltype & ~xlbitDLLFree) != xltypeMulti)
        return;
    FreeBlock(value);
}

}  // namespace zantiq::bridge

using namespace zantiq;

// The host hands back every result that carries xlbitDLLFree; the add-in
// also releases its own arrays here after passing them to the host.
ZANTIQ_EXPORT void XLAUTOFREE(XLOPER* value)
{
    bridge::ReleaseResult(value);
    HeapCompact();
}
