// The argument checks of the seven worksheet functions side by side: every
// argument without cells (no rows, no columns, or neither) is refused with
// the function's own message, before anything is allocated; and the
// orientations that are accepted read only the cells they are given.  The
// arguments are blocks of exactly their cells, so under the sanitizer a
// read past one is reported.
#include "addin_fixture.h"

#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

using bridge::ErrorResult;

struct Shaped {
    WORD rows;
    WORD columns;
    std::vector<double> values;
};

// One worksheet function: its message, its FP arguments when they are
// usable, and the call with a given set of them.
struct Function {
    const char* name;
    int message;
    std::vector<Shaped> usable;
    XLOPER* (*call)(FP** arguments);
};

enum FunctionIndex : std::size_t {
    kDiagonalize, kMODensity, kPolyCurveFit, kSmoothSG, kSmoothWeights, kCubicSplines, kCalcSpline,
};

const Function kFunctions[] = {
    {"DIAGONALIZE", bridge::kMsgMatrixNotSquare, {{2, 2, {2, 1, 1, 2}}},
     [](FP** a) { return DIAGONALIZE(a[0]); }},
    {"MODENSITY", bridge::kMsgMODensity, {{2, 2, {1, 0, 0, 1}}, {1, 2, {2, 0}}},
     [](FP** a) { return MODENSITY(a[0], a[1]); }},
    {"POLYCURVEFIT", bridge::kMsgPolyCurveFit, {{3, 1, {0, 1, 2}}, {3, 1, {1, 3, 5}}},
     [](FP** a) { return POLYCURVEFIT(a[0], a[1], 1); }},
    {"SMOOTHSG", bridge::kMsgSmoothSG, {{1, 5, {1, 2, 3, 4, 5}}},
     [](FP** a) { return SMOOTHSG(a[0], 1, 0); }},
    {"SMOOTHWEIGHTS", bridge::kMsgSmoothWt, {{1, 5, {1, 2, 3, 4, 5}}, {1, 3, {1, 2, 1}}},
     [](FP** a) { return SMOOTHWEIGHTS(a[0], a[1]); }},
    {"CUBICSPLINES", bridge::kMsgCubicSplines, {{3, 1, {0, 1, 2}}, {3, 1, {0, 1, 0}}},
     [](FP** a) { return CUBICSPLINES(a[0], a[1]); }},
    {"CALCSPLINE", bridge::kMsgCalcSpline,
     {{3, 1, {0, 1, 2}}, {2, 4, {0, 1.5, 0, -0.5, 1, 0, -1.5, 0.5}}, {2, 1, {0.5, 1.5}}},
     [](FP** a) { return CALCSPLINE(a[0], a[1], a[2]); }},
};

class ArgumentChecksTest : public AddinTest {
protected:
    XLOPER* Call(const Function& function, const std::vector<Shaped>& shapes)
    {
        std::vector<FpArgument> arguments;
        arguments.reserve(shapes.size());
        for (const Shaped& shape : shapes)
            arguments.emplace_back(shape.rows, shape.columns, shape.values);
        std::vector<FP*> pointers;
        for (FpArgument& argument : arguments)
            pointers.push_back(argument.get());
        return function.call(pointers.data());
    }

    void ExpectRefused(const Function& function, const std::vector<Shaped>& shapes)
    {
        long before = AllocationCount();
        EXPECT_EQ(Call(function, shapes), &ErrorResult);
        ExpectOneMessage(function.message);
        EXPECT_EQ(AllocationCount(), before) << "refused before anything was allocated";
    }
};

TEST_F(ArgumentChecksTest, UsableArgumentsAreAnswered)
{
    for (const Function& function : kFunctions) {
        SCOPED_TRACE(function.name);
        XLOPER* result = Call(function, function.usable);
        ASSERT_NE(result, &ErrorResult);
        EXPECT_TRUE(TakeAlerts().empty());
        XLAUTOFREE(result);
    }
}

// Five rows of no columns hold no cells, though their length is five.
TEST_F(ArgumentChecksTest, EveryArgumentWithoutCellsIsRefusedBeforeAllocating)
{
    const Shaped empties[] = {{0, 0, {}}, {5, 0, {}}, {0, 5, {}}, {1, 0, {}}, {0, 1, {}}};
    for (const Function& function : kFunctions) {
        for (std::size_t position = 0; position < function.usable.size(); ++position) {
            for (const Shaped& empty : empties) {
                SCOPED_TRACE(std::string(function.name) + ", argument " + std::to_string(position + 1) + " of " +
                             std::to_string(empty.rows) + " x " + std::to_string(empty.columns));
                std::vector<Shaped> shapes = function.usable;
                shapes[position] = empty;
                ExpectRefused(function, shapes);
            }
        }
    }
    // Xvar and Yvar of PolyCurvefit alike without cells: the shapes agree.
    const Function& fit = kFunctions[kPolyCurveFit];
    for (const Shaped& empty : empties) {
        SCOPED_TRACE("POLYCURVEFIT, both " + std::to_string(empty.rows) + " x " + std::to_string(empty.columns));
        ExpectRefused(fit, {empty, empty});
    }
}

// Rows where columns are usual and the other way round: each is either
// answered, reading within its cells, or refused before allocating.
TEST_F(ArgumentChecksTest, EachOrientationReadsOnlyItsCells)
{
    struct Case {
        std::size_t function;
        std::vector<Shaped> shapes;
        bool answered;
    };
    const Shaped splineRows = {2, 4, {0, 1.5, 0, -0.5, 1, 0, -1.5, 0.5}};
    const Case cases[] = {
        {kDiagonalize, {{1, 1, {4}}}, true},
        {kDiagonalize, {{2, 3, {1, 2, 3, 4, 5, 6}}}, false},
        {kDiagonalize, {{3, 2, {1, 2, 3, 4, 5, 6}}}, false},
        {kMODensity, {{2, 2, {1, 0, 0, 1}}, {2, 1, {2, 0}}}, true},
        {kMODensity, {{1, 1, {1}}, {1, 1, {2}}}, true},
        {kPolyCurveFit, {{1, 3, {0, 1, 2}}, {1, 3, {1, 3, 5}}}, true},
        {kPolyCurveFit, {{3, 2, {0, 1, 2, 3, 4, 5}}, {3, 2, {1, 3, 5, 7, 9, 11}}}, true},
        {kPolyCurveFit, {{2, 3, {0, 1, 2, 3, 4, 5}}, {2, 3, {1, 3, 5, 7, 9, 11}}}, true},
        {kSmoothSG, {{5, 1, {1, 2, 3, 4, 5}}}, true},
        {kSmoothWeights, {{5, 1, {1, 2, 3, 4, 5}}, {3, 1, {1, 2, 1}}}, true},
        {kSmoothWeights, {{1, 5, {1, 2, 3, 4, 5}}, {5, 1, {1, 1, 1, 1, 1}}}, true},
        {kSmoothWeights, {{1, 5, {1, 2, 3, 4, 5}}, {3, 3, {1, 2, 1, 9, 9, 9, 9, 9, 9}}}, true},
        {kCubicSplines, {{1, 3, {0, 1, 2}}, {3, 1, {0, 1, 0}}}, true},
        {kCubicSplines, {{3, 1, {0, 1, 2}}, {1, 2, {0, 1}}}, false},
        {kCalcSpline, {{1, 3, {0, 1, 2}}, splineRows, {3, 1, {0.5, 1.5, 2}}}, true},
        {kCalcSpline, {{3, 1, {0, 1, 2}}, splineRows, {1, 3, {0.5, 1.5, 2}}}, true},
        {kCalcSpline, {{3, 2, {0, 1, 2, 9, 9, 9}}, splineRows, {2, 2, {0.5, 1.5, 9, 9}}}, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Function& function = kFunctions[c.function];
        SCOPED_TRACE(std::string(function.name) + ", case " + std::to_string(i));
        if (!c.answered) {
            ExpectRefused(function, c.shapes);
            continue;
        }
        XLOPER* result = Call(function, c.shapes);
        ASSERT_NE(result, &ErrorResult);
        EXPECT_TRUE(TakeAlerts().empty());
        XLAUTOFREE(result);
    }
}

}  // namespace
}  // namespace zantiq::testing
