// MODENSITY, the worksheet function "MODensity": the charge and bond-order
// matrix of molecular-orbital theory (Coulson, Proc. Roy. Soc. A 169, 413,
// 1939), P[i][j] = sum over k of C[i][k] C[j][k] N[k], from the orbital
// coefficients C (one column per molecular orbital) and the occupation
// numbers N.  The diagonal holds the charges, the other cells the bond
// orders.
//
// Each cell is summed over k in increasing order as (C[j][k] C[i][k]) N[k].
// To keep that order and still go fast, the cells are computed in panels of
// neighbouring columns: the panel's coefficients are copied transposed into
// a small local array, so that for one k the terms of all its cells lie side
// by side and are added at once, each cell in its own running sum (four SSE2
// registers, two AVX2 ones or one AVX-512 one to a row of a panel: one
// kernel over the vectors of lanes.h, at each path's width).
// Empty orbitals, whose terms are zeros, are passed over.  The matrix is
// symmetric to the bit (C[j][k] C[i][k] and C[i][k] C[j][k] are one
// product), so a panel sums only the rows down to its own last column and
// the cells below the diagonal are copied from above it.
//
// Coefficients or occupations of extreme magnitude could make a product
// overflow (infinity, or infinity times 0 for an empty orbital) or
// underflow before the occupation multiplies it back; such inputs are
// summed over the full exponent range instead, in the same order.
#include "numerics.h"
#include "zantiq.h"

#include "lanes.h"

#include <cmath>

using namespace zantiq;
using namespace zantiq::bridge;

namespace {

// The most orbitals whose n x n result fits.
constexpr WORD kMaxOrbitals = 80;
static_assert(std::size_t{kMaxOrbitals} * kMaxOrbitals <= kMaxResultCells &&
              std::size_t{kMaxOrbitals + 1} * (kMaxOrbitals + 1) > kMaxResultCells);

// Below this magnitude the product of two coefficients is finite
// (sqrt(DBL_MAX) is about 1.34e154).
constexpr double kNoOverflow = 1e154;

// Result columns computed together: a panel.
constexpr WORD kPanelColumns = 8;

// The orbitals whose terms can change a sum, in increasing order: all but
// those with occupation 0 whose coefficients are small enough that no product
// of two of them overflows.  Their terms are then +0 or -0, and adding either
// leaves a sum that started at +0.0 as it is, so skipping them changes no bit
// of the result.  Returns their count.
WORD ContributingOrbitals(const double* c, const double* occupancy, WORD n, WORD* orbitals)
{
    WORD count = 0;
    for (WORD k = 0; k < n; ++k) {
        bool negligible = occupancy[k] == 0.0;
        for (WORD r = 0; negligible && r < n; ++r)
            negligible = std::fabs(c[static_cast<std::size_t>(r) * n + k]) <= kNoOverflow;
        if (!negligible)
            orbitals[count++] = k;
    }
    return count;
}

// One panel's coefficients: panel[q][w] = C[first + w][orbitals[q]], the
// columns beyond the panel's width 0.
using Panel = double[kMaxOrbitals][kPanelColumns];

// Writes the first `width` sums into the cells from `cell` on.
inline void StoreSums(const double* sums, XLOPER* cell, WORD width)
{
    for (WORD w = 0; w < width; ++w)
        cell[w].val.num = sums[w];
}

// Cells (i, first ... first + width - 1) for the rows i below `rows`, Rows
// rows at a time (past the last row the last is taken again, into the same
// cells), each row's sums in kPanelColumns / Width vectors: lane by lane
// (panel x C[i][k]) x N[k] added for k in increasing order.
//   c          in: the n x n coefficients, row after row.
//   occupancy  in: the n occupation numbers.
//   orbitals   in: the `count` orbitals k summed over, in increasing order.
//   panel      in: the panel's coefficients for those orbitals.
//   cells      out: the n x n result cells, row after row.
template <int Width, int Rows>
[[gnu::always_inline]] inline void PanelRows(const double* c, const double* occupancy, WORD n,
                                             const WORD* orbitals, WORD count, const Panel& panel, WORD rows,
                                             WORD first, WORD width, XLOPER* cells)
{
    constexpr int kParts = kPanelColumns / Width;
    for (WORD i = 0; i < rows; i = static_cast<WORD>(i + Rows)) {
        const double* row[Rows];
        WORD index[Rows];
        for (int r = 0; r < Rows; ++r) {
            index[r] = i + r < rows ? static_cast<WORD>(i + r) : static_cast<WORD>(rows - 1);
            row[r] = c + static_cast<std::size_t>(index[r]) * n;
        }
        numerics::Vector<Width> sums[Rows][kParts] = {};
        for (WORD q = 0; q < count; ++q) {
            const WORD k = orbitals[q];
            const double nk = occupancy[k];
#pragma GCC unroll 4
            for (int part = 0; part < kParts; ++part) {
                numerics::Vector<Width> t;
                numerics::LoadLanes<Width>(t, panel[q] + part * Width);
#pragma GCC unroll 4
                for (int r = 0; r < Rows; ++r)
                    sums[r][part] = sums[r][part] + (t * row[r][k]) * nk;
            }
        }
        double lanes[Rows][kPanelColumns];
        for (int r = 0; r < Rows; ++r) {
            for (int part = 0; part < kParts; ++part)
                numerics::StoreLanes<Width>(lanes[r] + part * Width, sums[r][part]);
        }
        for (int r = 0; r < Rows; ++r)
            StoreSums(lanes[r], cells + static_cast<std::size_t>(index[r]) * n + first, width);
    }
}

// Two rows at a time in four SSE2 registers each; two in two AVX2 ones;
// four in one AVX-512 one each.
void PanelRowsPlain(const double* c, const double* occupancy, WORD n, const WORD* orbitals, WORD count,
                    const Panel& panel, WORD rows, WORD first, WORD width, XLOPER* cells)
{
    PanelRows<2, 2>(c, occupancy, n, orbitals, count, panel, rows, first, width, cells);
}

#ifdef ZANTIQ_WIDE_VECTORS
__attribute__((target("avx2"))) void PanelRowsAvx2(const double* c, const double* occupancy, WORD n,
                                                   const WORD* orbitals, WORD count, const Panel& panel,
                                                   WORD rows, WORD first, WORD width, XLOPER* cells)
{
    PanelRows<4, 2>(c, occupancy, n, orbitals, count, panel, rows, first, width, cells);
}

__attribute__((target("avx512f"))) void PanelRowsAvx512(const double* c, const double* occupancy, WORD n,
                                                       const WORD* orbitals, WORD count, const Panel& panel,
                                                       WORD rows, WORD first, WORD width, XLOPER* cells)
{
    PanelRows<8, 4>(c, occupancy, n, orbitals, count, panel, rows, first, width, cells);
}
#endif

// Every cell from the panels on the vector path `path`: the rows down to
// each panel's last column, then the cells below the diagonal from their
// mirror images.
void DensityPanels(const double* c, const double* occupancy, WORD n, numerics::VectorPath path,
                   XLOPER* cells)
{
    WORD orbitals[kMaxOrbitals];
    WORD count = ContributingOrbitals(c, occupancy, n, orbitals);
    for (WORD first = 0; first < n; first = static_cast<WORD>(first + kPanelColumns)) {
        WORD width = static_cast<WORD>(n - first < kPanelColumns ? n - first : kPanelColumns);
        alignas(16) Panel panel;
        for (WORD q = 0; q < count; ++q) {
            for (WORD w = 0; w < kPanelColumns; ++w)
                panel[q][w] = w < width ? c[static_cast<std::size_t>(first + w) * n + orbitals[q]] : 0.0;
        }
        const WORD rows = static_cast<WORD>(first + width);
        switch (path) {
#ifdef ZANTIQ_WIDE_VECTORS
        case numerics::VectorPath::kAvx512:
            PanelRowsAvx512(c, occupancy, n, orbitals, count, panel, rows, first, width, cells);
            break;
        case numerics::VectorPath::kAvx2:
            PanelRowsAvx2(c, occupancy, n, orbitals, count, panel, rows, first, width, cells);
            break;
#endif
        default:
            PanelRowsPlain(c, occupancy, n, orbitals, count, panel, rows, first, width, cells);
            break;
        }
    }
    // Block by block, so that the cells read stay in few cache lines.
    for (WORD top = 0; top < n; top = static_cast<WORD>(top + kPanelColumns)) {
        const WORD bottom = static_cast<WORD>(n - top < kPanelColumns ? n : top + kPanelColumns);
        for (WORD left = 0; left <= top; left = static_cast<WORD>(left + kPanelColumns)) {
            for (WORD i = top; i < bottom; ++i) {
                const WORD right = left == top ? i : static_cast<WORD>(left + kPanelColumns);
                for (WORD j = left; j < right; ++j)
                    cells[static_cast<std::size_t>(i) * n + j].val.num =
                        cells[static_cast<std::size_t>(j) * n + i].val.num;
            }
        }
    }
}

// Cell (i, j) in wide numbers: every term rounded as in DensityPanel, with
// no bound on the exponent.  There an empty orbital's term is an exact zero,
// which leaves the sum as it is, so it is passed over.
double WideCell(const double* c, const double* occupancy, WORD n, WORD i, WORD j)
{
    using numerics::WideNumber;
    const double* rowI = c + static_cast<std::size_t>(i) * n;
    const double* rowJ = c + static_cast<std::size_t>(j) * n;
    WideNumber sum = 0.0;
    for (WORD k = 0; k < n; ++k) {
        if (occupancy[k] != 0.0)
            sum = sum + (WideNumber(rowJ[k]) * WideNumber(rowI[k])) * WideNumber(occupancy[k]);
    }
    return numerics::ToDouble(sum);
}

}  // namespace

// coefficients  in: n x n, row r for atomic orbital r, column k for
//               molecular orbital k.
// occupancy     in: the n occupation numbers, one row of n or one column of n.
// Returns the n x n result, a cell beyond the range of doubles #NUM!, or
// ErrorResult after a message: 14 when
// Occupancy is not 1 x n or n x 1, or Coefficients is empty or not square;
// 0 when n is beyond 80 or the result cannot be had.
ZANTIQ_EXPORT XLOPER* MODENSITY(FP* coefficients, FP* occupancy)
{
    if (coefficients == nullptr || occupancy == nullptr)
        return ReportFailure(kMsgMODensity);
    WORD n = coefficients->rows;
    bool shaped =
        occupancy->rows == 1 ? occupancy->columns == n : (occupancy->rows == n && occupancy->columns == 1);
    // Another column count would have the rows read past the array's end.
    if (!shaped || n == 0 || coefficients->columns != n)
        return ReportFailure(kMsgMODensity);
    if (!ResultFits(n, n))
        return &ErrorResult;

    XLOPER* result = NewResultArray(n, n, xltypeNum);
    if (result == nullptr)
        return &ErrorResult;
    const double* c = FpValues(coefficients);
    const double* occupation = FpValues(occupancy);
    XLOPER* cells = result->val.array.lparray;
    // Between the ordinary bounds a term lies from 2^-600 to 2^603, and no
    // product or sum leaves the range of doubles.
    if (numerics::AllOrdinary(c, static_cast<std::size_t>(n) * n) && numerics::AllOrdinary(occupation, n)) {
        DensityPanels(c, occupation, n, numerics::ActiveVectorPath(), cells);
    } else {
        for (WORD i = 0; i < n; ++i) {
            for (WORD j = 0; j < n; ++j)
                cells[static_cast<std::size_t>(i) * n + j].val.num = WideCell(c, occupation, n, i, j);
        }
    }
    return FinishResult(result);
}
