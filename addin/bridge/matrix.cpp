// Two-dimensional views for the numerical cores: row pointers over an
// existing array, and matrices of one data block with a row table.
#include "bridge.h"

namespace zantiq::bridge {

double** RowPointers(double* array, std::size_t rows, std::size_t columns)
{
    auto** table = static_cast<double**>(AllocBlock(rows * sizeof(double*)));
    if (table == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < rows; ++i)
        table[i] = array + i * columns;
    return table;
}

double** NewMatrix(std::size_t rows, std::size_t columns)
{
    auto* data = static_cast<double*>(AllocBlock(rows * columns * sizeof(double)));
    if (data == nullptr)
        return nullptr;
    // The table has at least one entry: FreeMatrix finds the data through it.
    std::size_t entries = rows == 0 ? 1 : rows;
    auto** table = static_cast<double**>(AllocBlock(entries * sizeof(double*)));
    if (table == nullptr) {
        FreeBlock(data);
        return nullptr;
    }
    table[0] = data;
    for (std::size_t i = 1; i < rows; ++i)
        table[i] = data + i * columns;
    return table;
}

void FreeMatrix(double** matrix)
{
    if (matrix == nullptr)
        return;
    FreeBlock(matrix[0]);
    FreeBlock(matrix);
}

}  // namespace zantiq::bridge
