// The Custom Fit command "fCustomFit": the data and the parameters read
// from its dialog box, CUSTOMFIT run on them and its result written into
// the output range; then how the fit ended.
#include "customfit.h"
#include "dialogs.h"
#include "zantiq.h"

using namespace zantiq;
using namespace zantiq::dialogs;

// Returns 0 when the command stopped at or before its dialog box, 1 once
// the user confirmed it.
ZANTIQ_EXPORT short FCUSTOMFIT()
{
    short confirmed = RunTwoRangeCommand(CUSTOMFIT, CustomFitDialog, 11, 3, 5, 7);
    // After the output: a fit that did not converge, and the bounds that
    // held a parameter, each in its own alert.
    customfit::ShowFitEnding();
    return confirmed;
}
