// The byte encoding of one fuzz input: how the fuzzer's bytes become the
// arguments of a worksheet function and the allocation that is to fail.
// The reader is total (every byte string decodes; missing bytes read as 0);
// the writer makes the seed files with the same encoding.
//
// An input, all numbers little-endian:
//
//   plan      2 bytes: 0 none fails; otherwise allocation n = plan & 0x7fff
//             (1 = the first of the call) fails, and with bit 15 set every
//             later one too.
//   then each argument of the function in order:
//     FP      rows byte, columns byte, fill byte, count byte, then `count`
//             value items: the first values in row order.  The cells after
//             them are filled by the fill byte's mode (low two bits).
//     WORD    2 bytes.
//
// A dimension byte d: d below 200 is itself; 200 to 239 picks a size from
// kLargeSizes (the capacities and their neighbours, 65535); 240 to 247 is
// the first argument's length (its larger dimension) + d - 244; 248 to 255
// the first argument's same dimension + d - 252 (both kept to 0 .. 65535).
// A shape of more than kMaxFuzzCells cells keeps its rows and takes as many
// columns as fit.
//
// A value item t:
//   0x00 .. 0x3f  kEdgeValues[t]
//   0x40 .. 0xbf  the integer t - 0x80 (-64 .. 63)
//   0xc0 .. 0xdf  the previous value moved by t - 0xd0 steps of one unit in
//                 the last place (0: equal neighbours)
//   0xe0 .. 0xef  minus the previous value moved by t - 0xe8 steps: values
//                 that nearly cancel
//   0xf0 .. 0xfe  the previous value times 10^(t - 0xf7)
//   0xff          the next 8 bytes as a double
// The previous value of the first item is 0.  Every value is finite, as the
// host passes only finite numbers: a NaN becomes 0 and an overflow the
// largest double of its sign.
#pragma once

#include "xlcall.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zantiq::fuzz {

constexpr std::size_t kMaxFuzzCells = std::size_t{1} << 18;

constexpr std::size_t kLargeSizeCount = 40;
extern const WORD kLargeSizes[kLargeSizeCount];
constexpr std::size_t kEdgeValueCount = 64;
extern const double kEdgeValues[kEdgeValueCount];

// How the cells after the explicit values are filled.
enum FillMode : int {
    kFillZeros = 0,   // 0.0
    kFillRepeat = 1,  // the explicit values again, in turn (zeros when none)
    kFillRamp = 2,    // on from the last value by the last step (0, 1, 2, ... when none)
    kFillNoise = 3,   // numbers in [-1, 1) from a generator seeded by the fill byte
};

// The allocation to fail.
struct AllocationPlan {
    long failing = 0;  // 0: none
    bool persistent = false;
};

// An FP argument decoded from the input, in a block of exactly its size,
// so that the address sanitizer sees any read past its last cell.
class FpArgument {
public:
    FpArgument(WORD rows, WORD columns);
    FP* get() { return reinterpret_cast<FP*>(storage_.get()); }
    const FP* get() const { return reinterpret_cast<const FP*>(storage_.get()); }
    double* values() { return FpValues(get()); }
    const double* values() const { return FpValues(const_cast<FP*>(get())); }
    WORD rows() const { return get()->rows; }
    WORD columns() const { return get()->columns; }
    std::size_t cells() const { return static_cast<std::size_t>(rows()) * columns(); }
    WORD length() const { return rows() > columns() ? rows() : columns(); }

    unsigned char fill = 0;        // the fill byte as read
    std::size_t explicitCount = 0; // values given one by one

private:
    std::unique_ptr<double[]> storage_;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    WORD Word();
    AllocationPlan Plan();
    // The next FP argument; `first` is the call's first argument (none for
    // the first itself), which relative dimensions refer to.
    std::unique_ptr<FpArgument> Fp(const FpArgument* first);

private:
    WORD Dimension(std::uint8_t code, WORD firstLength, WORD firstSame);
    double Value(double previous);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Builds seed inputs in the same encoding.
class Writer {
public:
    void Plan(long failing, bool persistent);
    void Word(WORD value);
    // An FP of `rows` x `columns` whose first cells are `values` (at most
    // 255), the rest filled by `fill`.  Each dimension must be below 200 or
    // one of kLargeSizes.
    void Fp(WORD rows, WORD columns, const std::vector<double>& values, std::uint8_t fill = kFillZeros);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    void Dimension(WORD size);
    void Value(double value);

    std::vector<std::uint8_t> bytes_;
};

}  // namespace zantiq::fuzz
