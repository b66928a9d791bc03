// Document names the host takes: at most as long as its reference texts
// allow, refused where a script gives them and where the host opens a
// document, and a fit's data file named past that limit still fitted.
#include "command_run.h"
#include "script.h"
#include "workbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zantiq::testing {
namespace {

// Tries document names on both sides of the host's length limit at three levels: the script
// parser, a Workbook in the test's own process, and whole runs of the command. One text is
// expected for a name that is too long, whichever level refuses it. The last test comes to the
// limit from a fit's data file, whose long name is no reason to refuse the fit.
const std::string kLongest(host::kMostDocumentNameCharacters, 'N');
const std::string kTooLong = kLongest + "N";
// The limit leaves room for the longest reference to one area: !R65535C255:R65536C256 has 1 + 10 +
// 1 + 10 = 22 characters, and 233 + 22 = 255.
const std::string kTooLongProblem = "a document's name has at most 233 characters, so that its reference texts fit the "
                                    "host's 255, not 234";

TEST(DocumentNames, ScriptStepsRefuseANameTheHostCannotTake)
{
    struct Case {
        std::string line;
        std::string problem;  // empty when the line is a step
    };
    // The extension counts: 229 characters and .csv make 233, 230 make 234. For a macro, only the
    // part before the ! is measured.
    const Case cases[] = {
        {"new " + kLongest, ""},
        {"new " + kTooLong, kTooLongProblem},
        {"open " + kLongest.substr(4) + ".csv", ""},
        {"open " + kLongest.substr(3) + ".csv", kTooLongProblem},
        {"macro " + kLongest + "!Decay = p1*x", ""},
        {"macro " + kTooLong + "!Decay = p1*x", kTooLongProblem},
        {"open \"\"", "a document needs a name"},
    };
    for (const Case& c : cases) {
        cli::Step step;
        std::string problem;
        EXPECT_EQ(cli::ParseStep(c.line, step, problem), c.problem.empty()) << c.line;
        EXPECT_EQ(problem, c.problem) << c.line;
    }
}

TEST(DocumentNames, TheHostRefusesToOpenOneAndNothingChanges)
{
    host::Workbook workbook;
    workbook.Open("DATA.CSV");
    // A ! inside a name would be confused with the one that parts a document from its cells in a
    // reference.
    for (const std::string& name : {kTooLong, std::string(), std::string("A!B")}) {
        EXPECT_THROW(workbook.Open(name), std::invalid_argument) << name;
        EXPECT_THROW(workbook.OpenMacroSheet(name), std::invalid_argument) << name;
        // The refusal has to come before the workbook is touched: no document added, and the
        // active one still active.
        EXPECT_EQ(workbook.Documents().size(), 1u);
        EXPECT_EQ(workbook.Active()->name, "DATA.CSV");
    }
    try {
        workbook.Open(kTooLong);
    } catch (const std::invalid_argument& refusal) {
        EXPECT_EQ(std::string(refusal.what()), kTooLongProblem);
    }
    EXPECT_EQ(workbook.Open(kLongest).name, kLongest);
}

class LongNames : public FileFolder {};

TEST_F(LongNames, CommandsWorkOnTheLongestNameAndTheNextIsRefused)
{
    // The selection's text and the typed entries come back with the name as
    // their prefix, the input's in R1C1 style as long as a text of one area
    // can be: 255 characters.
    std::string script = Write("longest.zq", "open\n"
                                             "new " + kLongest + "\n"
                                             "set IU65535 2,1;1,2\n"
                                             "select IU65535:IV65536\n"
                                             "dialog ok 2=" + kLongest + "!IU65535:IV65536 4=" + kLongest + "!A1\n"
                                             "run fDiagonalize\n"
                                             "expect A1:B3 0.7071067811865476,0.7071067811865476;"
                                             "0.7071067811865476,-0.7071067811865476;3.0000000000000004,"
                                             "1.0000000000000002\n");
    // IV65536 is the last cell of a sheet of 256 columns and 65536 rows, so the input sits in the
    // far corner. The answer takes three rows, two of eigenvectors and one of eigenvalues.
    CommandRun run = Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) + " run " + script);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("[$IU$65535:$IV$65536 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("written: " + kLongest + "!$A$1:$B$3\nfDiagonalize answered TRUE.\n"), std::string::npos)
        << run.out;

    std::string tooLong = Write("too_long.zq", "say first\nnew " + kTooLong + "\n");
    run = Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) + " run " + tooLong);
    EXPECT_EQ(run.code, 2);
    // The step before the refused line printed nothing, so the whole script is parsed before its
    // first step runs.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, tooLong + ":2: " + kTooLongProblem + "\n");
}

TEST_F(LongNames, AFitsDataFileNamedPastTheLimitIsFittedAsDataCsv)
{
    std::string points;
    for (int k = 0; k < 8; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%d,%.17g\n", k, 50 * std::exp(-0.5 * k));
        points += line;
    }
    // 240 + 4 = 244 characters are past the host's 233 but within the 255 bytes that common file
    // systems allow.
    std::string data = Write(std::string(240, 'd') + ".csv", points);
    CommandRun run = Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) + " fit " + data + " 'p1*exp(-p2*x)' 40,0.4");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, 0);
    double p1 = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "p1 = %lf", &p1), 1) << run.out;
    EXPECT_NEAR(p1, 50, 1e-6);
}

}  // namespace
}  // namespace zantiq::testing
