// The machine's figures behind the bounds of bench/compare.py, each timed
// on a loop of known instructions (x86-64, written in assembly so that the
// compiler can neither fold nor widen them): the clock, from a chain of
// dependent integer adds, one cycle each; the packed SSE2 rates of mulpd,
// of addpd and of the two side by side; the latency of addsd, mulsd, divsd and
// sqrtsd; the throughput of divpd and sqrtpd; and the store bandwidth into
// a buffer of a given size, in 16-byte stores.
#include "machine_probe.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zantiq::bench {

#if defined(__x86_64__)
namespace {

constexpr int kTrials = 15;

// The best time of kTrials runs of `loop`, in seconds.
template <typename Loop>
double BestSeconds(Loop loop)
{
    double best = 1e300;
    for (int trial = 0; trial < kTrials; ++trial) {
        auto start = std::chrono::steady_clock::now();
        loop();
        auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
    }
    return best;
}

// 100 dependent adds a round.
void IntegerChain(std::uint64_t rounds)
{
    std::uint64_t value = 0;
    asm volatile(
        "1:\n\t"
        ".rept 100\n\t"
        "add $1, %[value]\n\t"
        ".endr\n\t"
        "dec %[rounds]\n\t"
        "jnz 1b"
        : [value] "+r"(value), [rounds] "+r"(rounds)
        :
        : "cc");
}

// Twelve independent chains a round of one packed instruction, or six of
// mulpd beside six of addpd: more chains than a multiplier's or adder's
// latency times its pipes on current cores.
#define ZANTIQ_TWELVE(first, second)                                                                      \
    first " %%xmm15, %%xmm0\n\t" second " %%xmm15, %%xmm1\n\t" first " %%xmm15, %%xmm2\n\t" second     \
          " %%xmm15, %%xmm3\n\t" first " %%xmm15, %%xmm4\n\t" second " %%xmm15, %%xmm5\n\t" first        \
          " %%xmm15, %%xmm6\n\t" second " %%xmm15, %%xmm7\n\t" first " %%xmm15, %%xmm8\n\t" second       \
          " %%xmm15, %%xmm9\n\t" first " %%xmm15, %%xmm10\n\t" second " %%xmm15, %%xmm11\n\t"
#define ZANTIQ_PACKED_LOOP(name, body)                                                                    \
    void name(std::uint64_t rounds)                                                                       \
    {                                                                                                     \
        /* Every register 0 (0 x 0 and 0 + 0 stay 0, and 0 is no subnormal). */                          \
        asm volatile("xorpd %%xmm15, %%xmm15\n\t"                                                          \
                     ".irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11\n\t"                                     \
                     "xorpd %%xmm\\r, %%xmm\\r\n\t"                                                          \
                     ".endr\n\t"                                                                           \
                     "1:\n\t" body "dec %[rounds]\n\t"                                                     \
                     "jnz 1b"                                                                              \
                     : [rounds] "+r"(rounds)                                                              \
                     :                                                                                    \
                     : "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",      \
                       "xmm9", "xmm10", "xmm11", "xmm15");                                                \
    }
ZANTIQ_PACKED_LOOP(PackedMultiplies, ZANTIQ_TWELVE("mulpd", "mulpd"))
ZANTIQ_PACKED_LOOP(PackedAdds, ZANTIQ_TWELVE("addpd", "addpd"))
ZANTIQ_PACKED_LOOP(PackedMix, ZANTIQ_TWELVE("mulpd", "addpd"))
#undef ZANTIQ_PACKED_LOOP
#undef ZANTIQ_TWELVE

// Ten dependent steps a round of one scalar instruction.  The operands keep
// full significands: x + 0 and x * 1 stay x; x / c / (1 / c) stays near x;
// sqrt(x) * k settles at k^2 (its time less a multiply's is the root's).
void AddChain(std::uint64_t rounds)
{
    double x = 1.2345678901234567;
    const double zero = 0.0;
    asm volatile(
        "1:\n\t"
        ".rept 10\n\t"
        "addsd %[zero], %[x]\n\t"
        ".endr\n\t"
        "dec %[rounds]\n\t"
        "jnz 1b"
        : [x] "+x"(x), [rounds] "+r"(rounds)
        : [zero] "x"(zero)
        : "cc");
}

void MulChain(std::uint64_t rounds)
{
    double x = 1.2345678901234567;
    const double one = 1.0;
    asm volatile(
        "1:\n\t"
        ".rept 10\n\t"
        "mulsd %[one], %[x]\n\t"
        ".endr\n\t"
        "dec %[rounds]\n\t"
        "jnz 1b"
        : [x] "+x"(x), [rounds] "+r"(rounds)
        : [one] "x"(one)
        : "cc");
}

void DivChain(std::uint64_t rounds)
{
    double x = 1.2345678901234567;
    const double c = 0.7071067811865476;
    const double back = 1.4142135623730951;
    asm volatile(
        "1:\n\t"
        ".rept 5\n\t"
        "divsd %[c], %[x]\n\t"
        "divsd %[back], %[x]\n\t"
        ".endr\n\t"
        "dec %[rounds]\n\t"
        "jnz 1b"
        : [x] "+x"(x), [rounds] "+r"(rounds)
        : [c] "x"(c), [back] "x"(back)
        : "cc");
}

void SqrtMulChain(std::uint64_t rounds)
{
    double x = 1.2345678901234567;
    const double k = 1.1892071150027210;
    asm volatile(
        "1:\n\t"
        ".rept 10\n\t"
        "sqrtsd %[x], %[x]\n\t"
        "mulsd %[k], %[x]\n\t"
        ".endr\n\t"
        "dec %[rounds]\n\t"
        "jnz 1b"
        : [x] "+x"(x), [rounds] "+r"(rounds)
        : [k] "x"(k)
        : "cc");
}

// Eight independent divpd (or sqrtpd) a round.
void PackedDivides(std::uint64_t rounds)
{
    const double values[2] = {1.2345678901234567, 1.7654321098765432};
    asm volatile(
        "movupd (%[values]), %%xmm8\n\t"
        "1:\n\t"
        "movapd %%xmm8, %%xmm0\n\t divpd %%xmm8, %%xmm0\n\t"
        "movapd %%xmm8, %%xmm1\n\t divpd %%xmm8, %%xmm1\n\t"
        "movapd %%xmm8, %%xmm2\n\t divpd %%xmm8, %%xmm2\n\t"
        "movapd %%xmm8, %%xmm3\n\t divpd %%xmm8, %%xmm3\n\t"
        "movapd %%xmm8, %%xmm4\n\t divpd %%xmm8, %%xmm4\n\t"
        "movapd %%xmm8, %%xmm5\n\t divpd %%xmm8, %%xmm5\n\t"
        "movapd %%xmm8, %%xmm6\n\t divpd %%xmm8, %%xmm6\n\t"
        "movapd %%xmm8, %%xmm7\n\t divpd %%xmm8, %%xmm7\n\t"
        "dec %[rounds]\n\t"
        "jnz 1b"
        : [rounds] "+r"(rounds)
        : [values] "r"(values)
        : "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8");
}

void PackedRoots(std::uint64_t rounds)
{
    const double values[2] = {1.2345678901234567, 1.7654321098765432};
    asm volatile(
        "movupd (%[values]), %%xmm8\n\t"
        "1:\n\t"
        "sqrtpd %%xmm8, %%xmm0\n\t"
        "sqrtpd %%xmm8, %%xmm1\n\t"
        "sqrtpd %%xmm8, %%xmm2\n\t"
        "sqrtpd %%xmm8, %%xmm3\n\t"
        "sqrtpd %%xmm8, %%xmm4\n\t"
        "sqrtpd %%xmm8, %%xmm5\n\t"
        "sqrtpd %%xmm8, %%xmm6\n\t"
        "sqrtpd %%xmm8, %%xmm7\n\t"
        "dec %[rounds]\n\t"
        "jnz 1b"
        : [rounds] "+r"(rounds)
        : [values] "r"(values)
        : "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8");
}

// Fills `bytes` (a multiple of 64) from `buffer` on with 16-byte stores.
void Stores(double* buffer, std::size_t bytes)
{
    char* at = reinterpret_cast<char*>(buffer);
    char* end = at + bytes;
    asm volatile(
        "xorpd %%xmm0, %%xmm0\n\t"
        "1:\n\t"
        "movapd %%xmm0, (%[at])\n\t"
        "movapd %%xmm0, 16(%[at])\n\t"
        "movapd %%xmm0, 32(%[at])\n\t"
        "movapd %%xmm0, 48(%[at])\n\t"
        "add $64, %[at]\n\t"
        "cmp %[end], %[at]\n\t"
        "jb 1b"
        : [at] "+r"(at)
        : [end] "r"(end)
        : "cc", "memory", "xmm0");
}

}  // namespace

bool ProbeMachine(const std::vector<std::size_t>& storeSizes)
{
    constexpr std::uint64_t kRounds = 200000;
    const double clock = 100.0 * kRounds / BestSeconds([] { IntegerChain(kRounds); });
    // Cycles per instruction of a loop that runs `count` of them a round.
    auto cycles = [clock](auto loop, double count) {
        return BestSeconds([loop] { loop(kRounds); }) * clock / (count * kRounds);
    };
    const double mulLatency = cycles(MulChain, 10.0);
    std::printf("clock_hz %.6g\n", clock);
    std::printf("mulpd_per_cycle %.4g\n", 1.0 / cycles(PackedMultiplies, 12.0));
    std::printf("addpd_per_cycle %.4g\n", 1.0 / cycles(PackedAdds, 12.0));
    std::printf("mixed_per_cycle %.4g\n", 1.0 / cycles(PackedMix, 12.0));
    std::printf("add_latency %.4g\n", cycles(AddChain, 10.0));
    std::printf("mul_latency %.4g\n", mulLatency);
    std::printf("div_latency %.4g\n", cycles(DivChain, 10.0));
    std::printf("sqrt_latency %.4g\n", cycles(SqrtMulChain, 10.0) - mulLatency);
    std::printf("divpd_cycles %.4g\n", cycles(PackedDivides, 8.0));
    std::printf("sqrtpd_cycles %.4g\n", cycles(PackedRoots, 8.0));
    for (std::size_t size : storeSizes) {
        const std::size_t bytes = std::max<std::size_t>(64, (size + 63) / 64 * 64);
        std::vector<double> storage(bytes / sizeof(double) + 8);
        // 64-byte aligned, as a fresh block of that size would be to a cache line.
        auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        double* buffer = reinterpret_cast<double*>((address + 63) / 64 * 64);
        const int passes = static_cast<int>(std::max<std::size_t>(1, (std::size_t{1} << 24) / bytes));
        const double seconds = BestSeconds([&] {
            for (int pass = 0; pass < passes; ++pass)
                Stores(buffer, bytes);
        });
        std::printf("store_bytes_per_cycle %zu %.4g\n", size, bytes * static_cast<double>(passes) / (seconds * clock));
    }
    return true;
}
#else
bool ProbeMachine(const std::vector<std::size_t>&)
{
    std::fprintf(stderr, "zantiq_compare: the machine probe is written for x86-64 only\n");
    return false;
}
#endif

}  // namespace zantiq::bench
