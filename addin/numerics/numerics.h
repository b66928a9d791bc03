// The numerical cores behind the worksheet functions.
#pragma once

#include "bridge/bridge.h"

namespace zantiq::numerics {

// Cyclic Jacobi sweeps end after this many even if the last was not quiet:
// a converging matrix needs about ten, and a few finite matrices would
// otherwise flip their off-diagonal residue at every sweep for ever.
constexpr int kMaxJacobiSweeps = 100;

// Eigenvalues and eigenvectors of the symmetric matrix whose upper triangle
// (row <= column) `a` reaches, by the cyclic Jacobi method with a threshold
// that follows the off-diagonal sum.
//   a  in: n row pointers to the matrix; out: its upper triangle rotated,
//      the eigenvalues unsorted on the diagonal; the lower triangle is not
//      touched.
//   vectors  out: n row pointers to an n x n matrix: eigenvector j is row j
//      (kept as rows so that every rotation and exchange runs along memory;
//      the answer of DIAGONALIZE shows them as columns).
//   d  out: the n eigenvalues, largest first, eigenvalue j for row j.
// Returns the number of rotations, counted in 16 bits.  No failure path;
// the entries must be finite.
WORD JacobiEigen(double** a, double** vectors, double* d, WORD n);

// Orders the eigenpairs by descending eigenvalue (a Shell sort that never
// exchanges equal values), moving the eigenvector rows with d.
void SortEigenPairs(double** vectors, double* d, WORD n);

}  // namespace zantiq::numerics
