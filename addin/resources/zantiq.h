// The add-in's exported entries, declared from the one list entries.inc.
// These upper-case names are all that the module exports.
#pragma once

#include "platform.h"
#include "xlcall.h"

#define ZANTIQ_ENTRY(entry, result, parameters, names) ZANTIQ_EXPORT result entry parameters;
#include "entries.inc"
#undef ZANTIQ_ENTRY
