// The numerical cores behind the worksheet functions.
#pragma once

#include "bridge/bridge.h"

#include <cstdint>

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

// The convolution shared by the two smoothers (window_sums.cpp).  For each
// point i from h to n - h - 1, h = (m - 1) / 2, in increasing order: the
// sum, from 0.0, of data[i - h + k] x weights[k] for k = 0 .. m - 1 in that
// order, divided by `divisor`, into output[i].  Then, for t = 1 .. h, the
// ends: output[h - t] = output[h - t + 1], output[n - h - 1 + t] =
// output[n - h - 2 + t].
//   data     in: n values.
//   weights  in: m values, m odd and at most n.
//   output   out: all n values written.
// No failure path.
void WindowSums(const double* data, std::size_t n, const double* weights, std::size_t m, double divisor,
                double* output);

// Savitzky-Golay convolution tables (sg_tables.cpp): weights and divisors
// by derivative (0 to 2) and by window (SmoothNum - 1, 0 to 4, for 5 to 13
// points), the weights leftmost point first.
constexpr int kSGDerivatives = 3;
constexpr int kSGWindows = 5;
constexpr int kSGMaxWindow = 13;
extern const std::int16_t SGWeights[kSGDerivatives][kSGWindows][kSGMaxWindow];
extern const std::int16_t SGNormalizers[kSGDerivatives][kSGWindows];

// Savitzky-Golay smoothing (derivNum 0) or first or second derivative per
// point step of the n values `data`, over the window of 2 smoothNum + 3
// points.
//   data    in: n values.
//   output  out: n values; each point with a full window gets its weighted
//      sum (weights in window order) divided by the divisor, the first and
//      last (window - 1) / 2 repeat the nearest of those.
// smoothNum must be 1 to 5 and derivNum 0 to 2.  With fewer points than the
// window every output is 0.  No failure path.
void ApplySGFilter(const double* data, WORD n, WORD smoothNum, WORD derivNum, double* output);

// Smoothing with the user's weights: each point with a full window becomes
// the sum of data[i - h + j] x weights[j] for j = 0 .. m - 1, in that
// order, divided by weightSum; h = (m - 1) / 2, and the first and last h
// points repeat the nearest of those.
//   data       in: n values.
//   weights    in: m values, leftmost (earliest) point first.
//   weightSum  in: the weights added in order.
//   output     out: n values; left as they were on failure.
// Returns false after message 11 when the weights cannot be used: m is 0 or
// even, above n (no point has a full window), or weightSum is 0.
bool SmoothWithWeights(const double* data, WORD n, WORD m, const double* weights, double weightSum,
                       double* output);

}  // namespace zantiq::numerics
