// Must not build: the numerical cores do not see the shell.
#include "numerics.h"
#include "shell.h"
