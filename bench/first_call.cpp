// zantiq_first_call FUNCTION: the first call of a worksheet function in this
// fresh process beside its warm calls, as "first_us warm_us cold_us
// first_faults warm_faults" (the warm figures the median of 41 calls after
// it, minor page faults per call; cold the median of 9 later calls each made
// just after writing 64 MiB, more than the processor's caches hold, so that
// they find the call's code and data in memory only, as a first call does).
// bench/first_call.sh runs it in fresh processes.
#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace zantiq;
using namespace zantiq::bench;

namespace {

struct Sample {
    double micros;
    long faults;
};

double MedianMicros(std::vector<Sample> samples)
{
    auto middle = samples.begin() + samples.size() / 2;
    std::nth_element(samples.begin(), middle, samples.end(), [](const Sample& a, const Sample& b) { return a.micros < b.micros; });
    return middle->micros;
}

Sample Time(const std::function<XLOPER*()>& call)
{
    long faults = MinorFaults();
    auto start = std::chrono::steady_clock::now();
    XLOPER* result = call();
    XLAUTOFREE(result);
    auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::micro>(end - start).count(), MinorFaults() - faults};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zantiq_first_call CubicSplines|CalcSpline|Diagonalize|MODensity\n");
        return 2;
    }
    BenchHost();
    // The splines' inputs of the benchmarks (bench_fitting.cpp); an 80 x 80
    // symmetric matrix of entries in [-1, 1].
    FpBlock knots(1639, 1), values(1639, 1), xcalc(6552, 1), coefficients(1638, 4);
    FpBlock matrix(80, 80), occupancy(1, 80);
    SplineKnots(knots, values);
    SplineXcalc(xcalc, knots.values()[1638]);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    for (int r = 0; r < 80; ++r)
        for (int c = r; c < 80; ++c)
            matrix.values()[r * 80 + c] = matrix.values()[c * 80 + r] = entry(random);
    for (int k = 0; k < 80; ++k)
        occupancy.values()[k] = k < 40 ? 2.0 : 0.0;

    std::function<XLOPER*()> call;
    const char* name = argv[1];
    if (std::strcmp(name, "CubicSplines") == 0) {
        call = [&] { return CUBICSPLINES(knots.get(), values.get()); };
    } else if (std::strcmp(name, "CalcSpline") == 0) {
        // The coefficients are computed before the process's first timed call
        // by the same steps as the spline's, in a loop of doubles of its own.
        SplineCoefficients(knots, values, coefficients);
        call = [&] { return CALCSPLINE(knots.get(), coefficients.get(), xcalc.get()); };
    } else if (std::strcmp(name, "Diagonalize") == 0) {
        call = [&] { return DIAGONALIZE(matrix.get()); };
    } else if (std::strcmp(name, "MODensity") == 0) {
        call = [&] { return MODENSITY(matrix.get(), occupancy.get()); };
    } else {
        std::fprintf(stderr, "zantiq_first_call: no function %s\n", name);
        return 2;
    }
    // The clock and the fault count read once before the first call: the
    // first reading faults in the C library's clock page and the kernel's
    // time data page, which is the measurement's own cost, not the call's.
    (void)MinorFaults();
    (void)std::chrono::steady_clock::now();
    Sample first = Time(call);
    std::vector<Sample> warm;
    for (int i = 0; i < 41; ++i)
        warm.push_back(Time(call));
    double warmMicros = MedianMicros(warm);
    auto middle = warm.begin() + 20;
    std::nth_element(warm.begin(), middle, warm.end(), [](const Sample& a, const Sample& b) { return a.faults < b.faults; });
    long warmFaults = middle->faults;
    // Taken after the warm calls (it is past the heap's mapping threshold,
    // so a mapping of its own) and written whole before each cold call.
    std::vector<unsigned char> evict(std::size_t{64} << 20);
    std::vector<Sample> cold;
    for (int i = 0; i < 9; ++i) {
        std::memset(evict.data(), i + 1, evict.size());
        cold.push_back(Time(call));
    }
    std::printf("%.2f %.2f %.2f %ld %ld\n", first.micros, warmMicros, MedianMicros(cold), first.faults, warmFaults);
    return 0;
}
