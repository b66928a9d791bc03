// MODENSITY: charges and bond orders with known answers, the order of the
// sums to the last bit on every vector path, the argument checks, the capacity, and every
// allocation failing in turn.
#include "addin_fixture.h"
#include "vector_paths.h"

#include <cmath>
#include <cstring>
#include <random>

namespace zantiq::testing {
namespace {

using bridge::ErrorResult;

class MODensityTest : public AddinTest {
protected:
    // The density of the n x n coefficients `c` with the occupations as a row.
    XLOPER* Run(WORD n, const std::vector<double>& c, const std::vector<double>& occupancy)
    {
        FpArgument coefficients(n, n, c);
        FpArgument occupations(1, n, occupancy);
        return MODENSITY(coefficients.get(), occupations.get());
    }
};

TEST_F(MODensityTest, TwoOrbitalsGiveTheKnownMatrixForARowOrAColumnOfOccupations)
{
    FpArgument c(2, 2, {1, 2, 3, 4});
    FpArgument row(1, 2, {1, 0.5});
    FpArgument column(2, 1, {1, 0.5});
    for (FpArgument* occupancy : {&row, &column}) {
        XLOPER* result = MODENSITY(c.get(), occupancy->get());
        ASSERT_NE(result, &ErrorResult);
        EXPECT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
        ASSERT_EQ(result->val.array.rows, 2);
        ASSERT_EQ(result->val.array.columns, 2);
        EXPECT_EQ(Number(result, 0, 0), 3.0);
        EXPECT_EQ(Number(result, 0, 1), 7.0);
        EXPECT_EQ(Number(result, 1, 0), 7.0);
        EXPECT_EQ(Number(result, 1, 1), 17.0);
        XLAUTOFREE(result);
    }
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(MODensityTest, OneOrbitalAndEmptyOrbitals)
{
    XLOPER* one = Run(1, {2}, {2});
    ASSERT_NE(one, &ErrorResult);
    EXPECT_EQ(Number(one, 0, 0), 8.0);
    XLAUTOFREE(one);

    OnEveryVectorPath([&] {
        XLOPER* empty = Run(3, {1, -2, 3, -4, 5, -6, 7, -8, 9}, {0, 0, 0});
        ASSERT_NE(empty, &ErrorResult);
        for (unsigned i = 0; i < 3; ++i) {
            for (unsigned j = 0; j < 3; ++j) {
                EXPECT_EQ(Number(empty, i, j), 0.0);
                EXPECT_FALSE(std::signbit(Number(empty, i, j))) << "+0, as 0.0 plus -0 gives";
            }
        }
        XLAUTOFREE(empty);
    });
}

// Each cell is 0.0 plus (C[j][k] C[i][k]) N[k] for k = 0, 1, ... in turn.
double DefinedCell(const std::vector<double>& c, const std::vector<double>& occupancy, unsigned n, unsigned i,
                   unsigned j)
{
    double sum = 0.0;
    for (unsigned k = 0; k < n; ++k)
        sum += (c[j * n + k] * c[i * n + k]) * occupancy[k];
    return sum;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Orders around the panel's width and the rows taken together, on the
// plain loops and on each wider path of the machine.
TEST_F(MODensityTest, EveryCellIsTheSumInIncreasingOrderToTheLastBit)
{
    OnEveryVectorPath([&] {
        std::mt19937 random(1939);
        std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
        std::uniform_int_distribution<int> occupation(0, 2);
        for (unsigned n : {2u, 3u, 5u, 7u, 8u, 9u, 13u, 17u, 80u}) {
            SCOPED_TRACE("order " + std::to_string(n));
            std::vector<double> c(n * n);
            for (double& x : c)
                x = coefficient(random) * std::ldexp(1.0, occupation(random) * 20 - 20);
            std::vector<double> occupancy(n);
            for (double& x : occupancy)
                x = occupation(random) * 0.7;
            XLOPER* result = Run(static_cast<WORD>(n), c, occupancy);
            ASSERT_NE(result, &ErrorResult);
            unsigned differing = 0;
            for (unsigned i = 0; i < n; ++i) {
                for (unsigned j = 0; j < n; ++j)
                    differing += !SameBits(Number(result, i, j), DefinedCell(c, occupancy, n, i, j));
            }
            EXPECT_EQ(differing, 0u);
            XLAUTOFREE(result);
        }
    });
}

// An empty orbital adds nothing, also where the product of its coefficients
// overflows the doubles (in doubles infinity times 0 would not be a number).
TEST_F(MODensityTest, EmptyOrbitalAddsNothingEvenWhereItsProductOverflows)
{
    XLOPER* result = Run(2, {1e200, 1, 1, 1}, {0, 1});
    ASSERT_NE(result, &ErrorResult);
    for (unsigned i = 0; i < 2; ++i) {
        for (unsigned j = 0; j < 2; ++j) {
            EXPECT_EQ(Cell(result, i, j).xltype, xltypeNum);
            EXPECT_EQ(Number(result, i, j), 1.0);
        }
    }
    XLAUTOFREE(result);
}

// The Hueckel orbitals of butadiene with its four pi electrons in the two
// lowest: every carbon carries charge 1, the bond orders are 2/sqrt(5) for
// the outer bonds and 1/sqrt(5) for the middle one.
TEST_F(MODensityTest, ButadieneHasTheKnownChargesAndBondOrders)
{
    FpArgument hueckel(4, 4, {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0});
    XLOPER* orbitals = DIAGONALIZE(hueckel.get());
    ASSERT_NE(orbitals, &ErrorResult);
    std::vector<double> cells;
    for (unsigned i = 0; i < 16; ++i)
        cells.push_back(orbitals->val.array.lparray[i].val.num);
    XLAUTOFREE(orbitals);

    XLOPER* result = Run(4, cells, {2, 2, 0, 0});
    ASSERT_NE(result, &ErrorResult);
    const double outer = 2 / std::sqrt(5.0);
    const double middle = 1 / std::sqrt(5.0);
    const double expected[4][4] = {
        {1, outer, 0, -middle}, {outer, 1, middle, 0}, {0, middle, 1, outer}, {-middle, 0, outer, 1}};
    for (unsigned i = 0; i < 4; ++i) {
        for (unsigned j = 0; j < 4; ++j)
            EXPECT_NEAR(Number(result, i, j), expected[i][j], 1e-14) << "cell " << i << ", " << j;
    }
    XLAUTOFREE(result);
}

struct BadArguments {
    const char* what;
    WORD cRows, cColumns;
    WORD occupancyRows, occupancyColumns;
};

TEST_F(MODensityTest, BadArgumentsShowMessage14BeforeAnyAllocation)
{
    const BadArguments cases[] = {
        {"3 occupations for 2 orbitals", 2, 2, 1, 3},
        {"a column of 3 occupations for 2 orbitals", 2, 2, 3, 1},
        {"occupations of 2 x 2", 2, 2, 2, 2},
        {"coefficients of 2 x 3", 2, 3, 1, 2},
        {"coefficients of 2 x 1", 2, 1, 2, 1},
        {"no coefficients", 0, 0, 1, 0},
    };
    const std::vector<double> values(9, 1.0);
    for (const BadArguments& bad : cases) {
        SCOPED_TRACE(bad.what);
        FpArgument c(bad.cRows, bad.cColumns, values);
        FpArgument occupancy(bad.occupancyRows, bad.occupancyColumns, values);
        EXPECT_EQ(MODENSITY(c.get(), occupancy.get()), &ErrorResult);
        ExpectOneMessage(bridge::kMsgMODensity);
        EXPECT_EQ(AllocationCount(), 0);
    }
}

TEST_F(MODensityTest, AtMost80OrbitalsFit)
{
    std::vector<double> c(81 * 81, 0.0);
    EXPECT_EQ(Run(81, c, std::vector<double>(81, 2.0)), &ErrorResult);
    ExpectOneMessageWith(bridge::kMsgResultTooLarge, {"81", "81"});
    EXPECT_EQ(AllocationCount(), 0) << "refused before anything was allocated";

    // The identity: the density is the diagonal of the occupations.
    c.assign(80 * 80, 0.0);
    std::vector<double> occupancy(80);
    for (unsigned i = 0; i < 80; ++i) {
        c[i * 80 + i] = 1.0;
        occupancy[i] = i % 3;
    }
    XLOPER* result = Run(80, c, occupancy);
    ASSERT_NE(result, &ErrorResult);
    EXPECT_EQ(result->val.array.rows, 80);
    for (unsigned i = 0; i < 80; ++i) {
        for (unsigned j = 0; j < 80; ++j)
            ASSERT_EQ(Number(result, i, j), i == j ? occupancy[i] : 0.0) << "cell " << i << ", " << j;
    }
    XLAUTOFREE(result);
}

TEST_F(MODensityTest, EveryAllocationFailureIsCleanlyRefused)
{
    ExpectCleanAllocationFailures([this] { return Run(2, {1, 2, 3, 4}, {1, 0.5}); });
}

}  // namespace
}  // namespace zantiq::testing
