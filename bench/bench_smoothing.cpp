// SMOOTHSG and SMOOTHWEIGHTS at their largest input, 6552 points, on each
// vector path.
#include "bench_support.h"
#include "faults_per_call.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace zantiq::bench {
namespace {

constexpr WORD kPoints = 6552;

// The slow sine has a period of about 628 points and the small one of about 3.7, so the input
// carries both a trend and a ripple. No random numbers are used, so every run and every path gets
// the same values.
FpBlock Signal()
{
    FpBlock data(kPoints, 1);
    for (WORD i = 0; i < kPoints; ++i)
        data.values()[i] = std::sin(i * 0.01) + 0.1 * std::sin(i * 1.7);
    return data;
}

void BM_SmoothSG(benchmark::State& state)
{
    BenchHost();
    FpBlock data = Signal();
    // Made before the fault counter and so destroyed after it: the faults are read while the path
    // is still limited.
    VectorPathRun path(state.range(1));
    if (!path.available) {
        state.SkipWithError("no such vector path on this processor");
        return;
    }
    FaultsPerCall faults(state);
    for (auto _ : state) {
        XLOPER* result = SMOOTHSG(data.get(), static_cast<WORD>(state.range(0)), 0);
        benchmark::DoNotOptimize(result);
        // Released inside the timed loop, so each figure covers the call and its release, and no
        // result outlives its iteration.
        XLAUTOFREE(result);
    }
}
// Windows of 5 and 13 points (SmoothNum 1 and 5); the plain loops (path
// 0), AVX2 (1) and AVX-512 (2).
BENCHMARK(BM_SmoothSG)
    ->ArgNames({"smooth", "path"})
    ->ArgsProduct({{1, 5}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

void BM_SmoothWeights(benchmark::State& state)
{
    BenchHost();
    FpBlock data = Signal();
    FpBlock weights(1, 5);
    const double w[] = {1, 2, 3, 2, 1};
    std::copy(w, w + 5, weights.values());
    VectorPathRun path(state.range(0));
    if (!path.available) {
        state.SkipWithError("no such vector path on this processor");
        return;
    }
    FaultsPerCall faults(state);
    for (auto _ : state) {
        XLOPER* result = SMOOTHWEIGHTS(data.get(), weights.get());
        benchmark::DoNotOptimize(result);
        XLAUTOFREE(result);
    }
}
BENCHMARK(BM_SmoothWeights)->ArgName("path")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zantiq::bench
