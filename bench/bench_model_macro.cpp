// One call of a model macro through xlUDF, as the custom fit makes it once
// per data point and trial: Host::Dispatch with the macro's reference, the
// index, a one-row array of parameters and x.  The constant formula shows
// the cost of the call itself; the model formulas add their own.  Each
// formula is timed three ways: Host::Dispatch alone (BM_ModelMacro*), the
// add-in's whole call as the fit makes it, EvaluateModelMacro with its
// HostCall, Excel4v and xlFree (BM_ModelPath*), and the compiled formula's
// own evaluation (BM_ModelFormula*); the path's cost beyond the formula is
// the difference of the last two.
#include "bench_support.h"
#include "customfit.h"
#include "faults_per_call.h"
#include "macros.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace zantiq::bench {
namespace {

XLOPER Number(double number)
{
    XLOPER value{};
    value.xltype = xltypeNum;
    value.val.num = number;
    return value;
}

enum class Way { kDispatch, kAddinPath, kFormulaAlone };

void MeasureMacro(benchmark::State& state, const std::string& name, const std::string& formula, int parameters,
                  Way way = Way::kDispatch)
{
    host::Host& host = BenchHost();
    host::Document& models = host.workbook.OpenMacroSheet("BENCH.XLM");
    host::Macro& macro = models.AddFormulaMacro(name, formula);

    std::string text = std::string(1, '\0') + "BENCH.XLM!" + name;  // counted
    text[0] = static_cast<char>(text.size() - 1);
    XLOPER nameText{};
    nameText.xltype = xltypeStr;
    nameText.val.str = text.data();
    XLOPER* evaluateArguments[] = {&nameText};
    XLOPER reference{};
    if (host.Dispatch(xlfEvaluate, &reference, 1, evaluateArguments) != xlretSuccess || reference.xltype != xltypeRef) {
        state.SkipWithError("the macro's reference");
        return;
    }

    std::vector<XLOPER> cells;
    for (int k = 0; k < parameters; ++k)
        cells.push_back(Number(1.0 + 0.1 * k));
    XLOPER row{};
    row.xltype = xltypeMulti;
    row.val.array.lparray = cells.data();
    row.val.array.rows = 1;
    row.val.array.columns = static_cast<WORD>(cells.size());
    XLOPER index = Number(0), x = Number(0.5);
    XLOPER* arguments[] = {&reference, &index, &row, &x};
    double sum = 0;
    std::vector<double> values(static_cast<std::size_t>(parameters));
    for (int k = 0; k < parameters; ++k)
        values[static_cast<std::size_t>(k)] = cells[static_cast<std::size_t>(k)].val.num;
    if (way == Way::kAddinPath) {
        customfit::ModelMacroRef = reference;
        customfit::ParameterArray = &row;
        customfit::ParameterCount = static_cast<WORD>(parameters);
    }
    {
        FaultsPerCall faults(state);
        for (auto _ : state) {
            switch (way) {
            case Way::kDispatch: {
                XLOPER answer;
                host.Dispatch(xlUDF, &answer, 4, arguments);
                sum += answer.val.num;
                break;
            }
            case Way::kAddinPath:
                sum += customfit::EvaluateModelMacro(static_cast<int>(index.val.num), values.data(), x.val.num);
                break;
            case Way::kFormulaAlone: {
                // The parameters copied into the formula's slots, as xlUDF does.
                host::CompiledFormula& compiled = *macro.compiled;
                double* slots = host::ParameterSlot(compiled, 1);
                for (std::size_t k = 0; k < host::ParametersUsed(compiled); ++k)
                    slots[k] = values[k];
                sum += host::EvaluateFormula(compiled, index.val.num, x.val.num);
                break;
            }
            }
            index.val.num += 1.0;
            x.val.num += 1e-3;
        }
    }
    if (way == Way::kAddinPath) {
        customfit::ModelMacroRef = XLOPER{};
        customfit::ModelMacroRef.xltype = xltypeNil;
        customfit::ParameterArray = nullptr;
        customfit::ParameterCount = 0;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["calls"] = static_cast<double>(macro.calls);

    XLOPER* filled[] = {&reference};
    host.Dispatch(xlFree, nullptr, 1, filled);
    host.workbook.Close("BENCH.XLM");
}

void BM_ModelMacroConstant(benchmark::State& state)
{
    MeasureMacro(state, "Constant", "p1", 3);
}
BENCHMARK(BM_ModelMacroConstant);

void BM_ModelMacroDecay(benchmark::State& state)
{
    MeasureMacro(state, "Decay", "p1*exp(-p2*x)+p3", 3);
}
BENCHMARK(BM_ModelMacroDecay);

void BM_ModelMacroGaussians(benchmark::State& state)
{
    MeasureMacro(state, "Gaussians",
                 "p1*exp(-((x-p2)/p3)^2) + p4*exp(-((x-p5)/p6)^2) + p7 + p8*x + 0*i", 8);
}
BENCHMARK(BM_ModelMacroGaussians);

// The model formulas through the add-in's whole call and alone.
void BM_ModelPath(benchmark::State& state, const char* name, const char* formula, int parameters)
{
    MeasureMacro(state, name, formula, parameters, Way::kAddinPath);
}
void BM_ModelFormula(benchmark::State& state, const char* name, const char* formula, int parameters)
{
    MeasureMacro(state, name, formula, parameters, Way::kFormulaAlone);
}
constexpr const char* kGaussians = "p1*exp(-((x-p2)/p3)^2) + p4*exp(-((x-p5)/p6)^2) + p7 + p8*x + 0*i";
BENCHMARK_CAPTURE(BM_ModelPath, Constant, "Constant", "p1", 3);
BENCHMARK_CAPTURE(BM_ModelFormula, Constant, "Constant", "p1", 3);
BENCHMARK_CAPTURE(BM_ModelPath, Decay, "Decay", "p1*exp(-p2*x)+p3", 3);
BENCHMARK_CAPTURE(BM_ModelFormula, Decay, "Decay", "p1*exp(-p2*x)+p3", 3);
BENCHMARK_CAPTURE(BM_ModelPath, Gaussians, "Gaussians", kGaussians, 8);
BENCHMARK_CAPTURE(BM_ModelFormula, Gaussians, "Gaussians", kGaussians, 8);

}  // namespace
}  // namespace zantiq::bench
