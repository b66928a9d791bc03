// A counting allocator for the add-in's blocks, and for the platform's
// global blocks where they are the stand-in's: it guards both ends of each
// block, fills new unzeroed blocks with junk, counts allocations and live
// blocks, and fails the n-th allocation on request, once or from then on.
// Under AddressSanitizer the guards are poisoned: each block ends, for the
// sanitizer, exactly where the request ends, and a read or write past
// either end is reported at once.  Without it a write over a guard is
// reported when the block is released.
#pragma once

namespace zantiq::testing {

void InstallCountingAllocator();
void RemoveCountingAllocator();

// Allocation number `n` from now (1 = the next) fails; with `persistent`
// every later one fails too.  0 stops failing.
void FailAllocation(long n, bool persistent = false);
bool AllocationFaultFired();

long LiveBlocks();
// Allocations asked for since the allocator was installed, failed ones
// included.
long AllocationCount();

// True when the tests are built with AddressSanitizer, which then reports
// any access past a block of this allocator or an FpArgument.
bool SanitizerSeesOverruns();

// Called whenever an injected failure fires: a place for a breakpoint.
void AllocationFaultBreakpoint();

}  // namespace zantiq::testing
