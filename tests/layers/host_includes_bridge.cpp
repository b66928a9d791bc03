// Must not build: the host sees the interface records, not the add-in.
#include "host.h"
#include "bridge.h"
