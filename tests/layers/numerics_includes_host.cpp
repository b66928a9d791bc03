// Must not build: a numerical core reaches the host only through the bridge.
#include "numerics.h"
#include "host.h"
