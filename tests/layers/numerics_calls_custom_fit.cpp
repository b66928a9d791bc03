// Must fail the link-level check: a numerical core calls the custom fit's
// worksheet function.  Every folder sees the entries' declarations
// (zantiq.h), so this builds; only the objects show the use.
#include "zantiq.h"

XLOPER* CallTheCustomFit(FP* data, FP* parameters);

XLOPER* CallTheCustomFit(FP* data, FP* parameters)
{
    return CUSTOMFIT(data, parameters);
}
