// DIAGONALIZE and its eigen-solver: the argument checks, the hand-made
// cases with known answers, properties on random symmetric matrices, the
// solver's bits against the plain loops over the upper triangle on every
// vector path, the matrices that would divide 0 by 0 or never come to rest,
// and every allocation failing in turn.
#include "numerics.h"
#include "addin_fixture.h"
#include "vector_paths.h"

#include <cmath>
#include <cstring>
#include <random>

namespace zantiq::testing {
namespace {

using bridge::ErrorResult;

// The solver's own answer for a 2 x 2 matrix given row after row.
struct Solved2x2 {
    // Runs the solver as part of construction. The default initialisers of `a` and `v` run before
    // this body, so the row pointers are already set when JacobiEigen gets them. The list may hold
    // at most four numbers, since it is copied into a fixed array of four.
    explicit Solved2x2(std::initializer_list<double> matrix)
    {
        std::copy(matrix.begin(), matrix.end(), values);
        rotations = numerics::JacobiEigen(a, v, d, 2);
    }
    // Holds the input at first. The solver rotates it in place, so after construction it no longer
    // is the matrix that was passed in.
    double values[4];
    // These pointers lead into this same object, as do those of `v`. A copied Solved2x2 would
    // still point at the arrays of its source.
    double* a[2] = {values, values + 2};
    double vectors[4];
    double* v[2] = {vectors, vectors + 2};
    double d[2];
    WORD rotations;
};

// Refusals are recognised by address: the tests compare the returned pointer with &ErrorResult.
// Any other result has to go back through XLAUTOFREE once it has been checked.
class DiagonalizeTest : public AddinTest {
protected:
    // Diagonalizes `values` (n x n, row after row) and keeps the answer.
    XLOPER* Run(WORD n, const std::vector<double>& values)
    {
        // The argument is gone when Run returns, so the tests must look at the returned XLOPER
        // alone and not at the input.
        FpArgument matrix(n, n, values);
        return DIAGONALIZE(matrix.get());
    }
};

TEST_F(DiagonalizeTest, NonSquareOrEmptyArgumentShowsMessage8)
{
    FpArgument wide(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(DIAGONALIZE(wide.get()), &ErrorResult);
    ExpectOneMessage(bridge::kMsgMatrixNotSquare);
    EXPECT_EQ(ErrorResult.xltype, xltypeErr);
    EXPECT_EQ(ErrorResult.val.err, xlerrNA);

    // 0 x 0 counts as square by its dimensions, so it needs its own refusal; it shares the message
    // of the 2 x 3 case.
    FpArgument empty(0, 0);
    EXPECT_EQ(DIAGONALIZE(empty.get()), &ErrorResult);
    ExpectOneMessage(bridge::kMsgMatrixNotSquare);
}

TEST_F(DiagonalizeTest, OneByOneGivesOneAboveTheValue)
{
    // The answer has one row more than the matrix: eigenvectors stand in columns in the first n
    // rows and the eigenvalues in row n. For n = 1 that is 1 above 5.
    XLOPER* result = Run(1, {5});
    ASSERT_NE(result, &ErrorResult);
    EXPECT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
    EXPECT_EQ(result->val.array.rows, 2);
    EXPECT_EQ(result->val.array.columns, 1);
    EXPECT_EQ(Number(result, 0, 0), 1.0);
    EXPECT_EQ(Number(result, 1, 0), 5.0);
    XLAUTOFREE(result);
}

TEST_F(DiagonalizeTest, DiagonalMatrixMakesNoRotationAndSortsDescending)
{
    // With an off-diagonal entry of 0 the threshold is 0 too, and an entry equal to the threshold
    // is skipped. The order 3, 1 therefore comes from the final sort alone, which has to move the
    // eigenvectors along with the values.
    Solved2x2 solved({1, 0, 0, 3});
    EXPECT_EQ(solved.rotations, 0);
    EXPECT_EQ(solved.d[0], 3.0);
    EXPECT_EQ(solved.d[1], 1.0);
    // Eigenvector j is row j: (0, 1) with 3, then (1, 0) with 1.
    EXPECT_EQ(solved.vectors[0], 0.0);
    EXPECT_EQ(solved.vectors[1], 1.0);
    EXPECT_EQ(solved.vectors[2], 1.0);
    EXPECT_EQ(solved.vectors[3], 0.0);
}

TEST_F(DiagonalizeTest, EqualDiagonalTakesTheFortyFiveDegreeRotationExactly)
{
    // The diagonal's difference is 0, so c = s = 0.7071 is used without dividing by it. The
    // rotation leaves 1 at p and 3 at q, with rows (r, -r) and (r, r); the sort then swaps both
    // pairs.
    Solved2x2 solved({2, 1, 1, 2});
    EXPECT_EQ(solved.rotations, 1);
    EXPECT_NEAR(solved.d[0], 3.0, 4e-16 * 3);
    EXPECT_NEAR(solved.d[1], 1.0, 4e-16);
    // (r, r) with 3, then (r, -r) with 1, for r the square root of one half.
    const double root = std::sqrt(0.5);
    EXPECT_NEAR(solved.vectors[0], root, 1e-16);
    EXPECT_NEAR(solved.vectors[1], root, 1e-16);
    EXPECT_NEAR(solved.vectors[2], root, 1e-16);
    EXPECT_NEAR(solved.vectors[3], -root, 1e-16);
}

TEST_F(DiagonalizeTest, OnlyTheUpperTriangleIsRead)
{
    // Both matrices hold 4, 1, 2, then 3, 0.5, then 1 on and above the diagonal and differ below
    // it. The twelve cells compared are four rows of three: the eigenvectors and the eigenvalues.
    XLOPER* first = Run(3, {4, 1, 2, 99, 3, 0.5, -7, 1e9, 1});
    XLOPER* second = Run(3, {4, 1, 2, 0, 3, 0.5, 0, 0, 1});
    ASSERT_NE(first, &ErrorResult);
    ASSERT_NE(second, &ErrorResult);
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(first->val.array.lparray[i].val.num, second->val.array.lparray[i].val.num);
    XLAUTOFREE(first);
    XLAUTOFREE(second);
}

TEST_F(DiagonalizeTest, AllZeroMatrixGivesIdentityAndZeros)
{
    XLOPER* result = Run(3, std::vector<double>(9, 0.0));
    ASSERT_NE(result, &ErrorResult);
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j)
            EXPECT_EQ(Number(result, i, j), i == j ? 1.0 : 0.0);
        EXPECT_EQ(Number(result, 3, i), 0.0);
        EXPECT_FALSE(std::isnan(Number(result, 3, i)));
    }
    XLAUTOFREE(result);
}

// This matrix flips the sign of its off-diagonal residue at every sweep and
// never has a quiet one; the sweep limit ends it with what was reached.
TEST_F(DiagonalizeTest, CyclingMatrixEndsAtTheSweepLimit)
{
    // One unit in the last place below 3. The diagonal's difference of 2^-51, times 2^-52, is
    // 2^-103 and thus far below `off`, so the entry is not dismissed as negligible. The threshold
    // is off / sqrt(1.1), also below `off`, and so a rotation follows.
    const double low = 3.0 - std::ldexp(1.0, -51);
    const double off = 3.0 * std::ldexp(1.0, -57);
    EXPECT_EQ(Solved2x2({3.0, off, off, low}).rotations, numerics::kMaxJacobiSweeps) << "one rotation a sweep";

    // The same matrix through the worksheet function: reaching the limit is not an error, and the
    // eigenvalues still have to be sorted.
    XLOPER* result = Run(2, {3.0, off, off, low});
    ASSERT_NE(result, &ErrorResult);
    EXPECT_NEAR(Number(result, 2, 0), 3.0, 1e-15);
    EXPECT_NEAR(Number(result, 2, 1), 3.0, 1e-15);
    EXPECT_GE(Number(result, 2, 0), Number(result, 2, 1));
    XLAUTOFREE(result);
}

TEST_F(DiagonalizeTest, ValueThatIsNotFiniteIsRefused)
{
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        EXPECT_EQ(Run(2, {1, bad, bad, 2}), &ErrorResult);
        ExpectOneMessage(bridge::kMsgMatrixNotSquare);
    }
    // Below the diagonal nothing is read, so nothing there is refused.
    XLOPER* result = Run(2, {1, 0, NAN, 2});
    ASSERT_NE(result, &ErrorResult);
    XLAUTOFREE(result);
}

TEST_F(DiagonalizeTest, LargestOrderIs80)
{
    // Order 81 would need 82 rows by 81 columns with the eigenvalue row, which are the two numbers
    // the message must show. Order 80 needs 81 by 80.
    std::vector<double> values(81 * 81, 0.0);
    EXPECT_EQ(Run(81, values), &ErrorResult);
    ExpectOneMessageWith(bridge::kMsgResultTooLarge, {"82", "81"});
    EXPECT_EQ(AllocationCount(), 0) << "refused before anything was allocated";

    // Shrinking keeps the first 6400 entries, all still 0, so just the diagonal has to be filled.
    // Its largest value, 79, comes last and must end up in the first column.
    values.resize(80 * 80);
    for (unsigned i = 0; i < 80; ++i)
        values[i * 80 + i] = i;
    XLOPER* result = Run(80, values);
    ASSERT_NE(result, &ErrorResult);
    EXPECT_EQ(result->val.array.rows, 81);
    EXPECT_EQ(Number(result, 80, 0), 79.0);
    XLAUTOFREE(result);
}

// Properties on random symmetric matrices of orders 1 to 20, and on
// matrices with repeated eigenvalues built from a chosen spectrum.
std::vector<double> RandomSymmetric(unsigned n, std::mt19937& random)
{
    // Draws the upper triangle row by row and stores each number in both places, so the matrix is
    // symmetric to the last bit.
    std::uniform_real_distribution<double> entry(-10.0, 10.0);
    std::vector<double> a(n * n);
    for (unsigned r = 0; r < n; ++r) {
        for (unsigned c = r; c < n; ++c)
            a[r * n + c] = a[c * n + r] = entry(random);
    }
    return a;
}

// Q diag(spectrum) Q^T for a random orthogonal Q (Gram-Schmidt).
std::vector<double> WithSpectrum(const std::vector<double>& spectrum, std::mt19937& random)
{
    unsigned n = static_cast<unsigned>(spectrum.size());
    std::normal_distribution<double> normal;
    std::vector<double> q(n * n);
    for (double& x : q)
        x = normal(random);
    // Column j loses its projection on each earlier column in turn, and each dot product is taken
    // from the already reduced column. Earlier columns have length 1 by then, so the projection
    // needs no division by their norm.
    for (unsigned j = 0; j < n; ++j) {
        for (unsigned k = 0; k < j; ++k) {
            double dot = 0;
            for (unsigned i = 0; i < n; ++i)
                dot += q[i * n + j] * q[i * n + k];
            for (unsigned i = 0; i < n; ++i)
                q[i * n + j] -= dot * q[i * n + k];
        }
        double norm = 0;
        for (unsigned i = 0; i < n; ++i)
            norm += q[i * n + j] * q[i * n + j];
        for (unsigned i = 0; i < n; ++i)
            q[i * n + j] /= std::sqrt(norm);
    }
    // Entry (r, c) and its mirror multiply the same factors in a different order and may round
    // differently. The result is symmetric up to rounding, and the solver takes the upper one of
    // the two.
    std::vector<double> a(n * n, 0.0);
    for (unsigned r = 0; r < n; ++r)
        for (unsigned c = 0; c < n; ++c)
            for (unsigned k = 0; k < n; ++k)
                a[r * n + c] += q[r * n + k] * spectrum[k] * q[c * n + k];
    return a;
}

void ExpectEigenDecomposition(const std::vector<double>& a, unsigned n, const XLOPER* result)
{
    // Starts at 1 so that a matrix of small entries is still checked against an absolute tolerance
    // and not one that shrinks towards 0.
    double scale = 1.0;
    for (double x : a)
        scale = std::max(scale, std::fabs(x));
    // 64 n times the spacing of doubles at 1, which allows for rounding that grows with the order:
    // about 2.8e-13 for n = 20.
    const double tolerance = 64 * n * 2.220446049250313e-16;
    for (unsigned j = 0; j < n; ++j) {
        double lambda = Number(result, n, j);
        if (j > 0) {
            EXPECT_LE(lambda, Number(result, n, j - 1)) << "eigenvalues descend";
        }
        // Taking k over all columns checks length 1 at k = j and right angles elsewhere. Without
        // it, a zero column would pass the A v = lambda v check below.
        for (unsigned k = 0; k < n; ++k) {
            double dot = 0;
            for (unsigned i = 0; i < n; ++i)
                dot += Number(result, i, j) * Number(result, i, k);
            EXPECT_NEAR(dot, j == k ? 1.0 : 0.0, tolerance) << "columns " << j << ", " << k;
        }
        for (unsigned i = 0; i < n; ++i) {
            double av = 0;
            for (unsigned k = 0; k < n; ++k)
                av += a[i * n + k] * Number(result, k, j);
            EXPECT_NEAR(av, lambda * Number(result, i, j), tolerance * scale) << "A v = lambda v";
        }
    }
}

TEST_F(DiagonalizeTest, RandomSymmetricMatricesDecompose)
{
    // One generator runs through all orders, so changing the loop's bounds or the draws changes
    // the later matrices as well. The checks rest on properties rather than stored numbers,
    // because the standard library's distributions may differ between implementations.
    std::mt19937 random(20261220);
    for (unsigned n = 1; n <= 20; ++n) {
        SCOPED_TRACE("order " + std::to_string(n));
        std::vector<double> a = RandomSymmetric(n, random);
        XLOPER* result = Run(static_cast<WORD>(n), a);
        ASSERT_NE(result, &ErrorResult);
        ExpectEigenDecomposition(a, n, result);
        XLAUTOFREE(result);
    }
}

TEST_F(DiagonalizeTest, RepeatedEigenvaluesAreFound)
{
    std::mt19937 random(7);
    const std::vector<std::vector<double>> spectra = {
        {2, 2, 2}, {5, 5, -1, -1}, {1, 1, 1, 0, 0, 3}, {1e-3, 1e3, 1e3, 1e-3, 7},
    };
    for (const auto& spectrum : spectra) {
        unsigned n = static_cast<unsigned>(spectrum.size());
        std::vector<double> a = WithSpectrum(spectrum, random);
        XLOPER* result = Run(static_cast<WORD>(n), a);
        ASSERT_NE(result, &ErrorResult);
        // Sorting through reverse iterators gives descending order, as in the result. The absolute
        // tolerance of 1e-9 below is sized for the largest eigenvalue used, 1e3.
        std::vector<double> expected = spectrum;
        std::sort(expected.rbegin(), expected.rend());
        for (unsigned j = 0; j < n; ++j)
            EXPECT_NEAR(Number(result, n, j), expected[j], 1e-12 * 1e3);
        ExpectEigenDecomposition(a, n, result);
        XLAUTOFREE(result);
    }
}

TEST_F(DiagonalizeTest, HueckelButadieneHasTheGoldenSpectrum)
{
    // The matrix links neighbours in a chain of four. Its eigenvalues are 2 cos(k pi / 5) for k =
    // 1 to 4, about 1.618, 0.618, -0.618 and -1.618.
    XLOPER* result = Run(4, {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0});
    ASSERT_NE(result, &ErrorResult);
    const double phi = (1 + std::sqrt(5.0)) / 2;
    const double expected[] = {phi, phi - 1, 1 - phi, -phi};
    for (unsigned j = 0; j < 4; ++j)
        EXPECT_NEAR(Number(result, 4, j), expected[j], 1e-14);
    XLAUTOFREE(result);
}

// The solver as the plain loops over the upper triangle: each rotation runs
// down columns p and q above the diagonal, along row p and down column q
// between them, and along rows p and q beyond q, then along the two
// eigenvector rows.  The solver must give these bits on every path.
namespace plain {

void RotatePair(double& x, double& y, double c, double s)
{
    // Both old values are needed for both results; writing x first and then using it for y would
    // not be a rotation.
    double oldX = x;
    double oldY = y;
    x = c * oldX - s * oldY;
    y = s * oldX + c * oldY;
}

double OffDiagonalSum(const std::vector<double>& a, unsigned n, double amax)
{
    // Entries are divided by amax before squaring, since the square of an entry near 2^999 would
    // overflow. The row-by-row order of the additions is part of the expected bits.
    double sum = 0.0;
    for (unsigned r = 0; r < n; ++r) {
        for (unsigned c = r + 1; c < n; ++c)
            sum += (a[r * n + c] / amax) * (a[r * n + c] / amax);
    }
    return sum;
}

struct Solution {
    std::vector<double> upper;  // the rotated matrix, 0 below the diagonal
    std::vector<double> vectors;
    std::vector<double> values;
    unsigned rotations = 0;
};

// Takes the matrix by value and rotates that copy. Sweeps visit the pairs p < q column by column
// and rotate those above a falling threshold, until a sweep makes no rotation or the limit is
// reached. The order of operations is what the comparison pins down, so an algebraically equal
// rewrite here can change the expected bits.
Solution Jacobi(std::vector<double> a, unsigned n)
{
    auto at = [&](unsigned r, unsigned c) -> double& { return a[r * n + c]; };
    Solution out;
    out.vectors.assign(n * n, 0.0);
    for (unsigned i = 0; i < n; ++i)
        out.vectors[i * n + i] = 1.0;
    double amax = 0.0;
    for (unsigned r = 0; r < n; ++r)
        for (unsigned c = r; c < n; ++c)
            amax = std::fmax(amax, std::fabs(at(r, c)));
    // A power of two brings extreme matrices into a range where differences and products neither
    // overflow nor sink into the subnormals. With ilogb(amax) = 1013 the scale is -14 and amax
    // lands in [2^999, 2^1000); a tiny amax lands in [1, 2). Other matrices keep scale 0.
    int scale = 0;
    if (n > 1 && amax >= 0x1p1000)
        scale = 999 - std::ilogb(amax);
    else if (n > 1 && amax > 0.0 && amax < 0x1p-900)
        scale = -std::ilogb(amax);
    for (unsigned r = 0; r < n; ++r)
        for (unsigned c = r; c < n; ++c)
            at(r, c) = std::ldexp(at(r, c), scale);
    amax = std::ldexp(amax, scale);
    // An all-zero matrix skips the sweeps, as the sum would divide by amax. A single entry has
    // nothing to rotate.
    if (n > 1 && amax > 0.0) {
        // This is 1.1 times the number of pairs, n (n - 1) / 2, so the threshold lies slightly
        // below the root mean square of the off-diagonal entries. With a fresh, nonzero sum at
        // least one entry exceeds it. For n = 2 and a single entry of 1 it is about 0.953.
        const double divisor = 0.55 * n * (n - 1);
        double sum = OffDiagonalSum(a, n, amax);
        double target = sum * 2.220446049250313e-14;
        double threshold = amax * std::sqrt(sum / divisor);
        for (int sweep = 0; sweep < numerics::kMaxJacobiSweeps; ++sweep) {
            bool quiet = true;
            for (unsigned q = 1; q < n; ++q) {
                for (unsigned p = 0; p < q; ++p) {
                    const double apq = at(p, q);
                    if (std::fabs(apq) <= threshold)
                        continue;
                    const double delta = at(q, q) - at(p, p);
                    // When the entry is this small beside the diagonal's difference, rotating
                    // would hardly change the eigenvalues. Skipping here leaves `quiet` alone, so
                    // such entries do not keep the sweeps going.
                    if (std::fabs(delta) * 2.220446049250313e-16 >= std::fabs(apq))
                        continue;
                    quiet = false;
                    // The 45-degree rotation stands when the diagonal entries are equal or nearly
                    // so; the test below also keeps a zero delta out of the division.
                    double c = 0.70710678118654752440;
                    double s = c;
                    if (std::fabs(apq) * 2.2204460492503132e-17 < std::fabs(delta)) {
                        // x is half the tangent of twice the angle and h is half its cosine, so
                        // the half-angle formulas give c and s. For apq = 1 and delta = 2: x =
                        // 0.5, h = 0.3536, c = 0.9239 and s = 0.3827, which is 22.5 degrees. s
                        // takes the sign of x.
                        const double x = apq / delta;
                        const double h = 0.25 / std::sqrt(x * x + 0.25);
                        c = std::sqrt(h + 0.5);
                        s = (x / c) * 2.0 * h;
                    }
                    // Kept because at(q, q) is overwritten before the update of at(p, p) uses the
                    // old value. `apq` is a copy for the same reason: the step k = p below changes
                    // that entry.
                    const double aqq = at(q, q);
                    for (unsigned k = 0; k <= p; ++k)
                        RotatePair(at(k, p), at(k, q), c, s);
                    // Between p and q, the column entry (r, p) would lie below the diagonal, so
                    // its mirror (p, r) is rotated in its place.
                    for (unsigned r = p + 1; r < q; ++r)
                        RotatePair(at(p, r), at(r, q), c, s);
                    // These two lines finish the rotation around the diagonal. The entry (q, p) is
                    // not stored, so its rotated value c * apq - s * aqq is formed on the spot
                    // from the saved numbers.
                    at(q, q) = c * aqq + s * apq;
                    at(p, p) = c * at(p, p) - s * (c * apq - s * aqq);
                    // Must follow the update of at(q, q), because l = q rotates (p, q) against it.
                    // The pivot is not set to 0 afterwards: whatever rounding leaves there stays
                    // and counts in later sums.
                    for (unsigned l = q; l < n; ++l)
                        RotatePair(at(p, l), at(q, l), c, s);
                    for (unsigned l = 0; l < n; ++l)
                        RotatePair(out.vectors[p * n + l], out.vectors[q * n + l], c, s);
                    ++out.rotations;
                    // A rotation moves the square of the pivot onto the diagonal and keeps the
                    // rest of the off-diagonal sum, so subtracting it replaces a full recount.
                    sum -= (apq / amax) * (apq / amax);
                    // Once the running sum has dropped by this factor, its leading digits have
                    // cancelled and it is counted afresh. A sum that rounding pushed below 0 is
                    // caught here as well, before the square root takes it.
                    if (sum < target) {
                        sum = OffDiagonalSum(a, n, amax);
                        target = sum * 2.220446049250313e-14;
                    }
                    threshold = amax * std::sqrt(sum / divisor);
                }
            }
            if (quiet)
                break;
        }
    }
    out.values.resize(n);
    for (unsigned i = 0; i < n; ++i)
        out.values[i] = at(i, i);
    // The sort works on row pointers, and this list is dropped after it; the entries in
    // out.vectors themselves have to be in order for the comparison. SortEigenPairs is the
    // program's own function, not a plain loop.
    std::vector<double*> rows(n);
    for (unsigned i = 0; i < n; ++i)
        rows[i] = out.vectors.data() + i * n;
    numerics::SortEigenPairs(rows.data(), out.values.data(), static_cast<WORD>(n));
    // Undoes the scaling. The sort does not touch this matrix, so its diagonal keeps the order the
    // rotations left, unlike `values`.
    out.upper.assign(n * n, 0.0);
    for (unsigned r = 0; r < n; ++r)
        for (unsigned c = r; c < n; ++c)
            out.upper[r * n + c] = std::ldexp(at(r, c), -scale);
    for (double& value : out.values)
        value = std::ldexp(value, -scale);
    return out;
}

}  // namespace plain

// The count of entries whose bits differ.
unsigned Differing(const double* a, const double* b, std::size_t count)
{
    // Compares bytes and not numbers, so 0.0 and -0.0 count as different although == calls them
    // equal.
    unsigned differing = 0;
    for (std::size_t i = 0; i < count; ++i)
        differing += std::memcmp(a + i, b + i, sizeof(double)) != 0;
    return differing;
}

// The solver's eigenvalues, eigenvectors, rotated upper triangle and
// rotation count against the plain loops' on the vector path in force.
void ExpectPlainLoopsBits(const std::vector<double>& a, unsigned n)
{
    const plain::Solution expected = plain::Jacobi(a, n);

    // The solver overwrites its matrix, and the caller's must stay as it was, so it gets a copy.
    std::vector<double> matrix = a;
    std::vector<double> vectors(n * n);
    std::vector<double> values(n);
    std::vector<double*> matrixRows(n);
    std::vector<double*> vectorRows(n);
    for (unsigned i = 0; i < n; ++i) {
        matrixRows[i] = matrix.data() + i * n;
        vectorRows[i] = vectors.data() + i * n;
    }
    const WORD rotations =
        numerics::JacobiEigen(matrixRows.data(), vectorRows.data(), values.data(), static_cast<WORD>(n));
    EXPECT_EQ(rotations, static_cast<WORD>(expected.rotations));
    EXPECT_EQ(Differing(values.data(), expected.values.data(), n), 0u) << "eigenvalues";
    EXPECT_EQ(Differing(vectors.data(), expected.vectors.data(), n * n), 0u) << "eigenvectors";
    // What lies below the diagonal is no part of the answer; it is cleared to match the zeros in
    // `upper`.
    for (unsigned r = 0; r < n; ++r)
        for (unsigned c = 0; c < r; ++c)
            matrix[r * n + c] = 0.0;
    EXPECT_EQ(Differing(matrix.data(), expected.upper.data(), n * n), 0u) << "rotated upper triangle";
}

TEST_F(DiagonalizeTest, SolverGivesThePlainLoopsBitsOnEveryVectorPath)
{
    struct Case {
        unsigned n;
        double scale;  // of the random entries
    };
    // The orders lie on both sides of 8 and go up to the largest accepted, 80. The last two cases,
    // with entries up to 10 times 2^1010 and 2^-1000, take the branches that scale down and up.
    const Case cases[] = {{2, 1}, {3, 1}, {5, 1}, {8, 1}, {9, 1}, {12, 1}, {17, 1}, {33, 1}, {80, 1},
                          {20, 0x1p1010}, {20, 0x1p-1000}};
    OnEveryVectorPath([&] {
        // Seeded inside the callback, so each vector path solves the same matrices.
        std::mt19937 random(1846);
        for (const Case& one : cases) {
            const unsigned n = one.n;
            SCOPED_TRACE("order " + std::to_string(n) + ", scale " + std::to_string(std::ilogb(one.scale)));
            std::vector<double> a = RandomSymmetric(n, random);
            for (double& x : a)
                x *= one.scale;
            ExpectPlainLoopsBits(a, n);
        }
    });
}

// From order 24 on, two rotations of the same q can run in one pass; these
// matrices make many such pairs, pairs next to each other and pairs far
// apart, 45-degree rotations from equal diagonals, rotations skipped between
// them, and the recomputation of S falling between two pairs.
TEST_F(DiagonalizeTest, PairedRotationsGiveThePlainLoopsBitsOnEveryVectorPath)
{
    // The failure trace prints the kind as its number, counted from 0 in this order: kEqualBlocks
    // shows as 3.
    enum class Kind { kRandom, kSmallIntegers, kSparse, kEqualBlocks, kRepeatedSpectrum, kHuge, kTiny };
    struct Case {
        unsigned n;
        Kind kind;
    };
    const Case cases[] = {{24, Kind::kRandom},        {25, Kind::kSmallIntegers}, {31, Kind::kSparse},
                          {40, Kind::kEqualBlocks},   {47, Kind::kRepeatedSpectrum}, {64, Kind::kSmallIntegers},
                          {79, Kind::kSparse},        {80, Kind::kEqualBlocks},   {80, Kind::kRepeatedSpectrum},
                          {33, Kind::kHuge},          {57, Kind::kTiny}};
    OnEveryVectorPath([&] {
        std::mt19937 random(1979);
        std::uniform_int_distribution<int> small(-2, 2);
        for (const Case& one : cases) {
            const unsigned n = one.n;
            SCOPED_TRACE("order " + std::to_string(n) + ", kind " + std::to_string(static_cast<int>(one.kind)));
            std::vector<double> a;
            if (one.kind == Kind::kRepeatedSpectrum) {
                std::vector<double> spectrum(n);
                // Eigenvalues 0, 1 and 2 in turn: order 47 has sixteen zeros, sixteen ones and
                // fifteen twos.
                for (unsigned i = 0; i < n; ++i)
                    spectrum[i] = static_cast<double>(i % 3);
                a = WithSpectrum(spectrum, random);
            } else {
                // Drawn for the kinds that overwrite it too; the draws still advance the
                // generator, so removing them would change the matrices that follow.
                a = RandomSymmetric(n, random);
                for (unsigned r = 0; r < n; ++r) {
                    for (unsigned c = r; c < n; ++c) {
                        // Writes go to the upper entry, and the end of the loop copies it to its
                        // mirror. kRandom matches no branch and keeps its entry. kEqualBlocks
                        // makes 4 x 4 blocks of ones on the diagonal; kHuge alternates between two
                        // magnitudes by the parity of r + c.
                        double& x = a[r * n + c];
                        if (one.kind == Kind::kSmallIntegers)
                            x = small(random);
                        else if (one.kind == Kind::kSparse)
                            x = r == c ? 1.0 : (small(random) == 0 ? 0.5 : 0.0);
                        else if (one.kind == Kind::kEqualBlocks)
                            x = r / 4 == c / 4 ? 1.0 : 0.0;
                        else if (one.kind == Kind::kHuge)
                            x *= (r + c) % 2 ? 0x1p1010 : 0x1p1000;
                        else if (one.kind == Kind::kTiny)
                            x *= 0x1p-1000;
                        a[c * n + r] = x;
                    }
                }
            }
            ExpectPlainLoopsBits(a, n);
        }
    });
}

TEST_F(DiagonalizeTest, EveryAllocationFailureIsCleanlyRefused)
{
    ExpectCleanAllocationFailures([this] { return Run(3, {2, 1, 0, 1, 2, 1, 0, 1, 2}); });
}

}  // namespace
}  // namespace zantiq::testing
