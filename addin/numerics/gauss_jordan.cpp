// GaussJordanSolve: the solution, inverse and determinant of a square
// system by Gauss-Jordan elimination with full pivoting, the inverse built
// in place of a copy of the matrix and its columns put back in order at the
// end (after Press, Teukolsky, Vetterling and Flannery, Numerical Recipes
// in C, 2nd ed., section 2.1, routine gaussj).
#include "numerics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zantiq::numerics {

namespace {

// Where the pivot of one elimination step was found.
struct PivotRecord {
    WORD row;
    WORD column;
};

}  // namespace

bool GaussJordanSolve(const double* normal, double* rhs, double* inverse, WORD p, double& determinant)
{
    using bridge::AllocBlock;
    using bridge::FreeBlock;

    const std::size_t size = p;
    auto* pivots = static_cast<PivotRecord*>(AllocBlock(size * sizeof(PivotRecord)));
    auto* used = pivots ? static_cast<WORD*>(AllocBlock(size * sizeof(WORD))) : nullptr;
    if (used == nullptr) {
        FreeBlock(pivots);
        return false;
    }

    double det = 1.0;
    std::memcpy(inverse, normal, size * size * sizeof(double));
    std::fill(used, used + size, WORD{0});

    std::size_t steps = 0;
    for (; steps < size; ++steps) {
        // The largest remaining candidate, the first one found on a tie.
        double big = 0.0;
        std::size_t row = size;
        std::size_t column = size;
        for (std::size_t j = 0; j < size; ++j) {
            if (used[j] != 0)
                continue;
            const double* wj = inverse + j * size;
            for (std::size_t k = 0; k < size; ++k) {
                if (used[k] == 0 && std::fabs(wj[k]) > big) {
                    big = std::fabs(wj[k]);
                    row = j;
                    column = k;
                }
            }
        }
        if (row == size)
            break;  // every candidate is 0: the matrix is singular
        used[column] = 1;
        pivots[steps] = {static_cast<WORD>(row), static_cast<WORD>(column)};

        double* wc = inverse + column * size;
        if (row != column) {
            det = -det;
            std::swap_ranges(inverse + row * size, inverse + row * size + size, wc);
            std::swap(rhs[row], rhs[column]);
        }
        const double piv = wc[column];
        det *= piv;
        if (det > kDeterminantCeiling)
            det = kDeterminantCeiling;

        wc[column] = 1.0;
        for (std::size_t k = 0; k < size; ++k)
            wc[k] /= piv;
        rhs[column] /= piv;

        for (std::size_t l = 0; l < size; ++l) {
            if (l == column)
                continue;
            double* wl = inverse + l * size;
            const double f = wl[column];
            wl[column] = 0.0;
            for (std::size_t k = 0; k < size; ++k)
                wl[k] -= wc[k] * f;
            rhs[l] -= rhs[column] * f;
        }
    }

    // No pivot left: the terms not pivoted are linear combinations of the
    // others, so they are fixed at 0 and the rest is the solution of the
    // system without them.
    const bool singular = steps < size;
    if (singular) {
        det = 0.0;
        for (std::size_t j = 0; j < size; ++j) {
            if (used[j] == 0)
                rhs[j] = 0.0;
        }
    }

    for (std::size_t s = steps; s-- > 0;) {
        const std::size_t row = pivots[s].row;
        const std::size_t column = pivots[s].column;
        if (row == column)
            continue;
        for (std::size_t l = 0; l < size; ++l)
            std::swap(inverse[l * size + row], inverse[l * size + column]);
    }

    // The inverse of the pivoted block, with zeros for the terms left out.
    if (singular) {
        for (std::size_t j = 0; j < size; ++j) {
            if (used[j] != 0)
                continue;
            std::fill(inverse + j * size, inverse + j * size + size, 0.0);
            for (std::size_t l = 0; l < size; ++l)
                inverse[l * size + j] = 0.0;
        }
    }

    determinant = det;
    FreeBlock(used);
    FreeBlock(pivots);
    return true;
}

}  // namespace zantiq::numerics
