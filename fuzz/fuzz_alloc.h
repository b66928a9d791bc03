// The allocator behind the add-in's blocks while fuzzing: it counts live
// blocks and fails the n-th allocation on request, once or from then on,
// like the tests' counting allocator.  Each block is exactly the size asked
// for, straight from malloc, so that the address sanitizer sees a read or a
// write past either end at once; new blocks that are not zero-filled are
// filled with junk.
#pragma once

namespace zantiq::fuzz {

void InstallCountingAllocator();

// Allocation number `n` from now (1 = the next) fails; with `persistent`
// every later one fails too.  0 stops failing.
void FailAllocation(long n, bool persistent);
bool AllocationFaultFired();

long LiveBlocks();
long AllocationCount();

}  // namespace zantiq::fuzz
