// A counting allocator for the add-in's blocks, and for the platform's
// global blocks where they are the stand-in's, shared by the tests and the
// fuzz targets (it needs no test framework): it guards both ends of each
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

// True when the allocator is built with AddressSanitizer, which then
// reports any access past one of its blocks.
bool SanitizerSeesOverruns();

// Where a guard found overwritten at release is reported, with the text
// that says which one.  Without a reporter (none, the default) the text
// goes to standard error and the program aborts.
using GuardReporter = void (*)(const char* text);
void SetGuardReporter(GuardReporter reporter);

// Called whenever an injected failure fires: a place for a breakpoint.
void AllocationFaultBreakpoint();

}  // namespace zantiq::testing
