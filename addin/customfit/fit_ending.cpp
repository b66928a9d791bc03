// How a custom fit ended, told to the user once its output is written: a
// fit that did not converge says so and why, and the parameters the bounds
// held are named.
#include "customfit.h"

namespace zantiq::customfit {

using namespace zantiq::bridge;

char BoundNote[kBoundNoteBytes];

namespace {

// The message of an unusable system, by its cause.
int UnusableMessage(WORD cause)
{
    switch (cause) {
    case kZeroScaleFactor: return kMsgFitZeroScale;
    case kScaleNotFinite: return kMsgFitScaleNotFinite;
    default: return kMsgFitNoDerivatives;
    }
}

}  // namespace

void ShowFitEnding()
{
    char iterations[kMessageFieldBytes];
    char parameter[kMessageFieldBytes];
    CountField(Ending.iterations, iterations);
    CountField(static_cast<long>(Ending.parameter) + 1, parameter);
    switch (Ending.kind) {
    case kFitIterationLimit: ShowMessageWith(kMsgFitIterationLimit, nullptr); break;
    case kFitNoStepLowered: ShowMessageWith(kMsgFitNoStepLowered, iterations); break;
    case kFitSystemUnusable: ShowMessageWith(UnusableMessage(Ending.cause), iterations, parameter); break;
    case kFitCancelled: ShowMessageWith(kMsgFitCancelled, iterations); break;
    default: break;
    }
    if (BoundNote[0] != '\0')
        ShowMessageWith(kMsgBoundsHeld, BoundNote);
    ClearFitEnding();
}

void ClearFitEnding()
{
    Ending = FitEnding{};
    BoundNote[0] = '\0';
}

}  // namespace zantiq::customfit
