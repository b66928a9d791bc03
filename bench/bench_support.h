// The benchmarks' host: the add-in linked into the program, started and
// opened once, with the callback log off.
#pragma once

#include "host.h"
#include "numerics.h"
#include "zantiq.h"

#include <memory>
#include <vector>

namespace zantiq::bench {

host::Host& BenchHost();

// The minor page faults of this process so far (getrusage's ru_minflt): a
// benchmark reads it before and after its loop to count the faults per call.
long MinorFaults();

// An FP block of rows x columns doubles the caller fills.
class FpBlock {
public:
    FpBlock(WORD rows, WORD columns);
    FP* get() { return reinterpret_cast<FP*>(storage_.data()); }
    double* values() { return FpValues(get()); }
    std::size_t size() const { return static_cast<std::size_t>(get_const()->rows) * get_const()->columns; }

private:
    const FP* get_const() const { return reinterpret_cast<const FP*>(storage_.data()); }
    std::vector<double> storage_;
};

// Keeps the add-in's vector loops on one path for a benchmark's run: 0 the
// plain loops, 1 AVX2, 2 AVX-512; `available` is false where the processor
// lacks it.  The limit is lifted at the end.
struct VectorPathRun {
    explicit VectorPathRun(long index);
    ~VectorPathRun();
    VectorPathRun(const VectorPathRun&) = delete;
    VectorPathRun& operator=(const VectorPathRun&) = delete;
    bool available;
};

// The splines' benchmark inputs: 1639 increasing knots from 0 in random
// steps of 0.01 to 0.11 (a fixed seed) with a sine through them, and the x
// values to evaluate at, evenly spaced from 0 to the last knot.
void SplineKnots(FpBlock& x, FpBlock& y);
void SplineXcalc(FpBlock& xcalc, double lastKnot);
// CubicSplines' coefficients of the knots x and values y, copied into
// `coefficients` (m rows of 4) before any timed call.
void SplineCoefficients(FpBlock& x, FpBlock& y, FpBlock& coefficients);

}  // namespace zantiq::bench
