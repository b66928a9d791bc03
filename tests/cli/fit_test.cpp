// "zantiq fit" end to end: a decay of known parameters fitted through the
// Custom Fit command, its progress on standard error, and the mistakes and
// fits without a result with their exit codes.
#include "command_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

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
    ASSERT_EQ(items.size(), 7u) << run.out;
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

TEST_F(Fit, MistakesExitWithTwoAndNameTheirCause)
{
    std::string data = Write("decay.csv", Decay());
    Write("three.csv", "1,2,3\n4,5,6\n");
    Write("text.csv", "x,y\n1,2\n2,a\n");
    Write("empty.csv", "");
    struct Case {
        std::string words;
        std::string message;  // the first line of standard error
    };
    const std::string f = " 'p1*exp(-p2*x)' ";
    const Case cases[] = {
        {"fit", "zantiq: fit takes DATA.csv FORMULA START [UPPER LOWER]"},
        {"fit " + data + f, "zantiq: fit takes DATA.csv FORMULA START [UPPER LOWER]"},
        {"fit " + data + f + "1,1 2,2", "zantiq: fit takes UPPER with LOWER"},
        {"--progress call Diagonalize 1", "zantiq: --progress is an option of fit"},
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
        {"fit " + data + f + "1,1 --strict", "zantiq: options go before the command: --strict"},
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
        const char* formula;
        const char* start;
        const char* err;
    };
    const Case cases[] = {
        // The parameters move nothing: no usable system, and no alert.
        {"0*p1+0*p2", "1,1", "zantiq: the fit gave no result\n"},
        // #NUM! at the first point: message 21 once.
        {"p1/0", "1", "alert: CustomFitMacro must return a single number\n"},
        // As many parameters as points is accepted; one more is refused.
        {"p1+p2+p3+p4+p5+p6+p7+p8+p9+p10+p11+p12+p13*x", "1,1,1,1,1,1,1,1,1,1,1,1,1",
         "alert: No. data points must exceed number parameters\n"},
    };
    for (const Case& c : cases) {
        CommandRun run = Run(std::string("fit ") + data + " '" + c.formula + "' " + c.start);
        EXPECT_EQ(run.code, 1) << c.formula;
        EXPECT_EQ(run.out, "") << c.formula;
        EXPECT_EQ(run.err, c.err) << c.formula;
    }
}

}  // namespace
}  // namespace zantiq::testing
