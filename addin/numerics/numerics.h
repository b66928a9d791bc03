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
//   v  out: n row pointers to an n x n matrix: the eigenvectors as columns.
//   d  out: the n eigenvalues, largest first, in the order of v's columns.
// Returns the number of rotations, counted in 16 bits.  No failure path;
// the entries must be finite.
WORD JacobiEigen(double** a, double** v, double* d, WORD n);

// Orders the eigenpairs by descending eigenvalue (a Shell sort that never
// exchanges equal values), moving v's columns with d.
void SortEigenPairs(double** v, double* d, WORD n);

// ==== Cubic splines ======================================================
// A row of the tridiagonal system of the spline: four doubles in this order.
enum SystemColumn : int { kSysDiagonal = 0, kSysUpper = 1, kSysRight = 2, kSysLower = 3 };

// The natural cubic spline through (x[i], y[i]), i = 0 ... m.
//   x, y          in: m + 1 values each (m >= 1); no two neighbouring x equal.
//   coefficients  out: rows 0 ... m - 1 of four doubles a, b, c, d, the
//                 cubic a + b t + c t^2 + d t^3 (t = x - x[i]) on interval i.
// Returns 1, or 0 after message 0 when a work block cannot be had (the
// coefficients are then not written); no block is left behind.
int SplineCoefficients(const double* x, const double* y, WORD m, double* coefficients);

// Gaussian elimination without pivoting of the tridiagonal system in rows
// 1 ... k of `system` (four doubles a row, see SystemColumn).
//   system    in/out: the rows, eliminated in place; the lower entry of row 1
//             and the upper entry of row k are not used.
//   solution  out: the unknowns at indices 1 ... k.
// k = 0 does nothing.
void SolveTridiagonal(double* system, WORD k, double* solution);

// The spline of knots[0 ... m] and its coefficient rows at *x, written into
// the number of *cell.  The interval is the first i with
// knots[i] <= x < knots[i + 1], else the last one, m - 1 (m >= 1).
// `hint`, when not none, tells that the knots never decrease and holds the
// interval of the x before (in/out; 0 at first): the search then starts
// there and halves its range instead of stepping through it; the interval
// found is the same.
// Returns 1, or 0 after message 0 when the work block cannot be had (the
// cell is then not written).
int EvaluateSpline(const double* knots, const double* coefficients, WORD m, const double* x, XLOPER* cell,
                   WORD* hint);

// The polynomial coefficients[0] + coefficients[1] t + ... of `degree` at t,
// by Horner's rule.
double EvaluatePolynomial(double t, const double* coefficients, WORD degree);

}  // namespace zantiq::numerics
