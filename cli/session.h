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
    bool version = false;  // --version
    bool progress = false;  // --progress: fit's status texts on standard error, one a line
    bool trace = false;     // --trace: the host keeps its callback log, printed on standard error at the end
    std::string html;       // --html FILE (or --html=FILE), before the command or among run's and demo's words
    std::string plot;  // --plot FILE.svg: call's or fit's chart
    std::vector<std::string> command;
};

// False with `problem` set when an option is unknown (naming the nearest
// one, if any), given twice or without its value, or spelled after the
// command.  The words of call and
// fit may begin with '-' (negative numbers, a formula), but not with "--".
bool ParseCommandLine(const std::vector<std::string>& words, CommandLine& line, std::string& problem);

// Where ZANTIQ.XLL is: `explicitPath` when given, else $ZANTIQ_XLL, else
// beside this program when a file is there (the build tree), else where the
// installation puts it relative to this program (LIBDIR/zantiq/ZANTIQ.XLL).
std::string FindAddin(const std::string& explicitPath);

// Where the bundled tour is: $ZANTIQ_TOUR when set, else the source tree's
// examples/tour.zq for the program of the build tree, else where the
// installation puts it relative to this program
// (DATADIR/zantiq/examples/tour.zq).
std::string FindTour();

// The names among `candidates` nearest to `name`, ignoring case, joined by
// " or ", when they are close enough to be a slip of typing; else empty.
// The distance counts a letter inserted, removed or changed, or two
// neighbours swapped, as one edit each; close enough is at most one edit
// for every three letters of the longer name (at least one).
std::string NearestNames(const std::string& name, const std::vector<std::string>& candidates);

// " (did you mean NAME?)" for the nearest names, else empty.
std::string DidYouMean(const std::string& name, const std::vector<std::string>& candidates);

// The function texts of the registrations in use of one macro type (1 a
// worksheet function, 2 a command), for suggestions.
std::vector<std::string> RegisteredNames(const host::Host& host, int macroType);

// Loads and opens the add-in; false after printing why.
bool OpenAddin(host::Host& host, const std::string& path, std::ostream& errors);

// Prints the host's callback log (Host::Calls), one callback a line:
// "trace: NAME (FUNCTION) ARGUMENTS arguments, CONTEXT: code CODE", and why
// for a refused or failed one.
void PrintTrace(const host::Host& host, std::ostream& errors);

// Prints the registrations as the host received them.
void PrintRegistrations(const host::Host& host, std::ostream& out);

}  // namespace zantiq::cli
