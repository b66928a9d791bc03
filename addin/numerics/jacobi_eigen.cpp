// The symmetric eigen-solver: cyclic Jacobi rotations with a threshold that
// shrinks with the off-diagonal part (after Rutishauser's threshold Jacobi,
// Handbook for Automatic Computation II, contribution II/1).  The threshold
// is amax x sqrt(S / D), S the running sum of the squared, amax-scaled
// entries above the diagonal; S is recomputed in full only when it has
// fallen below 100 epsilon times its last full value.
//
// While it runs, the rows below the diagonal hold the mirror image of the
// upper triangle, so that a rotation of the pair (p, q) runs along rows p
// and q only, in vector registers as wide as the processor has, and then
// copies row p into column p.  Column q is copied from row q only once the
// pairs of q are done: until then row q alone holds it, and the rotations
// of those pairs read it there.  Every entry gets the operations of the
// plain loops over the upper triangle (down columns p and q above row p,
// along row p and down column q between p and q, along rows p and q beyond
// q), in their order, so every path gives their bits.
#include "numerics.h"

#include <cmath>

#ifdef ZANTIQ_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace zantiq::numerics {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;          // 2^-52
constexpr double kHundredEpsilon = 2.220446049250313e-14;   // 100 epsilon
constexpr double kTenthEpsilon = 2.2204460492503132e-17;    // epsilon / 10
// cos 45 degrees, to full precision, so that the 45-degree rotation keeps
// c^2 + s^2 = 1 and with it the orthonormality of the eigenvectors.
constexpr double kHalfRoot = 0.70710678118654752440;

// Every entry, difference and rotated value of a run stays below 3 n amax
// (the rotations keep the matrix's norm), so below this largest entry none
// can pass the largest double for n up to 80.  Above it the matrix is
// solved scaled down by a power of two, exactly, to just below it.
constexpr double kScaleDownFrom = 0x1p1000;
// Below this largest entry the residues of the rotations could reach the
// subnormal numbers and lose their bits; such a matrix is solved scaled up.
constexpr double kScaleUpBelow = 0x1p-900;

// The power of two the matrix is solved scaled by: 0 for every matrix whose
// largest magnitude lies between the two bounds.  Every step of a run is
// homogeneous in the entries (the rotation depends on their ratios only),
// so a scaled run gives the unscaled run's bits times the scale.
int ScaleOf(double amax)
{
    if (amax >= kScaleDownFrom)
        return 999 - std::ilogb(amax);
    if (amax > 0.0 && amax < kScaleUpBelow)
        return -std::ilogb(amax);
    return 0;
}

void ScaleUpperTriangle(double** a, WORD n, int scale)
{
    for (WORD r = 0; r < n; ++r) {
        for (WORD c = r; c < n; ++c)
            a[r][c] = std::ldexp(a[r][c], scale);
    }
}

// Below the diagonal, the mirror image of the upper triangle.
void MirrorUpperTriangle(double** a, WORD n)
{
    for (WORD r = 1; r < n; ++r) {
        for (WORD c = 0; c < r; ++c)
            a[r][c] = a[c][r];
    }
}

// The sum of (a[r][c] / amax)^2 over the strict upper triangle.
double ScaledOffDiagonalSum(double** a, WORD n, double amax)
{
    double sum = 0.0;
    for (WORD r = 0; r < n; ++r) {
        for (WORD c = static_cast<WORD>(r + 1); c < n; ++c) {
            double scaled = a[r][c] / amax;
            sum += scaled * scaled;
        }
    }
    return sum;
}

// x <- c x - s y, y <- s x + c y, both from the values before.
inline void RotatePair(double& x, double& y, double c, double s)
{
    double oldX = x;
    double oldY = y;
    x = c * oldX - s * oldY;
    y = s * oldX + c * oldY;
}

// x[l] <- c x[l] - s y[l], y[l] <- s x[l] + c y[l] for l below n: two
// eigenvectors.
void RotateRows(double* __restrict x, double* __restrict y, WORD n, double c, double s)
{
    for (WORD l = 0; l < n; ++l)
        RotatePair(x[l], y[l], c, s);
}

// Rows p and q of the matrix rotated as two eigenvectors are, each new
// value of row p also stored into column p of row l, its mirror image.
// The entries (p, p), (p, q), (q, p) and (q, q) come out as no use; the
// caller sets them.  The mirror's values are stored from the registers that
// hold them: loaded back from the row just written, they would wait on the
// stores.
void RotateMatrixRows(double** a, WORD n, WORD p, WORD q, double c, double s)
{
    double* rowP = a[p];
    double* rowQ = a[q];
    for (WORD l = 0; l < n; ++l) {
        const double x = rowP[l];
        const double y = rowQ[l];
        const double newX = c * x - s * y;
        const double newY = s * x + c * y;
        rowP[l] = newX;
        rowQ[l] = newY;
        a[l][p] = newX;
    }
}

#ifdef ZANTIQ_WIDE_VECTORS
// The same operations four or eight entries at a time.

__attribute__((target("avx2"))) void RotateRowsAvx2(double* __restrict x, double* __restrict y, WORD n,
                                                    double c, double s)
{
    const __m256d vc = _mm256_set1_pd(c);
    const __m256d vs = _mm256_set1_pd(s);
    WORD l = 0;
    for (; l + 4 <= n; l = static_cast<WORD>(l + 4)) {
        const __m256d oldX = _mm256_loadu_pd(x + l);
        const __m256d oldY = _mm256_loadu_pd(y + l);
        _mm256_storeu_pd(x + l, _mm256_sub_pd(_mm256_mul_pd(vc, oldX), _mm256_mul_pd(vs, oldY)));
        _mm256_storeu_pd(y + l, _mm256_add_pd(_mm256_mul_pd(vs, oldX), _mm256_mul_pd(vc, oldY)));
    }
    for (; l < n; ++l)
        RotatePair(x[l], y[l], c, s);
}

__attribute__((target("avx2"))) void RotateMatrixRowsAvx2(double** a, WORD n, WORD p, WORD q, double c,
                                                          double s)
{
    double* rowP = a[p];
    double* rowQ = a[q];
    const __m256d vc = _mm256_set1_pd(c);
    const __m256d vs = _mm256_set1_pd(s);
    WORD l = 0;
    for (; l + 4 <= n; l = static_cast<WORD>(l + 4)) {
        const __m256d oldX = _mm256_loadu_pd(rowP + l);
        const __m256d oldY = _mm256_loadu_pd(rowQ + l);
        const __m256d newX = _mm256_sub_pd(_mm256_mul_pd(vc, oldX), _mm256_mul_pd(vs, oldY));
        const __m256d newY = _mm256_add_pd(_mm256_mul_pd(vs, oldX), _mm256_mul_pd(vc, oldY));
        _mm256_storeu_pd(rowP + l, newX);
        _mm256_storeu_pd(rowQ + l, newY);
        for (WORD lane = 0; lane < 4; ++lane)
            a[l + lane][p] = newX[lane];
    }
    for (; l < n; ++l) {
        const double x = rowP[l];
        const double y = rowQ[l];
        const double newX = c * x - s * y;
        const double newY = s * x + c * y;
        rowP[l] = newX;
        rowQ[l] = newY;
        a[l][p] = newX;
    }
}

__attribute__((target("avx512f"))) void RotateRowsAvx512(double* __restrict x, double* __restrict y, WORD n,
                                                        double c, double s)
{
    const __m512d vc = _mm512_set1_pd(c);
    const __m512d vs = _mm512_set1_pd(s);
    WORD l = 0;
    for (; l + 8 <= n; l = static_cast<WORD>(l + 8)) {
        const __m512d oldX = _mm512_loadu_pd(x + l);
        const __m512d oldY = _mm512_loadu_pd(y + l);
        _mm512_storeu_pd(x + l, _mm512_sub_pd(_mm512_mul_pd(vc, oldX), _mm512_mul_pd(vs, oldY)));
        _mm512_storeu_pd(y + l, _mm512_add_pd(_mm512_mul_pd(vs, oldX), _mm512_mul_pd(vc, oldY)));
    }
    if (l < n) {
        // The last one to seven, the lanes beyond them neither read nor written.
        const __mmask8 lanes = static_cast<__mmask8>((1u << (n - l)) - 1);
        const __m512d oldX = _mm512_maskz_loadu_pd(lanes, x + l);
        const __m512d oldY = _mm512_maskz_loadu_pd(lanes, y + l);
        _mm512_mask_storeu_pd(x + l, lanes, _mm512_sub_pd(_mm512_mul_pd(vc, oldX), _mm512_mul_pd(vs, oldY)));
        _mm512_mask_storeu_pd(y + l, lanes, _mm512_add_pd(_mm512_mul_pd(vs, oldX), _mm512_mul_pd(vc, oldY)));
    }
}

__attribute__((target("avx512f"))) void RotateMatrixRowsAvx512(double** a, WORD n, WORD p, WORD q, double c,
                                                              double s)
{
    double* rowP = a[p];
    double* rowQ = a[q];
    const __m512d vc = _mm512_set1_pd(c);
    const __m512d vs = _mm512_set1_pd(s);
    WORD l = 0;
    for (; l + 8 <= n; l = static_cast<WORD>(l + 8)) {
        const __m512d oldX = _mm512_loadu_pd(rowP + l);
        const __m512d oldY = _mm512_loadu_pd(rowQ + l);
        const __m512d newX = _mm512_sub_pd(_mm512_mul_pd(vc, oldX), _mm512_mul_pd(vs, oldY));
        const __m512d newY = _mm512_add_pd(_mm512_mul_pd(vs, oldX), _mm512_mul_pd(vc, oldY));
        _mm512_storeu_pd(rowP + l, newX);
        _mm512_storeu_pd(rowQ + l, newY);
        for (WORD lane = 0; lane < 8; ++lane)
            a[l + lane][p] = newX[lane];
    }
    for (; l < n; ++l) {
        const double x = rowP[l];
        const double y = rowQ[l];
        const double newX = c * x - s * y;
        const double newY = s * x + c * y;
        rowP[l] = newX;
        rowQ[l] = newY;
        a[l][p] = newX;
    }
}
#endif

void RotateRowsOn(VectorPath path, double* x, double* y, WORD n, double c, double s)
{
    switch (path) {
#ifdef ZANTIQ_WIDE_VECTORS
    case VectorPath::kAvx512:
        RotateRowsAvx512(x, y, n, c, s);
        return;
    case VectorPath::kAvx2:
        RotateRowsAvx2(x, y, n, c, s);
        return;
#endif
    default:
        RotateRows(x, y, n, c, s);
        return;
    }
}

void RotateMatrixRowsOn(VectorPath path, double** a, WORD n, WORD p, WORD q, double c, double s)
{
    switch (path) {
#ifdef ZANTIQ_WIDE_VECTORS
    case VectorPath::kAvx512:
        RotateMatrixRowsAvx512(a, n, p, q, c, s);
        return;
    case VectorPath::kAvx2:
        RotateMatrixRowsAvx2(a, n, p, q, c, s);
        return;
#endif
    default:
        RotateMatrixRows(a, n, p, q, c, s);
        return;
    }
}

// Column q of every row copied from row q, which holds it while the pairs
// of q are rotated.
void CopyRowIntoColumn(double** a, WORD n, WORD q)
{
    const double* rowQ = a[q];
    for (WORD l = 0; l < n; ++l)
        a[l][q] = rowQ[l];
}

// Applies the rotation of the pair (p, q) to the matrix, its upper triangle
// and the mirror image below (column q left to CopyRowIntoColumn), and to
// the eigenvectors p and q, rows of `vectors`; `apq` is a[p][q] before it.
void Rotate(double** a, double** vectors, WORD n, WORD p, WORD q, double c, double s, double apq,
            VectorPath path)
{
    const double app = a[p][p];
    const double aqq = a[q][q];
    // Every other entry of the two rows: a[p][l] with the upper triangle's
    // a[l][q] (or a[q][l]), as the plain loops pair them.
    RotateMatrixRowsOn(path, a, n, p, q, c, s);
    // The pair's own entries in the plain loops' order: a[p][p] and a[p][q]
    // as the last step down the columns, a[q][q], a[p][p] again, then
    // a[p][q] and a[q][q] as the first step along the rows.
    double pp = c * app - s * apq;
    const double pq = s * app + c * apq;
    const double qq = c * aqq + s * apq;
    pp = c * pp - s * (c * apq - s * aqq);
    const double newPq = c * pq - s * qq;
    a[p][p] = pp;
    a[p][q] = newPq;
    a[q][p] = newPq;
    a[q][q] = s * pq + c * qq;
    RotateRowsOn(path, vectors[p], vectors[q], n, c, s);
}

}  // namespace

WORD JacobiEigen(double** a, double** vectors, double* d, WORD n)
{
    for (WORD i = 0; i < n; ++i) {
        for (WORD j = 0; j < n; ++j)
            vectors[i][j] = (i == j) ? 1.0 : 0.0;
    }

    double amax = 0.0;
    for (WORD r = 0; r < n; ++r) {
        for (WORD c = r; c < n; ++c)
            amax = std::fmax(amax, std::fabs(a[r][c]));
    }

    if (n == 1) {
        d[0] = a[0][0];
        return 0;
    }

    const int scale = ScaleOf(amax);
    if (scale != 0) {
        ScaleUpperTriangle(a, n, scale);
        amax = std::ldexp(amax, scale);
    }
    MirrorUpperTriangle(a, n);
    const VectorPath path = ActiveVectorPath();

    WORD rotations = 0;
    // An all-zero matrix is already diagonal; scaling by amax would be 0/0.
    if (amax > 0.0) {
        double divisor = 0.55 * static_cast<double>(n * (n - 1));
        double sum = ScaledOffDiagonalSum(a, n, amax);
        double target = sum * kHundredEpsilon;
        double threshold = amax * std::sqrt(sum / divisor);

        for (int sweep = 0; sweep < kMaxJacobiSweeps; ++sweep) {
            bool quiet = true;
            for (WORD q = 1; q < n; ++q) {
                for (WORD p = 0; p < q; ++p) {
                    // Row q holds column q until the pairs of q are done.
                    double apq = a[q][p];
                    if (std::fabs(apq) <= threshold)
                        continue;
                    double delta = a[q][q] - a[p][p];
                    // Left unchanged, not zeroed: too small to matter beside delta.
                    if (std::fabs(delta) * kEpsilon >= std::fabs(apq))
                        continue;
                    quiet = false;

                    double c;
                    double s;
                    if (std::fabs(apq) * kTenthEpsilon >= std::fabs(delta)) {
                        c = kHalfRoot;
                        s = kHalfRoot;
                    } else {
                        double x = apq / delta;
                        double h = 0.25 / std::sqrt(x * x + 0.25);
                        c = std::sqrt(h + 0.5);
                        s = (x / c) * 2.0 * h;
                    }
                    Rotate(a, vectors, n, p, q, c, s, apq, path);
                    ++rotations;

                    double scaled = apq / amax;
                    sum -= scaled * scaled;
                    if (sum < target) {
                        CopyRowIntoColumn(a, n, q);
                        sum = ScaledOffDiagonalSum(a, n, amax);
                        target = sum * kHundredEpsilon;
                    }
                    threshold = amax * std::sqrt(sum / divisor);
                }
                CopyRowIntoColumn(a, n, q);
            }
            if (quiet)
                break;
        }
    }

    for (WORD i = 0; i < n; ++i)
        d[i] = a[i][i];
    SortEigenPairs(vectors, d, n);
    // Back to the matrix's own scale; an eigenvalue beyond the largest
    // double becomes an infinity.
    if (scale != 0) {
        ScaleUpperTriangle(a, n, -scale);
        MirrorUpperTriangle(a, n);
        for (WORD i = 0; i < n; ++i)
            d[i] = std::ldexp(d[i], -scale);
    }
    return rotations;
}

}  // namespace zantiq::numerics
