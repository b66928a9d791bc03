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

// The pivot of the next step: the largest candidate in the rows and columns
// not yet pivoted, the first one found on a tie.  False when every
// candidate is 0: what is left of the matrix is singular.
bool FindPivot(const double* inverse, const WORD* used, std::size_t size, std::size_t& row, std::size_t& column)
{
    double big = 0.0;
    row = size;
    column = size;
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
    return row != size;
}

// One step on the pivot at (row, column): the pivot's row swapped into the
// column's place (which turns the determinant's sign), divided by the
// pivot, and taken from every other row as much as clears its entry in the
// column, the right-hand side alike.  The determinant takes the pivot as a
// factor, held at kDeterminantCeiling.
void EliminateWith(double* inverse, double* rhs, std::size_t size, std::size_t row, std::size_t column,
                   double& det)
{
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

// The inverse's columns put back in the order of the terms: the swaps of
// the steps' rows undone on the columns, from the last step back.
void RestoreColumnOrder(double* inverse, const PivotRecord* pivots, std::size_t steps, std::size_t size)
{
    for (std::size_t s = steps; s-- > 0;) {
        const std::size_t row = pivots[s].row;
        const std::size_t column = pivots[s].column;
        if (row == column)
            continue;
        for (std::size_t l = 0; l < size; ++l)
            std::swap(inverse[l * size + row], inverse[l * size + column]);
    }
}

// With no pivot left, the terms not pivoted are linear combinations of the
// others: they are fixed at 0, the rest is the solution of the system
// without them, and the inverse is that of the pivoted block, with zeros in
// the rows and columns of the terms left out.
void LeaveOutUnpivoted(double* inverse, double* rhs, const WORD* used, std::size_t size)
{
    for (std::size_t j = 0; j < size; ++j) {
        if (used[j] != 0)
            continue;
        rhs[j] = 0.0;
        std::fill(inverse + j * size, inverse + j * size + size, 0.0);
        for (std::size_t l = 0; l < size; ++l)
            inverse[l * size + j] = 0.0;
    }
}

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
    std::size_t row = 0;
    std::size_t column = 0;
    while (steps < size && FindPivot(inverse, used, size, row, column)) {
        used[column] = 1;
        pivots[steps++] = {static_cast<WORD>(row), static_cast<WORD>(column)};
        EliminateWith(inverse, rhs, size, row, column, det);
    }
    RestoreColumnOrder(inverse, pivots, steps, size);
    if (steps < size) {
        det = 0.0;
        LeaveOutUnpivoted(inverse, rhs, used, size);
    }

    determinant = det;
    FreeBlock(used);
    FreeBlock(pivots);
    return true;
}

}  // namespace zantiq::numerics
