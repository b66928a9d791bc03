// The machine's clock, packed arithmetic peak, instruction latencies and
// store bandwidth, as `zantiq_compare --machine` prints them for the bounds
// of bench/compare.py.
#pragma once

#include <cstddef>
#include <vector>

namespace zantiq::bench {

// Prints one "name value" line a figure, and one store bandwidth line for
// each size in bytes.  Returns false, after a line on stderr, where the
// probe's loops are not written for the processor.
bool ProbeMachine(const std::vector<std::size_t>& storeSizes);

}  // namespace zantiq::bench
