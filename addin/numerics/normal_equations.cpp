// FormNormalEquations: N = Z^T Z and b = Z^T y of a least-squares fit, each
// entry a sum over the points in order.  Only the upper triangle of N is
// summed; each of its products z_k[i] z_k[j] is the product z_k[j] z_k[i]
// of its mirror entry, added in the same order, so the mirror copy has the
// bits the lower triangle's own sums would have.
//
// The plain loops take four points a pass over the whole triangle.  The
// AVX2 and AVX-512 forms (one kernel over the vectors of lanes.h) take the columns in blocks of four or eight (the
// last block of AVX-512 four or fewer in AVX2 registers), one
// register per row of a block: lane j of row i's register is the running
// sum of entry (i, j), and for each point in turn it adds z_k[j] (the
// point's row of Z, loaded) times z_k[i] (broadcast); the lanes past a
// block's last column sum what lies there and are never stored.  A group of up to six
// or eight rows runs through all the points with its sums in registers, the
// right side b as one more row (z_k[j] times y_k).  A lane never holds two
// parts of one sum, so every entry is the same sum in the same order.  A
// block's rows reach down to its last column; their lanes left of the
// diagonal hold the mirror entries' sums (the same products in the same
// order), which the mirror copy writes again with the same bits.
#include "numerics.h"

#include "lanes.h"

#include <algorithm>

namespace zantiq::numerics {

namespace {

// The upper triangle and b in the plain loops.
void PlainSums(const double* design, const double* y, std::size_t n, std::size_t terms, double* normal,
               double* rhs)
{
    std::fill(normal, normal + terms * terms, 0.0);
    std::fill(rhs, rhs + terms, 0.0);
    // Four points a pass, so that each entry is loaded and stored once for
    // four products; every sum still runs one product at a time.
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const double* z0 = design + k * terms;
        const double* z1 = z0 + terms;
        const double* z2 = z1 + terms;
        const double* z3 = z2 + terms;
        for (std::size_t i = 0; i < terms; ++i) {
            const double c0 = z0[i];
            const double c1 = z1[i];
            const double c2 = z2[i];
            const double c3 = z3[i];
            double* ni = normal + i * terms;
            for (std::size_t j = i; j < terms; ++j)
                ni[j] = (((ni[j] + z0[j] * c0) + z1[j] * c1) + z2[j] * c2) + z3[j] * c3;
            rhs[i] = (((rhs[i] + c0 * y[k]) + c1 * y[k + 1]) + c2 * y[k + 2]) + c3 * y[k + 3];
        }
    }
    for (; k < n; ++k) {
        const double* zk = design + k * terms;
        for (std::size_t i = 0; i < terms; ++i) {
            const double c = zk[i];
            double* ni = normal + i * terms;
            for (std::size_t j = i; j < terms; ++j)
                ni[j] += zk[j] * c;
            rhs[i] += c * y[k];
        }
    }
}

#ifdef ZANTIQ_WIDE_VECTORS
// Adds point k's products to a group's sums: z (the point's columns of the
// block, read from `at`) times each row's z_k[row + r], then times y_k for b.
template <int Width, int Rows, bool WithY>
[[gnu::always_inline]] inline void AddPoint(Vector<Width> (&sums)[Rows + (WithY ? 1 : 0)],
                                            const double* at, const double* ck, double yk)
{
    Vector<Width> z;
    LoadLanes<Width>(z, at);
#pragma GCC unroll 8
    for (int r = 0; r < Rows; ++r)
        sums[r] = sums[r] + z * ck[r];
    if constexpr (WithY)
        sums[Rows] = sums[Rows] + z * yk;
}

// One group of a column block: the sums of columns first .. first + width - 1
// for the `Rows` rows from `row` on, and for b when WithY, Width lanes a
// register.  The points whose Width lanes from column `first` lie inside the
// design matrix are loaded whole, the lanes past the block's width summed
// but never stored; the last few from a copy of the block's columns alone.
template <int Width, int Rows, bool WithY>
[[gnu::always_inline]] inline void Group(const double* design, const double* y, std::size_t n,
                                         std::size_t terms, std::size_t first, std::size_t width, std::size_t row,
                                         double* normal, double* rhs)
{
    Vector<Width> sums[Rows + (WithY ? 1 : 0)] = {};
    const std::size_t size = n * terms;
    std::size_t whole = first + Width <= size ? (size - first - Width) / terms + 1 : 0;
    if (whole > n)
        whole = n;
    const double* zk = design + first;
    const double* ck = design + row;
    std::size_t k = 0;
    for (; k < whole; ++k, zk += terms, ck += terms)
        AddPoint<Width, Rows, WithY>(sums, zk, ck, WithY ? y[k] : 0.0);
    for (; k < n; ++k, zk += terms, ck += terms) {
        double block[Width] = {};
        for (std::size_t j = 0; j < width; ++j)
            block[j] = zk[j];
        AddPoint<Width, Rows, WithY>(sums, block, ck, WithY ? y[k] : 0.0);
    }
    // A group of b alone has no rows (GCC's checks at low optimisation
    // would see the empty loop's stores).
    if constexpr (Rows > 0) {
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r)
            StoreFirstLanes<Width>(normal + (row + r) * terms + first, sums[r], width);
    }
    if constexpr (WithY)
        StoreFirstLanes<Width>(rhs + first, sums[Rows], width);
}

// The group in AVX2's registers, four lanes, and in AVX-512's, eight.
template <int Rows, bool WithY>
__attribute__((target("avx2"))) void GroupAvx2(const double* design, const double* y, std::size_t n,
                                               std::size_t terms, std::size_t first, std::size_t width,
                                               std::size_t row, double* normal, double* rhs)
{
    Group<4, Rows, WithY>(design, y, n, terms, first, width, row, normal, rhs);
}

template <int Rows, bool WithY>
__attribute__((target("avx512f"))) void GroupAvx512(const double* design, const double* y, std::size_t n,
                                                   std::size_t terms, std::size_t first, std::size_t width,
                                                   std::size_t row, double* normal, double* rhs)
{
    Group<8, Rows, WithY>(design, y, n, terms, first, width, row, normal, rhs);
}

// A group's instance, by whether it sums b and by its count of rows (a
// group without b has at least one).
using GroupSums = void (*)(const double* design, const double* y, std::size_t n, std::size_t terms,
                           std::size_t first, std::size_t width, std::size_t row, double* normal, double* rhs);

// At most six sums a group in AVX2's sixteen registers, eight in AVX-512's
// thirty-two: enough to keep the adders busy while each sum waits on its
// last add.
constexpr int kAvx2GroupSums = 6;
constexpr int kAvx512GroupSums = 8;

constexpr GroupSums kAvx2Groups[2][kAvx2GroupSums + 1] = {
    {nullptr, GroupAvx2<1, false>, GroupAvx2<2, false>, GroupAvx2<3, false>, GroupAvx2<4, false>,
     GroupAvx2<5, false>, GroupAvx2<6, false>},
    {GroupAvx2<0, true>, GroupAvx2<1, true>, GroupAvx2<2, true>, GroupAvx2<3, true>, GroupAvx2<4, true>,
     GroupAvx2<5, true>, GroupAvx2<6, true>},
};

constexpr GroupSums kAvx512Groups[2][kAvx512GroupSums + 1] = {
    {nullptr, GroupAvx512<1, false>, GroupAvx512<2, false>, GroupAvx512<3, false>,
     GroupAvx512<4, false>, GroupAvx512<5, false>, GroupAvx512<6, false>, GroupAvx512<7, false>,
     GroupAvx512<8, false>},
    {GroupAvx512<0, true>, GroupAvx512<1, true>, GroupAvx512<2, true>, GroupAvx512<3, true>,
     GroupAvx512<4, true>, GroupAvx512<5, true>, GroupAvx512<6, true>, GroupAvx512<7, true>,
     GroupAvx512<8, true>},
};

// The sums of one block of `width` columns from `first` on: its rows 0 ..
// its last column, then b, shared out in order among as few groups of at
// most MaxSums sums as will hold them, as evenly as they go.
template <int MaxSums>
void BlockSums(const GroupSums (&groups)[2][MaxSums + 1], const double* design, const double* y, std::size_t n,
               std::size_t terms, std::size_t first, std::size_t width, double* normal, double* rhs)
{
    const std::size_t sums = first + width + 1;
    const std::size_t count = (sums + MaxSums - 1) / MaxSums;
    std::size_t row = 0;
    for (std::size_t g = 1; g <= count; ++g) {
        const bool withY = g == count;
        const std::size_t end = withY ? sums - 1 : g * sums / count;
        groups[withY ? 1 : 0][end - row](design, y, n, terms, first, width, row, normal, rhs);
        row = end;
    }
}

// The upper triangle (and the lanes left of the diagonal in each block) and
// b: in blocks of four columns in AVX2 registers; in AVX-512 in blocks of
// eight, the last one of four or fewer columns in AVX2 registers, which
// cost half as much.
void WideSums(VectorPath path, const double* design, const double* y, std::size_t n, std::size_t terms,
              double* normal, double* rhs)
{
    std::size_t first = 0;
    if (path == VectorPath::kAvx512) {
        for (; first + 4 < terms; first += 8)
            BlockSums<kAvx512GroupSums>(kAvx512Groups, design, y, n, terms, first, std::min<std::size_t>(8, terms - first), normal,
                      rhs);
    }
    for (; first < terms; first += 4)
        BlockSums<kAvx2GroupSums>(kAvx2Groups, design, y, n, terms, first, std::min<std::size_t>(4, terms - first), normal, rhs);
}
#endif

}  // namespace

void FormNormalEquations(const double* design, const double* y, std::size_t n, std::size_t terms, double* normal,
                         double* rhs)
{
    switch (ActiveVectorPath()) {
#ifdef ZANTIQ_WIDE_VECTORS
    case VectorPath::kAvx512:
    case VectorPath::kAvx2:
        WideSums(ActiveVectorPath(), design, y, n, terms, normal, rhs);
        break;
#endif
    default:
        PlainSums(design, y, n, terms, normal, rhs);
        break;
    }
    for (std::size_t i = 0; i < terms; ++i) {
        for (std::size_t j = i + 1; j < terms; ++j)
            normal[j * terms + i] = normal[i * terms + j];
    }
}

}  // namespace zantiq::numerics
