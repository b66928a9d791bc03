// SMOOTHWEIGHTS(Data, Weights): an array of the data's shape, the window
// sums of the weights divided by their sum (added from 0.0 in order).
#include "bridge.h"
#include "harness.h"
#include "smoothing_checks.h"
#include "zantiq.h"

using namespace zantiq;
using namespace zantiq::fuzz;

// Returns 0 on both paths, as libFuzzer expects; a broken rule never gets back here, because Fail
// aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Call call("SMOOTHWEIGHTS", data, size);
    FpArgument& values = call.Fp("Data");
    FpArgument& weights = call.Fp("Weights");

    const std::size_t n = values.length();
    const std::size_t m = weights.length();
    Expected expected;
    expected.message = bridge::kMsgSmoothWt;
    // Only the first broken rule is named. The order matters: 0 is even too, so m == 0 has to be
    // caught before the parity test. arrayAllowed permits an array but does not demand one.
    if (values.rows() > 1 && values.columns() > 1)
        expected.whyNot = "Data is neither one row nor one column";
    else if (values.cells() == 0)
        expected.whyNot = "Data has no cells";
    else if (weights.cells() < m || m == 0)
        expected.whyNot = "Weights holds fewer values than its length";
    else if (m % 2 == 0)
        expected.whyNot = "the number of weights is even";
    else if (values.cells() > bridge::kMaxResultCells)
        expected.whyNot = "the answer would pass the result capacity";
    else
        expected.arrayAllowed = true;
    expected.rows = values.rows();
    expected.columns = values.columns();

    if (call.Run(expected, [&] { return SMOOTHWEIGHTS(values.get(), weights.get()); }) == nullptr)
        return 0;
    // With 7 weights for 3 points, only the general checks of Run apply.
    if (m <= n) {
        PlainSum sums;
        // Floating-point sums depend on the order: 0.1, 0.2, -0.3 leaves about 5.6e-17, and the
        // reverse order about 2.8e-17.
        PlainSum::Pair weightSum = PlainSum::Of(0.0);
        for (std::size_t j = 0; j < m; ++j)
            weightSum = sums.Add(weightSum, PlainSum::Of(weights.values()[j]));
        CheckSmoothed(call, values.rows() == 1, values.values(), n, weights.values(), m, weightSum, sums);
    }
    call.Release();
    return 0;
}
