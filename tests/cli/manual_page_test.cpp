// The manual page zantiq(1) and "zantiq --help" name the same commands,
// options, script steps and exit codes, and the version that --version
// prints is the project's and the change log's latest release.
#include "command_run.h"
#include "value.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

// Compares two texts written in different layouts by turning each into the same four lists of
// strings and testing those for equality. FromUsage reads the program's own help output, and
// FromManualPage reads roff source, passing each tagged line through Plain so that font and hyphen
// escapes do not count as differences. Both keep a pointer to the list of the current section,
// null in sections that are not compared. Entries stay in the order of their source, so a
// different order fails as well. One test feeds both readers small made-up inputs, and another
// follows the version string through the program, the change log and the page.
struct Listed {
    std::vector<std::string> commands;
    std::vector<std::string> options;
    std::vector<std::string> steps;
    std::vector<std::string> exitCodes;
};

std::string Trim(const std::string& text)
{
    return std::string(host::Trim(text, " "));
}

// An entry of the usage: "  FORM   what it does", the form ending at the
// first run of two blanks.
std::string UsageForm(const std::string& line)
{
    // The indent has to go first: it is itself two blanks, so searching the untrimmed line would
    // end the form at position 0. "  go [A]   goes" becomes "go [A]   goes" and is cut at 6 to "go
    // [A]". Without two blanks in a row, the whole entry is the form.
    std::string entry = Trim(line);
    return entry.substr(0, entry.find("  "));
}

Listed FromUsage(const std::string& usage)
{
    Listed listed;
    std::istringstream lines(usage);
    std::string line;
    std::vector<std::string>* section = nullptr;
    while (std::getline(lines, line)) {
        // Any line not indented by two blanks ends the current section, an empty line included.
        // Headings are matched by their beginning, so "Options go first:" still opens the options.
        if (!line.starts_with("  ")) {
            section = line.starts_with("Commands")         ? &listed.commands
                      : line.starts_with("Options")        ? &listed.options
                      : line.starts_with("A session script") ? &listed.steps
                      : line.starts_with("Exit codes")     ? &listed.exitCodes
                                                           : nullptr;
            continue;
        }
        // Steps are listed several to a line without descriptions, so they are split at " | "
        // instead of going through UsageForm. Every indented line here counts as steps; there is
        // no skipping of continuation lines.
        if (section == &listed.steps) {
            std::string steps = Trim(line);
            for (std::size_t start = 0;;) {
                std::size_t bar = steps.find(" | ", start);
                // For the last step bar is npos, and bar - start is then a huge count that substr
                // cuts to the end of the string.
                listed.steps.push_back(steps.substr(start, bar - start));
                if (bar == std::string::npos)
                    break;
                start = bar + 3;
            }
        } else if (section != nullptr && line.size() > 2 && line[2] != ' ') {
            section->push_back(UsageForm(line));
        }
    }
    return listed;
}

// A line of roff as it reads: font changes dropped, \- a hyphen.
std::string Plain(const std::string& roff)
{
    std::string text;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff.compare(i, 3, "\\fB") == 0 || roff.compare(i, 3, "\\fI") == 0 || roff.compare(i, 3, "\\fR") == 0) {
            // Two more characters are skipped here and the loop's own ++i passes the third.
            // Escapes other than these four are copied as they stand.
            i += 2;
        } else if (roff.compare(i, 2, "\\-") == 0) {
            text += '-';
            ++i;
        } else {
            text += roff[i];
        }
    }
    return text;
}

// The manual page: the line after each .TP of a section.
Listed FromManualPage(const std::string& page)
{
    Listed listed;
    std::istringstream lines(page);
    std::string line;
    std::vector<std::string>* section = nullptr;
    bool tagged = false;
    while (std::getline(lines, line)) {
        if (line.starts_with(".SH ")) {
            std::string name = line.substr(4);
            section = name == "COMMANDS"          ? &listed.commands
                      : name == "OPTIONS"         ? &listed.options
                      : name == "SESSION SCRIPTS" ? &listed.steps
                      : name == "EXIT STATUS"     ? &listed.exitCodes
                                                  : nullptr;
        } else if (line == ".TP") {
            tagged = true;
            // Skips the reset at the end of the loop, so the flag lasts for exactly one following
            // line. The description after the tag line is therefore never taken as an entry.
            continue;
        } else if (tagged && section != nullptr) {
            section->push_back(Plain(line));
        }
        tagged = false;
    }
    return listed;
}

TEST(ManualPage, NamesWhatTheUsageNames)
{
    CommandRun help = Zantiq("--help");
    ASSERT_EQ(help.code, 0) << help.err;
    std::string page = ReadFile(ZANTIQ_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << ZANTIQ_MANUAL_PAGE;
    Listed usage = FromUsage(help.out);
    Listed manual = FromManualPage(page);

    // Neither list is empty, so that a change of layout cannot pass as
    // agreement.
    EXPECT_EQ(usage.commands,
              (std::vector<std::string>{"demo [TOUR]", "run SCRIPT", "call FUNCTION ARG...", "registrations",
                                        "fit DATA.csv FORMULA START [UPPER LOWER]", "help"}));
    EXPECT_EQ(usage.exitCodes.size(), 4u);
    EXPECT_GE(usage.options.size(), 6u);
    EXPECT_GE(usage.steps.size(), 40u);

    EXPECT_EQ(manual.commands, usage.commands);
    EXPECT_EQ(manual.options, usage.options);
    EXPECT_EQ(manual.steps, usage.steps);
    EXPECT_EQ(manual.exitCodes, usage.exitCodes);
}

TEST(ManualPage, ReadersOfBothLayouts)
{
    Listed usage = FromUsage("usage: x\nCommands:\n  go [A]   goes\n  stop\n               more of stop\n"
                             "Options go first:\n  --fast, -f   fast\nA session script holds:\n"
                             "  say TEXT | open\n  print [exact] REF\nExit codes:\n  0  done\n");
    EXPECT_EQ(usage.commands, (std::vector<std::string>{"go [A]", "stop"}));
    EXPECT_EQ(usage.options, (std::vector<std::string>{"--fast, -f"}));
    EXPECT_EQ(usage.steps, (std::vector<std::string>{"say TEXT", "open", "print [exact] REF"}));
    EXPECT_EQ(usage.exitCodes, (std::vector<std::string>{"0"}));

    Listed manual = FromManualPage(".SH NAME\n.TP\nnot this\n.SH OPTIONS\ntext\n.TP\n\\fB\\-\\-fast\\fR, \\fB\\-f\\fR\n"
                                   "fast\n.SH SESSION SCRIPTS\n.TP\n\\fBprint\\fR [exact] \\fIREF\\fR\nprints\n");
    EXPECT_TRUE(manual.commands.empty());
    EXPECT_EQ(manual.options, (std::vector<std::string>{"--fast, -f"}));
    EXPECT_EQ(manual.steps, (std::vector<std::string>{"print [exact] REF"}));
}

// The one version number, from the project, is the one --version prints and
// the newest release of the change log.
TEST(Version, IsTheProjectsAndTheChangeLogsNewest)
{
    CommandRun run = Zantiq("--version");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, std::string("zantiq ") + ZANTIQ_PROJECT_VERSION + "\n");
    EXPECT_EQ(run.err, "");
    std::string changes = ReadFile(ZANTIQ_CHANGELOG);
    // The leading newline makes the match start a line. The first such heading is taken as the
    // newest, so releases must stand newest first, and a heading above them without this version
    // and "] - " fails the test.
    std::size_t newest = changes.find("\n## [");
    ASSERT_NE(newest, std::string::npos) << "no release in " << ZANTIQ_CHANGELOG;
    std::string heading = changes.substr(newest + 1, changes.find('\n', newest + 1) - newest - 1);
    EXPECT_TRUE(heading.starts_with(std::string("## [") + ZANTIQ_PROJECT_VERSION + "] - ")) << heading;
    // The closing quote is part of the search, so a longer version that merely begins with this
    // one does not match.
    EXPECT_NE(ReadFile(ZANTIQ_MANUAL_PAGE).find(std::string("\"Zantiq ") + ZANTIQ_PROJECT_VERSION + "\""),
              std::string::npos)
        << "the manual page's header names another version";
}

}  // namespace
}  // namespace zantiq::testing
