// A session of the command: the stand-in host with ZANTIQ.XLL loaded and
// opened, its alerts and diagnostics going to standard error.
#pragma once

#include "host.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace zantiq::cli {

// The command line: the options, which come before the command in any
// order, then the command and its words (fit also takes --progress among
// its words).
struct CommandLine {
    std::string addin;  // --xll PATH (or --xll=PATH); empty for the default
    bool strict = false;  // --strict: the host refuses what the real host refuses during a call
    bool help = false;    // --help or -h
    bool progress = false;  // --progress: fit's status texts on standard error, one a line
    bool trace = false;     // --trace: the host keeps its callback log, printed on standard error at the end
    std::string plot;  // --plot FILE.svg: call's or fit's chart
    std::vector<std::string> command;
};

// False with `problem` set when an option is unknown, given twice or
// without its value, or spelled after the command.  The words of call and
// fit may begin with '-' (negative numbers, a formula), but not with "--".
bool ParseCommandLine(const std::vector<std::string>& words, CommandLine& line, std::string& problem);

// Where ZANTIQ.XLL is: `explicitPath` when given, else $ZANTIQ_XLL, else
// beside this program.
std::string FindAddin(const std::string& explicitPath);

// Loads and opens the add-in; false after printing why.
bool OpenAddin(host::Host& host, const std::string& path, std::ostream& errors);

// Prints the host's callback log (Host::Calls), one callback a line:
// "trace: NAME (FUNCTION) ARGUMENTS arguments, CONTEXT: code CODE", and why
// for a refused or failed one.
void PrintTrace(const host::Host& host, std::ostream& errors);

// Prints the registrations as the host received them.
void PrintRegistrations(const host::Host& host, std::ostream& out);

}  // namespace zantiq::cli
