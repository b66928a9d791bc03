// DIAGONALIZE at orders 10, 40 and 80 (its largest), on each vector path,
// and one host call's round trip through the callback.
#include "bench_support.h"
#include "faults_per_call.h"
#include "bridge.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace zantiq::bench {
namespace {

// The fixed seed gives the same matrix for a given order on every run, so the vector paths are
// timed on equal input.
void BM_Diagonalize(benchmark::State& state)
{
    BenchHost();
    WORD n = static_cast<WORD>(state.range(0));
    std::mt19937 random(42);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    std::vector<double> matrix(static_cast<std::size_t>(n) * n);
    for (WORD r = 0; r < n; ++r)
        for (WORD c = r; c < n; ++c)
            matrix[r * n + c] = matrix[c * n + r] = entry(random);
    FpBlock argument(n, n);
    VectorPathRun path(state.range(1));
    if (!path.available) {
        state.SkipWithError("no such vector path on this processor");
        return;
    }
    std::copy(matrix.begin(), matrix.end(), argument.values());
    FaultsPerCall faults(state);
    for (auto _ : state) {
        XLOPER* result = DIAGONALIZE(argument.get());
        benchmark::DoNotOptimize(result);
        // Each result is given back within the loop, so the time includes the release as well as
        // the calculation.
        XLAUTOFREE(result);
    }
}
// On the plain loops (path 0), AVX2 (1) and AVX-512 (2).
BENCHMARK(BM_Diagonalize)
    ->ArgNames({"n", "path"})
    ->ArgsProduct({{10, 40, 80}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

void BM_HostCallRoundTrip(benchmark::State& state)
{
    BenchHost();
    FaultsPerCall faults(state);
    for (auto _ : state) {
        XLOPER result;
        // Asks the host to coerce the number 2 to an integer, a small job that leaves mostly the
        // cost of the call. An integer result holds no host memory, so no xlFree follows.
        int code = bridge::HostCall(xlCoerce, &result, {bridge::ScratchNumber(2), bridge::ScratchInt(xltypeInt)});
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_HostCallRoundTrip);

}  // namespace
}  // namespace zantiq::bench
