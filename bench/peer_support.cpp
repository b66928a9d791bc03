/*
 * Measures how far a peer's answer lies from ours, as one number to hold against the peer's
 * tolerance. Both functions check the shape of our table first and return infinity when it does
 * not fit. They then keep the largest absolute difference, reading the peer's side through
 * callbacks, so that each library can keep its own storage layout.
 */
#include "peer_support.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zantiq::bench {

double EigenDifference(const Table& ours, const std::vector<double>& values,
                       const std::function<double(std::size_t, std::size_t)>& vector)
{
    const std::size_t n = values.size();
    if (ours.rows != n + 1 || ours.columns != n)
        return INFINITY;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indices, not values, so each vector stays with its eigenvalue: values 1, 5, 3 give the
    // order 1, 2, 0.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
    double largest = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = order[k];
        largest = std::max(largest, std::fabs(ours.At(n, k) - values[j]));
        double dot = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            dot += ours.At(i, k) * vector(i, j);
        // An eigenvector is defined only up to sign, so a negative dot product with ours means the
        // peer's is flipped before comparing.
        const double sign = dot < 0.0 ? -1.0 : 1.0;
        for (std::size_t i = 0; i < n; ++i)
            largest = std::max(largest, std::fabs(ours.At(i, k) - sign * vector(i, j)));
    }
    return std::isnan(largest) ? INFINITY : largest;
}

double SplineDifference(const Table& knots, const Table& ours, const std::function<double(double)>& value,
                        const std::function<double(double)>& slope, const std::function<double(double)>& curvature)
{
    const std::size_t intervals = knots.cells.size() - 1;
    if (ours.rows != intervals || ours.columns != 4)
        return INFINITY;
    double largest = 0.0;
    for (std::size_t i = 0; i < intervals; ++i) {
        const double a = ours.At(i, 0), b = ours.At(i, 1), c = ours.At(i, 2), d = ours.At(i, 3);
        const double x = knots.cells[i];
        // Half the interval's width, so x + t is the midpoint.
        const double t = (knots.cells[i + 1] - x) / 2;
        // At t = 0 the cubic a + bt + ct^2 + dt^3 has value a, slope b and second derivative 2c,
        // hence the halved curvature.
        largest = std::max({largest, std::fabs(value(x) - a), std::fabs(slope(x) - b),
                            std::fabs(curvature(x) / 2 - c),
                            std::fabs(value(x + t) - (a + t * (b + t * (c + t * d))))});
    }
    return std::isnan(largest) ? INFINITY : largest;
}

}  // namespace zantiq::bench
