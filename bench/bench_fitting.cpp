// POLYCURVEFIT, CUBICSPLINES, CALCSPLINE and MODENSITY at their largest
// inputs: 2184 points of order 10, 1639 knots, 6552 x values, 80 orbitals
// (POLYCURVEFIT and MODENSITY on each vector path).
#include "bench_support.h"
#include "faults_per_call.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace zantiq::bench {
namespace {

// Shared timing loop: call runs one worksheet function and returns its result, which is released
// inside the timed part. The callers' lambdas capture their argument blocks by reference, so those
// blocks must outlive this call.
template <typename Call>
void Measure(benchmark::State& state, Call call)
{
    BenchHost();
    FaultsPerCall faults(state);
    for (auto _ : state) {
        XLOPER* result = call();
        benchmark::DoNotOptimize(result);
        XLAUTOFREE(result);
    }
}

void BM_PolyCurveFit(benchmark::State& state)
{
    constexpr WORD kPoints = 2184;
    FpBlock x(kPoints, 1);
    FpBlock y(kPoints, 1);
    for (WORD i = 0; i < kPoints; ++i) {
        // Evenly spaced from -1 at i = 0 to exactly 1 at i = 2183, both ends included.
        x.values()[i] = -1.0 + 2.0 * i / (kPoints - 1);
        y.values()[i] = std::cos(3 * x.values()[i]);
    }
    VectorPathRun path(state.range(0));
    if (!path.available) {
        state.SkipWithError("no such vector path on this processor");
        return;
    }
    Measure(state, [&] { return POLYCURVEFIT(x.get(), y.get(), 10); });
}
// On the plain loops (path 0), AVX2 (1) and AVX-512 (2).
BENCHMARK(BM_PolyCurveFit)->ArgName("path")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_CubicSplines(benchmark::State& state)
{
    FpBlock x(1639, 1);
    FpBlock y(1639, 1);
    SplineKnots(x, y);
    Measure(state, [&] { return CUBICSPLINES(x.get(), y.get()); });
}
BENCHMARK(BM_CubicSplines)->Unit(benchmark::kMicrosecond);

void BM_CalcSpline(benchmark::State& state)
{
    FpBlock x(1639, 1);
    FpBlock y(1639, 1);
    SplineKnots(x, y);
    BenchHost();
    // One row of four coefficients for each interval: 1639 knots bound 1638 intervals.
    FpBlock coefficients(1638, 4);
    // The coefficients are worked out before Measure starts, so only the interpolation is timed.
    SplineCoefficients(x, y, coefficients);
    FpBlock xcalc(6552, 1);
    // Index 1638 is the last of the 1639 knots.
    SplineXcalc(xcalc, x.values()[1638]);
    Measure(state, [&] { return CALCSPLINE(x.get(), coefficients.get(), xcalc.get()); });
}
BENCHMARK(BM_CalcSpline)->Unit(benchmark::kMicrosecond);

void BM_MODensity(benchmark::State& state)
{
    constexpr WORD kOrbitals = 80;
    FpBlock coefficients(kOrbitals, kOrbitals);
    FpBlock occupancy(1, kOrbitals);
    std::mt19937 random(9);
    std::uniform_real_distribution<double> entry(-0.5, 0.5);
    // Random entries from a fixed seed; the orbitals are not made orthonormal, so the run measures
    // speed and its charges have no physical meaning.
    for (std::size_t i = 0; i < coefficients.size(); ++i)
        coefficients.values()[i] = entry(random);
    // The first half of the orbitals is doubly occupied and the rest empty: k = 39 gets 2.0 and k
    // = 40 gets 0.0, 80 electrons in all.
    for (WORD k = 0; k < kOrbitals; ++k)
        occupancy.values()[k] = k < kOrbitals / 2 ? 2.0 : 0.0;
    VectorPathRun path(state.range(0));
    if (!path.available) {
        state.SkipWithError("no such vector path on this processor");
        return;
    }
    Measure(state, [&] { return MODENSITY(coefficients.get(), occupancy.get()); });
}
// On the plain loops (path 0), AVX2 (1) and AVX-512 (2).
BENCHMARK(BM_MODensity)->ArgName("path")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zantiq::bench
