// CUSTOMFIT, the exported entry of the Custom Fit command: the Marquardt
// fit of the user's model macro to X-Y data, with bounds on the parameters.
// It checks the two ranges, takes the work storage, runs the fit with the
// macro as the model and lays out the fitted curve and the statistics.
#include "customfit.h"
#include "zantiq.h"

#include <cmath>
#include <cstring>

namespace zantiq::customfit {

using namespace zantiq::bridge;

namespace {

// The result has a row for each of these statistics even with fewer data
// points: fitted parameters, standard errors, eigenvalues, scale factors.
constexpr WORD kStatisticRows = 4;

// The work storage of one fit: n values each for the data, np values each
// for the parameters' start values, bounds and outputs.
struct WorkStorage {
    double* y;
    double* x;
    double* start;
    double* upper;
    double* lower;
    double* fitted;
    double* standardErrors;
    double* scaleFactors;
    double* eigenvalues;
};

// Takes the blocks in their order, stopping at the first that cannot be
// had (message 0 shown); false then, with what was taken in `work`.
bool TakeWorkStorage(WorkStorage& work, WORD n, WORD np)
{
    double** const data[] = {&work.y, &work.x};
    double** const parameters[] = {&work.start,          &work.upper,        &work.lower,      &work.fitted,
                                   &work.standardErrors, &work.scaleFactors, &work.eigenvalues};
    for (double** block : data) {
        *block = static_cast<double*>(AllocBlock(n * sizeof(double)));
        if (*block == nullptr)
            return false;
    }
    for (double** block : parameters) {
        *block = static_cast<double*>(AllocBlock(np * sizeof(double)));
        if (*block == nullptr)
            return false;
    }
    return true;
}

void ReleaseWorkStorage(WorkStorage& work)
{
    for (double* block : {work.y, work.x, work.start, work.upper, work.lower, work.fitted, work.standardErrors,
                          work.scaleFactors, work.eigenvalues})
        FreeBlock(block);
    work = WorkStorage{};
}

// Column 1: the model at each x with the fitted parameters; columns 2 to
// np + 1 of rows 1 to 4: the fitted parameters, their standard errors, the
// eigenvalues and the scale factors, a statistic the fit could not compute
// #N/A (Ending).  Every other cell stays 0.  False, after the model's
// message, when the model gives no number for the curve.
bool FillResult(XLOPER* result, const WorkStorage& work, WORD n, WORD np)
{
    XLOPER* cells = result->val.array.lparray;
    const std::size_t width = static_cast<std::size_t>(np) + 1;
    // A failure here ends the fit, so it is shown even after one before.
    ModelFailed = false;
    ModelFailureShown = false;
    for (WORD i = 0; i < n; ++i) {
        cells[i * width].val.num = EvaluateModel(i, work.fitted, work.x[i]);
        if (ModelFailed)
            return false;
    }
    const double* statistics[kStatisticRows] = {work.fitted, work.standardErrors, work.eigenvalues,
                                                work.scaleFactors};
    const bool known[kStatisticRows] = {true, Ending.errorsKnown, Ending.statisticsKnown, Ending.scalesKnown};
    for (WORD row = 0; row < kStatisticRows; ++row) {
        for (WORD j = 0; j < np; ++j) {
            XLOPER& cell = cells[row * width + j + 1];
            if (known[row]) {
                cell.val.num = statistics[row][j];
            } else {
                cell.xltype = xltypeErr;
                cell.val.err = xlerrNA;
            }
        }
    }
    return true;
}

// Within kBoundTolerance of `bound`, relative to it; absolute for a bound
// of 0, which has no relative distance.
bool OnBound(double value, double bound)
{
    double room = bound != 0.0 ? std::fabs(bound) * kBoundTolerance : kBoundTolerance;
    return std::fabs(value - bound) <= room;
}

// Names in BoundNote each fitted parameter that ended on one of its bounds,
// as many as it holds, then "...".
void NoteHeldParameters(const WorkStorage& work, WORD np)
{
    static const char kMore[] = ", ...";
    BoundNote[0] = '\0';
    std::size_t used = 0;
    for (WORD j = 0; j < np; ++j) {
        bool lowerHeld = OnBound(work.fitted[j], work.lower[j]);
        if (!lowerHeld && !OnBound(work.fitted[j], work.upper[j]))
            continue;
        char bound[kMessageFieldBytes];
        NumberField(lowerHeld ? work.lower[j] : work.upper[j], bound);
        char item[kMessageFieldBytes + 32];
        wsprintf(item, "%sp%d at its %s bound %s", used != 0 ? ", " : "", static_cast<int>(j + 1),
                 lowerHeld ? "lower" : "upper", bound);
        std::size_t length = std::strlen(item);
        if (used + length + sizeof kMore > kBoundNoteBytes) {
            std::strcpy(BoundNote + used, kMore);
            return;
        }
        std::strcpy(BoundNote + used, item);
        used += length;
    }
}

// Bounds that no trial can keep: a lower bound not below its upper one
// (message 34), or a start value not strictly between them (message 33),
// the first such parameter named as p1..pN.
bool BoundsCanHold(const double* start, const double* upper, const double* lower, WORD np)
{
    for (WORD j = 0; j < np; ++j) {
        char parameter[kMessageFieldBytes];
        char value[kMessageFieldBytes];
        char low[kMessageFieldBytes];
        char high[kMessageFieldBytes];
        bool ordered = lower[j] < upper[j];
        if (ordered && lower[j] < start[j] && start[j] < upper[j])
            continue;
        CountField(static_cast<long>(j) + 1, parameter);
        NumberField(lower[j], low);
        NumberField(upper[j], high);
        if (!ordered) {
            ShowMessageWith(kMsgBoundsReversed, parameter, low, high);
        } else {
            NumberField(start[j], value);
            ShowMessageWith(kMsgStartOutsideBounds, parameter, value, low, high);
        }
        return false;
    }
    return true;
}

}  // namespace

bool RunCustomFit(WORD n, WORD np, const double* y, const double* x, const double* start, const double* upper,
                  const double* lower, double* fitted, double* standardErrors, double* scaleFactors,
                  double* eigenvalues)
{
    PointCount = n;
    ParameterCount = np;
    ModelFailed = false;
    ModelFailureShown = false;
    if (!BoundsCanHold(start, upper, lower, np))
        return false;
    if (!FindModelMacro())
        return false;
    StartingSumOfSquares(y, start, x);
    if (ModelFailed)
        return false;
    return MarquardtFit(x, y, start, upper, lower, fitted, standardErrors, scaleFactors, eigenvalues);
}

}  // namespace zantiq::customfit

using namespace zantiq;
using namespace zantiq::bridge;
using namespace zantiq::customfit;

// data        in: n rows x 2 columns, x then y, n at least 3.
// parameters  in: 3 rows x np columns: start values, upper bounds, lower
//             bounds; np from 1 to n.
// Returns max(n, 4) rows x (np + 1) columns (see FillResult), a cell beyond
// the range of doubles #NUM!, or ErrorResult after a message: 16 when the
// data has no fewer columns than rows, 15 when it is not 2 columns of at
// least 3 rows, 17 when the parameters are not 3 rows, 22 for more
// parameters than points or none, 24 for more than 90, 25 for a result
// beyond the capacity (all before anything is taken), 0 for a block that
// cannot be had; 33 and 34 for bounds that cannot hold, 18 to 20 from the
// macro's look-up, 26 from the model at the start values or on the fitted
// curve; none of its own when the system is unusable in the first
// iteration (Ending tells, ShowFitEnding shows it).  Null,
// after message 0, when only the result array cannot be had.  The
// document's protection is never changed, and everything taken is released,
// on every path.
ZANTIQ_EXPORT XLOPER* CUSTOMFIT(FP* data, FP* parameters)
{
    // Nothing is told of an earlier fit.
    ClearFitEnding();
    if (data == nullptr)
        return ReportFailure(kMsgTooFewPairs);
    if (parameters == nullptr)
        return ReportFailure(kMsgParameterRows);
    if (data->columns >= data->rows)
        return ReportFailure(kMsgNotAdjacentColumns);
    if (data->columns != 2 || data->rows < 3)
        return ReportFailure(kMsgTooFewPairs);
    const WORD n = data->rows;
    if (parameters->rows != 3)
        return ReportFailure(kMsgParameterRows);
    const WORD np = parameters->columns;
    if (np > n)
        return ReportFailure(kMsgTooManyParameters);
    // Each np x np matrix of the iteration, and the result, must stay within
    // the capacity of a block.
    const WORD rows = n > kStatisticRows ? n : kStatisticRows;
    if (np == 0)
        return ReportFailure(kMsgParameterRows);
    if (np > kMaxFitParameters) {
        char count[kMessageFieldBytes];
        ShowMessageWith(kMsgTooManyFitParameters, CountField(np, count));
        return &ErrorResult;
    }
    if (!ResultFits(rows, static_cast<std::size_t>(np) + 1))
        return &ErrorResult;

    WorkStorage work{};
    if (!TakeWorkStorage(work, n, np)) {
        ReleaseWorkStorage(work);
        return &ErrorResult;
    }
    const double* points = FpValues(data);
    for (WORD i = 0; i < n; ++i) {
        work.x[i] = points[2 * i];
        work.y[i] = points[2 * i + 1];
    }
    const double* rowsOf = FpValues(parameters);
    for (WORD j = 0; j < np; ++j) {
        work.start[j] = rowsOf[j];
        work.upper[j] = rowsOf[np + j];
        work.lower[j] = rowsOf[2 * np + j];
    }
    ParameterArray = NewResultArray(1, np, xltypeNum);
    if (ParameterArray == nullptr) {
        ReleaseWorkStorage(work);
        return &ErrorResult;
    }
    // An argument of the host's calls, not an answer to be handed back.
    ToggleDllFree(ParameterArray);

    // The model of the fit is the macro; whatever model was set before is
    // set again afterwards.
    const ModelFunction previousModel = Model;
    Model = EvaluateModelMacro;
    XLOPER* result = &ErrorResult;
    if (RunCustomFit(n, np, work.y, work.x, work.start, work.upper, work.lower, work.fitted, work.standardErrors,
                     work.scaleFactors, work.eigenvalues)) {
        // Without its result array the fit has no value (message 0 has been
        // shown): the command then writes nothing.
        result = NewResultArray(rows, static_cast<WORD>(np + 1), xltypeNum);
        if (result == nullptr) {
            ClearFitEnding();
        } else if (!FillResult(result, work, n, np)) {
            // No curve, no fit: the model's message has told why.
            ReleaseResult(result);
            result = &ErrorResult;
            ClearFitEnding();
        } else {
            NoteHeldParameters(work, np);
            result = FinishResult(result);
        }
    }
    Model = previousModel;

    XLAUTOFREE(ParameterArray);
    ParameterArray = nullptr;
    ReleaseModelMacro();
    ReleaseWorkStorage(work);
    return result;
}
