// A counting allocator for the add-in's blocks: it guards both ends of each
// block, fills new unzeroed blocks with junk, counts live blocks, and fails
// the n-th allocation on request, once or from then on.
#pragma once

namespace zantiq::testing {

void InstallCountingAllocator();
void RemoveCountingAllocator();

// Allocation number `n` from now (1 = the next) fails; with `persistent`
// every later one fails too.  0 stops failing.
void FailAllocation(long n, bool persistent = false);
bool AllocationFaultFired();

long LiveBlocks();
long AllocationCount();

// Called whenever an injected failure fires: a place for a breakpoint.
void AllocationFaultBreakpoint();

}  // namespace zantiq::testing
