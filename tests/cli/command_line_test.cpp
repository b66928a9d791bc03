// The zantiq command's words: options before the command in any order, a
// clear message in one line and exit code 2 for every mistake, the nearest
// name for one mistyped, and every module or file that cannot be used
// refused the same way.
#include "session.h"
#include "host.h"
#include "command_run.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

// Checks the command's words at two levels: the CommandLine tests call the parser and the name
// matcher in the test's own process, while the others run the built command and compare its exit
// code and both streams. The tests on a FileFolder write their own unusable modules and data files
// into a fresh folder, so their expected messages are put together from paths known only at run
// time. A refused command leaves standard output empty, except in the last test, where the tour's
// earlier steps have already printed when a later one fails.
TEST(CommandLine, OptionsComeBeforeTheCommandInAnyOrder)
{
    struct Case {
        std::vector<std::string> words;
        std::string addin;
        bool strict;
        std::vector<std::string> command;
    };
    // The parser gets words already split, so "-odd name" is one word, and --xll takes the word
    // after it even when that begins with '-'. No words at all is not a mistake at this level: the
    // command is just left empty.
    const Case cases[] = {
        {{}, "", false, {}},
        {{"--strict"}, "", true, {}},
        {{"--strict", "call", "F", "1"}, "", true, {"call", "F", "1"}},
        {{"--xll", "a.xll", "--strict", "demo"}, "a.xll", true, {"demo"}},
        {{"--strict", "--xll", "a.xll", "registrations"}, "a.xll", true, {"registrations"}},
        {{"--xll=a.xll", "call", "F"}, "a.xll", false, {"call", "F"}},
        {{"--xll", "-odd name", "call", "F"}, "-odd name", false, {"call", "F"}},
        // A call's arguments may be negative numbers or begin with '-'.
        {{"call", "F", "-2", "-1,2;3,-4", "-.5", "-x"}, "", false, {"call", "F", "-2", "-1,2;3,-4", "-.5", "-x"}},
    };
    for (const Case& c : cases) {
        cli::CommandLine line;
        std::string problem;
        // A failure ends the test here, since the fields of a line that was not parsed say
        // nothing.
        ASSERT_TRUE(cli::ParseCommandLine(c.words, line, problem)) << problem;
        EXPECT_EQ(line.addin, c.addin);
        EXPECT_EQ(line.strict, c.strict);
        EXPECT_EQ(line.command, c.command);
        EXPECT_FALSE(line.help);
    }
}

TEST(CommandLine, OptionMistakesAreNamed)
{
    struct Case {
        std::vector<std::string> words;
        const char* problem;
    };
    // --Trace=1 is compared by the part before '=' and without regard to case, yet the message
    // quotes the whole word. A PATH counts as absent in three forms: no further word, nothing
    // after '=', and an empty word. In "demo --xll" the misplaced option is reported, not its lack
    // of a path. After the command only words that are options themselves are refused, which is
    // why -x is an unknown option here but a good argument of a call.
    const Case cases[] = {
        {{"--xl", "call", "F", "1"}, "unknown option --xl (did you mean --xll?)"},
        {{"--stirct"}, "unknown option --stirct (did you mean --strict?)"},
        {{"--Trace=1"}, "unknown option --Trace=1 (did you mean --trace?)"},
        {{"--verbose"}, "unknown option --verbose"},
        {{"-x"}, "unknown option -x"},
        {{"--xll"}, "--xll needs a PATH"},
        {{"--xll="}, "--xll needs a PATH"},
        {{"--xll", ""}, "--xll needs a PATH"},
        {{"--xll", "a", "--xll", "b"}, "--xll is given twice"},
        {{"--strict", "--xll", "a", "--strict"}, "--strict is given twice"},
        {{"--trace", "--trace", "registrations"}, "--trace is given twice"},
        {{"run", "a.zq", "--trace"}, "options go before the command: --trace"},
        {{"call", "--strict", "F"}, "options go before the command: --strict"},
        {{"call", "F", "1", "--strict"}, "options go before the command: --strict"},
        {{"demo", "--xll"}, "options go before the command: --xll"},
        {{"registrations", "-h"}, "options go before the command: -h"},
    };
    for (const Case& c : cases) {
        cli::CommandLine line;
        std::string problem;
        EXPECT_FALSE(cli::ParseCommandLine(c.words, line, problem)) << c.problem;
        // The parser gives the bare problem; the program's name before it and the hint at --help
        // after it are put on by the command, as the next test shows.
        EXPECT_EQ(problem, c.problem);
    }
}

// A mistake on the command line is one line on standard error, what is
// wrong and where to read more, never the whole usage.
TEST(Cli, MistakesAreOneLineAndExitWithTwo)
{
    struct Case {
        const char* arguments;
        const char* problem;
    };
    // The counts of arguments are checked before any file is touched: d.csv and x.zq need not
    // exist for these messages. Suggestions for a mistyped command come from the commands alone,
    // so the function name Diagonalize gets none. The two single quotes are the shell's way to
    // pass an empty word.
    const Case cases[] = {
        {"--xl call Diagonalize 1", "unknown option --xl (did you mean --xll?)"},
        {"--xll", "--xll needs a PATH"},
        {"--xll a --xll b call Diagonalize 1", "--xll is given twice"},
        {"--strict --strict demo", "--strict is given twice"},
        {"call Diagonalize 1 --strict", "options go before the command: --strict"},
        {"--progress demo", "--progress is an option of fit"},
        {"frobnicate", "unknown command \"frobnicate\""},
        {"dmeo", "unknown command \"dmeo\" (did you mean demo?)"},
        {"Registration", "unknown command \"Registration\" (did you mean registrations?)"},
        {"rn x.zq", "unknown command \"rn\" (did you mean run?)"},
        {"fits d.csv p1 1", "unknown command \"fits\" (did you mean fit?)"},
        {"Diagonalize 5", "unknown command \"Diagonalize\""},
        {"''", "unknown command \"\""},
        {"call", "call needs a FUNCTION"},
        {"run", "run takes one SCRIPT"},
        {"fit d.csv p1", "fit takes DATA.csv FORMULA START [UPPER LOWER]"},
        {"fit d.csv p1 1 2", "fit takes UPPER with LOWER"},
        {"demo a b", "demo takes one TOUR at most"},
        {"registrations x", "registrations takes no arguments"},
        {"help x", "help takes no arguments"},
    };
    for (const Case& c : cases) {
        CommandRun run = Zantiq(c.arguments);
        EXPECT_EQ(run.code, 2) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        // Comparing the whole stream, not a part of it, is what proves that there is one line and
        // no usage text after it.
        EXPECT_EQ(run.err, "zantiq: " + std::string(c.problem) + "; try 'zantiq --help'\n") << c.arguments;
    }
    // Help that is asked for is an answer, not a mistake: it goes to standard output with code 0.
    // In the last case --help comes first, and the --version behind it changes nothing.
    for (const char* arguments : {"--help", "-h", "help", "--strict --help", "--help --version"}) {
        CommandRun run = Zantiq(arguments);
        EXPECT_EQ(run.code, 0) << arguments;
        EXPECT_TRUE(run.out.starts_with("usage: zantiq ")) << arguments;
        EXPECT_NE(run.out.find("--strict"), std::string::npos) << "the usage names every option";
        EXPECT_EQ(run.err, "") << arguments;
    }
}

// A worksheet function that is not registered names the nearest that is,
// when one is close; that is no mistake of the command line's form.
TEST(Cli, UnregisteredFunctionsNameTheNearest)
{
    struct Case {
        const char* arguments;
        const char* err;
    };
    // SmoothSt is one changed letter away from both SmoothSG and SmoothWt, case aside, so both are
    // offered. Eigen is close to nothing and gets no question. None of these messages ends with
    // the hint at --help.
    const Case cases[] = {
        {"call Diagonalise 5", "zantiq: no worksheet function is registered as Diagonalise (did you mean Diagonalize?)\n"},
        {"call modensty 1 1", "zantiq: no worksheet function is registered as modensty (did you mean MODensity?)\n"},
        {"call SmoothSt 1", "zantiq: no worksheet function is registered as SmoothSt (did you mean SmoothSG or SmoothWt?)\n"},
        {"call Eigen 1", "zantiq: no worksheet function is registered as Eigen\n"},
    };
    for (const Case& c : cases) {
        CommandRun run = Zantiq(c.arguments);
        EXPECT_EQ(run.code, 2) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_EQ(run.err, c.err) << c.arguments;
    }
}

TEST(CommandLine, NearestNamesAreThoseWithinATypingSlip)
{
    // The two Smooth names are here to make ties, and fit and Fit to show that names differing
    // only in case are offered once.
    const std::vector<std::string> names = {"Diagonalize", "MODensity", "PolyCurvefit", "SmoothSG", "SmoothWt",
                                            "demo", "run", "fit", "Fit"};
    struct Case {
        const char* name;
        const char* nearest;
    };
    // The limit depends on length: 2 edits pass against 8 letters, 4 do not pass against 11, the
    // letters being those of the longer name. A swap of neighbours is one edit, so rnu still finds
    // run. Only the nearest names are given, not every name within the limit: SmoothS is 1 edit
    // from SmoothSG and 2 from SmoothWt, and gets the first alone.
    const Case cases[] = {
        {"Diagonalise", "Diagonalize"},     // one letter changed
        {"DIAGONALIZE", "Diagonalize"},     // case alone
        {"Diagonalzie", "Diagonalize"},     // two neighbours swapped
        {"Diagnalize", "Diagonalize"},      // one left out
        {"Diagonnalizee", "Diagonalize"},   // two added: 2 edits of 13 letters
        {"Dagnalse", ""},                   // 4 edits of 11 letters: too far
        {"PolyCurveFit", "PolyCurvefit"},
        {"Smooth", "SmoothSG or SmoothWt"},  // 2 edits of 8 letters
        {"Smoo", ""},                       // 4 edits of 8
        {"SmoothS", "SmoothSG"},
        {"SmoothWG", "SmoothSG or SmoothWt"},  // ties, each once
        {"rnu", "run"},
        {"fix", "fit"},                      // fit and Fit are one name
        {"x", ""},
        {"", ""},
        {"ab", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::NearestNames(c.name, names), c.nearest) << c.name;
    // The leading space and the parentheses belong to the result, and without a near name it is
    // empty, so a caller can append it to a message as it is.
    EXPECT_EQ(cli::DidYouMean("dem", names), " (did you mean demo?)");
    EXPECT_EQ(cli::DidYouMean("zzz", names), "");
    EXPECT_EQ(cli::NearestNames("demo", names), "") << "the name itself is not suggested";
    EXPECT_EQ(cli::NearestNames("Run", {}), "");
}

TEST(Cli, StrictGoesBeforeTheCommandBesideXll)
{
    const std::string xll = ZANTIQ_XLL_PATH;
    // The first form names no module and so also covers the one the command finds by itself; the
    // others give the same module before and after --strict and with '='.
    for (const std::string& options : {std::string("--strict"), "--strict --xll " + xll, "--xll " + xll + " --strict",
                                        "--xll=" + xll + " --strict"}) {
        CommandRun run = Zantiq(options + " call Diagonalize 5");
        EXPECT_EQ(run.code, 0) << options << ": " << run.err;
        EXPECT_EQ(run.out, "1\n5\n") << options;
    }
    CommandRun tour = Zantiq("--strict demo");
    EXPECT_EQ(tour.code, 0) << tour.err;
    // A formula line of the tour shows that its steps were really run, which exit code 0 alone
    // would not.
    EXPECT_NE(tour.out.find("=MODensity(butadiene_orbitals.csv, 2,2,0,0)"), std::string::npos);
}

// The host keeps its callback log only for --trace, which prints it; the
// answer is the same either way.
TEST(Cli, TracePrintsEveryCallbackAndChangesNoAnswer)
{
    CommandRun plain = Zantiq("call Diagonalize 5");
    CommandRun traced = Zantiq("--trace call Diagonalize 5");
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(traced.code, 0) << traced.err;
    EXPECT_EQ(traced.out, plain.out);
    EXPECT_EQ(plain.err.find("trace:"), std::string::npos) << "no log without --trace";
    // The module's first callback on opening must be the question for its own name, ahead of its
    // registrations. The number is the SDK's: 9 with the xlSpecial bit 0x4000 added, 9 + 16384 =
    // 16393.
    EXPECT_TRUE(traced.err.starts_with("trace: xlGetName (16393) 0 arguments, a hook: code 0\n")) << traced.err;
    EXPECT_NE(traced.err.find("trace: xlfRegister (149) "), std::string::npos) << traced.err;
}

// The file of the shared library that holds `symbol`.
std::string LibraryOf(void* symbol)
{
    Dl_info info{};
    // dladdr returns 0 on failure, not on success, and the name is tested before a string is built
    // from it, because a std::string must not be made from a null pointer. The caller gets an
    // empty string and has to check for it.
    return dladdr(symbol, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

using ModuleFiles = FileFolder;

TEST_F(ModuleFiles, ModulesThatCannotBeUsedAreRefused)
{
    // The first bytes of a real module: an ELF header whose sections lie
    // beyond the end of the file.
    std::ifstream xll(ZANTIQ_XLL_PATH, std::ios::binary);
    // A 64-bit ELF header takes 64 bytes, so 100 bytes hold all of it and little else.
    std::string head(100, '\0');
    xll.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::string truncated = Write("TRUNCATED.XLL", head);
    // Longer than an ELF header, so that the file is refused for its contents and not for its
    // size, which is what the empty file is for.
    std::string text = Write("TEXT.XLL", std::string(100, 'x') + "\n");
    std::string empty = Write("EMPTY.XLL", "");
    // The messages show such paths with symbolic links resolved, and the temporary folder may
    // itself lie behind a link.
    std::string folder = std::filesystem::canonical(folder_).string();
    // The C library is a genuine shared library that is sure to be present but does not export
    // xlAutoOpen, so it gets as far as the check for the hook.
    std::string library = LibraryOf(reinterpret_cast<void*>(&std::fopen));
    ASSERT_FALSE(library.empty());
    std::string libraryPath = std::filesystem::canonical(library).string();

    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {folder_.string(), folder + " is a directory, not a module"},
        {(folder_ / "NONE.XLL").string(), "cannot find " + (folder_ / "NONE.XLL").string()},
        {text, std::filesystem::canonical(text).string() + " is not a 64-bit ELF module"},
        {empty, std::filesystem::canonical(empty).string() + " is not an ELF file"},
        {truncated, std::filesystem::canonical(truncated).string() + " is not a 64-bit ELF module"},
        {library, library + " has no open hook (xlAutoOpen)"},
    };
    for (const Case& c : cases) {
        CommandRun run = Zantiq("--xll '" + c.path + "' call Diagonalize 1");
        EXPECT_EQ(run.code, 2) << c.path;
        EXPECT_EQ(run.out, "") << c.path;
        EXPECT_EQ(run.err, "zantiq: " + c.error + "\n") << c.path;
    }
    // The host's loader says why in its message rather than throwing.
    host::Host host;
    std::string error;
    EXPECT_FALSE(host.Load(folder_.string(), error));
    EXPECT_EQ(error, folder + " is a directory, not a module");
    // A refused load leaves the host without a module.
    EXPECT_EQ(host.LoadedModule(), nullptr);
}

using ArgumentFiles = FileFolder;

TEST_F(ArgumentFiles, FilesThatCannotBeReadStopTheCommand)
{
    std::string examples = ZANTIQ_EXAMPLES_DIR;
    std::string wide = Write("wide.csv", std::string(20000, ',') + "\n" + [] {
        std::string lines;
        for (int i = 0; i < 20000; ++i)
            lines += "1\n";
        return lines;
    }());
    std::string x = Write("x.csv", "1,\n2,\n3,\n4,\n5,\n");
    std::string y = Write("y.csv", "2,\n4,\n6,\n8,\n10,\n");
    std::string gap = Write("gap.csv", "1\n2\n\n3\n4\n");
    std::string empty = Write("empty.csv", "");
    std::string emptyTour = Write("empty.zq", "");
    struct Case {
        std::string arguments;
        std::string err;
    };
    // Mistakes in a file are placed by path and line, those in an inline matrix by argument and
    // row. Both x.csv and y.csv end their lines with a comma, and the first argument is the one
    // named.
    const Case cases[] = {
        {"call Diagonalize nofile.csv", "zantiq: cannot read nofile.csv: no such file or directory\n"},
        {"call Diagonalize " + examples, "zantiq: cannot read " + examples + ": it is a directory\n"},
        {"call Diagonalize " + empty, "zantiq: cannot read " + empty + ": the file is empty\n"},
        {"call Diagonalize " + wide, "zantiq: " + wide + ", line 1: more than 256 columns (the width of a sheet)\n"},
        {"call PolyCurvefit " + x + " " + y + " 1",
         "zantiq: " + x + ": column 2 is empty in every row (a comma at the end of every line?)\n"},
        {"call PolyCurvefit " + gap + " " + gap + " 1",
         "zantiq: " + gap + ", line 3: an empty line inside the data (empty lines may only end the file)\n"},
        {"call Diagonalize '1,2;3'",
         "zantiq: argument 1, row 2: 1 field where row 1 has 2 (every row needs the same number of fields)\n"},
        {"demo " + examples, "zantiq: cannot read the tour " + examples + ": it is a directory\n"},
        {"demo " + examples + "/none.zq",
         "zantiq: cannot read the tour " + examples + "/none.zq: no such file or directory\n"},
        {"demo " + emptyTour, "zantiq: cannot read the tour " + emptyTour + ": the file is empty\n"},
    };
    for (const Case& c : cases) {
        CommandRun run = Zantiq(c.arguments);
        EXPECT_EQ(run.code, 2) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_EQ(run.err, c.err) << c.arguments;
    }
}

TEST_F(ArgumentFiles, TourArgumentsNameTheTourFolderFiles)
{
    std::string tour = Write("tour.zq", "open\ncall Diagonalize matrix.csv\ncall Diagonalize missing.csv\n");
    // The file starts with a UTF-8 byte order mark, which must be dropped for the first cell to be
    // a number. The literal is broken after the mark because the 2 would otherwise continue the
    // hex escape.
    Write("matrix.csv", "\xEF\xBB\xBF" "2,1\r\n1,2\r\n");
    CommandRun run = Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) + " demo " + tour);
    EXPECT_EQ(run.code, 2);
    // The tour gives the bare name matrix.csv, which is found beside the tour file and not in the
    // directory the test runs in.
    EXPECT_NE(run.out.find("=Diagonalize(matrix.csv)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0.707107"), std::string::npos) << run.out;
    EXPECT_EQ(run.err,
              tour + ":3: cannot read " + (folder_ / "missing.csv").string() + ": no such file or directory\n");
}

}  // namespace
}  // namespace zantiq::testing
