// SortEigenPairs: a Shell sort of the eigenpairs by descending eigenvalue,
// with the gaps n/2, n/4, ... 1.  Equal eigenvalues are never exchanged.
// Each eigenvector is a row, so an exchange moves two contiguous rows.
#include "numerics.h"

#include <algorithm>
#include <utility>

namespace zantiq::numerics {

void SortEigenPairs(double** vectors, double* d, WORD n)
{
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < n; ++i) {
            for (int j = i - gap; j >= 0 && d[j] < d[j + gap]; j -= gap) {
                std::swap(d[j], d[j + gap]);
                std::swap_ranges(vectors[j], vectors[j] + n, vectors[j + gap]);
            }
        }
    }
}

}  // namespace zantiq::numerics
