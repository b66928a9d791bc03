// The Marquardt iteration: damped Gauss-Newton steps formed from the
// eigenpairs of the scaled normal matrix, each trial kept strictly inside
// the bounds, the damping raised tenfold after every trial and lowered a
// hundredfold when one is accepted (Marquardt, J. Soc. Indust. Appl. Math.
// 11 (1963) 431-441).  The final covariance is the undamped inverse over
// the eigenvalues above the cutoff.
#include "customfit.h"

#include <cmath>

namespace zantiq::customfit {

IterationState Iteration = {};
FitEnding Ending = {};

namespace {

// The vectors of the state, in the order they are taken.
double** const kVectors[] = {
    &Iteration.gradient, &Iteration.current, &Iteration.trial, &Iteration.previous,
    &Iteration.q,        &Iteration.plus,    &Iteration.minus,
};
// Its matrices, likewise.
double*** const kMatrices[] = {
    &Iteration.normal, &Iteration.scaled, &Iteration.eigenvectors, &Iteration.covariance, &Iteration.rotation,
};

// Takes every vector and matrix, stopping at the first that cannot be had
// (its failure has shown message 0); false then.
bool TakeWorkspace(WORD np)
{
    for (double** vector : kVectors) {
        *vector = static_cast<double*>(bridge::AllocBlock(np * sizeof(double)));
        if (*vector == nullptr)
            return false;
    }
    for (double*** matrix : kMatrices) {
        *matrix = bridge::NewMatrix(np, np);
        if (*matrix == nullptr)
            return false;
    }
    return true;
}

// Releases whatever TakeWorkspace took.
void ReleaseWorkspace()
{
    for (double** vector : kVectors) {
        bridge::FreeBlock(*vector);
        *vector = nullptr;
    }
    for (double*** matrix : kMatrices) {
        bridge::FreeMatrix(*matrix);
        *matrix = nullptr;
    }
}

void CopyVector(double* destination, const double* source, WORD np)
{
    for (WORD i = 0; i < np; ++i)
        destination[i] = source[i];
}

// |1 - now / before| above the threshold; for a `before` of exactly 0,
// where the ratio has no value, |now - before| is compared instead.
bool Changed(double before, double now)
{
    if (before == 0.0)
        return std::fabs(now - before) > kConvergence;
    return std::fabs(1.0 - now / before) > kConvergence;
}

}  // namespace

void DampedStep(double lambda)
{
    const WORD np = ParameterCount;
    double** e = Iteration.eigenvectors;
    double** c = Iteration.covariance;
    const double* w = Iteration.eigenvalues;
    const double* s = Iteration.scaleFactors;
    for (WORD i = 0; i < np; ++i) {
        for (WORD j = 0; j < np; ++j) {
            double sum = 0.0;
            for (WORD k = 0; k < np; ++k) {
                if (lambda > 0.0 || w[k] > kEigenvalueCutoff)
                    sum += e[j][k] * e[i][k] / ((w[k] + lambda) * s[j] * s[i]);
            }
            c[i][j] = sum;
        }
    }
    for (WORD i = 0; i < np; ++i) {
        double step = 0.0;
        for (WORD j = 0; j < np; ++j)
            step += c[i][j] * Iteration.q[j];
        Iteration.trial[i] = Iteration.current[i] - step;
    }
}

bool WithinBounds(const double* trial, const double* upper, const double* lower)
{
    for (WORD i = 0; i < ParameterCount; ++i) {
        // Written so that a value that is not a number is outside too.
        if (!(lower[i] < trial[i] && trial[i] < upper[i]))
            return false;
    }
    return true;
}

void AcceptTrial()
{
    const WORD np = ParameterCount;
    CopyVector(Iteration.previous, Iteration.current, np);
    CopyVector(Iteration.current, Iteration.trial, np);
    Iteration.previousSum = Iteration.sum;
    Iteration.sum = Iteration.trialSum;
    Iteration.lambda *= kDampingDecrease;
}

bool StillChanging(const double* previous, const double* current, double previousSum, double sum)
{
    for (WORD i = 0; i < ParameterCount; ++i) {
        if (Changed(previous[i], current[i]))
            return true;
    }
    return Changed(previousSum, sum);
}

namespace {

// The state set for a fit from `start`, the workspace taken and the sum of
// squares at the start values; false when the parameters are too many, a
// block cannot be had or the model gives no sum there (each has shown its
// message).
bool StartIteration(const double* x, const double* y, const double* start, double* scaleFactors,
                    double* eigenvalues)
{
    const WORD np = ParameterCount;
    // Each np x np matrix must stay within the capacity of a block.
    if (np > bridge::kMaxFitParameters) {
        char count[bridge::kMessageFieldBytes];
        bridge::ShowMessageWith(bridge::kMsgTooManyFitParameters, bridge::CountField(np, count));
        return false;
    }
    if (!TakeWorkspace(np))
        return false;
    Iteration.x = x;
    Iteration.y = y;
    Iteration.scaleFactors = scaleFactors;
    Iteration.eigenvalues = eigenvalues;

    Iteration.lambda = kInitialDamping;
    Iteration.iteration = 0;
    CopyVector(Iteration.current, start, np);
    Iteration.sum = SumOfSquares(Iteration.current, x, y);
    // The model has shown why it gave no sum at the start values.
    if (ModelFailed)
        return false;
    CopyVector(Iteration.previous, Iteration.current, np);
    Iteration.previousSum = Iteration.sum;
    return true;
}

// How the iterations stopped: whether the last one lowered the sum, and
// whether the user broke off.
struct IterationsStop {
    bool improved = false;
    bool cancelled = false;
};

// One iteration's trials on the system built: damped steps, the damping
// raised after each, until one lowers the sum (accepted), the damping
// passes its ceiling or the user breaks off.
IterationsStop TrySteps(const double* upper, const double* lower)
{
    IterationsStop stop;
    while (Iteration.lambda <= kDampingCeiling && !stop.improved) {
        DampedStep(Iteration.lambda);
        // A trial outside the bounds is not evaluated; one at which the
        // model fails is rejected as if it were outside.
        if (WithinBounds(Iteration.trial, upper, lower)) {
            Iteration.trialSum = SumOfSquares(Iteration.trial, Iteration.x, Iteration.y);
            if (!ModelFailed && Iteration.trialSum < Iteration.sum) {
                AcceptTrial();
                stop.improved = true;
            }
        }
        Iteration.lambda *= kDampingIncrease;
        if (ShowProgress(Iteration.iteration, Iteration.sum)) {
            stop.cancelled = true;
            break;
        }
    }
    return stop;
}

// The iterations, each on the system built at the current parameters, until
// one lowers the sum no more, the parameters and the sum have stopped
// changing, the limit is reached or the user breaks off.
IterationsStop Iterate(const double* upper, const double* lower)
{
    IterationsStop stop;
    do {
        stop.improved = false;
        BuildMarquardtSystem();
        ++Iteration.iteration;
        if (Iteration.systemUsable)
            stop = TrySteps(upper, lower);
    } while (!stop.cancelled && Iteration.iteration < kIterationLimit && stop.improved &&
             StillChanging(Iteration.previous, Iteration.current, Iteration.previousSum, Iteration.sum));
    return stop;
}

// How the iterations ended, told from the last one.
void RecordEnding(IterationsStop stop)
{
    Ending.iterations = Iteration.iteration;
    if (stop.cancelled) {
        Ending.kind = kFitCancelled;
    } else if (!Iteration.systemUsable) {
        Ending.kind = kFitSystemUnusable;
        Ending.cause = Iteration.unusableCause;
        Ending.parameter = Iteration.unusableParameter;
    } else if (!stop.improved) {
        // A sum of exactly 0 fits every point: nothing is left to lower.
        Ending.kind = Iteration.sum == 0.0 ? kFitConverged : kFitNoStepLowered;
    } else if (StillChanging(Iteration.previous, Iteration.current, Iteration.previousSum, Iteration.sum)) {
        Ending.kind = kFitIterationLimit;
    } else {
        Ending.kind = kFitConverged;
    }
}

// The statistics of the final system, which after an accepted trial or a
// confirmed break is rebuilt at the parameters reached (the best found):
// without one, the eigenvalues and the covariance are not known, and the
// scale factors only when every one of them was computed at the final
// point.  The standard errors need more points than parameters.
void FinalStatistics(IterationsStop stop, double* standardErrors)
{
    const WORD np = ParameterCount;
    const WORD n = PointCount;
    if (stop.improved || stop.cancelled)
        BuildMarquardtSystem();
    Ending.statisticsKnown = Iteration.systemUsable;
    Ending.scalesKnown = Iteration.unusableCause != kModelFailedInSystem;
    if (Iteration.systemUsable) {
        DampedStep(0.0);
        if (np < n) {
            for (WORD i = 0; i < np; ++i)
                standardErrors[i] = std::sqrt(Iteration.covariance[i][i] / (n - np) * Iteration.sum);
            Ending.errorsKnown = true;
        }
    }
}

}  // namespace

bool MarquardtFit(const double* x, const double* y, const double* start, const double* upper,
                  const double* lower, double* fitted, double* standardErrors, double* scaleFactors,
                  double* eigenvalues)
{
    Iteration = IterationState{};
    Ending = FitEnding{};
    if (!StartIteration(x, y, start, scaleFactors, eigenvalues)) {
        ReleaseWorkspace();
        RestoreStatusBar();
        return false;
    }
    const IterationsStop stop = Iterate(upper, lower);
    RecordEnding(stop);
    FinalStatistics(stop, standardErrors);
    CopyVector(fitted, Iteration.current, ParameterCount);

    bool succeeded = Iteration.systemUsable || Iteration.iteration > 1;
    ReleaseWorkspace();
    RestoreStatusBar();
    return succeeded;
}

}  // namespace zantiq::customfit
