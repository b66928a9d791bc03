// The symmetric eigen-solver: cyclic Jacobi rotations with a threshold that
// shrinks with the off-diagonal part (after Rutishauser's threshold Jacobi,
// Handbook for Automatic Computation II, contribution II/1).  The threshold
// is amax x sqrt(S / D), S the running sum of the squared, amax-scaled
// entries above the diagonal; S is recomputed in full only when it has
// fallen below 100 epsilon times its last full value.
#include "numerics.h"

#include <cmath>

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

// Applies the rotation of the pair (p, q) to the upper triangle of a and to
// the eigenvectors p and q, rows of `vectors`; `apq` is a[p][q] before it.
void Rotate(double** a, double** vectors, WORD n, WORD p, WORD q, double c, double s, double apq)
{
    double aqq = a[q][q];
    for (WORD k = 0; k <= p; ++k)
        RotatePair(a[k][p], a[k][q], c, s);
    for (WORD r = static_cast<WORD>(p + 1); r < q; ++r)
        RotatePair(a[p][r], a[r][q], c, s);
    a[q][q] = c * aqq + s * apq;
    a[p][p] = c * a[p][p] - s * (c * apq - s * aqq);
    for (WORD l = q; l < n; ++l)
        RotatePair(a[p][l], a[q][l], c, s);
    double* vp = vectors[p];
    double* vq = vectors[q];
    for (WORD l = 0; l < n; ++l)
        RotatePair(vp[l], vq[l], c, s);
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
                    double apq = a[p][q];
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
                    Rotate(a, vectors, n, p, q, c, s, apq);
                    ++rotations;

                    double scaled = apq / amax;
                    sum -= scaled * scaled;
                    if (sum < target) {
                        sum = ScaledOffDiagonalSum(a, n, amax);
                        target = sum * kHundredEpsilon;
                    }
                    threshold = amax * std::sqrt(sum / divisor);
                }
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
        for (WORD i = 0; i < n; ++i)
            d[i] = std::ldexp(d[i], -scale);
    }
    return rotations;
}

}  // namespace zantiq::numerics
