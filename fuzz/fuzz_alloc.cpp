/*
 * Counts allocations and fails a chosen one through shared counters. Installing clears any pending
 * countdown, so FailAllocation must come after it.
 */
#include "fuzz_alloc.h"

#include "bridge.h"

#include <cstdlib>
#include <cstring>

namespace zantiq::fuzz {

namespace {

constexpr unsigned char kJunk = 0xA5;

long Live = 0;
long Count = 0;
long Countdown = 0;
bool Persistent = false;
bool Fired = false;

void* CountingAllocate(std::size_t bytes, bool zeroFill)
{
    ++Count;
    // Zero means disarmed. With n = 3 two allocations pass and the third brings Countdown to 0 and
    // fails; resetting it to 1 makes the next one fail too. Count includes failed attempts, Live
    // does not.
    if (Countdown > 0 && --Countdown == 0) {
        Fired = true;
        if (Persistent)
            Countdown = 1;
        return nullptr;
    }
    void* block = std::malloc(bytes);
    if (block == nullptr)
        return nullptr;
    std::memset(block, zeroFill ? 0 : kJunk, bytes);
    ++Live;
    return block;
}

void CountingRelease(void* block)
{
    std::free(block);
    --Live;
}

constexpr bridge::AllocMethods kCountingMethods = {CountingAllocate, CountingRelease};

}  // namespace

void InstallCountingAllocator()
{
    Live = 0;
    Count = 0;
    Countdown = 0;
    Fired = false;
    bridge::SetAllocMethods(&kCountingMethods);
}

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

}  // namespace zantiq::fuzz
