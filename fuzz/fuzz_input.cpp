/*
 * Decodes a byte string into a failing-allocation plan, 16-bit words and FP arrays, and encodes
 * the same things for seeds. The reader keeps one position, so each read starts where the last one
 * stopped and the calls must follow the order of the encoding. Within an array a value item can
 * build on the item before it, and the fill builds on the explicit values. The writer uses only
 * part of the encoding: it emits no relative dimensions and no items that refer to the previous
 * value. Both sides share the two tables.
 */
#include "fuzz_input.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zantiq::fuzz {

// Sizes at and around the capacities: 1638 intervals (1639 knots) of a
// spline, 2184 rows of a fit, 6552 result cells, 8191 range cells, and the
// 16-bit limits.
const WORD kLargeSizes[kLargeSizeCount] = {
    200,   254,   255,   256,   257,   511,   512,   1000,  1023,  1024,  1637,  1638,  1639,  1640,
    2183,  2184,  2185,  2186,  3276,  3277,  4095,  4096,  6551,  6552,  6553,  6554,  8191,  8192,
    13104, 16383, 16384, 32767, 32768, 32769, 40000, 65533, 65534, 65535, 3,     0,
};

// An entry's position is its code in the input, so moving or inserting one changes what existing
// inputs decode to. The 64 entries take up exactly the codes below 0x40, where the small integers
// begin.
const double kEdgeValues[kEdgeValueCount] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    2.0,
    3.0,
    0.1,
    0.2,
    -0.3,
    1.0 / 3.0,
    3.141592653589793,
    DBL_EPSILON,
    1.0 + DBL_EPSILON,
    1.0 - DBL_EPSILON / 2,
    1e-7,
    1e-20,
    1e-100,
    1e-154,
    1e-160,
    1e-300,
    DBL_MIN,
    -DBL_MIN,
    DBL_MIN / 2,  // subnormal
    1e-310,       // subnormal
    1e-320,       // subnormal
    -1e-320,
    DBL_TRUE_MIN,
    -DBL_TRUE_MIN,
    1e7,
    1e15,
    9007199254740992.0,  // 2^53
    1e16,
    1e20,
    1e50,
    1e100,
    -1e100,
    1e154,
    1.3407807929942596e154,  // about the square root of DBL_MAX
    1.4e154,
    1e200,
    -1e200,
    1e300,
    1e307,
    1e308,
    -1e308,
    DBL_MAX,
    -DBL_MAX,
    DBL_MAX / 2,
    32767.0,
    32768.0,
    65535.0,
    65536.0,
    6552.0,
    -2.0,
    10.0,
    100.0,
    1000.0,
    -0.5,
    0.25,
    1e-10,
    123456.789,
    -1e-7,
    4.0,
};

namespace {

double Finite(double value)
{
    if (std::isnan(value))
        return 0.0;
    if (std::isinf(value))
        return value > 0 ? DBL_MAX : -DBL_MAX;
    return value;
}

// `value` moved by `steps` units in the last place, stopping at the largest
// finite doubles.
double Step(double value, int steps)
{
    // At most one of the two loops runs. At DBL_MAX nextafter returns its argument, so further
    // steps stay there and never reach infinity.
    for (; steps > 0; --steps)
        value = std::nextafter(value, DBL_MAX);
    for (; steps < 0; ++steps)
        value = std::nextafter(value, -DBL_MAX);
    return value;
}

WORD Clamp(long size)
{
    // A bare cast would wrap: a first length of 65535 with the offset +3 gives 65538, which would
    // become 2.
    return static_cast<WORD>(size < 0 ? 0 : size > 65535 ? 65535 : size);
}

}  // namespace

FpArgument::FpArgument(WORD rows, WORD columns)
{
    // Widened before the product, since 65535 x 65535 overflows int. make_unique zeroes the block,
    // so the cells start as 0.0.
    std::size_t cells = static_cast<std::size_t>(rows) * columns;
    // FpBytes is a whole number of doubles: the header takes one.
    storage_ = std::make_unique<double[]>(FpBytes(cells) / sizeof(double));
    get()->rows = rows;
    get()->columns = columns;
}

WORD Reader::Word()
{
    WORD low = Byte();
    WORD high = Byte();
    return static_cast<WORD>(low | high << 8);
}

AllocationPlan Reader::Plan()
{
    WORD plan = Word();
    // Bit 15 counts only with a nonzero number: 0x8003 fails the third allocation and all later
    // ones, while 0x8000 means the same as 0.
    return {static_cast<long>(plan & 0x7fff), (plan & 0x8000) != 0 && (plan & 0x7fff) != 0};
}

WORD Reader::Dimension(std::uint8_t code, WORD firstLength, WORD firstSame)
{
    if (code < 200)
        return code;
    if (code < 240)
        return kLargeSizes[code - 200];
    // The sum is signed and wide so that it may leave the WORD range before Clamp: with a first
    // length of 2, code 240 gives -2, hence 0, and code 245 gives 3.
    if (code < 248)
        return Clamp(static_cast<long>(firstLength) + code - 244);
    return Clamp(static_cast<long>(firstSame) + code - 252);
}

double Reader::Value(double previous)
{
    std::uint8_t t = Byte();
    if (t < 0x40)
        return kEdgeValues[t];
    if (t < 0xc0)
        return static_cast<double>(static_cast<int>(t) - 0x80);
    // For example, 0xd1 after 1.0 gives 1.0 + DBL_EPSILON, and 0xd0 repeats the value.
    if (t < 0xe0)
        return Step(previous, static_cast<int>(t) - 0xd0);
    if (t < 0xf0)
        return Step(-previous, static_cast<int>(t) - 0xe8);
    // For example, 0xf9 after 3 gives 300. A product that overflows is brought back to the largest
    // double, so the next item starts from a finite value.
    if (t < 0xff)
        return Finite(previous * std::pow(10.0, static_cast<int>(t) - 0xf7));
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return Finite(value);
}

std::unique_ptr<FpArgument> Reader::Fp(const FpArgument* first)
{
    // For the first argument itself, relative codes count from 0: 247 gives 3, and 240 to 244 give
    // 0.
    WORD firstLength = first ? first->length() : 0;
    WORD rows = Dimension(Byte(), firstLength, first ? first->rows() : 0);
    WORD columns = Dimension(Byte(), firstLength, first ? first->columns() : 0);
    // Passing the limit takes at least 5 rows, so the quotient fits a WORD; 65535 x 65535 becomes
    // 65535 x 4.
    if (rows != 0 && static_cast<std::size_t>(rows) * columns > kMaxFuzzCells)
        columns = static_cast<WORD>(kMaxFuzzCells / rows);
    auto argument = std::make_unique<FpArgument>(rows, columns);
    argument->fill = Byte();
    std::size_t count = Byte();
    std::size_t cells = argument->cells();
    double* values = argument->values();
    double previous = 0.0;
    // Items beyond the cells are read all the same, so that the bytes after
    // them keep their meaning when a dimension changes.
    for (std::size_t i = 0; i < count; ++i) {
        previous = Value(previous);
        if (i < cells)
            values[i] = previous;
    }
    std::size_t given = count < cells ? count : cells;
    argument->explicitCount = given;

    // The values 2, 5 give the step 3 and a ramp on to 8, 11. The difference of two huge values
    // can be infinite, which Finite brings back in each ramp cell.
    double step = given >= 2 ? values[given - 1] - values[given - 2] : 1.0;
    std::uint32_t state = 0x9E3779B9u ^ argument->fill;
    for (std::size_t i = given; i < cells; ++i) {
        switch (argument->fill & 3) {
        case kFillZeros: values[i] = 0.0; break;
        case kFillRepeat: values[i] = given ? values[i % given] : 0.0; break;
        case kFillRamp: values[i] = Finite(i == 0 ? 0.0 : values[i - 1] + (given >= 2 ? step : 1.0)); break;
        default:
            // Unsigned arithmetic wraps modulo 2^32. The top 24 bits divided by 2^23 lie in [0,
            // 2), hence [-1, 1) after the subtraction.
            state = state * 1664525u + 1013904223u;
            values[i] = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
            break;
        }
    }
    return argument;
}

void Writer::Plan(long failing, bool persistent)
{
    Word(static_cast<WORD>((failing & 0x7fff) | (persistent ? 0x8000 : 0)));
}

void Writer::Word(WORD value)
{
    bytes_.push_back(static_cast<std::uint8_t>(value & 0xff));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Writer::Dimension(WORD size)
{
    if (size < 200) {
        bytes_.push_back(static_cast<std::uint8_t>(size));
        return;
    }
    for (std::size_t i = 0; i < kLargeSizeCount; ++i) {
        // The index becomes the code, so 1639, at index 12, is written as 212. The table's 3 and 0
        // are not reached here, being below 200.
        if (kLargeSizes[i] == size) {
            bytes_.push_back(static_cast<std::uint8_t>(200 + i));
            return;
        }
    }
    std::abort();  // a seed with a size that has no code
}

void Writer::Value(double value)
{
    for (std::size_t i = 0; i < kEdgeValueCount; ++i) {
        // Compares bits, not values, since 0.0 == -0.0 would give both the code of 0.0.
        if (std::memcmp(&kEdgeValues[i], &value, sizeof value) == 0) {
            bytes_.push_back(static_cast<std::uint8_t>(i));
            return;
        }
    }
    // -0.0 is in the table, so an integer here is written exactly.
    if (value == std::trunc(value) && value >= -64 && value <= 63) {
        bytes_.push_back(static_cast<std::uint8_t>(static_cast<int>(value) + 0x80));
        return;
    }
    // Any other value goes out as its raw bits, lowest byte first, as Reader::Value puts them
    // together. An infinity or NaN would not survive the reader's Finite.
    bytes_.push_back(0xff);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        bytes_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void Writer::Fp(WORD rows, WORD columns, const std::vector<double>& values, std::uint8_t fill)
{
    if (values.size() > 255)
        std::abort();  // longer seeds use a fill mode
    // The order of these writes must match the order of the reads in Reader::Fp.
    Dimension(rows);
    Dimension(columns);
    bytes_.push_back(fill);
    bytes_.push_back(static_cast<std::uint8_t>(values.size()));
    for (double value : values)
        Value(value);
}

}  // namespace zantiq::fuzz
