// A session of the command: the stand-in host with ZANTIQ.XLL loaded and
// opened, its alerts and diagnostics going to standard error.
#pragma once

#include "host.h"

#include <iosfwd>
#include <string>

namespace zantiq::cli {

// Where ZANTIQ.XLL is: `explicitPath` when given, else $ZANTIQ_XLL, else
// beside this program.
std::string FindAddin(const std::string& explicitPath);

// Loads and opens the add-in; false after printing why.
bool OpenAddin(host::Host& host, const std::string& path, std::ostream& errors);

// Prints the registrations as the host received them.
void PrintRegistrations(const host::Host& host, std::ostream& out);

}  // namespace zantiq::cli
