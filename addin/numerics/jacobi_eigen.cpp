// The symmetric eigen-solver: cyclic Jacobi rotations with a threshold that
// shrinks with the off-diagonal part (after Rutishauser's threshold Jacobi,
// Handbook for Automatic Computation II, contribution II/1).  The threshold
// is amax x sqrt(S / D), S the running sum of the squared, amax-scaled
// entries above the diagonal; S is recomputed in full only when it has
// fallen below 100 epsilon times its last full value.
//
// While it runs, the rows below the diagonal hold the mirror image of the
// upper triangle, so that a rotation of the pair (p, q) runs along rows p
// and q only, in vector registers as wide as the processor has (one kernel
// over the vectors of lanes.h, at each path's width), and then
// copies row p into column p.  Column q is copied from row q only once the
// pairs of q are done: until then row q alone holds it, and the rotations
// of those pairs read it there.  Every entry gets the operations of the
// plain loops over the upper triangle (down columns p and q above row p,
// along row p and down column q between p and q, along rows p and q beyond
// q), in their order, so every path gives their bits.
//
// From order 24 on, a rotation (p, q) and the next one of the same q, (r, q),
// run in one pass over rows p, r and q when the second can be known before
// the first is applied: its entry a[q][r] and a[q][q] are then found from
// the first rotation's formulas alone, and each entry of row q is loaded
// and stored once for the two.
#include "numerics.h"

#include "lanes.h"

#include <cmath>

namespace zantiq::numerics {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;          // 2^-52
constexpr double kHundredEpsilon = 2.220446049250313e-14;   // 100 epsilon
constexpr double kTenthEpsilon = 2.2204460492503132e-17;    // epsilon / 10
// cos 45 degrees, to full precision, so that the 45-degree rotation keeps
// c^2 + s^2 = 1 and with it the orthonormality of the eigenvectors.
constexpr double kHalfRoot = 0.70710678118654752440;

// From this order on, two rotations of the same q run in one pass when they
// can; below it the pass saves less than the search for the second costs.
constexpr WORD kPairedFrom = 24;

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
// eigenvectors, Width entries at a time, the last ones one by one.
template <int Width>
[[gnu::always_inline]] inline void RotateRows(double* __restrict x, double* __restrict y, WORD n, double c,
                                              double s)
{
    WORD l = 0;
    for (; l + Width <= n; l = static_cast<WORD>(l + Width)) {
        Vector<Width> oldX;
        Vector<Width> oldY;
        LoadLanes<Width>(oldX, x + l);
        LoadLanes<Width>(oldY, y + l);
        StoreLanes<Width>(x + l, c * oldX - s * oldY);
        StoreLanes<Width>(y + l, s * oldX + c * oldY);
    }
    for (; l < n; ++l)
        RotatePair(x[l], y[l], c, s);
}

// Rows p and q of the matrix rotated as two eigenvectors are, each new
// value of row p also stored into column p of row l, its mirror image.
// The entries (p, p), (p, q), (q, p) and (q, q) come out as no use; the
// caller sets them.  The mirror's values are stored from the registers that
// hold them: loaded back from the row just written, they would wait on the
// stores.
template <int Width>
[[gnu::always_inline]] inline void RotateMatrixRows(double** a, WORD n, WORD p, WORD q, double c, double s)
{
    double* rowP = a[p];
    double* rowQ = a[q];
    WORD l = 0;
    for (; l + Width <= n; l = static_cast<WORD>(l + Width)) {
        Vector<Width> x;
        Vector<Width> y;
        LoadLanes<Width>(x, rowP + l);
        LoadLanes<Width>(y, rowQ + l);
        const Vector<Width> newX = c * x - s * y;
        StoreLanes<Width>(rowP + l, newX);
        StoreLanes<Width>(rowQ + l, s * x + c * y);
#pragma GCC unroll 8
        for (int lane = 0; lane < Width; ++lane)
            a[l + lane][p] = newX[lane];
    }
    for (; l < n; ++l) {
        const double x = rowP[l];
        const double y = rowQ[l];
        const double newX = c * x - s * y;
        rowP[l] = newX;
        rowQ[l] = s * x + c * y;
        a[l][p] = newX;
    }
}

// Two rotations of the same q, (p, q) by (c, s) and then (r, q) by (c2, s2),
// in one pass over rows p, q and r: each entry of row q gets the first
// rotation and then the second, from registers, as the two passes would give
// it.  Columns p, r and q of the three rows come out as no use (the second
// rotation reads there what the first leaves in them); the caller sets them.
template <int Width>
[[gnu::always_inline]] inline void RotateMatrixRowsTwice(double** a, WORD n, WORD p, WORD r, WORD q, double c,
                                                         double s, double c2, double s2)
{
    double* rowP = a[p];
    double* rowR = a[r];
    double* rowQ = a[q];
    WORD l = 0;
    for (; l + Width <= n; l = static_cast<WORD>(l + Width)) {
        Vector<Width> x;
        Vector<Width> y;
        Vector<Width> z;
        LoadLanes<Width>(x, rowP + l);
        LoadLanes<Width>(y, rowQ + l);
        LoadLanes<Width>(z, rowR + l);
        const Vector<Width> newX = c * x - s * y;
        const Vector<Width> midY = s * x + c * y;
        const Vector<Width> newZ = c2 * z - s2 * midY;
        StoreLanes<Width>(rowP + l, newX);
        StoreLanes<Width>(rowR + l, newZ);
        StoreLanes<Width>(rowQ + l, s2 * z + c2 * midY);
#pragma GCC unroll 8
        for (int lane = 0; lane < Width; ++lane) {
            a[l + lane][p] = newX[lane];
            a[l + lane][r] = newZ[lane];
        }
    }
    for (; l < n; ++l) {
        const double x = rowP[l];
        const double y = rowQ[l];
        const double z = rowR[l];
        const double newX = c * x - s * y;
        const double midY = s * x + c * y;
        const double newZ = c2 * z - s2 * midY;
        rowP[l] = newX;
        rowR[l] = newZ;
        rowQ[l] = s2 * z + c2 * midY;
        a[l][p] = newX;
        a[l][r] = newZ;
    }
}

// The eigenvectors p, r and q given the two rotations as RotateRows would,
// one after the other.
template <int Width>
[[gnu::always_inline]] inline void RotateRowsTwice(double* __restrict x, double* __restrict z,
                                                   double* __restrict y, WORD n, double c, double s, double c2,
                                                   double s2)
{
    WORD l = 0;
    for (; l + Width <= n; l = static_cast<WORD>(l + Width)) {
        Vector<Width> oldX;
        Vector<Width> oldY;
        Vector<Width> oldZ;
        LoadLanes<Width>(oldX, x + l);
        LoadLanes<Width>(oldY, y + l);
        LoadLanes<Width>(oldZ, z + l);
        const Vector<Width> midY = s * oldX + c * oldY;
        StoreLanes<Width>(x + l, c * oldX - s * oldY);
        StoreLanes<Width>(z + l, c2 * oldZ - s2 * midY);
        StoreLanes<Width>(y + l, s2 * oldZ + c2 * midY);
    }
    for (; l < n; ++l) {
        RotatePair(x[l], y[l], c, s);
        RotatePair(z[l], y[l], c2, s2);
    }
}

// Both rotations in pairs in SSE2's registers, four in AVX2's, eight in
// AVX-512's.
void RotateRowsPlain(double* x, double* y, WORD n, double c, double s)
{
    RotateRows<2>(x, y, n, c, s);
}

[[gnu::always_inline]] inline void RotateMatrixRowsPlain(double** a, WORD n, WORD p, WORD q, double c, double s)
{
    RotateMatrixRows<2>(a, n, p, q, c, s);
}

void RotateMatrixRowsTwicePlain(double** a, WORD n, WORD p, WORD r, WORD q, double c, double s, double c2,
                                double s2)
{
    RotateMatrixRowsTwice<2>(a, n, p, r, q, c, s, c2, s2);
}

void RotateRowsTwicePlain(double* x, double* z, double* y, WORD n, double c, double s, double c2, double s2)
{
    RotateRowsTwice<2>(x, z, y, n, c, s, c2, s2);
}

#ifdef ZANTIQ_WIDE_VECTORS
__attribute__((target("avx2"))) void RotateRowsAvx2(double* x, double* y, WORD n, double c, double s)
{
    RotateRows<4>(x, y, n, c, s);
}

__attribute__((target("avx2"))) void RotateMatrixRowsAvx2(double** a, WORD n, WORD p, WORD q, double c,
                                                          double s)
{
    RotateMatrixRows<4>(a, n, p, q, c, s);
}

__attribute__((target("avx512f"))) void RotateRowsAvx512(double* x, double* y, WORD n, double c, double s)
{
    RotateRows<8>(x, y, n, c, s);
}

__attribute__((target("avx512f"))) void RotateMatrixRowsAvx512(double** a, WORD n, WORD p, WORD q, double c,
                                                              double s)
{
    RotateMatrixRows<8>(a, n, p, q, c, s);
}

__attribute__((target("avx2"))) void RotateMatrixRowsTwiceAvx2(double** a, WORD n, WORD p, WORD r, WORD q,
                                                               double c, double s, double c2, double s2)
{
    RotateMatrixRowsTwice<4>(a, n, p, r, q, c, s, c2, s2);
}

__attribute__((target("avx2"))) void RotateRowsTwiceAvx2(double* x, double* z, double* y, WORD n, double c,
                                                         double s, double c2, double s2)
{
    RotateRowsTwice<4>(x, z, y, n, c, s, c2, s2);
}

__attribute__((target("avx512f"))) void RotateMatrixRowsTwiceAvx512(double** a, WORD n, WORD p, WORD r, WORD q,
                                                                   double c, double s, double c2, double s2)
{
    RotateMatrixRowsTwice<8>(a, n, p, r, q, c, s, c2, s2);
}

__attribute__((target("avx512f"))) void RotateRowsTwiceAvx512(double* x, double* z, double* y, WORD n, double c,
                                                             double s, double c2, double s2)
{
    RotateRowsTwice<8>(x, z, y, n, c, s, c2, s2);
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
        RotateRowsPlain(x, y, n, c, s);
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
        RotateMatrixRowsPlain(a, n, p, q, c, s);
        return;
    }
}

void RotateMatrixRowsTwiceOn(VectorPath path, double** a, WORD n, WORD p, WORD r, WORD q, double c, double s,
                             double c2, double s2)
{
    switch (path) {
#ifdef ZANTIQ_WIDE_VECTORS
    case VectorPath::kAvx512:
        RotateMatrixRowsTwiceAvx512(a, n, p, r, q, c, s, c2, s2);
        return;
    case VectorPath::kAvx2:
        RotateMatrixRowsTwiceAvx2(a, n, p, r, q, c, s, c2, s2);
        return;
#endif
    default:
        RotateMatrixRowsTwicePlain(a, n, p, r, q, c, s, c2, s2);
        return;
    }
}

void RotateRowsTwiceOn(VectorPath path, double* x, double* z, double* y, WORD n, double c, double s, double c2,
                       double s2)
{
    switch (path) {
#ifdef ZANTIQ_WIDE_VECTORS
    case VectorPath::kAvx512:
        RotateRowsTwiceAvx512(x, z, y, n, c, s, c2, s2);
        return;
    case VectorPath::kAvx2:
        RotateRowsTwiceAvx2(x, z, y, n, c, s, c2, s2);
        return;
#endif
    default:
        RotateRowsTwicePlain(x, z, y, n, c, s, c2, s2);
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

// The pair's own entries after its rotation, from a[p][p], a[q][q] and
// a[p][q] before it, in the plain loops' order: a[p][p] and a[p][q] as the
// last step down the columns, a[q][q], a[p][p] again, then a[p][q] and
// a[q][q] as the first step along the rows.
struct PairEntries {
    double pp;
    double pq;
    double qq;
};
[[gnu::always_inline]] inline PairEntries RotatedPair(double app, double aqq, double apq, double c, double s)
{
    double pp = c * app - s * apq;
    const double pq = s * app + c * apq;
    const double qq = c * aqq + s * apq;
    pp = c * pp - s * (c * apq - s * aqq);
    return {pp, c * pq - s * qq, s * pq + c * qq};
}

// Applies the rotation of the pair (p, q) to the matrix, its upper triangle
// and the mirror image below (column q left to CopyRowIntoColumn), and to
// the eigenvectors p and q, rows of `vectors`; `apq` is a[p][q] before it.
[[gnu::always_inline]] inline void Rotate(double** a, double** vectors, WORD n, WORD p, WORD q, double c, double s,
                                          double apq,
            VectorPath path)
{
    const double app = a[p][p];
    const double aqq = a[q][q];
    // Every other entry of the two rows: a[p][l] with the upper triangle's
    // a[l][q] (or a[q][l]), as the plain loops pair them.
    RotateMatrixRowsOn(path, a, n, p, q, c, s);
    const PairEntries pair = RotatedPair(app, aqq, apq, c, s);
    a[p][p] = pair.pp;
    a[p][q] = pair.pq;
    a[q][p] = pair.pq;
    a[q][q] = pair.qq;
    RotateRowsOn(path, vectors[p], vectors[q], n, c, s);
}

// The rotations of (p, q) and then (r, q), p < r < q, as Rotate twice would
// apply them, in one pass; `apq` is a[q][p] before the first and `arq`
// a[q][r] after it, as the first leaves it.
void RotateTwice(double** a, double** vectors, WORD n, WORD p, WORD r, WORD q, double c, double s, double c2,
                 double s2, double apq, double arq, VectorPath path)
{
    const double app = a[p][p];
    const double aqq = a[q][q];
    const double arr = a[r][r];
    const double apr = a[p][r];
    const double aqr = a[q][r];
    RotateMatrixRowsTwiceOn(path, a, n, p, r, q, c, s, c2, s2);
    // The first pair's entries, as Rotate sets them.
    const PairEntries first = RotatedPair(app, aqq, apq, c, s);
    // Column p of row r, as the first rotation's mirror left it, and then
    // the second rotation's step at p of rows r and q.
    const double rp = c * apr - s * aqr;
    const double newRp = c2 * rp - s2 * first.pq;
    const double newQp = s2 * rp + c2 * first.pq;
    // The second pair's entries, from a[q][q] as the first left it.
    const PairEntries second = RotatedPair(arr, first.qq, arq, c2, s2);
    a[p][p] = first.pp;
    a[p][q] = first.pq;
    a[p][r] = newRp;
    a[r][p] = newRp;
    a[r][r] = second.pp;
    a[r][q] = second.pq;
    a[q][p] = newQp;
    a[q][r] = second.pq;
    a[q][q] = second.qq;
    RotateRowsTwiceOn(path, vectors[p], vectors[r], vectors[q], n, c, s, c2, s2);
}

// The eigenvectors' start: the identity.
void SetIdentity(double** vectors, WORD n)
{
    for (WORD i = 0; i < n; ++i) {
        for (WORD j = 0; j < n; ++j)
            vectors[i][j] = (i == j) ? 1.0 : 0.0;
    }
}

// The largest magnitude of the upper triangle, the diagonal with it.
double LargestUpperMagnitude(double** a, WORD n)
{
    double amax = 0.0;
    for (WORD r = 0; r < n; ++r) {
        for (WORD c = r; c < n; ++c)
            amax = std::fmax(amax, std::fabs(a[r][c]));
    }
    return amax;
}

// The rotation that zeroes a[p][q] = apq, delta being a[q][q] - a[p][p]:
// false, and the entry left unchanged rather than zeroed, when it is too
// small to matter beside delta; the 45-degree rotation when delta is too
// small to matter beside it.
bool RotationFor(double apq, double delta, double& c, double& s)
{
    if (std::fabs(delta) * kEpsilon >= std::fabs(apq))
        return false;
    if (std::fabs(apq) * kTenthEpsilon >= std::fabs(delta)) {
        c = kHalfRoot;
        s = kHalfRoot;
    } else {
        double x = apq / delta;
        double h = 0.25 / std::sqrt(x * x + 0.25);
        c = std::sqrt(h + 0.5);
        s = (x / c) * 2.0 * h;
    }
    return true;
}

// The cyclic sweeps over the pairs (p, q), column by column, each pair
// above the threshold rotated and its square taken from S, until a sweep
// rotates none or kMaxJacobiSweeps have run; the number of rotations.  The
// matrix is mirrored and its largest magnitude `amax` is above 0.
template <bool Paired>
WORD RunSweeps(double** a, double** vectors, WORD n, double amax, VectorPath path)
{
    WORD rotations = 0;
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
                double c;
                double s;
                if (!RotationFor(apq, a[q][q] - a[p][p], c, s))
                    continue;
                quiet = false;
                double scaled = apq / amax;
                sum -= scaled * scaled;
                // The next pair of q that this rotation leaves above the
                // threshold, found from the values it leaves in row q, so
                // that the two run in one pass; none when S is to be
                // recomputed after this one.
                WORD r = q;
                double arq = 0.0;
                double c2 = 0.0;
                double s2 = 0.0;
                const bool paired = Paired && !(sum < target);
                if (paired) {
                    threshold = amax * std::sqrt(sum / divisor);
                    const double qq = RotatedPair(a[p][p], a[q][q], apq, c, s).qq;
                    for (r = static_cast<WORD>(p + 1); r < q; ++r) {
                        arq = s * a[p][r] + c * a[q][r];
                        if (std::fabs(arq) > threshold && RotationFor(arq, qq - a[r][r], c2, s2))
                            break;
                    }
                }
                if (r == q) {
                    Rotate(a, vectors, n, p, q, c, s, apq, path);
                    ++rotations;
                    // The later pairs of q, all searched, are all skipped.
                    if (paired)
                        break;
                } else {
                    RotateTwice(a, vectors, n, p, r, q, c, s, c2, s2, apq, arq, path);
                    rotations = static_cast<WORD>(rotations + 2);
                    p = r;
                    scaled = arq / amax;
                    sum -= scaled * scaled;
                }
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
    return rotations;
}

}  // namespace

WORD JacobiEigen(double** a, double** vectors, double* d, WORD n)
{
    SetIdentity(vectors, n);
    double amax = LargestUpperMagnitude(a, n);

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

    // An all-zero matrix is already diagonal; scaling by amax would be 0/0.
    WORD rotations = 0;
    if (amax > 0.0) {
        rotations = n >= kPairedFrom ? RunSweeps<true>(a, vectors, n, amax, path)
                                     : RunSweeps<false>(a, vectors, n, amax, path);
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
