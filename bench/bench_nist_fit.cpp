// A fit of one of NIST's certified sets (tests/data/nist-nonlinear) timed
// three ways, each counting the model's calls per second (and giving the
// calls of one fit):
//   - in-process: MarquardtFit with the set's C++ model through `Model`;
//   - the host path: CUSTOMFIT with the set's formula as a macro of a macro
//     sheet, found through the name CustomFitMacro of the active document,
//     every model call through xlUDF;
//   - the formula alone: the host's compiled formula of that macro evaluated
//     directly, at the points and parameters of the host path's calls (its
//     log taken from one fit with a C++ macro in its place), as many times.
// The host path's time per call less the formula's own is what the path adds.
// Misra1a has a short formula on 14 points, Gauss1 a long one on 250.
#include "bench_support.h"
#include "customfit.h"
#include "dialogs.h"
#include "nist_sets.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace zantiq::bench {
namespace {

namespace nist = zantiq::testing::nist;

// One set from one of its starts, with bounds of ±1e300 that never bind.
struct NistFit {
    const nist::NistModel* model = nullptr;
    nist::NistSet set;
    std::vector<double> start, upper, lower;

    WORD Points() const { return static_cast<WORD>(set.x.size()); }
    WORD Parameters() const { return model->parameters; }
};

// Reads the set `name`; false, with the benchmark skipped, when it cannot.
bool ReadFit(benchmark::State& state, const char* name, int start, NistFit& fit)
{
    fit.model = nist::FindNistModel(name);
    if (fit.model == nullptr) {
        state.SkipWithError("no such set");
        return false;
    }
    const std::string problem = nist::ReadNistSet(nist::NistSetPath(name), *fit.model, fit.set);
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return false;
    }
    fit.start = start == 1 ? fit.set.start1 : fit.set.start2;
    fit.upper.assign(fit.Parameters(), 1e300);
    fit.lower.assign(fit.Parameters(), -1e300);
    nist::SecondPredictor = fit.set.x2;
    return true;
}

void SetCallRate(benchmark::State& state, double calls)
{
    state.counters["calls"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
}

// ==== In-process ==========================================================

// The model of the untimed fit that counts the calls of one fit.
customfit::ModelFunction CountedModel = nullptr;
std::size_t CountedCalls = 0;

double Counted(int index, const double* p, double x)
{
    ++CountedCalls;
    return CountedModel(index, p, x);
}

// MarquardtFit with the counts set as CUSTOMFIT sets them.
bool RunMarquardt(const NistFit& fit, std::vector<double>& fitted, std::vector<double>& errors,
                  std::vector<double>& scales, std::vector<double>& eigenvalues)
{
    customfit::PointCount = fit.Points();
    customfit::ParameterCount = fit.Parameters();
    customfit::ModelFailed = false;
    return customfit::MarquardtFit(fit.set.x.data(), fit.set.y.data(), fit.start.data(), fit.upper.data(),
                                   fit.lower.data(), fitted.data(), errors.data(), scales.data(),
                                   eigenvalues.data());
}

// The iteration alone: CUSTOMFIT makes 2n calls more, for the starting sum
// and the fitted curve.
void BM_NistFitInProcess(benchmark::State& state, const char* name, int start)
{
    NistFit fit;
    if (!ReadFit(state, name, start, fit))
        return;
    host::Host& host = BenchHost();
    std::vector<double> fitted(fit.Parameters()), errors(fitted), scales(fitted), eigenvalues(fitted);
    CountedModel = fit.model->model;
    CountedCalls = 0;
    customfit::Model = Counted;
    const bool succeeded = RunMarquardt(fit, fitted, errors, scales, eigenvalues);
    const std::size_t callsPerFit = CountedCalls;
    host.ClearStatusHistory();
    if (!succeeded) {
        customfit::Model = nullptr;
        state.SkipWithError("the fit failed");
        return;
    }
    customfit::Model = fit.model->model;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunMarquardt(fit, fitted, errors, scales, eigenvalues));
        host.ClearStatusHistory();
    }
    customfit::Model = nullptr;
    nist::SecondPredictor.clear();
    SetCallRate(state, static_cast<double>(callsPerFit) * static_cast<double>(state.iterations()));
    state.counters["calls_per_fit"] = static_cast<double>(callsPerFit);
}

// ==== Through the host ====================================================

constexpr const char* kModelSheet = "NIST.XLM";
constexpr const char* kDataDocument = "DATA.CSV";

// The documents of a fit through the host: the macro sheet, then the data
// document, active, whose name CustomFitMacro gives the macro of the set's
// name; and the ranges CUSTOMFIT takes: x and y in two columns, the start
// values, the upper and the lower bounds in three rows.  The documents
// close with it.
class HostFit {
public:
    explicit HostFit(const NistFit& fit)
        : host_(BenchHost()), points_(fit.Points(), 2), parameters_(3, fit.Parameters())
    {
        host_.ClearAlerts();
        models = &host_.workbook.OpenMacroSheet(kModelSheet);
        host_.workbook.Open(kDataDocument)
            .DefineName("CustomFitMacro", std::string("=\"") + kModelSheet + "!" + fit.model->name + "\"");
        double* xy = points_.values();
        for (std::size_t i = 0; i < fit.set.x.size(); ++i) {
            xy[2 * i] = fit.set.x[i];
            xy[2 * i + 1] = fit.set.y[i];
        }
        double* rows = parameters_.values();
        const std::size_t np = fit.Parameters();
        for (std::size_t j = 0; j < np; ++j) {
            rows[j] = fit.start[j];
            rows[np + j] = fit.upper[j];
            rows[2 * np + j] = fit.lower[j];
        }
    }
    ~HostFit()
    {
        host_.workbook.Close(kDataDocument);
        host_.workbook.Close(kModelSheet);
        host_.ClearAlerts();
        host_.ClearStatusHistory();
    }
    HostFit(const HostFit&) = delete;
    HostFit& operator=(const HostFit&) = delete;

    // The command's first step, which keeps the active document's name
    // for the look-up of CustomFitMacro.
    bool Prepare() { return dialogs::CheckActiveSheet(); }

    // One CUSTOMFIT, its result given back; false when it gave none or
    // showed a message.
    bool Run()
    {
        XLOPER* result = CUSTOMFIT(points_.get(), parameters_.get());
        const bool fitted = result != nullptr && result != &bridge::ErrorResult;
        if (fitted)
            XLAUTOFREE(result);
        host_.ClearStatusHistory();
        return fitted && host_.Alerts().empty();
    }

    host::Document* models = nullptr;

private:
    host::Host& host_;
    FpBlock points_;
    FpBlock parameters_;
};

// Every call of the model counted by the host's macro.
void BM_NistFitThroughHost(benchmark::State& state, const char* name, int start)
{
    NistFit fit;
    if (!ReadFit(state, name, start, fit))
        return;
    if (!host::FormulaMacrosAvailable()) {
        state.SkipWithError("this build of the host reads no formula macros");
        return;
    }
    HostFit hostFit(fit);
    host::Macro& macro = hostFit.models->AddFormulaMacro(fit.model->name, fit.model->formula);
    if (!hostFit.Prepare() || !hostFit.Run()) {
        state.SkipWithError("CUSTOMFIT gave no result");
        return;
    }
    const std::size_t callsPerFit = macro.calls;
    macro.calls = 0;
    for (auto _ : state) {
        if (!hostFit.Run()) {
            state.SkipWithError("CUSTOMFIT gave no result");
            break;
        }
    }
    nist::SecondPredictor.clear();
    SetCallRate(state, static_cast<double>(macro.calls));
    state.counters["calls_per_fit"] = static_cast<double>(callsPerFit);
}

// ==== The formula alone ===================================================

// The calls of one fit through the host, as the model macro received them:
// the index, x and the parameters, `parameters` of them a call.
struct CallLog {
    std::size_t parameters = 0;
    std::vector<double> index, x, p;
};

void BM_NistFitFormulaAlone(benchmark::State& state, const char* name, int start)
{
    NistFit fit;
    if (!ReadFit(state, name, start, fit))
        return;
    if (!host::FormulaMacrosAvailable()) {
        state.SkipWithError("this build of the host reads no formula macros");
        return;
    }
    HostFit hostFit(fit);
    // The log, from a fit with the set's C++ model as the macro: the same
    // iteration as the formula's, whose values agree to 1e-10.
    CallLog log;
    log.parameters = fit.Parameters();
    const customfit::ModelFunction model = fit.model->model;
    hostFit.models->AddFunctionMacro(
        fit.model->name, [&log, model](double index, const std::vector<double>& p, double x) {
            log.index.push_back(index);
            log.x.push_back(x);
            log.p.insert(log.p.end(), p.begin(), p.end());
            return host::Value::Number(model(static_cast<int>(index), p.data(), x));
        });
    if (!hostFit.Prepare() || !hostFit.Run() || log.p.size() != log.index.size() * log.parameters) {
        state.SkipWithError("CUSTOMFIT gave no result");
        return;
    }
    // The formula as the host compiled it for its macro.
    host::Macro& macro = hostFit.models->AddFormulaMacro(fit.model->name, fit.model->formula);
    host::CompiledFormula& formula = *macro.compiled;
    double* slots = host::ParameterSlot(formula, 1);
    const std::size_t calls = log.index.size();
    for (auto _ : state) {
        double sum = 0;
        const double* p = log.p.data();
        for (std::size_t k = 0; k < calls; ++k, p += log.parameters) {
            for (std::size_t j = 0; j < log.parameters; ++j)
                slots[j] = p[j];
            sum += host::EvaluateFormula(formula, log.index[k], log.x[k]);
        }
        benchmark::DoNotOptimize(sum);
    }
    nist::SecondPredictor.clear();
    SetCallRate(state, static_cast<double>(calls) * static_cast<double>(state.iterations()));
    state.counters["calls_per_fit"] = static_cast<double>(calls);
}

// From NIST's second start: Misra1a, 14 points and 2 parameters; Gauss1,
// 250 points and 8 parameters.
BENCHMARK_CAPTURE(BM_NistFitInProcess, Misra1a_Start2, "Misra1a", 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NistFitThroughHost, Misra1a_Start2, "Misra1a", 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NistFitFormulaAlone, Misra1a_Start2, "Misra1a", 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NistFitInProcess, Gauss1_Start2, "Gauss1", 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NistFitThroughHost, Gauss1_Start2, "Gauss1", 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NistFitFormulaAlone, Gauss1_Start2, "Gauss1", 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zantiq::bench
