/*
 * Supplies the add-in's blocks from the heap with guards around them, counts those still live and
 * can refuse a chosen request. The allocation and release routines share one set of file-wide
 * counters with the functions that tests use to arm a fault and read the results. Installing
 * resets the counters, so it belongs before the allocations to be counted. Damage found at release
 * goes to the reporter, or ends the program if there is none.
 */
#include "fault_alloc.h"

#include "bridge.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(ZANTIQ_BRIDGE_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace zantiq::testing {

namespace {

constexpr std::uint64_t kGuard = 0x5A17C0DE5A17C0DEull;
// Fills new blocks that were not asked to be zeroed, so that code relying on fresh memory being
// zero shows up.
constexpr unsigned char kJunk = 0xA5;
constexpr unsigned char kFreed = 0xDD;

// Before each block: its size and a guard.  Behind it, a second guard.
// Under AddressSanitizer both are poisoned, so that any access to them, a
// read included, is reported where it happens; without it the guards are
// checked at release, which finds writes only.
struct BlockHeader {
    std::size_t size;
    std::uint64_t guard;
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0,
              "the block behind the header keeps the heap's alignment");

void Poison([[maybe_unused]] const void* start, [[maybe_unused]] std::size_t bytes)
{
#if defined(ZANTIQ_BRIDGE_ASAN)
    __asan_poison_memory_region(start, bytes);
#endif
}

void Unpoison([[maybe_unused]] const void* start, [[maybe_unused]] std::size_t bytes)
{
#if defined(ZANTIQ_BRIDGE_ASAN)
    __asan_unpoison_memory_region(start, bytes);
#endif
}

long Live = 0;
long Count = 0;
// Zero means that no fault is armed. Otherwise it is the number of requests up to and including
// the one to refuse.
long Countdown = 0;
bool Persistent = false;
bool Fired = false;
GuardReporter Reporter = nullptr;

void ReportGuard(const char* text)
{
    if (Reporter != nullptr) {
        Reporter(text);
        return;
    }
    std::fprintf(stderr, "counting allocator: %s\n", text);
    std::abort();
}

void* CountingAllocate(std::size_t bytes, bool zeroFill)
{
    ++Count;
    // With 2, the first request lowers it to 1 and succeeds, and the second reaches 0 and is
    // refused. At 0 the first test keeps it from going negative.
    if (Countdown > 0 && --Countdown == 0) {
        Fired = true;
        // Set back to 1, so that the next request reaches 0 again and is refused too, and so on
        // until the fault is turned off.
        if (Persistent)
            Countdown = 1;
        AllocationFaultBreakpoint();
        return nullptr;
    }
    auto* raw = static_cast<unsigned char*>(std::malloc(sizeof(BlockHeader) + bytes + sizeof kGuard));
    if (raw == nullptr)
        return nullptr;
    BlockHeader header{bytes, kGuard};
    std::memcpy(raw, &header, sizeof header);
    unsigned char* block = raw + sizeof(BlockHeader);
    std::memset(block, zeroFill ? 0 : kJunk, bytes);
    // Copied byte by byte because the end of a block of arbitrary size need not be aligned for a
    // 64-bit value.
    std::memcpy(block + bytes, &kGuard, sizeof kGuard);
    // Comes after the guards are written, since the sanitizer would report the writes themselves.
    Poison(raw, sizeof(BlockHeader));
    Poison(block + bytes, sizeof kGuard);
    ++Live;
    return block;
}

// The pointer must come from CountingAllocate, because the header is looked for directly in front
// of it.
void CountingRelease(void* pointer)
{
    auto* block = static_cast<unsigned char*>(pointer);
    unsigned char* raw = block - sizeof(BlockHeader);
    // The header is opened first, as its size field is needed to find the guard at the other end.
    Unpoison(raw, sizeof(BlockHeader));
    BlockHeader header;
    std::memcpy(&header, raw, sizeof header);
    Unpoison(block + header.size, sizeof kGuard);
    std::uint64_t tail;
    std::memcpy(&tail, block + header.size, sizeof tail);
    if (header.guard != kGuard)
        ReportGuard("a block's leading guard was overwritten");
    if (tail != kGuard)
        ReportGuard("a block was written past its end");
    // Overwrites the block before it is freed, so that later use through an old pointer does not
    // find plausible values.
    std::memset(raw, kFreed, sizeof(BlockHeader) + header.size + sizeof kGuard);
    std::free(raw);
    --Live;
}

constexpr bridge::AllocMethods kCountingMethods = {CountingAllocate, CountingRelease};

}  // namespace

bool SanitizerSeesOverruns()
{
#if defined(ZANTIQ_BRIDGE_ASAN)
    return true;
#else
    return false;
#endif
}

void InstallCountingAllocator()
{
    // Starting from zero makes the counts those of the current test. Persistent needs no reset,
    // because FailAllocation sets it together with the countdown.
    Live = 0;
    Count = 0;
    Countdown = 0;
    Fired = false;
    bridge::SetAllocMethods(&kCountingMethods);
#if !defined(_WIN32)
    // Off Windows the global memory calls go through the same two routines, so their blocks share
    // the counters and the fault countdown.
    SetGlobalMemory(CountingAllocate, CountingRelease);
#endif
}

void RemoveCountingAllocator()
{
    bridge::SetAllocMethods(nullptr);
#if !defined(_WIN32)
    SetGlobalMemory(nullptr, nullptr);
#endif
}

// Counts from the next request on. Passing 0 disarms the fault and also clears the fired flag, so
// that flag has to be read first.
void FailAllocation(long n, bool persistent)
{
    Countdown = n;
    Persistent = persistent;
    Fired = false;
}

bool AllocationFaultFired()
{
    return Fired;
}

long LiveBlocks()
{
    return Live;
}

long AllocationCount()
{
    return Count;
}

void SetGuardReporter(GuardReporter reporter)
{
    Reporter = reporter;
}

void AllocationFaultBreakpoint()
{
}

}  // namespace zantiq::testing
