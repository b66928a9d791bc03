// MODENSITY(Coefficients, Occupancy): the n x n charge and bond-order
// matrix for n atomic orbitals.  Every cell must be its sum
// P[i][j] = sum over k of (C[j][k] C[i][k]) N[k], added from 0.0 in
// increasing k, to the bit.  Where that sum is not finite, the cell may be
// #NUM! or any finite number (of a way round the overflow).
#include "bridge.h"
#include "harness.h"
#include "plain_sums.h"
#include "zantiq.h"

#include <cmath>

using namespace zantiq;
using namespace zantiq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Call call("MODENSITY", data, size);
    FpArgument& coefficients = call.Fp("Coefficients");
    FpArgument& occupancy = call.Fp("Occupancy");

    const std::size_t n = coefficients.rows();
    const bool shaped = occupancy.rows() == 1 ? occupancy.columns() == n
                                              : occupancy.rows() == n && occupancy.columns() == 1;
    Expected expected;
    expected.message = bridge::kMsgMODensity;
    if (!shaped)
        expected.whyNot = "Occupancy is not 1 x n or n x 1";
    else if (n == 0)
        expected.whyNot = "there are no orbitals";
    else if (coefficients.cells() < n * n)
        expected.whyNot = "Coefficients holds fewer than n x n values";
    else if (n * n > bridge::kMaxResultCells)
        expected.whyNot = "the answer would pass the result capacity";
    else
        expected.arrayAllowed = true;
    expected.rows = n;
    expected.columns = n;

    if (call.Run(expected, [&] { return MODENSITY(coefficients.get(), occupancy.get()); }) == nullptr)
        return 0;
    const double* c = coefficients.values();
    const double* occupation = occupancy.values();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            PlainSum sums;
            PlainSum::Pair sum = PlainSum::Of(0.0);
            for (std::size_t k = 0; k < n; ++k)
                sum = sums.Add(sum, sums.Mul(sums.Mul(PlainSum::Of(c[j * n + k]), PlainSum::Of(c[i * n + k])),
                                             PlainSum::Of(occupation[k])));
            if (!sums.Accepts(call.Cell(i, j), sum))
                call.Fail("cell (%zu, %zu) is not the sum %.17Lg", i, j, sum.wide);
        }
    }
    call.Release();
    return 0;
}
