// DIAGONALIZE(SymMat): an (n + 1) x n array for an n x n matrix, the
// eigenvectors as columns above their eigenvalues, largest first.  Each
// column must be an eigenvector of the symmetric matrix that the upper
// triangle defines: A v = lambda v and |v| = 1 within a tolerance that
// allows for the nine-decimal 45-degree rotation, and for the coarse steps
// of subnormal numbers.
#include "bridge.h"
#include "harness.h"
#include "zantiq.h"

#include <cfloat>
#include <cmath>
#include <vector>

using namespace zantiq;
using namespace zantiq::fuzz;

namespace {

constexpr double kTolerance = 1e-4;

// The symmetric matrix of the upper triangle, scaled by a power of two so
// that its largest entry lies in [0.5, 1); `exponent` undoes the scale.
std::vector<double> ScaledSymmetric(const double* values, std::size_t n, int& exponent)
{
    double largest = 0.0;
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = r; c < n; ++c)
            largest = std::fmax(largest, std::fabs(values[r * n + c]));
    }
    std::frexp(largest, &exponent);
    std::vector<double> a(n * n);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = r; c < n; ++c)
            a[r * n + c] = a[c * n + r] = std::ldexp(values[r * n + c], -exponent);
    }
    return a;
}

void CheckEigenpairs(Call& call, const std::vector<double>& a, std::size_t n, int exponent)
{
    double norm = 0.0;
    for (double value : a)
        norm += value * value;
    norm = std::sqrt(norm);
    if (norm == 0.0)
        return;
    for (std::size_t j = 0; j < n; ++j) {
        const double* lambda = call.Number(n, j);
        if (lambda == nullptr)
            return;
        double scaled = std::ldexp(*lambda, -exponent);
        double length = 0.0;
        double residual = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double* v = call.Number(i, j);
            if (v == nullptr)
                return;
            double sum = -scaled * *v;
            for (std::size_t k = 0; k < n; ++k) {
                const double* vk = call.Number(k, j);
                if (vk == nullptr)
                    return;
                sum += a[i * n + k] * *vk;
            }
            residual += sum * sum;
            length += *v * *v;
        }
        if (std::fabs(length - 1.0) > kTolerance)
            call.Fail("eigenvector %zu has the squared length %.17g", j, length);
        // Subnormal results are only as fine as the smallest double.
        double grain = 64.0 * static_cast<double>(n) * std::ldexp(DBL_TRUE_MIN, -exponent);
        if (std::sqrt(residual) > kTolerance * norm + grain)
            call.Fail("column %zu is no eigenvector: |A v - lambda v| = %.3g |A| (lambda %.17g)", j,
                      std::sqrt(residual) / norm, *lambda);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Call call("DIAGONALIZE", data, size);
    FpArgument& matrix = call.Fp("SymMat");

    const std::size_t n = matrix.rows();
    Expected expected;
    expected.message = bridge::kMsgMatrixNotSquare;
    if (matrix.rows() != matrix.columns())
        expected.whyNot = "the matrix is not square";
    else if (n == 0)
        expected.whyNot = "the matrix has no cells";
    else if ((n + 1) * n > bridge::kMaxResultCells)
        expected.whyNot = "the answer would pass the result capacity";
    else
        expected.arrayAllowed = true;
    expected.rows = n + 1;
    expected.columns = n;

    // The function overwrites its argument.
    int exponent = 0;
    std::vector<double> a;
    if (expected.arrayAllowed)
        a = ScaledSymmetric(matrix.values(), n, exponent);

    if (call.Run(expected, [&] { return DIAGONALIZE(matrix.get()); }) == nullptr)
        return 0;
    // The eigenvalue row never increases from left to right.
    for (std::size_t j = 1; j < n; ++j) {
        const double* left = call.Number(n, j - 1);
        const double* right = call.Number(n, j);
        if (left != nullptr && right != nullptr && *right > *left)
            call.Fail("eigenvalue %zu (%.17g) is above eigenvalue %zu (%.17g)", j, *right, j - 1, *left);
    }
    CheckEigenpairs(call, a, n, exponent);
    call.Release();
    return 0;
}
