// Builds: the interface records are the host's too.
#include "host.h"
#include "xlcall.h"

static_assert(sizeof(XLOPER) > 0);
