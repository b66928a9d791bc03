// zantiq: the stand-in spreadsheet host on the command line.
//
//   zantiq [demo [TOUR]]           run the bundled tour (its charts and web page
//                                  in zantiq-tour/, or the page at --html FILE)
//   zantiq run SCRIPT [--html FILE]
//                                  run a session script and print its transcript
//   zantiq call FUNCTION ARG...    call a worksheet function of ZANTIQ.XLL
//   zantiq registrations           list what the add-in registered
//   zantiq fit DATA.csv FORMULA START [UPPER LOWER]
//                                  a custom fit through the Custom Fit command
//   zantiq help | --help | --version
//
// Options come before the command, in any order: --xll PATH names the
// add-in file, --strict makes the host refuse what the real host refuses
// during a call, --progress shows fit's status texts one a line, --trace
// prints the host's log of every callback on standard error at the end.
// The manual page man/zantiq.1 tells the same as the usage below; a test
// holds the two to the same commands, options and script steps.
#include "cells.h"
#include "fit.h"
#include "function_charts.h"
#include "session.h"
#include "runner.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#ifndef ZANTIQ_VERSION
#define ZANTIQ_VERSION "unknown"
#endif

namespace {

constexpr int kExitAnswer = 0;
constexpr int kExitErrorAnswer = 1;
constexpr int kExitUsage = 2;
// The folder of the working folder that the tour writes its charts into.
constexpr const char* kTourOutput = "zantiq-tour";

// The commands of the command line, for suggestions.
const std::vector<std::string> kCommands = {"demo", "run", "call", "registrations", "fit", "help"};

// One line a command, an option or a script step, so that one more is one
// more line.
void PrintUsage(std::ostream& out)
{
    out << "usage: zantiq [OPTION...] [COMMAND [WORD...]]\n"
           "Commands (without one: demo):\n"
           "  demo [TOUR]            the bundled tour (or TOUR) and its transcript\n"
           "  run SCRIPT             a session script and its transcript\n"
           "  call FUNCTION ARG...   a worksheet function of ZANTIQ.XLL, its answer as CSV\n"
           "  registrations          what the add-in registered, and what the host accepted\n"
           "  fit DATA.csv FORMULA START [UPPER LOWER]\n"
           "                         a custom fit through the Custom Fit command\n"
           "  help                   this text\n"
           "Options go before the command, in any order:\n"
           "  --xll PATH   the add-in file (else $ZANTIQ_XLL, else ZANTIQ.XLL beside zantiq,\n"
           "               else the one installed with it)\n"
           "  --strict     the host refuses what the real host refuses during a call\n"
           "  --progress   fit: each status text on its own line on standard error (also\n"
           "               among fit's words)\n"
           "  --html FILE  run, demo: the session also as one web page (demo without it:\n"
           "               zantiq-tour/tour.html; also among the words)\n"
           "  --plot FILE  call, fit: the answer charted in FILE, an .svg (also among the\n"
           "               words)\n"
           "  --trace      every callback the add-in made, one a line on standard error\n"
           "  --help, -h   this text\n"
           "  --version    the version of zantiq\n"
           "A session script (demo and run; the tour is one) holds one step a line:\n"
           "  say TEXT | open | registrations | call FUNCTION ARG...\n"
           "  open FILE.csv | new NAME | activate NAME | select REF[,REF...]\n"
           "  set REF VALUES | protect | unprotect [with password TEXT]\n"
           "  dialog ok [ROW=TEXT...] | dialog cancel | run COMMAND\n"
           "  print [exact] REF | save NAME FILE.csv | expect REF VALUES [within TOL]\n"
           "  macro SHEET!NAME = FORMULA | name NAME =DEFINITION | break at check N\n"
           "  answer ok | answer cancel | answer yes | answer no | status\n"
           "  status history [all] | bar without help | menu bar | menu NAME\n"
           "  choose MENU > ENTRY | addin add | addin remove | addin close | addin list\n"
           "  expect menu bar NAMES | expect [no] menu NAME | expect registered N\n"
           "  expect loaded | expect unloaded | expect alert TEXT | expect addin TEXT\n"
           "  plot BLOCK points|lines [...] to FILE.svg [TITLE]\n"
           "  plot REF levels [y LABEL] to FILE.svg [TITLE]\n"
           "An ARG of call is a CSV file (one row a line), an inline matrix such as\n"
           "\"2,1;1,2\", or a number.  Alerts go to standard error.\n"
           "fit fits FORMULA, in i (the point's index from 0), x and p1..pN, to the points\n"
           "of DATA.csv (x, then y; a first line of headings is skipped) from the N\n"
           "numbers of START (\"500,1e-4\"), within UPPER and LOWER (without them -1e300\n"
           "to 1e300).  It prints each parameter with its standard error (\"p1 = VALUE +-\n"
           "SE\"), the eigenvalues, the scale factors, the sum of squares, the iterations,\n"
           "the model's calls and how the fit ended (\"outcome: converged after 5\n"
           "iterations\"); n/a for a statistic the fit could not compute.  Ctrl-C asks\n"
           "whether to cancel the fit, keeping the best parameters reached.\n"
           "Exit codes:\n"
           "  0  done: an array answer, a converged fit, every expect step as expected\n"
           "  1  call: an error answer; fit: no result; run: an expect step failed\n"
           "  2  a mistake on the command line, or the command could not run\n"
           "  3  fit: a result of a fit that did not converge or was cancelled\n"
           "More: man zantiq, and docs/cli.md.\n";
}

// A mistake on the command line: one line, what is wrong and where to look.
int UsageError(const std::string& problem)
{
    std::cerr << "zantiq: " << problem << "; try 'zantiq --help'\n";
    return kExitUsage;
}

int Call(const std::string& addin, bool strict, bool trace, const std::string& function,
         const std::vector<std::string>& texts, const std::string& plot)
{
    std::vector<zantiq::host::Value> arguments;
    for (const std::string& text : texts) {
        zantiq::host::Value value;
        std::string error;
        if (!zantiq::cli::ParseArgument(text, value, error, arguments.size() + 1)) {
            std::cerr << "zantiq: " << error << '\n';
            return kExitUsage;
        }
        arguments.push_back(std::move(value));
    }
    zantiq::host::Host host;
    host.strict = strict;
    host.recordCalls = trace;
    if (!zantiq::cli::OpenAddin(host, addin, std::cerr))
        return kExitUsage;
    if (host.FindRegistration(function) == nullptr) {
        std::cerr << "zantiq: no worksheet function is registered as " << function
                  << zantiq::cli::DidYouMean(function, zantiq::cli::RegisteredNames(host, 1)) << '\n';
        return kExitUsage;
    }
    zantiq::host::Value answer = host.Call(function, arguments);
    std::cout << zantiq::cli::FormatCsv(answer);
    int code = answer.IsError() ? kExitErrorAnswer : kExitAnswer;
    if (!plot.empty() && !zantiq::cli::WriteFunctionChart(host, function, arguments, answer, plot, std::cerr))
        code = answer.IsError() ? kExitErrorAnswer : kExitUsage;
    if (trace)
        zantiq::cli::PrintTrace(host, std::cerr);
    return code;
}

int Run(const std::vector<std::string>& words)
{
    zantiq::cli::CommandLine line;
    std::string problem;
    if (!zantiq::cli::ParseCommandLine(words, line, problem))
        return UsageError(problem);
    if (line.help) {
        PrintUsage(std::cout);
        return kExitAnswer;
    }
    if (line.version) {
        std::cout << "zantiq " << ZANTIQ_VERSION << '\n';
        return kExitAnswer;
    }
    const std::vector<std::string>& command = line.command;
    const bool strict = line.strict;
    std::string addin = zantiq::cli::FindAddin(line.addin);
    if (line.progress && (command.empty() || command[0] != "fit"))
        return UsageError("--progress is an option of fit");
    if (!line.html.empty() && !command.empty() && command[0] != "run" && command[0] != "demo")
        return UsageError("--html is an option of run and demo");
    if (!line.plot.empty() && (command.empty() || (command[0] != "fit" && command[0] != "call")))
        return UsageError("--plot is an option of call and fit");

    if (command.empty() || command[0] == "demo") {
        if (command.size() > 2)
            return UsageError("demo takes one TOUR at most");
        std::string tour = command.size() == 2 ? command[1] : zantiq::cli::FindTour();
        // The tour writes its charts, and its page unless --html says where,
        // into a folder of the working folder.
        std::string page = line.html;
        if (page.empty()) {
            std::error_code made;  // a folder that cannot be made: the page says it cannot be written
            std::filesystem::create_directories(kTourOutput, made);
            page = std::string(kTourOutput) + "/tour.html";
        }
        return zantiq::cli::RunScript(tour, {addin, strict, "tour", line.trace, page, kTourOutput}, std::cout,
                                      std::cerr);
    }
    if (command[0] == "run") {
        if (command.size() != 2)
            return UsageError("run takes one SCRIPT");
        return zantiq::cli::RunScript(command[1], {addin, strict, "script", line.trace, line.html, ""}, std::cout,
                                      std::cerr);
    }
    if (command[0] == "call") {
        if (command.size() < 2)
            return UsageError("call needs a FUNCTION");
        return Call(addin, strict, line.trace, command[1],
                    std::vector<std::string>(command.begin() + 2, command.end()), line.plot);
    }
    if (command[0] == "registrations") {
        if (command.size() != 1)
            return UsageError("registrations takes no arguments");
        zantiq::host::Host host;
        host.strict = strict;
        host.recordCalls = line.trace;
        if (!zantiq::cli::OpenAddin(host, addin, std::cerr))
            return kExitUsage;
        zantiq::cli::PrintRegistrations(host, std::cout);
        if (line.trace)
            zantiq::cli::PrintTrace(host, std::cerr);
        return kExitAnswer;
    }
    if (command[0] == "fit") {
        if (command.size() != 4 && command.size() != 6)
            return UsageError(command.size() == 5 ? "fit takes UPPER with LOWER"
                                                  : "fit takes DATA.csv FORMULA START [UPPER LOWER]");
        zantiq::cli::FitOptions fit;
        fit.addin = addin;
        fit.strict = strict;
        fit.trace = line.trace;
        fit.progress = line.progress                ? zantiq::cli::FitProgress::Lines
                       : isatty(STDERR_FILENO) != 0 ? zantiq::cli::FitProgress::InPlace
                                                    : zantiq::cli::FitProgress::None;
        fit.data = command[1];
        fit.formula = command[2];
        fit.lists.assign(command.begin() + 3, command.end());
        fit.plot = line.plot;
        return zantiq::cli::RunFit(fit, std::cout, std::cerr);
    }
    if (command[0] == "help") {
        if (command.size() != 1)
            return UsageError("help takes no arguments");
        PrintUsage(std::cout);
        return kExitAnswer;
    }
    return UsageError("unknown command \"" + command[0] + "\"" + zantiq::cli::DidYouMean(command[0], kCommands));
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::cerr << "zantiq: out of memory\n";
    } catch (const std::exception& failure) {
        std::cerr << "zantiq: " << failure.what() << '\n';
    }
    return kExitUsage;
}
