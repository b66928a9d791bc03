// WindowSums, the convolution of both smoothers: every output with a full
// window to the bit the plain loop's sum, from 0.0 in window order, divided
// by the divisor; the ends repeat the nearest of those.  Lengths around the
// groups of eight and sixteen outputs, windows from 1 to 25 points, on
// every vector path.
#include "numerics.h"
#include "addin_fixture.h"
#include "vector_paths.h"

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace zantiq::testing {
namespace {

using WindowSumsTest = AddinTest;

std::vector<std::uint64_t> PlainWindowSums(const std::vector<double>& data, const std::vector<double>& weights,
                                           double divisor)
{
    const std::size_t n = data.size();
    const std::size_t m = weights.size();
    const std::size_t h = m / 2;
    std::vector<double> output(n);
    for (std::size_t i = h; i + h < n; ++i) {
        double sum = 0.0;
        for (std::size_t k = 0; k < m; ++k)
            sum += data[i - h + k] * weights[k];
        output[i] = sum / divisor;
    }
    for (std::size_t i = 0; i < h; ++i) {
        output[i] = output[h];
        output[n - 1 - i] = output[n - 1 - h];
    }
    std::vector<std::uint64_t> bits;
    for (double value : output)
        bits.push_back(std::bit_cast<std::uint64_t>(value));
    return bits;
}

TEST_F(WindowSumsTest, EveryOutputIsThePlainSumToTheBit)
{
    OnEveryVectorPath([] {
        std::mt19937 random(23);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::uniform_int_distribution<int> power(-30, 30);
        for (std::size_t m : {1u, 3u, 5u, 7u, 13u, 25u}) {
            for (std::size_t extra : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 24u, 31u, 300u}) {
                const std::size_t n = m + extra;
                SCOPED_TRACE("window " + std::to_string(m) + ", " + std::to_string(n) + " points");
                // Magnitudes spread over eighteen decades, so that every sum rounds.
                std::vector<double> data(n);
                for (double& x : data)
                    x = std::ldexp(value(random), power(random));
                std::vector<double> weights(m);
                double weightSum = 0.0;
                for (double& w : weights) {
                    w = 5.0 * value(random);
                    weightSum += w;
                }
                for (double divisor : {weightSum, 3.7, -0.6}) {
                    std::vector<double> output(n, -1.0);
                    numerics::WindowSums(data.data(), n, weights.data(), m, divisor, output.data());
                    std::vector<std::uint64_t> bits;
                    for (double out : output)
                        bits.push_back(std::bit_cast<std::uint64_t>(out));
                    EXPECT_EQ(bits, PlainWindowSums(data, weights, divisor)) << "divisor " << divisor;
                }
            }
        }
    });
}

}  // namespace
}  // namespace zantiq::testing
