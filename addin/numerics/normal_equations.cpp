// FormNormalEquations: N = Z^T Z and b = Z^T y of a least-squares fit, each
// entry a sum over the points in order.  Only the upper triangle of N is
// summed; each of its products z_k[i] z_k[j] is the product z_k[j] z_k[i]
// of its mirror entry, added in the same order, so the mirror copy has the
// bits the lower triangle's own sums would have.
#include "numerics.h"

#include <algorithm>

namespace zantiq::numerics {

void FormNormalEquations(const double* design, const double* y, std::size_t n, std::size_t terms, double* normal,
                         double* rhs)
{
    std::fill(normal, normal + terms * terms, 0.0);
    std::fill(rhs, rhs + terms, 0.0);
    // Four points a pass, so that each entry is loaded and stored once for
    // four products; every sum still runs one product at a time.
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const double* z0 = design + k * terms;
        const double* z1 = z0 + terms;
        const double* z2 = z1 + terms;
        const double* z3 = z2 + terms;
        for (std::size_t i = 0; i < terms; ++i) {
            const double c0 = z0[i];
            const double c1 = z1[i];
            const double c2 = z2[i];
            const double c3 = z3[i];
            double* ni = normal + i * terms;
            for (std::size_t j = i; j < terms; ++j)
                ni[j] = (((ni[j] + z0[j] * c0) + z1[j] * c1) + z2[j] * c2) + z3[j] * c3;
            rhs[i] = (((rhs[i] + c0 * y[k]) + c1 * y[k + 1]) + c2 * y[k + 2]) + c3 * y[k + 3];
        }
    }
    for (; k < n; ++k) {
        const double* zk = design + k * terms;
        for (std::size_t i = 0; i < terms; ++i) {
            const double c = zk[i];
            double* ni = normal + i * terms;
            for (std::size_t j = i; j < terms; ++j)
                ni[j] += zk[j] * c;
            rhs[i] += c * y[k];
        }
    }
    for (std::size_t i = 0; i < terms; ++i) {
        for (std::size_t j = i + 1; j < terms; ++j)
            normal[j * terms + i] = normal[i * terms + j];
    }
}

}  // namespace zantiq::numerics
