// The bundled tour: a script of narration and worksheet calls that shows
// what the add-in does, run by "zantiq demo".
//
// Script lines: "# ..." is a comment; "say TEXT" prints TEXT; "open" loads
// and opens the add-in; "registrations" lists what the host received;
// "call FUNCTION ARG..." calls a worksheet function, an ARG naming a file
// of the tour's folder when there is one, and shows the answer to six
// significant digits.  An empty line prints one.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zantiq::cli {

// Runs the tour at `scriptPath` with the add-in at `addinPath`, the host
// strict when `strict`; returns the exit code (2 when the tour cannot be
// read or a line of it cannot run).
int RunTour(const std::string& scriptPath, const std::string& addinPath, std::ostream& out,
            std::ostream& errors, bool strict = false);

// Splits a line into words; double quotes group words.
bool SplitWords(const std::string& line, std::vector<std::string>& words);

}  // namespace zantiq::cli
