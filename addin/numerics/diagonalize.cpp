// DIAGONALIZE, the worksheet function "Diagonalize": the eigenvectors of a
// real symmetric matrix as columns, with their eigenvalues in the row
// below, by descending eigenvalue.  Only the upper triangle is read; the
// argument's values serve as the working matrix.
#include "numerics.h"
#include "zantiq.h"

#include <cmath>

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

}  // namespace

// matrix  in: n x n; out: its values overwritten by the rotations.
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
    double* values = FpValues(matrix);
    // Sweeps over a value that is not finite would never come to rest.
    if (!UpperTriangleFinite(values, n))
        return ReportFailure(kMsgMatrixNotSquare);

    std::size_t cells = static_cast<std::size_t>(n) * n;
    double* vectors = static_cast<double*>(AllocBlock(cells * sizeof(double)));
    double** vectorRows = vectors ? RowPointers(vectors, n, n) : nullptr;
    double** matrixRows = vectorRows ? RowPointers(values, n, n) : nullptr;
    double* eigenvalues = matrixRows ? static_cast<double*>(AllocBlock(n * sizeof(double))) : nullptr;

    XLOPER* result = &ErrorResult;
    if (eigenvalues != nullptr) {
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
    FreeBlock(matrixRows);
    FreeBlock(vectorRows);
    FreeBlock(vectors);
    return FinishResult(result);
}
