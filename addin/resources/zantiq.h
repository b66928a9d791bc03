// The add-in's exported entries, declared from the one list entries.inc.
// These upper-case names are all that the module exports.
//
// Each is declared with the host's calling convention (HOSTAPI); a
// definition takes the convention of this declaration, so every file that
// defines an entry includes this header, and marks the definition with
// ZANTIQ_EXPORT, which only this header defines.  (The 32-bit Windows link
// checks it as well: its export list names the decorated symbols.)
#pragma once

#include "platform.h"
#include "xlcall.h"

#if defined(_WIN32)
#define ZANTIQ_EXPORT extern "C"
#else
#define ZANTIQ_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#define ZANTIQ_ENTRY(entry, result, parameters, names) ZANTIQ_EXPORT result HOSTAPI entry parameters;
#include "entries.inc"
#undef ZANTIQ_ENTRY
