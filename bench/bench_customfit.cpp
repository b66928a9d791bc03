// MarquardtFit with C++ models, the host answering its progress display:
// an exponential decay of 2 parameters on 50 and 500 points, and a
// polynomial of 10 coefficients on 200 points.
#include "bench_support.h"
#include "faults_per_call.h"
#include "customfit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace zantiq::bench {
namespace {

// Two-parameter model p[0] * exp(-p[1] * x), the amplitude first and the decay rate second; the
// point index that a model function receives is ignored.
double Decay(int, const double* p, double x)
{
    return p[0] * std::exp(-p[1] * x);
}

// Horner's scheme from the highest coefficient down, so p[0] is the constant term. With three
// coefficients 1, 2, 3 and x = 2 the value goes 3, then 8, then 17. The length comes from the
// global ParameterCount, which RunFits must set before the fit calls this.
double Polynomial(int, const double* p, double x)
{
    double value = 0.0;
    for (int i = customfit::ParameterCount - 1; i >= 0; --i)
        value = value * x + p[i];
    return value;
}

struct Problem {
    std::vector<double> x, y, start, upper, lower;
};

// Times whole fits of one problem. The model reaches MarquardtFit through the global Model, not as
// an argument, so it is set before the loop and cleared after it. The four output vectors are
// allocated once, outside the timed loop.
void RunFits(benchmark::State& state, const Problem& problem, customfit::ModelFunction model)
{
    host::Host& host = BenchHost();
    std::size_t np = problem.start.size();
    std::vector<double> fitted(np), errors(np), scales(np), eigenvalues(np);
    customfit::Model = model;
    FaultsPerCall faults(state);
    for (auto _ : state) {
        customfit::PointCount = static_cast<WORD>(problem.x.size());
        customfit::ParameterCount = static_cast<WORD>(np);
        customfit::ModelFailed = false;
        bool succeeded = customfit::MarquardtFit(problem.x.data(), problem.y.data(), problem.start.data(),
                                                 problem.upper.data(), problem.lower.data(), fitted.data(),
                                                 errors.data(), scales.data(), eigenvalues.data());
        benchmark::DoNotOptimize(succeeded);
        // Done on every pass, so that the status history does not build up over the iterations.
        host.ClearStatusHistory();
    }
    customfit::Model = nullptr;
}

void BM_MarquardtDecay(benchmark::State& state)
{
    Problem problem;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        // The points start at 0 and stop one step short of 10: with n = 50 the step is 0.2 and the
        // last x is 9.8.
        double x = 10.0 * i / n;
        problem.x.push_back(x);
        // The small sine ripple keeps the data off the exact curve, yet identical from run to run.
        problem.y.push_back(5.0 * std::exp(-0.7 * x) + 0.01 * std::sin(7.0 * i));
    }
    problem.start = {4, 1};
    problem.upper = {100, 10};
    problem.lower = {0, 0.01};
    RunFits(state, problem, Decay);
}
BENCHMARK(BM_MarquardtDecay)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_MarquardtPolynomial(benchmark::State& state)
{
    Problem problem;
    for (int i = 0; i < 200; ++i) {
        double x = -1.0 + 2.0 * i / 199.0;
        problem.x.push_back(x);
        problem.y.push_back(std::cos(3.0 * x));
    }
    problem.start.assign(10, 0.5);
    problem.upper.assign(10, 100.0);
    problem.lower.assign(10, -100.0);
    RunFits(state, problem, Polynomial);
}
BENCHMARK(BM_MarquardtPolynomial)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zantiq::bench
