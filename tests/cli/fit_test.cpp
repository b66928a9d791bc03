// "zantiq fit" end to end: a decay of known parameters fitted through the
// Custom Fit command, its progress on standard error, and the mistakes and
// fits without a result with their exit codes.
#include "command_run.h"
#include "fit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

// y = 100 exp(-0.5 x) at x = 0, 0.5, ..., 5.5, every digit.
std::string Decay()
{
    std::string text;
    for (int k = 0; k < 12; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%.17g,%.17g\n", 0.5 * k, 100 * std::exp(-0.25 * k));
        text += line;
    }
    return text;
}

// The output's lines by their names ("p1", "eigenvalues", ...): the text after " = " or ": ".
std::map<std::string, std::string> Items(const std::string& out)
{
    std::map<std::string, std::string> items;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t cut = line.find(" = ");
        std::size_t skip = 3;
        if (cut == std::string::npos) {
            cut = line.find(": ");
            skip = 2;
        }
        if (cut != std::string::npos)
            items[line.substr(0, cut)] = line.substr(cut + skip);
    }
    return items;
}

class Fit : public FileFolder {
protected:
    CommandRun Run(const std::string& words)
    {
        return Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) + " " + words);
    }
};

TEST_F(Fit, ADecayGivesItsParametersAndStatistics)
{
    std::string data = Write("decay.csv", Decay());
    std::string headed = Write("headed.csv", "\"t, s\",counts\n" + Decay());
    CommandRun run = Run("fit " + data + " 'p1*exp(-p2*x)' 80,0.3");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");  // not a terminal, no --progress: nothing
    std::map<std::string, std::string> items = Items(run.out);
    ASSERT_EQ(items.size(), 8u) << run.out;
    double p1 = 0, se1 = -1, p2 = 0;
    ASSERT_EQ(std::sscanf(items["p1"].c_str(), "%lf +- %lf", &p1, &se1), 2) << run.out;
    ASSERT_EQ(std::sscanf(items["p2"].c_str(), "%lf +-", &p2), 1) << run.out;
    EXPECT_NEAR(p1, 100, 1e-5);
    EXPECT_NEAR(p2, 0.5, 1e-7);
    EXPECT_GE(se1, 0.0);
    EXPECT_LT(std::stod(items["sum of squares"]), 1e-9);
    EXPECT_NE(items["eigenvalues"].find(", "), std::string::npos);
    EXPECT_NE(items["scale factors"].find(", "), std::string::npos);
    EXPECT_GE(std::stol(items["iterations"]), 1);
    // At least the starting sum, one trial and the curve: 12 calls each.
    EXPECT_GE(std::stol(items["model calls"]), 36);
    // Every point met exactly: nothing left to lower.
    EXPECT_EQ(items["outcome"], "converged after " + items["iterations"] + " iterations");

    // A line of headings is skipped; bounds that do not bind change nothing.
    CommandRun bounded = Run("fit " + headed + " 'p1*exp(-p2*x)' 80,0.3 1000,10 0,0");
    EXPECT_EQ(bounded.code, 0) << bounded.err;
    EXPECT_EQ(bounded.out, run.out);
}

TEST_F(Fit, ProgressShowsEachStatusTextOnItsOwnLine)
{
    std::string data = Write("decay.csv", Decay());
    CommandRun run = Run("fit --progress " + data + " 'p1*exp(-p2*x)' 80,0.3");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.rfind("Starting Sum of Squares: ", 0), 0u) << run.err;
    // The last iteration shown is the count printed.
    std::size_t last = run.err.rfind("Iteration: ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(std::stol(run.err.substr(last + 11)), std::stol(Items(run.out)["iterations"]));
    EXPECT_EQ(Run("--progress fit " + data + " 'p1*exp(-p2*x)' 80,0.3").err, run.err);
}

// The fit shows a progress text after every trial, each with the iteration
// it belongs to: far from the minimum some trials are rejected, so there
// are more texts than iterations, and the count is the fit's own.
TEST_F(Fit, TheIterationsAreTheFitsOwnNotACountOfItsProgressTexts)
{
    std::string data = Write("decay.csv", Decay());
    CommandRun run = Run("fit --progress " + data + " 'p1*exp(-p2*x)' 10,2");
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<long> shown;
    for (std::size_t at = run.err.find("Iteration: "); at != std::string::npos; at = run.err.find("Iteration: ", at + 1))
        shown.push_back(std::stol(run.err.substr(at + 11)));
    ASSERT_FALSE(shown.empty()) << run.err;
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << run.err;
    long iterations = std::stol(Items(run.out)["iterations"]);
    EXPECT_EQ(iterations, shown.back());
    EXPECT_GT(shown.size(), static_cast<std::size_t>(iterations)) << "no trial was rejected: " << run.err;
    EXPECT_EQ(Items(run.out)["outcome"], "converged after " + std::to_string(iterations) + " iterations");
}

// The count is read from the fit's own progress texts only: the last one
// it showed, none before the first, nothing from other texts.
TEST(FitIterations, TheLastProgressTextTellsTheCount)
{
    using Texts = std::vector<std::optional<std::string>>;
    struct Case {
        Texts texts;
        std::optional<long> count;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"Starting Sum of Squares: 2.499042E+03"}, std::nullopt},
        {{"Starting Sum of Squares: 2.5E+03", "Iteration: 1  Sum of Squares: 6.9E+02",
          "Iteration: 1  Sum of Squares: 6.9E+02", "Iteration: 2  Sum of Squares: 1.6E+01", std::nullopt},
         2},
        // A text whose sum could not be formatted still tells its iteration.
        {{"Iteration: 3  Sum of Squares: ", "Iteration:   Sum of Squares: 1"}, 3},
        {{"Iteration: 4", "Note: Iteration: 9  Sum of Squares: 1", "Iteration: 1234567890  Sum of Squares: 1"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        cli::IterationCount count;
        for (const std::optional<std::string>& text : c.texts)
            count.Note(text);
        EXPECT_EQ(count.Last(), c.count) << c.texts.size() << " texts";
    }
}

TEST_F(Fit, MistakesExitWithTwoAndNameTheirCause)
{
    std::string data = Write("decay.csv", Decay());
    Write("three.csv", "1,2,3\n4,5,6\n");
    Write("text.csv", "x,y\n1,2\n2,a\n");
    Write("empty.csv", "");
    struct Case {
        std::string words;
        std::string message;  // the first line of standard error (a mistake on the command line: the only one)
    };
    const std::string f = " 'p1*exp(-p2*x)' ";
    const Case cases[] = {
        {"fit", "zantiq: fit takes DATA.csv FORMULA START [UPPER LOWER]; try 'zantiq --help'"},
        {"fit " + data + f, "zantiq: fit takes DATA.csv FORMULA START [UPPER LOWER]; try 'zantiq --help'"},
        {"fit " + data + f + "1,1 2,2", "zantiq: fit takes UPPER with LOWER; try 'zantiq --help'"},
        {"--progress call Diagonalize 1", "zantiq: --progress is an option of fit; try 'zantiq --help'"},
        {"fit " + data + f + "1", "zantiq: START has 1 number, the formula's parameters are p1..p2"},
        {"fit " + data + f + "1,1 2,2,2 0,0", "zantiq: UPPER has 3 numbers, the formula's parameters are p1..p2"},
        {"fit " + data + f + "1,x", "zantiq: START: \"x\" is not a number"},
        {"fit " + data + f + "1,1 2,2 0,", "zantiq: LOWER: \"\" is not a number"},
        {"fit " + data + " 'x+1' 1", "zantiq: the formula uses no parameter p1..pN"},
        {"fit " + data + " 'p1*exp(-p2*x' 1,1", "zantiq: Model: muparser refuses the formula: Missing parenthesis"},
        {"fit " + data + " 'p1*y' 1", "zantiq: Model: muparser refuses the formula: Unexpected token \"y\" found at "
                                      "position 3."},
        {"fit " + (folder_ / "none.csv").string() + f + "1,1",
         "zantiq: cannot read " + (folder_ / "none.csv").string() + ": no such file or directory"},
        {"fit " + folder_.string() + f + "1,1", "zantiq: cannot read " + folder_.string() + ": it is a directory"},
        {"fit " + (folder_ / "empty.csv").string() + f + "1,1",
         "zantiq: cannot read " + (folder_ / "empty.csv").string() + ": the file is empty"},
        {"fit " + (folder_ / "three.csv").string() + f + "1,1",
         "zantiq: " + (folder_ / "three.csv").string() + " has 3 columns, not two (x, then y)"},
        {"fit " + (folder_ / "text.csv").string() + f + "1,1",
         "zantiq: " + (folder_ / "text.csv").string() + ": line 3: the y value is \"a\", not a number"},
        {"fit " + data + f + "1,1 --strict", "zantiq: options go before the command: --strict; try 'zantiq --help'"},
    };
    for (const Case& c : cases) {
        CommandRun run = Run(c.words);
        EXPECT_EQ(run.code, 2) << c.words;
        EXPECT_EQ(run.out, "") << c.words;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message) << c.words;
    }
}

TEST_F(Fit, AFitWithoutAResultExitsWithOne)
{
    std::string data = Write("decay.csv", Decay());
    struct Case {
        std::string formula;
        std::string start;
        std::string err;
        std::string points = "";  // other data than the decay's
    };
    // The capacities, each named in its message: 8192 cells of data, 91
    // parameters, a result of 3300 rows by 2 columns.
    auto rows = [](int count) {
        std::string text;
        for (int k = 0; k < count; ++k)
            text += std::to_string(k) + "," + std::to_string(2 * k) + "\n";
        return text;
    };
    std::string sum91 = "p1";
    std::string ones91 = "1";
    for (int j = 2; j <= 91; ++j) {
        sum91 += "+p" + std::to_string(j) + "*x^" + std::to_string(j % 3);
        ones91 += ",1";
    }
    const Case cases[] = {
        // The parameters move nothing: no usable system, and its alert.
        {"0*p1+0*p2", "1,1",
         "alert: The fit stopped at iteration 1: the model does not change with p1 at any data point (its scale "
         "factor is 0), so no step can be taken\n"},
        // #NUM! at the first point: the point, its x and the answer, once.
        {"p1/0", "1",
         "alert: CustomFitMacro must return a single number: at data point 1 (index 0, x = 0) it returned #NUM!\n"},
        // Bounds that cannot hold, refused before the fit.
        {"p1*exp(-p2*x)", "80,0.3 1000,10 0,0.3",
         "alert: The start value of p2 (0.3) must lie strictly between its lower bound (0.3) and its upper bound "
         "(10)\n"},
        {"p1*exp(-p2*x)", "80,0.3 1000,0 0,10", "alert: The lower bound of p2 (10) must be below its upper bound (0)\n"},
        // As many parameters as points is accepted; one more is refused.
        {"p1+p2+p3+p4+p5+p6+p7+p8+p9+p10+p11+p12+p13*x", "1,1,1,1,1,1,1,1,1,1,1,1,1",
         "alert: No. data points must exceed number parameters\n"},
        {"p1*x", "1",
         "alert: An input range of 8192 cells is too large: a command reads at most 8191 cells of a range\n",
         rows(4096)},
        {sum91, ones91, "alert: A custom fit takes at most 90 parameters; the parameters range has 91\n", rows(100)},
        {"p1*x", "1",
         "alert: A result of 3300 x 2 cells (rows x columns) is too large: a result holds at most 6552 cells\n", rows(3300)},
    };
    for (const Case& c : cases) {
        const std::string file = c.points.empty() ? data : Write("points.csv", c.points);
        CommandRun run = Run(std::string("fit ") + file + " '" + c.formula + "' " + c.start);
        EXPECT_EQ(run.code, 1) << c.formula;
        EXPECT_EQ(run.out, "") << c.formula;
        EXPECT_EQ(run.err, c.err) << c.formula;
    }
}

// Each ending that is not convergence: its alert after the output, its
// outcome line, the count of iterations the method ran, and exit code 3.
TEST_F(Fit, AFitThatDidNotConvergeSaysHowItEndedAndExitsWithThree)
{
    const std::string line = Write("line.csv", "1,3\n2,6\n3,9\n4,12\n");
    const std::string flat = Write("flat.csv", "0,-1\n1,-1\n2,-1\n");
    const std::string minus = Write("minus.csv", "0,0\n1,-1\n2,-2\n3,-3\n");
    struct Case {
        std::string words;
        std::string outcome;
        std::string iterations;
        std::vector<std::string> alerts;  // the leading words of each, in order
        std::string firstError;           // "p1 = VALUE +- " then this
    };
    const Case cases[] = {
        // sqrt(p1) has no value below 0: those trials are rejected, once
        // shown, and the fit creeps towards 0 until its limit.
        {"fit " + minus + " 'sqrt(p1)*x' 0.01 100 -100", "not converged: iteration limit 50 reached", "50",
         {"CustomFitMacro must return a single number: at data point 1 (index 0, x = 0) it returned #NUM!",
          "The fit did not converge: it stopped at its limit of 50 iterations"},
         ""},
        // The kink at 1 is the minimum, where the central difference points
        // away: no step lowers the sum.
        {"fit " + flat + " 'p1>=1 ? p1-1 : 2*(1-p1)' 1", "not converged: no step lowered the sum at iteration 1", "1",
         {"The fit stopped at iteration 1 before it converged: no step lowered the sum of squares"}, ""},
        // Beyond 1.5, p2 no longer counts: no system at the second
        // iteration, so no standard errors and no eigenvalues.
        {"fit " + line + " 'p1*x+(p1<=1.5 ? p2 : 0)' 1,0 10,10 -10,-10",
         "not converged: unusable system at iteration 2", "2",
         {"The fit stopped at iteration 2: the model does not change with p2 at any data point"}, "n/a"},
        // p2 driven onto its lower bound 0 (absolute distance there), where
        // its derivative step vanishes in the sum.
        {"fit " + line + " 'p1*x+p2' 1,1 10,10 0,0", "not converged: unusable system at iteration 6", "6",
         {"The fit stopped at iteration 6: the model does not change with p2",
          "The bounds held p2 at its lower bound 0"},
         "n/a"},
    };
    for (const Case& c : cases) {
        CommandRun run = Run(c.words);
        EXPECT_EQ(run.code, 3) << c.words << "\n" << run.err;
        std::map<std::string, std::string> items = Items(run.out);
        EXPECT_EQ(items["outcome"], c.outcome) << c.words;
        EXPECT_EQ(items["iterations"], c.iterations) << c.words;
        std::istringstream lines(run.err);
        std::string alert;
        for (const std::string& leading : c.alerts) {
            ASSERT_TRUE(std::getline(lines, alert)) << c.words << "\n" << run.err;
            EXPECT_EQ(alert.rfind("alert: " + leading, 0), 0u) << alert;
        }
        EXPECT_FALSE(std::getline(lines, alert)) << "one alert for each: " << alert;
        if (!c.firstError.empty()) {
            EXPECT_EQ(items["p1"].substr(items["p1"].find(" +- ") + 4), c.firstError) << c.words;
            EXPECT_EQ(items["eigenvalues"].substr(0, 3), "n/a") << c.words;
        }
    }
}

// A fit of the slow model sqrt(p1)*x to 3000 points of y = -x, started in a
// child process of its own session (with `terminal`, the side of a
// pseudo-terminal, as its controlling terminal, or none): its output goes to
// `outPath`, its progress lines (--progress) into a pipe of one page, which
// the caller reads from `progress` up to the end of the first iteration's
// line.  The caller then stops reading: the fit's further progress overfills
// the pipe, so the fit cannot end before the caller's signal comes.
struct SlowFit {
    pid_t child = -1;
    int progress = -1;
    std::string err;  // what the child wrote to standard error so far
};

void StartSlowFit(const std::string& data, const std::string& outPath, const char* terminal, SlowFit& fit)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_GE(fcntl(pipeEnds[0], F_SETPIPE_SZ, 4096), 0);
    fit.child = fork();
    ASSERT_GE(fit.child, 0);
    if (fit.child == 0) {
        setsid();
        if (terminal != nullptr)
            dup2(open(terminal, O_RDWR), STDIN_FILENO);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        execl(ZANTIQ_CLI_PATH, ZANTIQ_CLI_PATH, "--xll", ZANTIQ_XLL_PATH, "--progress", "fit", data.c_str(),
              "sqrt(p1)*x", "0.01", "100", "-100", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    fit.progress = pipeEnds[0];
    char c = 0;
    while (fit.err.find("Iteration: ") == std::string::npos || fit.err.back() != '\n') {
        ASSERT_EQ(read(fit.progress, &c, 1), 1) << fit.err;
        fit.err.push_back(c);
    }
}

std::string SlowFitPoints()
{
    std::string points;
    for (int k = 0; k < 3000; ++k)
        points += std::to_string(k) + "," + std::to_string(-k) + "\n";
    return points;
}

// Ctrl-C while a fit runs, with no terminal to ask on: the first is a
// confirmed break, and the fit ends cancelled with the best parameters
// reached.
TEST_F(Fit, CtrlCWithoutATerminalCancelsKeepingTheBestParameters)
{
    const std::string data = Write("minus.csv", SlowFitPoints());
    const std::string outPath = (folder_ / "out.txt").string();
    SlowFit fit;
    ASSERT_NO_FATAL_FAILURE(StartSlowFit(data, outPath, nullptr, fit));
    ASSERT_EQ(kill(fit.child, SIGINT), 0);
    char c = 0;
    while (read(fit.progress, &c, 1) == 1)
        fit.err.push_back(c);
    close(fit.progress);
    const std::string& err = fit.err;
    int status = 0;
    ASSERT_EQ(waitpid(fit.child, &status, 0), fit.child);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 3) << err;
    const std::string out = ReadFile(outPath);
    std::map<std::string, std::string> items = Items(out);
    ASSERT_EQ(items["outcome"].rfind("cancelled at iteration ", 0), 0u) << out << err;
    const std::string count = items["outcome"].substr(23);
    EXPECT_EQ(items["iterations"], count);
    EXPECT_LT(std::stol(count), 50);
    EXPECT_NE(err.find("alert: Are you sure you want to cancel this operation?\n"), std::string::npos) << err;
    EXPECT_NE(err.find("alert: The fit was cancelled at iteration " + count + "."), std::string::npos) << err;
    // The best parameters reached: p1 from its start towards 0.
    double p1 = -1;
    ASSERT_EQ(std::sscanf(items["p1"].c_str(), "%lf", &p1), 1) << out;
    EXPECT_GT(p1, 0.0);
    EXPECT_LE(p1, 0.01);
}

// Ctrl-C with a terminal: the question is asked there.  Cancel lets the
// fit go on to its limit; OK, or a second Ctrl-C while it is asked,
// cancels.  The terminal is a pseudo-terminal the child has as its own.
TEST_F(Fit, CtrlCOnATerminalAsksThereWhetherToCancel)
{
    const std::string data = Write("minus.csv", SlowFitPoints());
    struct Case {
        const char* answer;  // typed at the question, or none for a second Ctrl-C
        const char* outcome;
    };
    const Case cases[] = {
        {"Cancel\n", "not converged: iteration limit 50 reached"},
        {"ok\n", "cancelled at iteration "},
        {"\n", "cancelled at iteration "},
        {nullptr, "cancelled at iteration "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer != nullptr ? c.answer : "a second Ctrl-C");
        const std::string outPath = (folder_ / "out.txt").string();
        int terminal = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        ASSERT_EQ(grantpt(terminal), 0);
        ASSERT_EQ(unlockpt(terminal), 0);
        const std::string side = ptsname(terminal);
        SlowFit fit;
        ASSERT_NO_FATAL_FAILURE(StartSlowFit(data, outPath, side.c_str(), fit));
        std::string& err = fit.err;
        std::string shown;
        ASSERT_EQ(kill(fit.child, SIGINT), 0);
        // Both drained until the question's prompt is on the terminal.
        bool answered = false;
        bool open = true;
        while (open) {
            pollfd ready[] = {{fit.progress, POLLIN, 0}, {terminal, POLLIN, 0}};
            ASSERT_GT(poll(ready, 2, -1), 0);
            char buffer[512];
            if (ready[0].revents != 0) {
                ssize_t got = read(fit.progress, buffer, sizeof buffer);
                if (got <= 0)
                    open = false;
                else
                    err.append(buffer, static_cast<std::size_t>(got));
            }
            if (ready[1].revents & POLLIN) {
                ssize_t got = read(terminal, buffer, sizeof buffer);
                if (got > 0)
                    shown.append(buffer, static_cast<std::size_t>(got));
            }
            if (!answered && shown.find("[OK/Cancel] ") != std::string::npos) {
                answered = true;
                if (c.answer != nullptr) {
                    ASSERT_EQ(write(terminal, c.answer, std::strlen(c.answer)),
                              static_cast<ssize_t>(std::strlen(c.answer)));
                } else {
                    ASSERT_EQ(kill(fit.child, SIGINT), 0);
                }
            }
        }
        close(fit.progress);
        int status = 0;
        ASSERT_EQ(waitpid(fit.child, &status, 0), fit.child);
        close(terminal);
        EXPECT_TRUE(answered) << shown;
        EXPECT_NE(shown.find("Are you sure you want to cancel this operation? [OK/Cancel] "), std::string::npos)
            << shown;
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 3) << err;
        const std::string out = ReadFile(outPath);
        EXPECT_EQ(Items(out)["outcome"].rfind(c.outcome, 0), 0u) << out << err;
    }
}

}  // namespace
}  // namespace zantiq::testing
