// Must not build: the bridge is below the numerical cores.
#include "bridge.h"
#include "numerics.h"
