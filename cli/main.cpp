// zantiq: the stand-in spreadsheet host on the command line.
//
//   zantiq [demo [TOUR]]           run the bundled tour
//   zantiq run SCRIPT              run a session script and print its transcript
//   zantiq call FUNCTION ARG...    call a worksheet function of ZANTIQ.XLL
//   zantiq registrations           list what the add-in registered
//   zantiq fit DATA.csv FORMULA START [UPPER LOWER]
//                                  a custom fit through the Custom Fit command
//
// Options come before the command, in any order: --xll PATH names the
// add-in file, --strict makes the host refuse what the real host refuses
// during a call, --progress shows fit's status texts one a line, --trace
// prints the host's log of every callback on standard error at the end.
#include "cells.h"
#include "fit.h"
#include "function_charts.h"
#include "session.h"
#include "runner.h"

#include <cstdlib>
#include <unistd.h>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#ifndef ZANTIQ_TOUR
#define ZANTIQ_TOUR "examples/tour.zq"
#endif

namespace {

constexpr int kExitAnswer = 0;
constexpr int kExitErrorAnswer = 1;
constexpr int kExitUsage = 2;
// The folder of the working folder that the tour writes its charts into.
constexpr const char* kTourOutput = "zantiq-tour";

void PrintUsage(std::ostream& out)
{
    out << "usage: zantiq [--xll PATH] [--strict] [--trace] [demo [TOUR]]\n"
           "       zantiq [--xll PATH] [--strict] [--trace] run SCRIPT\n"
           "       zantiq [--xll PATH] [--strict] [--trace] call FUNCTION ARG... [--plot FILE.svg]\n"
           "       zantiq [--xll PATH] [--strict] [--trace] registrations\n"
           "       zantiq [--xll PATH] [--progress] [--trace] fit DATA.csv FORMULA START [UPPER LOWER]\n"
           "                  [--plot FILE.svg]\n"
           "Options go before the command, in any order:\n"
           "  --xll PATH  the add-in file (else $ZANTIQ_XLL, else ZANTIQ.XLL beside zantiq)\n"
           "  --strict    the host refuses what the real host refuses during a call\n"
           "  --progress  fit: each status text on its own line on standard error\n"
           "  --trace     every callback the add-in made, one a line on standard error\n"
           "  --plot FILE.svg  call, fit: the answer charted as SVG (also after the command)\n"
           "demo runs the bundled tour; run runs a session script and prints its\n"
           "transcript.  A script holds one step a line (docs/cli.md tells each):\n"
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
           "  plot BLOCK points|lines [...] [model SHEET!NAME PARAMETERS] [x LABEL]\n"
           "       [y LABEL] [y2 LABEL] to FILE.svg [TITLE]\n"
           "  plot REF levels [y LABEL] to FILE.svg [TITLE]\n"
           "Exit code of run: 0, 1 when an expect step failed, 2 when a step could not\n"
           "run.\n"
           "An ARG is a CSV file (one row a line), an inline matrix such as \"2,1;1,2\",\n"
           "or a number.  call prints the answer as CSV; alerts go to standard error.\n"
           "Exit code of call: 0 an array answer, 1 an error answer, 2 the command could\n"
           "not run.\n"
           "fit runs the Custom Fit command on the points of DATA.csv (x, then y; a first\n"
           "line of headings is skipped) with FORMULA, in i (the point's index from 0), x\n"
           "and p1..pN, as the model, from the N numbers of START (\"500,1e-4\") within\n"
           "UPPER and LOWER (without them -1e300 to 1e300).  It prints each parameter\n"
           "with its standard error (\"p1 = VALUE +- SE\"), the eigenvalues, the scale\n"
           "factors, the sum of squares, the iterations, the model's calls and how the\n"
           "fit ended (\"outcome: converged after 5 iterations\", \"outcome: not\n"
           "converged: ...\", \"outcome: cancelled at iteration 3\"); a statistic the fit\n"
           "could not compute prints as n/a.  The status bar is shown on a terminal in\n"
           "one line.  Ctrl-C asks on the terminal whether to cancel the fit (without\n"
           "one it cancels), keeping the best parameters reached.  Exit code of fit: 0\n"
           "a converged result, 1 no result, 2 the fit could not run, 3 a result of a\n"
           "fit that did not converge (iteration limit, no step lowered the sum, an\n"
           "unusable system, or cancelled).\n";
}

int UsageError(const std::string& problem)
{
    std::cerr << "zantiq: " << problem << '\n';
    PrintUsage(std::cerr);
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
        std::cerr << "zantiq: no worksheet function is registered as " << function << '\n';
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
    const std::vector<std::string>& command = line.command;
    const bool strict = line.strict;
    std::string addin = zantiq::cli::FindAddin(line.addin);
    if (line.progress && (command.empty() || command[0] != "fit"))
        return UsageError("--progress is an option of fit");
    if (!line.plot.empty() && (command.empty() || (command[0] != "fit" && command[0] != "call")))
        return UsageError("--plot is an option of call and fit");

    if (command.empty() || command[0] == "demo") {
        if (command.size() > 2)
            return UsageError("demo takes one TOUR at most");
        std::string tour = command.size() == 2 ? command[1] : ZANTIQ_TOUR;
        if (const char* fromEnvironment = std::getenv("ZANTIQ_TOUR"); command.size() < 2 && fromEnvironment)
            tour = fromEnvironment;
        // The tour writes its charts into a folder of the working folder.
        return zantiq::cli::RunScript(tour, {addin, strict, "tour", line.trace, kTourOutput}, std::cout, std::cerr);
    }
    if (command[0] == "run") {
        if (command.size() != 2)
            return UsageError("run takes one SCRIPT");
        return zantiq::cli::RunScript(command[1], {addin, strict, "script", line.trace, ""}, std::cout, std::cerr);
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
    return UsageError("unknown command \"" + command[0] + "\"");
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
