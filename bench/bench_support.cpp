/*
 * Starts the host with the add-in linked in, and gives the benchmarks their inputs, fault counts
 * and vector path limits. BenchHost builds the host on its first call and returns the same object
 * afterwards. VectorPathRun's limit outlasts the constructor and is lifted by the destructor, so
 * runs must not nest: the inner one's end would lift the outer one's limit.
 */
#include "bench_support.h"

#include <cmath>
#include <random>

#include <sys/resource.h>

namespace zantiq::bench {

host::Host& BenchHost()
{
    static host::Host* host = [] {
        // Its first megabyte of heap faulted in: more than any one call of
        // the add-in at its capacities takes, so that the first call of a
        // benchmark (or of zantiq_first_call) finds its pages there.
        host::WarmHeap(std::size_t{1} << 20);
        auto* created = new host::Host;
        created->recordCalls = false;
        host::ProcTable entries = {
#define ZANTIQ_ENTRY(entry, result, parameters, names) {#entry, reinterpret_cast<void*>(&entry)},
#include "entries.inc"
#undef ZANTIQ_ENTRY
        };
        created->LoadLinked(host::MakeLinkedModule("/addins/ZANTIQ.XLL", std::move(entries)));
        created->Open();
        return created;
    }();
    return *host;
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The division rounds down, so one more double is added to hold the header and every cell. The
// cast comes before the product because two WORDs multiply as int, which 65535 x 65535 overflows.
FpBlock::FpBlock(WORD rows, WORD columns) : storage_(FpBytes(static_cast<std::size_t>(rows) * columns) / sizeof(double) + 1)
{
    get()->rows = rows;
    get()->columns = columns;
}

VectorPathRun::VectorPathRun(long index)
{
    const auto path = static_cast<numerics::VectorPath>(index);
    available = index >= 0 && path <= numerics::WidestVectorPath();
    numerics::LimitVectorPath(available ? path : numerics::VectorPath::kPlain);
}

VectorPathRun::~VectorPathRun()
{
    numerics::LimitVectorPath(numerics::VectorPath::kAvx512);
}

void SplineKnots(FpBlock& x, FpBlock& y)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> step(0.01, 0.11);
    // Each step is at least 0.01, so the knots strictly increase.
    double at = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        x.values()[i] = at;
        y.values()[i] = std::sin(at / 7);
        at += step(random);
    }
}

void SplineXcalc(FpBlock& xcalc, double lastKnot)
{
    const std::size_t last = xcalc.size() - 1;
    for (std::size_t i = 0; i < xcalc.size(); ++i)
        xcalc.values()[i] = lastKnot * static_cast<double>(i) / static_cast<double>(last);
}

void SplineCoefficients(FpBlock& x, FpBlock& y, FpBlock& coefficients)
{
    // The numbers are copied out before the release, after which the array must not be read.
    XLOPER* spline = CUBICSPLINES(x.get(), y.get());
    for (std::size_t i = 0; i < coefficients.size(); ++i)
        coefficients.values()[i] = spline->val.array.lparray[i].val.num;
    XLAUTOFREE(spline);
}

}  // namespace zantiq::bench
