// The add-in's exported entries: the loader's entry and exit, the host's
// hooks, and the worksheet functions.  These upper-case names are all that
// the module exports.
#pragma once

#include "bridge/xlcall.h"
#include "platform/platform.h"

ZANTIQ_EXPORT int LIBMAIN(HINSTANCE instance, WORD dataSegment, WORD heapSize, char* commandLine);
ZANTIQ_EXPORT int WEP(int exitKind);

ZANTIQ_EXPORT int XLAUTOOPEN();
ZANTIQ_EXPORT XLOPER* XLAUTOREGISTER(XLOPER* procedure);
ZANTIQ_EXPORT void XLAUTOFREE(XLOPER* value);

ZANTIQ_EXPORT XLOPER* DIAGONALIZE(FP* matrix);
ZANTIQ_EXPORT XLOPER* SMOOTHSG(FP* data, WORD smoothNum, WORD derivNum);
ZANTIQ_EXPORT XLOPER* SMOOTHWEIGHTS(FP* data, FP* weights);
ZANTIQ_EXPORT XLOPER* POLYCURVEFIT(FP* xvar, FP* yvar, WORD order);
ZANTIQ_EXPORT XLOPER* MODENSITY(FP* coefficients, FP* occupancy);
ZANTIQ_EXPORT XLOPER* CUBICSPLINES(FP* xvar, FP* yvar);
ZANTIQ_EXPORT XLOPER* CALCSPLINE(FP* xorig, FP* coef, FP* xcalc);
