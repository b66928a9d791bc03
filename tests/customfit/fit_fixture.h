// The fixture of the custom fit's tests: models written in C++ that log
// every call with what it was for, a problem record, and a fit run with the
// add-in's counts set from it.
#pragma once

#include "customfit.h"
#include "addin_fixture.h"

#include <cmath>
#include <vector>

namespace zantiq::testing {

using customfit::Iteration;

// What a model call was for, told by the vector it was handed.
enum class Use { Current, Derivative, Trial };

struct ModelCall {
    int index;
    Use use;
    WORD iteration;  // the iteration count when the call came
    std::vector<double> parameters;
};
inline std::vector<ModelCall> ModelCalls;

inline void Record(int index, const double* p)
{
    Use use = p == Iteration.trial ? Use::Trial : p == Iteration.current ? Use::Current : Use::Derivative;
    ModelCalls.push_back({index, use, Iteration.iteration,
                          std::vector<double>(p, p + customfit::ParameterCount)});
}

// a exp(-b x)
inline double Decay(int index, const double* p, double x)
{
    Record(index, p);
    return p[0] * std::exp(-p[1] * x);
}

// p0 - 1 above 1, 2 (1 - p0) below: with every y at -1 the start value 1 is
// the minimum, where the derivative of the central difference is -0.5, so
// every trial steps upwards and raises the sum.
inline double Kink(int index, const double* p, double)
{
    Record(index, p);
    return p[0] >= 1.0 ? p[0] - 1.0 : 2.0 * (1.0 - p[0]);
}

struct Problem {
    std::vector<double> x, y, start, upper, lower;
};

struct Outcome {
    bool succeeded = false;
    std::vector<double> fitted, errors, scales, eigenvalues;
};

class MarquardtTest : public AddinTest {
protected:
    void SetUp() override
    {
        AddinTest::SetUp();
        ModelCalls.clear();
    }
    void TearDown() override
    {
        customfit::Model = nullptr;
        AddinTest::TearDown();
    }

    static Outcome Fit(const Problem& problem, customfit::ModelFunction model)
    {
        customfit::PointCount = static_cast<WORD>(problem.x.size());
        customfit::ParameterCount = static_cast<WORD>(problem.start.size());
        customfit::ModelFailed = false;
        customfit::Model = model;
        std::size_t np = problem.start.size();
        Outcome outcome;
        outcome.fitted.assign(np, 0.0);
        outcome.errors.assign(np, 0.0);
        outcome.scales.assign(np, 0.0);
        outcome.eigenvalues.assign(np, 0.0);
        outcome.succeeded = customfit::MarquardtFit(problem.x.data(), problem.y.data(), problem.start.data(),
                                                    problem.upper.data(), problem.lower.data(),
                                                    outcome.fitted.data(), outcome.errors.data(),
                                                    outcome.scales.data(), outcome.eigenvalues.data());
        return outcome;
    }

    static std::size_t CallsFor(Use use)
    {
        std::size_t count = 0;
        for (const ModelCall& call : ModelCalls)
            count += call.use == use ? 1 : 0;
        return count;
    }
};

// a = 5, b = 0.7 at x = 0 .. 9, with or without a fixed pattern of noise.
inline Problem DecayProblem(double noise)
{
    Problem problem;
    const double pattern[] = {1, -2, 1.5, 0.5, -1, 2, -1.5, -0.5, 1, -1};
    for (int i = 0; i < 10; ++i) {
        problem.x.push_back(i);
        problem.y.push_back(5.0 * std::exp(-0.7 * i) + noise * pattern[i]);
    }
    problem.start = {4, 1};
    problem.upper = {100, 10};
    problem.lower = {0, 0.01};
    return problem;
}

}  // namespace zantiq::testing
