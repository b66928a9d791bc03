// Writes the seed corpus of the fuzz targets: make_seeds FOLDER writes
// FOLDER/<target>/<case> for every case below, in the encoding of
// fuzz_input.h.  The cases are the documented examples, the argument
// errors, the capacity limits and inputs known to have broken a rule.
#include "fuzz_input.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace zantiq::fuzz;

namespace {

// One file of the corpus. The table fills it by position, so the member order counts; a case that
// ends after its lambda gets no allocation failure.
struct Seed {
    // Becomes the folder name, so cases with the same target land side by side.
    const char* target;
    // Becomes the file name, and must be unique within its target, or the later case replaces the
    // earlier one.
    const char* name;
    // Writes the arguments in the order the target draws them. The SMOOTHWEIGHTS target draws Data
    // and then Weights, so its cases write Data first.
    std::function<void(Writer&)> arguments;
    // Number of the allocation that fails, counted from 1; 0 means none. With 4, the first three
    // succeed.
    long failing = 0;
    // Extends the failure to every later allocation, so 2 with true lets only the first one
    // succeed.
    bool persistent = false;
};

// An Fp call gives rows, columns, the leading values row by row and a fill for the remaining
// cells: Fp(2, 2, {2, 1, 1, 2}) names all four cells, Fp(4, 4, {}) none of its sixteen.
std::vector<Seed> Seeds()
{
    // Several capacity cases sit on either side of a limit. With four coefficients per interval,
    // 1639 knots make 1638 * 4 = 6552 cells and 1640 knots make 6556.
    return {
        // DIAGONALIZE(SymMat)
        {"diagonalize", "one-by-one", [](Writer& w) { w.Fp(1, 1, {5}); }},
        {"diagonalize", "two-by-two-45-degrees", [](Writer& w) { w.Fp(2, 2, {2, 1, 1, 2}); }},
        {"diagonalize", "diagonal", [](Writer& w) { w.Fp(2, 2, {1, 0, 0, 3}); }},
        {"diagonalize", "three-by-three", [](Writer& w) { w.Fp(3, 3, {4, 1, 2, 1, 3, 0.5, 2, 0.5, 1}); }},
        {"diagonalize", "all-zero", [](Writer& w) { w.Fp(4, 4, {}); }},
        {"diagonalize", "not-square", [](Writer& w) { w.Fp(2, 3, {1, 2, 3, 4, 5, 6}); }},
        {"diagonalize", "no-cells", [](Writer& w) { w.Fp(0, 0, {}); }},
        {"diagonalize", "capacity-80", [](Writer& w) { w.Fp(80, 80, {}, kFillNoise); }},
        {"diagonalize", "capacity-81", [](Writer& w) { w.Fp(81, 81, {}, kFillNoise); }},
        {"diagonalize", "second-allocation-fails", [](Writer& w) { w.Fp(3, 3, {}, kFillNoise); }, 2},
        {"diagonalize", "known-1e308-overflow", [](Writer& w) { w.Fp(2, 2, {1e308, 1e308, 1e308, -1e308}); }},

        // MODENSITY(Coefficients, Occupancy)
        {"mo_density", "two-orbitals", [](Writer& w) { w.Fp(2, 2, {1, 2, 3, 4}); w.Fp(1, 2, {1, 0.5}); }},
        {"mo_density", "occupancy-column", [](Writer& w) { w.Fp(2, 2, {1, 2, 3, 4}); w.Fp(2, 1, {1, 0.5}); }},
        {"mo_density", "one-orbital", [](Writer& w) { w.Fp(1, 1, {2}); w.Fp(1, 1, {2}); }},
        {"mo_density", "occupancy-too-long", [](Writer& w) { w.Fp(2, 2, {1, 2, 3, 4}); w.Fp(1, 3, {1, 1, 1}); }},
        {"mo_density", "coefficients-not-square", [](Writer& w) { w.Fp(3, 2, {1, 2, 3, 4, 5, 6}); w.Fp(3, 1, {1, 1, 1}); }},
        {"mo_density", "capacity-80", [](Writer& w) { w.Fp(80, 80, {}, kFillNoise); w.Fp(80, 1, {}, kFillNoise); }},
        {"mo_density", "capacity-81", [](Writer& w) { w.Fp(81, 81, {}, kFillNoise); w.Fp(81, 1, {}, kFillNoise); }},
        {"mo_density", "result-allocation-fails", [](Writer& w) { w.Fp(2, 2, {1, 2, 3, 4}); w.Fp(1, 2, {1, 0.5}); }, 1},
        {"mo_density", "known-1e200-times-empty-orbital",
         [](Writer& w) { w.Fp(2, 2, {1e200, 1, 1, 1}); w.Fp(1, 2, {0, 1}); }},

        // POLYCURVEFIT(Xvar, Yvar, Order)
        {"poly_curve_fit", "straight-line",
         [](Writer& w) { w.Fp(3, 1, {0, 1, 2}); w.Fp(3, 1, {2, 5, 8}); w.Word(1); }},
        {"poly_curve_fit", "straight-line-in-rows",
         [](Writer& w) { w.Fp(1, 3, {0, 1, 2}); w.Fp(1, 3, {2, 5, 8}); w.Word(1); }},
        {"poly_curve_fit", "ten-points-order-2",
         [](Writer& w) { w.Fp(10, 1, {}, kFillRamp); w.Fp(10, 1, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3}); w.Word(2); }},
        {"poly_curve_fit", "two-points-order-0",
         [](Writer& w) { w.Fp(2, 1, {1, 2}); w.Fp(2, 1, {3, 7}); w.Word(0); }},
        {"poly_curve_fit", "order-8-large-x",
         [](Writer& w) { w.Fp(10, 1, {100, 200}, kFillRamp); w.Fp(10, 1, {}, kFillNoise); w.Word(8); }},
        {"poly_curve_fit", "four-by-two",
         [](Writer& w) { w.Fp(4, 2, {0, 1, 2, 3, 4, 5, 6, 7}); w.Fp(4, 2, {1, 3, 2, 5, 4, 6, 8, 7}); w.Word(1); }},
        {"poly_curve_fit", "shapes-differ",
         [](Writer& w) { w.Fp(5, 1, {}, kFillRamp); w.Fp(1, 5, {}, kFillRamp); w.Word(1); }},
        {"poly_curve_fit", "order-32768",
         [](Writer& w) { w.Fp(5, 1, {}, kFillRamp); w.Fp(5, 1, {}, kFillNoise); w.Word(32768); }},
        {"poly_curve_fit", "all-x-equal",
         [](Writer& w) { w.Fp(4, 1, {0, 0, 0, 0}); w.Fp(4, 1, {1, 2, 3, 4}); w.Word(2); }},
        {"poly_curve_fit", "capacity-2184",
         [](Writer& w) { w.Fp(2184, 1, {}, kFillRamp); w.Fp(2184, 1, {}, kFillNoise); w.Word(3); }},
        {"poly_curve_fit", "fourth-allocation-fails-and-later",
         [](Writer& w) { w.Fp(4, 1, {0, 1, 2, 3}); w.Fp(4, 1, {1, 0, 1, 0}); w.Word(1); }, 4, true},
        {"poly_curve_fit", "known-five-by-zero",
         [](Writer& w) { w.Fp(5, 0, {}); w.Fp(5, 0, {}); w.Word(0); }},

        // SMOOTHSG(Data, SmoothNum, DerivNum)
        {"smooth_sg", "straight-line-derivative",
         [](Writer& w) { w.Fp(20, 1, {}, kFillRamp); w.Word(1); w.Word(1); }},
        {"smooth_sg", "row-window-13", [](Writer& w) { w.Fp(1, 20, {}, kFillNoise); w.Word(5); w.Word(2); }},
        {"smooth_sg", "exactly-the-window", [](Writer& w) { w.Fp(7, 1, {1, 4, 2, 8, 5, 7, 1}); w.Word(2); w.Word(0); }},
        {"smooth_sg", "fewer-than-the-window", [](Writer& w) { w.Fp(4, 1, {1, 2, 3, 4}); w.Word(1); w.Word(0); }},
        {"smooth_sg", "smooth-num-0", [](Writer& w) { w.Fp(9, 1, {}, kFillRamp); w.Word(0); w.Word(0); }},
        {"smooth_sg", "smooth-num-6", [](Writer& w) { w.Fp(20, 1, {}, kFillRamp); w.Word(6); w.Word(0); }},
        {"smooth_sg", "deriv-num-3", [](Writer& w) { w.Fp(9, 1, {}, kFillRamp); w.Word(1); w.Word(3); }},
        {"smooth_sg", "smooth-num-32768", [](Writer& w) { w.Fp(9, 1, {}, kFillRamp); w.Word(32768); w.Word(0); }},
        {"smooth_sg", "three-by-two", [](Writer& w) { w.Fp(3, 2, {1, 2, 3, 4, 5, 6}); w.Word(1); w.Word(0); }},
        {"smooth_sg", "capacity-6552", [](Writer& w) { w.Fp(6552, 1, {}, kFillNoise); w.Word(3); w.Word(0); }},
        {"smooth_sg", "capacity-6553", [](Writer& w) { w.Fp(1, 6553, {}, kFillNoise); w.Word(3); w.Word(0); }},
        {"smooth_sg", "output-allocation-fails", [](Writer& w) { w.Fp(9, 1, {}, kFillRamp); w.Word(1); w.Word(0); }, 1},
        {"smooth_sg", "known-five-times-1e308",
         [](Writer& w) { w.Fp(5, 1, {1e308, 1e308, 1e308, 1e308, 1e308}); w.Word(1); w.Word(0); }},

        // CUBICSPLINES(Xvar, Yvar)
        {"cubic_splines", "three-points", [](Writer& w) { w.Fp(3, 1, {0, 1, 2}); w.Fp(3, 1, {0, 1, 0}); }},
        {"cubic_splines", "two-points", [](Writer& w) { w.Fp(2, 1, {1, 3}); w.Fp(2, 1, {2, 6}); }},
        {"cubic_splines", "row-and-column", [](Writer& w) { w.Fp(1, 4, {0, 1, 2, 4}); w.Fp(4, 1, {1, 3, 2, 0}); }},
        {"cubic_splines", "yvar-longer", [](Writer& w) { w.Fp(3, 1, {0, 1, 2}); w.Fp(5, 1, {0, 1, 0, 7, 7}); }},
        {"cubic_splines", "two-by-two", [](Writer& w) { w.Fp(2, 2, {0, 1, 2, 3}); w.Fp(4, 1, {0, 1, 0, 1}); }},
        {"cubic_splines", "equal-neighbours", [](Writer& w) { w.Fp(3, 1, {0, 1, 1}); w.Fp(3, 1, {0, 1, 2}); }},
        {"cubic_splines", "capacity-1639",
         [](Writer& w) { w.Fp(1639, 1, {}, kFillRamp); w.Fp(1639, 1, {}, kFillNoise); }},
        {"cubic_splines", "capacity-1640",
         [](Writer& w) { w.Fp(1640, 1, {}, kFillRamp); w.Fp(1640, 1, {}, kFillNoise); }},
        {"cubic_splines", "work-block-fails", [](Writer& w) { w.Fp(4, 1, {0, 1, 2, 4}); w.Fp(4, 1, {1, 3, 2, 0}); }, 3},
        {"cubic_splines", "known-subnormal-width", [](Writer& w) { w.Fp(1, 2, {0, 1e-320}); w.Fp(1, 2, {0, 1}); }},
        {"cubic_splines", "known-x-2-1-2-3", [](Writer& w) { w.Fp(4, 1, {2, 1, 2, 3}); w.Fp(4, 1, {0, 1, 2, 3}); }},
        {"cubic_splines", "known-x-0-2-1-3", [](Writer& w) { w.Fp(4, 1, {0, 2, 1, 3}); w.Fp(4, 1, {0, 1, 2, 3}); }},

        // CALCSPLINE(Xorig, Coef, Xcalc)
        {"calc_spline", "known-spline",
         [](Writer& w) {
             // Three knots bound two intervals, hence the two rows of Coef.
             w.Fp(3, 1, {0, 1, 2});
             // Read as constant, linear, square and cubic terms of the distance from the left
             // knot, the first row ends at 0 + 1.5 - 0.5 = 1, the constant of the second row,
             // which ends at 1 - 1.5 + 0.5 = 0.
             w.Fp(2, 4, {0, 1.5, 0, -0.5, 1, 0, -1.5, 0.5});
             // Unsorted on purpose of coverage: points inside both intervals, all three knots, one
             // point beyond each end (-0.1 and 2.5), and 1 twice.
             w.Fp(8, 1, {0.5, 1.5, 1, 0, 2, -0.1, 2.5, 1});
         }},
        {"calc_spline", "row-of-knots",
         [](Writer& w) {
             // The knots of known-spline laid out as a row, with the same coefficients.
             w.Fp(1, 3, {0, 1, 2});
             w.Fp(2, 4, {0, 1.5, 0, -0.5, 1, 0, -1.5, 0.5});
             // All five points lie within the knots, from 0 to 2.
             w.Fp(5, 1, {0.5, 1.5, 1, 0, 2});
         }},
        {"calc_spline", "decreasing-knots",
         [](Writer& w) {
             // The knots fall, so the first knot of each interval is its upper end.
             w.Fp(3, 1, {2, 1, 0});
             // Measured from the first knot of its interval, the shared knot 1 gives 0 + (1 - 2) =
             // -1 by the first row and 1 + 0 = 1 by the second, so the answer tells which row was
             // used.
             w.Fp(2, 4, {0, 1, 0, 0, 1, 1, 0, 0});
             w.Fp(3, 1, {0, 1, 2});
         }},
        {"calc_spline", "knots-out-of-order",
         [](Writer& w) {
             // The intervals 0 to 3, 3 to 1 and 1 to 4 overlap: 2 lies in all three, 0.5 only in
             // the first and 3.5 only in the last.
             w.Fp(4, 1, {0, 3, 1, 4});
             // The constants mark the rows. With slope 1 and the distance from the interval's
             // first knot, the point 2 gives 10 + 2 = 12, 20 - 1 = 19 or 30 + 1 = 31.
             w.Fp(3, 4, {10, 1, 0, 0, 20, 1, 0, 0, 30, 1, 0, 0});
             w.Fp(5, 1, {0.5, 2, 3, 3.5, 4});
         }},
        {"calc_spline", "coef-two-by-three",
         [](Writer& w) {
             w.Fp(3, 1, {0, 1, 2});
             // Two rows suit three knots, but three columns are one short of the four coefficients
             // an interval has in the other cases.
             w.Fp(2, 3, {0, 1, 2, 3, 4, 5});
             w.Fp(1, 1, {1});
         }},
        {"calc_spline", "capacity-6552",
         [](Writer& w) {
             // 1639 knots bound 1638 intervals, whose 1638 * 4 coefficients come to 6552 cells,
             // the same number as the points below.
             w.Fp(1639, 1, {}, kFillRamp);
             w.Fp(1638, 4, {}, kFillNoise);
             // Two points are written out, and the fill supplies the other 6550.
             w.Fp(6552, 1, {-1, -0.75}, kFillRamp);
         }},
        {"calc_spline", "third-work-block-fails",
         [](Writer& w) {
             w.Fp(3, 1, {0, 1, 2});
             w.Fp(2, 4, {0, 1.5, 0, -0.5, 1, 0, -1.5, 0.5});
             // The 4 after this lambda fails the fourth allocation alone. Going by the case name,
             // the first allocation is not a work block.
             w.Fp(5, 1, {0.5, 1.5, 1, 0, 2});
         },
         4},
        {"calc_spline", "every-work-block-fails",
         [](Writer& w) {
             w.Fp(3, 1, {0, 1, 2});
             w.Fp(2, 4, {0, 1.5, 0, -0.5, 1, 0, -1.5, 0.5});
             // The plan after this lambda lets the first allocation through and fails every one
             // from the second on.
             w.Fp(5, 1, {0.5, 1.5, 1, 0, 2});
         },
         2, true},
        {"calc_spline", "overflowing-spline",
         [](Writer& w) {
             // At the far knot the squared distance is 1e200 and the cube 1e300, both still
             // finite.
             w.Fp(2, 1, {0, 1e100});
             // The products overflow: 1e200 * 1e200 = 1e400 passes the largest double, about
             // 1.8e308, while the linear term, 1e300, still fits.
             w.Fp(1, 4, {1, 1e200, 1e200, 1e200});
             // Halfway along, the square term is still 2.5e399, so both points overflow.
             w.Fp(2, 1, {1e100, 5e99});
         }},

        // SMOOTHWEIGHTS(Data, Weights)
        {"smooth_weights", "one-two-one", [](Writer& w) { w.Fp(1, 5, {0, 0, 4, 0, 0}); w.Fp(1, 3, {1, 2, 1}); }},
        {"smooth_weights", "single-weight", [](Writer& w) { w.Fp(5, 1, {3, 1, 4, 1, 5}); w.Fp(1, 1, {2}); }},
        {"smooth_weights", "shift", [](Writer& w) { w.Fp(5, 1, {1, 2, 3, 4, 5}); w.Fp(3, 1, {0, 0, 1}); }},
        {"smooth_weights", "weights-block", [](Writer& w) { w.Fp(1, 6, {}, kFillRamp); w.Fp(2, 3, {1, 2, 1, 9, 9, 9}); }},
        {"smooth_weights", "four-weights", [](Writer& w) { w.Fp(1, 6, {}, kFillRamp); w.Fp(1, 4, {1, 1, 1, 1}); }},
        {"smooth_weights", "more-weights-than-points", [](Writer& w) { w.Fp(1, 3, {1, 2, 3}); w.Fp(1, 7, {}, kFillRepeat); }},
        {"smooth_weights", "zero-sum", [](Writer& w) { w.Fp(1, 5, {1, 5, 2, 8, 3}); w.Fp(1, 3, {1, -2, 1}); }},
        {"smooth_weights", "three-by-two", [](Writer& w) { w.Fp(3, 2, {1, 2, 3, 4, 5, 6}); w.Fp(1, 3, {1, 2, 1}); }},
        {"smooth_weights", "capacity-6552", [](Writer& w) { w.Fp(6552, 1, {}, kFillNoise); w.Fp(1, 21, {}, kFillNoise); }},
        {"smooth_weights", "output-allocation-fails", [](Writer& w) { w.Fp(1, 5, {0, 0, 4, 0, 0}); w.Fp(1, 3, {1, 2, 1}); }, 1},
        {"smooth_weights", "known-three-times-1e308",
         [](Writer& w) { w.Fp(1, 3, {1e308, 1e308, 1e308}); w.Fp(1, 3, {1, 1, 1}); }},
        {"smooth_weights", "known-weights-nearly-cancel",
         [](Writer& w) { w.Fp(7, 1, {1, 2, 3, 4, 5, 6, 7}); w.Fp(3, 1, {0.1, 0.2, -0.3}); }},
    };
}

}  // namespace

// Stops at the first file that fails and keeps those already written. Returns 2 for wrong usage, 1
// for a failed file and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const Seed& seed : Seeds()) {
        // A fresh writer for each case, so no bytes carry over from the one before.
        Writer writer;
        // Goes first, because Call reads the plan before the arguments.
        writer.Plan(seed.failing, seed.persistent);
        seed.arguments(writer);
        const std::filesystem::path target = folder / seed.target;
        // A folder that already exists is no error, so cases can share a target and the program
        // can be run again.
        std::filesystem::create_directories(target);
        // Binary mode keeps the bytes unchanged on platforms that translate line ends, and
        // truncation drops the content of an earlier run.
        std::ofstream out(target / seed.name, std::ios::binary | std::ios::trunc);
        const std::vector<std::uint8_t>& bytes = writer.bytes();
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A file that could not be opened is noticed here too, since its stream is already in a
        // failed state.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (target / seed.name).c_str());
            return 1;
        }
    }
    return 0;
}
