// The counter "faults" of a benchmark: the minor page faults per iteration,
// read before the loop and when the benchmark's scope ends.
#pragma once

#include "bench_support.h"

#include <benchmark/benchmark.h>

namespace zantiq::bench {

class FaultsPerCall {
public:
    explicit FaultsPerCall(benchmark::State& state) : state_(state), start_(MinorFaults()) {}
    ~FaultsPerCall()
    {
        if (state_.iterations() > 0)
            state_.counters["faults"] = static_cast<double>(MinorFaults() - start_) / static_cast<double>(state_.iterations());
    }
    FaultsPerCall(const FaultsPerCall&) = delete;
    FaultsPerCall& operator=(const FaultsPerCall&) = delete;

private:
    benchmark::State& state_;
    long start_;
};

}  // namespace zantiq::bench
