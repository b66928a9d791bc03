// Must not build: the add-in knows nothing of the command line.
#include "numerics.h"
#include "cells.h"
