// The custom fit: the Marquardt fit of a model the user supplies, with its
// progress shown in the host's status bar and the user's break key heeded.
// One fit runs at a time; its counts and its iteration state are held at
// module level, where every routine of the fit reads them.
#pragma once

#include "bridge.h"

namespace zantiq::customfit {

// ==== The model and its sums (model.cpp) =================================
// The data points and parameters of the running fit.
extern WORD PointCount;
extern WORD ParameterCount;

// Set by a model call that gave no number (the model has shown its own
// message); the value answered is then 0.0 and counts for nothing: the fit
// looks at this flag after each sum and each system it builds.  Cleared by
// SumOfSquares, NormalEquations and whoever starts a fit.
extern bool ModelFailed;

// The model: its value at data point `index` (from 0) with x value `x`
// and the ParameterCount values of `parameters`.  A model that cannot give
// a value sets ModelFailed and answers 0.0.
using ModelFunction = double (*)(int index, const double* parameters, double x);

// The model of the running fit, set by its caller before the fit starts.
extern ModelFunction Model;

// One call of Model.  Without a model set it sets ModelFailed and answers
// 0.0.
double EvaluateModel(int index, const double* parameters, double x);

// The sum over the data points, in order, of (model - y) squared.  It
// clears ModelFailed first and stops at the first call that fails, with
// ModelFailed set and NaN for the sum.
double SumOfSquares(const double* parameters, const double* x, const double* y);

// The same sum at the start values; a complete sum is shown in the status
// bar (ShowStartingSum), one with a failed call not (ModelFailed set).
void StartingSumOfSquares(const double* y, const double* parameters, const double* x);

// ==== The model macro (model_macro.cpp) ==================================
// "!CustomFitMacro", the active sheet's name of the model macro: counted,
// its length byte already written.
extern char ModelMacroNameText[];

// The parameter values as the macro receives them: 1 row of
// ParameterCount numbers, made with NewResultArray for one fit with
// xlbitDLLFree cleared (an ordinary argument) and released through
// XLAUTOFREE.  None outside a fit.
extern XLOPER* ParameterArray;

// The macro's reference (xltypeRef, the host's) from FindModelMacro; given
// back with xlFree after the fit (ReleaseModelMacro).  xltypeNil when the
// host has filled nothing.
extern XLOPER ModelMacroRef;

// Resolves the name "!CustomFitMacro" of the active document into
// ModelMacroRef.  The document's protection is never lifted: a protected
// document, whose names the host does not give, is refused with message
// 38 naming it.  False after that, or message 18 (no such name), 19 (its
// length cannot be taken) or 20 (its text is no reference); ModelMacroRef
// may then hold what the host filled.
bool FindModelMacro();

// Gives back whatever the host filled into ModelMacroRef and marks it empty.
void ReleaseModelMacro();

// Whether the model's failure has been shown in this fit: once is enough
// for a fit that goes on; a failure that ends the fit clears it first, so
// that its own alert is shown.
extern bool ModelFailureShown;

// The model as the user's macro: one xlUDF call with the reference, the
// index, ParameterArray (filled with `parameters`) and x.  An answer that is
// no number sets ModelFailed and answers 0.0; unless ModelFailureShown, it
// shows message 26 with the data point, its x and what came instead.  The
// arguments are records of their own, not scratch values, so that what the
// macro calls in the add-in meanwhile does not replace them.
double EvaluateModelMacro(int index, const double* parameters, double x);

// ==== The Marquardt iteration (marquardt.cpp, marquardt_system.cpp) =====
// The method's constants.
constexpr double kInitialDamping = 0.01;
constexpr double kDampingIncrease = 10.0;  // after every trial
constexpr double kDampingDecrease = 0.01;  // on an accepted trial: net 0.1 with the increase
constexpr double kDampingCeiling = 1e6;    // trials go on while the damping is at most this
constexpr WORD kIterationLimit = 50;
constexpr double kDerivativeStep = 0.001;  // relative; absolute for a parameter of 0
constexpr double kConvergence = 1e-5;      // relative change of each parameter and of the sum
constexpr double kEigenvalueCutoff = 1e-6; // eigenvalues at or below it leave the final covariance

// The state of the running iteration.  The vectors (np doubles) and the
// np x np matrices are taken when MarquardtFit starts and released before
// it returns; the inputs and outputs are the caller's.
struct IterationState {
    double lambda;         // the damping value
    double sum;            // sum of squares at `current`
    double trialSum;       // sum of squares at `trial`
    double previousSum;    // sum of squares before the last accepted step
    WORD iteration;        // iterations begun; 1 during the first iteration's trials
    bool systemUsable;     // false when a scale factor came out 0 or the model failed
    WORD unusableCause;    // why not (one of the UnusableCause values)
    WORD unusableParameter;// the parameter, from 0, of a scale factor 0 or not finite
    double* gradient;      // derivatives of the model at one data point
    double* current;
    double* trial;
    double* previous;
    double* q;             // sum over the points of residual times derivative
    double* plus;          // the parameters with one stepped up, and down,
    double* minus;         //   for the central differences
    double** normal;       // N: sum over the points of products of derivatives
    double** scaled;       // S: N scaled to a unit diagonal
    double** eigenvectors; // E: eigenvectors of S, one per column
    double** covariance;   // C: the damped inverse
    double** rotation;     // the eigen-solver's eigenvectors, one per row
    const double* x;
    const double* y;
    double* scaleFactors;  // out: s_i, the square root of N_ii
    double* eigenvalues;   // out: the eigenvalues of S, largest first
};
extern IterationState Iteration;

// Why a system cannot be used.
enum UnusableCause : WORD {
    kSystemUsable = 0,
    kZeroScaleFactor,      // the model does not change with a parameter at any point
    kScaleNotFinite,       // a derivative beyond the range of doubles
    kModelFailedInSystem,  // the model gave no number for a derivative or a residual
};

// How a fit ended: its module-level record, cleared when CUSTOMFIT starts
// and shown by the command once the output is written (ShowFitEnding).
enum FitEndingKind : WORD {
    kFitNotRun = 0,        // no fit ran, or it ended with its own message
    kFitConverged,         // the change test was met, or a sum of 0 was reached
    kFitIterationLimit,    // kIterationLimit iterations, still changing
    kFitNoStepLowered,     // no trial up to the damping ceiling lowered a sum above 0
    kFitSystemUnusable,    // see cause
    kFitCancelled,         // the user confirmed a break
};

struct FitEnding {
    WORD kind;             // a FitEndingKind
    WORD iterations;       // the iterations the method ran
    WORD cause;            // kFitSystemUnusable: an UnusableCause
    WORD parameter;        //   and its parameter, from 0
    bool statisticsKnown;  // the final system was built and decomposed: eigenvalues, covariance
    bool errorsKnown;      // the standard errors were computed (also fewer parameters than points)
    bool scalesKnown;      // the scale factors are all of the final point
};
extern FitEnding Ending;

// The parameters that ended on a bound, named for the note after the
// output ("p2 at its lower bound 0, ..."); empty when none did.
constexpr std::size_t kBoundNoteBytes = 160;
extern char BoundNote[kBoundNoteBytes];

// A parameter ends on a bound when within this of it, relative to the
// bound (absolute for a bound of 0).
constexpr double kBoundTolerance = 1e-6;

// Shows how the last fit ended, when it did not converge, and the note of
// the bounds that held a parameter; then clears both, so that each is
// shown once.  The command calls it after writing its output.
void ShowFitEnding();
// Forgets how the last fit ended, without a word: for a result the host
// did not take.
void ClearFitEnding();

// Fits the parameters to the PointCount points (x, y), starting at `start`
// and keeping every trial strictly between `lower` and `upper`.
//   fitted, standardErrors, scaleFactors, eigenvalues  out: ParameterCount
//     values each (zero when handed over).  The standard errors stay 0 with
//     as many parameters as points or an unusable system at the end.
// Shows the progress after every trial; a break the user confirms ends the
// fit at that trial, which then finishes as after its last iteration.  The
// status bar is given back to the host on every return.
// How it ended goes to Ending.  Returns false when the system is unusable
// in the first iteration or the model fails at the start values, after
// message 24 with more than kMaxFitParameters parameters (refused before
// anything is allocated), or after message 0 when a vector or matrix cannot
// be had (all released).  Otherwise true.
bool MarquardtFit(const double* x, const double* y, const double* start, const double* upper,
                  const double* lower, double* fitted, double* standardErrors, double* scaleFactors,
                  double* eigenvalues);

// The system at the current parameters: NormalEquations, then, when the
// system is usable, ScaleNormalMatrix and DecomposeScaledMatrix.
void BuildMarquardtSystem();
// N (both triangles), q and the scale factors; the system is unusable when
// a scale factor is 0 (or not a finite number), or when the model fails at
// a point, where the build stops (the scale factors then unknown).
void NormalEquations();
// S from N and the scale factors.
void ScaleNormalMatrix();
// E and the eigenvalues of S, by the symmetric eigen-solver.
void DecomposeScaledMatrix();

// The central-difference derivatives of the model at data point k.
//   p  in: the parameters (not changed); g  out: ParameterCount values.
void ModelGradient(int k, const double* p, double* g);

// C for damping `lambda` (only the eigenvalues above kEigenvalueCutoff when
// lambda is 0) and the trial current - C q.
void DampedStep(double lambda);

// True when lower_i < trial_i < upper_i for every parameter.
bool WithinBounds(const double* trial, const double* upper, const double* lower);

// Takes the trial as the current parameters and lowers the damping.
void AcceptTrial();

// True when some parameter, or the sum of squares, changed by more than
// kConvergence relative to its previous value; a previous value of exactly
// 0 counts the absolute change instead.
bool StillChanging(const double* previous, const double* current, double previousSum, double sum);

// ==== The fit of the model macro (custom_fit.cpp) ========================
// Sets PointCount and ParameterCount, clears ModelFailed, finds the model
// macro, shows the starting sum and runs MarquardtFit with the inputs and
// outputs (n and np values as named, all the caller's).  True when the fit
// gave results; false after bounds that cannot hold (message 34 for a lower
// bound not below its upper one, 33 for a start value not strictly between
// them, before anything else), a failure at the macro's look-up, a model
// that failed for the starting sum (message 26), or MarquardtFit's false.
// Model must be set by the caller.
bool RunCustomFit(WORD n, WORD np, const double* y, const double* x, const double* start, const double* upper,
                  const double* lower, double* fitted, double* standardErrors, double* scaleFactors,
                  double* eigenvalues);

// ==== Progress display (progress.cpp) ====================================
// Each display takes a status text buffer of this many bytes; one that
// cannot be had is skipped (after message 0).
constexpr std::size_t kStatusBufferBytes = 256;

// "Starting Sum of Squares: " and the sum, in the status bar.
void ShowStartingSum(double sum);

// Looks for the user's break; after one, asks whether to cancel.  True when
// the user confirmed; otherwise shows "Iteration: n  Sum of Squares: " and
// the sum and answers false.
bool ShowProgress(WORD iteration, double sum);

// Gives the status bar back to the host.
void RestoreStatusBar();

}  // namespace zantiq::customfit
