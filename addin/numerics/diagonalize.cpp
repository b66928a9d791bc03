// DIAGONALIZE, the worksheet function "Diagonalize": the eigenvectors of a
// real symmetric matrix as columns, with their eigenvalues in the row
// below, by descending eigenvalue.  Only the upper triangle is read, into a
// working copy whose rows, like the eigenvectors', start on a cache line.
#include "numerics.h"
#include "zantiq.h"

#include <cmath>
#include <cstdint>

using namespace zantiq;
using namespace zantiq::bridge;

namespace {

bool UpperTriangleFinite(const double* values, WORD n)
{
    for (WORD r = 0; r < n; ++r) {
        for (WORD c = r; c < n; ++c) {
            if (!std::isfinite(values[static_cast<std::size_t>(r) * n + c]))
                return false;
        }
    }
    return true;
}

// The rotations run along rows in vector registers of up to 64 bytes: rows
// that start on a 64-byte boundary keep every load and store within one
// cache line.  A row takes a whole number of such lines.
constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kLineDoubles = kLineBytes / sizeof(double);

std::size_t RowStride(WORD n)
{
    return (n + kLineDoubles - 1) / kLineDoubles * kLineDoubles;
}

// The first 64-byte boundary in a block taken kLineBytes larger than needed.
double* LineStart(void* block)
{
    auto address = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<double*>((address + kLineBytes - 1) / kLineBytes * kLineBytes);
}

}  // namespace

// matrix  in: n x n, left as it is.
// Returns the (n + 1) x n result, an eigenvalue beyond the range of doubles
// #NUM!, or ErrorResult after a message: 8 when the
// matrix is not square (or holds a value that is not a finite number), 0
// when it is beyond the capacity or memory runs out.
ZANTIQ_EXPORT XLOPER* DIAGONALIZE(FP* matrix)
{
    if (matrix == nullptr || matrix->rows != matrix->columns || matrix->rows == 0)
        return ReportFailure(kMsgMatrixNotSquare);
    WORD n = matrix->rows;
    if (!ResultFits(static_cast<std::size_t>(n) + 1, n))
        return &ErrorResult;
    const double* values = FpValues(matrix);
    // Sweeps over a value that is not finite would never come to rest.
    if (!UpperTriangleFinite(values, n))
        return ReportFailure(kMsgMatrixNotSquare);

    // One block for the working matrix and the eigenvectors, n rows each.
    const std::size_t stride = RowStride(n);
    const std::size_t cells = static_cast<std::size_t>(n) * stride;
    void* work = AllocBlock(2 * cells * sizeof(double) + kLineBytes);
    double* working = work ? LineStart(work) : nullptr;
    double** matrixRows = work ? RowPointers(working, n, stride) : nullptr;
    double** vectorRows = matrixRows ? RowPointers(working + cells, n, stride) : nullptr;
    double* eigenvalues = vectorRows ? static_cast<double*>(AllocBlock(n * sizeof(double))) : nullptr;

    XLOPER* result = &ErrorResult;
    if (eigenvalues != nullptr) {
        for (WORD r = 0; r < n; ++r) {
            for (WORD c = r; c < n; ++c)
                matrixRows[r][c] = values[static_cast<std::size_t>(r) * n + c];
        }
        numerics::JacobiEigen(matrixRows, vectorRows, eigenvalues, n);
        XLOPER* array = NewResultArray(static_cast<WORD>(n + 1), n, xltypeNum);
        if (array != nullptr) {
            XLOPER* cell = array->val.array.lparray;
            // Component i of eigenvector j goes to row i, column j.
            for (WORD i = 0; i < n; ++i) {
                for (WORD j = 0; j < n; ++j)
                    (cell++)->val.num = vectorRows[j][i];
            }
            for (WORD j = 0; j < n; ++j)
                (cell++)->val.num = eigenvalues[j];
            result = array;
        }
    }

    FreeBlock(eigenvalues);
    FreeBlock(vectorRows);
    FreeBlock(matrixRows);
    FreeBlock(work);
    return FinishResult(result);
}
