/*
 * Turns the words of the command line into a CommandLine, works out where the add-in and the tour
 * lie, and starts a host with the add-in open. ParseCommandLine reads the options up to the
 * command, then the command's own words, in two loops that share the same fields, so an option
 * given in both places counts as given twice. Wrong option names go through DidYouMean and
 * NearestNames to EditDistance, which finds likely slips of typing. OpenAddin wires the host's
 * messages to a stream before loading, and the two Print functions write what the host recorded.
 */
#include "session.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <system_error>

// Where the build puts this program and where the installation puts the
// module and the tour, relative to the installed program (cli/CMakeLists.txt).
#ifndef ZANTIQ_BUILD_PROGRAM_DIR
#define ZANTIQ_BUILD_PROGRAM_DIR ""
#endif
#ifndef ZANTIQ_SOURCE_TOUR
#define ZANTIQ_SOURCE_TOUR "examples/tour.zq"
#endif
#ifndef ZANTIQ_INSTALLED_XLL
#define ZANTIQ_INSTALLED_XLL "../lib/zantiq/ZANTIQ.XLL"
#endif
#ifndef ZANTIQ_INSTALLED_TOUR
#define ZANTIQ_INSTALLED_TOUR "../share/zantiq/examples/tour.zq"
#endif

namespace zantiq::cli {

namespace {

// Spelled like an option: a '-' that does not begin a number.
bool IsOption(const std::string& word)
{
    // A lone "-" is too short to count, and "-5" and "-.5" begin numbers, while "-x" and "--plot"
    // are options.
    return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9') && word[1] != '.';
}

#ifndef _WIN32
// `relative` to this program's folder, without its "..": the place of an
// installed file.
std::string BesideProgram(const std::string& directory, const char* relative)
{
    // The ".." is folded in the text of the path alone, without looking at the disk: "/opt/bin"
    // with "../lib/zantiq/ZANTIQ.XLL" gives "/opt/lib/zantiq/ZANTIQ.XLL".
    return (std::filesystem::path(directory) / relative).lexically_normal().string();
}
#endif

char Lower(char c)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which bytes above 127 can be where char is signed.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The edits from `a` to `b`, ignoring case: a letter inserted, removed or
// changed, or two neighbours swapped (each swapped pair touched once).
std::size_t EditDistance(const std::string& a, const std::string& b)
{
    const std::size_t columns = b.size() + 1;
    // One buffer holds the three table rows the recurrence needs: row i-2 (`before`), row i-1
    // (`previous`) and row i (`current`). A swapped pair reaches two rows back, which is why two
    // rows would not do.
    std::vector<std::size_t> rows(3 * columns);
    std::size_t* before = rows.data();
    std::size_t* previous = before + columns;
    std::size_t* current = previous + columns;
    // Row 0: turning an empty text into the first j letters of `b` takes j insertions.
    for (std::size_t j = 0; j < columns; ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j < columns; ++j) {
            std::size_t changed = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + changed});
            // A swap costs one edit on top of the distance before both pairs: "hlep" to "help" is
            // 1, where plain changes would make 2. The test i > 1 also keeps `before` from being
            // read until it holds a real row.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // The two swaps rotate the rows by pointer: `previous` moves to `before`, `current` to
        // `previous`, and the oldest row becomes the space that the next round overwrites.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    // After the rotation the last finished row is in `previous`. With an empty `a` it is still row
    // 0, so the result is the length of `b`.
    return previous[b.size()];
}

}  // namespace

void PrintTrace(const host::Host& host, std::ostream& errors)
{
    for (const host::CallRecord& call : host.Calls()) {
        // A function number without a name is printed as "callback", and the number beside it
        // still identifies the call.
        const char* name = host::CallbackName(call.function);
        errors << "trace: " << (name != nullptr ? name : "callback") << " (" << call.function << ") " << call.count
               << (call.count == 1 ? " argument, " : " arguments, ") << host::ContextName(call.context)
               << ": code " << call.code;
        if (!call.why.empty())
            errors << ", " << call.why;
        errors << '\n';
    }
}

namespace {

// The option `name` with its FILE at words[at], as "--name FILE" or
// "--name=FILE", into `value`; `at` left on its last word.
bool TakeFileOption(const std::vector<std::string>& words, std::size_t& at, const std::string& name,
                    std::string& value, std::string& problem)
{
    // A value left by an earlier success is not empty, so this test finds the repeat without a
    // separate flag, even when one option stood before the command and the other after it.
    if (!value.empty()) {
        problem = name + " is given twice";
        return false;
    }
    // When the bare name is the last word, neither branch below runs and `value` stays empty for
    // the check that follows. In the "=" form, one more than the name's length skips the "=".
    const std::string& word = words[at];
    if (word == name && at + 1 < words.size())
        value = words[++at];
    else if (word != name)
        value = word.substr(name.size() + 1);
    // A next word such as "--trace" is taken as a sign that FILE was forgotten, so "--html
    // --trace" is refused and does not name a file "--trace".
    if (value.empty() || value.starts_with("--")) {
        problem = name + " needs a FILE";
        return false;
    }
    return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& words, CommandLine& line, std::string& problem)
{
    // Nothing from an earlier parse survives. After a failure `line` holds whatever was read up to
    // the bad word, so a caller should use `problem` instead.
    line = CommandLine();
    bool addinGiven = false;
    std::size_t next = 0;
    // The first empty word, or word without a leading '-', ends the options and becomes the
    // command. Help and version do not end the loop, so a wrong option after them is still
    // reported.
    for (; next < words.size() && !words[next].empty() && words[next][0] == '-'; ++next) {
        const std::string& word = words[next];
        if (word == "--help" || word == "-h") {
            line.help = true;
        } else if (word == "--version") {
            line.version = true;
        } else if (word == "--progress") {
            if (line.progress) {
                problem = "--progress is given twice";
                return false;
            }
            line.progress = true;
        } else if (word == "--trace") {
            if (line.trace) {
                problem = "--trace is given twice";
                return false;
            }
            line.trace = true;
        } else if (word == "--strict") {
            if (line.strict) {
                problem = "--strict is given twice";
                return false;
            }
            line.strict = true;
        } else if (word == "--html" || word.starts_with("--html=")) {
            if (!TakeFileOption(words, next, "--html", line.html, problem))
                return false;
        } else if (word == "--plot" || word.starts_with("--plot=")) {
            if (!TakeFileOption(words, next, "--plot", line.plot, problem))
                return false;
        } else if (word == "--xll" || word.starts_with("--xll=")) {
            if (addinGiven) {
                problem = "--xll is given twice";
                return false;
            }
            if (word == "--xll" && next + 1 < words.size())
                line.addin = words[++next];
            else if (word != "--xll")
                line.addin = word.substr(6);
            // Reached with an empty path for "--xll" as the last word, for "--xll=" and for an
            // empty next word.
            if (line.addin.empty()) {
                problem = "--xll needs a PATH";
                return false;
            }
            addinGiven = true;
        } else {
            static const std::vector<std::string> options = {"--xll",  "--strict", "--progress", "--trace",
                                                             "--html", "--plot",   "--help",     "--version"};
            // The part from "=" on is cut before the comparison: "--htm=out" is compared as
            // "--htm", one edit from "--html". Without the cut the file name would count as edits.
            problem = "unknown option " + word + DidYouMean(word.substr(0, word.find('=')), options);
            return false;
        }
    }
    bool call = next < words.size() && words[next] == "call";
    bool fit = next < words.size() && words[next] == "fit";
    bool page = next < words.size() && (words[next] == "run" || words[next] == "demo");
    // Starts at the command itself, which the tests on i > next let through to line.command. The
    // options taken below use `continue`, so neither they nor their FILE reach the command's
    // words.
    for (std::size_t i = next; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (page && i > next && (word == "--html" || word.starts_with("--html="))) {
            if (!TakeFileOption(words, i, "--html", line.html, problem))
                return false;
            continue;
        }
        if (fit && i > next && word == "--progress") {
            if (line.progress) {
                problem = "--progress is given twice";
                return false;
            }
            line.progress = true;
            continue;
        }
        if ((fit || call) && i > next && (word == "--plot" || word.starts_with("--plot="))) {
            if (!TakeFileOption(words, i, "--plot", line.plot, problem))
                return false;
            continue;
        }
        // For call the function's name at next + 1 is not yet an argument, so "call -x" is refused
        // but "call F -x" is kept. For fit the arguments begin right after the command.
        bool argument = (call && i >= next + 2) || (fit && i > next);
        if (i > next && IsOption(word) && !(argument && !word.starts_with("--"))) {
            problem = "options go before the command: " + word;
            return false;
        }
        line.command.push_back(word);
    }
    return true;
}

std::string FindAddin(const std::string& explicitPath)
{
    // An explicit path is returned unchecked, so a wrong one shows up when the add-in is loaded,
    // not here.
    if (!explicitPath.empty())
        return explicitPath;
    // A variable that is set but empty counts as unset.
    if (const char* fromEnvironment = std::getenv("ZANTIQ_XLL"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    std::string directory = host::ProgramDirectory();
    if (directory.empty())
        return "ZANTIQ.XLL";
    std::string beside = (std::filesystem::path(directory) / "ZANTIQ.XLL").string();
#ifdef _WIN32
    return beside;
#else
    // With the error_code overload a folder that cannot be examined counts as holding no file, and
    // the search goes on to the installed place without an exception.
    std::error_code status;
    if (std::filesystem::exists(beside, status))
        return beside;
    return BesideProgram(directory, ZANTIQ_INSTALLED_XLL);
#endif
}

std::string FindTour()
{
    if (const char* fromEnvironment = std::getenv("ZANTIQ_TOUR"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
#ifdef _WIN32
    return ZANTIQ_SOURCE_TOUR;
#else
    // Only the build's own program reads the source tree: an installed one
    // never depends on where it was built.
    std::string directory = host::ProgramDirectory();
    std::error_code status;
    // The folders are compared as places on disk, not as text, so a symbolic link to the build
    // folder still matches. An error, such as a build folder that is gone, gives false and leads
    // to the installed tour.
    if (directory.empty() || std::filesystem::equivalent(directory, ZANTIQ_BUILD_PROGRAM_DIR, status))
        return ZANTIQ_SOURCE_TOUR;
    return BesideProgram(directory, ZANTIQ_INSTALLED_TOUR);
#endif
}

std::string NearestNames(const std::string& name, const std::vector<std::string>& candidates)
{
    // Pointers into `candidates`, which outlives them here; `best` has a meaning only while this
    // list is not empty.
    std::vector<const std::string*> nearest;
    std::size_t best = 0;
    for (const std::string& candidate : candidates) {
        // Only an exact match is skipped. A candidate that differs just in case has distance 0 and
        // is suggested.
        if (candidate == name || candidate.empty())
            continue;
        std::size_t distance = EditDistance(name, candidate);
        // For five letters 5 / 3 gives one edit, for nine letters three. The floor of 1 lets names
        // of one or two letters be suggested at all.
        std::size_t allowed = std::max<std::size_t>(1, std::max(name.size(), candidate.size()) / 3);
        if (distance > allowed || (!nearest.empty() && distance > best))
            continue;
        // A nearer candidate throws out those kept so far, while one at the same distance joins
        // them.
        if (nearest.empty() || distance < best) {
            nearest.clear();
            best = distance;
        }
        // Spellings that differ only in case are listed once, as the first candidate wrote them.
        bool again = std::any_of(nearest.begin(), nearest.end(),
                                 [&](const std::string* kept) { return host::SameTextIgnoringCase(*kept, candidate); });
        if (!again)
            nearest.push_back(&candidate);
    }
    std::string joined;
    for (const std::string* kept : nearest)
        joined += (joined.empty() ? "" : " or ") + *kept;
    return joined;
}

std::string DidYouMean(const std::string& name, const std::vector<std::string>& candidates)
{
    std::string nearest = NearestNames(name, candidates);
    return nearest.empty() ? std::string() : " (did you mean " + nearest + "?)";
}

std::vector<std::string> RegisteredNames(const host::Host& host, int macroType)
{
    std::vector<std::string> names;
    for (const host::Registration& registration : host.Registrations()) {
        // Refused registrations and those whose use count has dropped to zero are passed over, so
        // a suggestion does not name a function that is no longer in use.
        if (registration.accepted && registration.useCount > 0 && registration.macroType == macroType)
            names.push_back(registration.texts[host::Registration::kFunctionText]);
    }
    return names;
}

bool OpenAddin(host::Host& host, const std::string& path, std::ostream& errors)
{
    // The observers are set before Load so that messages from loading and from the open hook are
    // printed too. They hold a reference to `errors`, so that stream must outlive the host's use
    // of them.
    host.observers.onAlert = [&errors](const host::Alert& alert) { errors << "alert: " << alert.text << '\n'; };
    host.observers.onDiagnostic = [&errors](const std::string& line) { errors << "zantiq: " << line << '\n'; };
    std::string error;
    if (!host.Load(path, error)) {
        errors << "zantiq: " << error << '\n';
        return false;
    }
    if (!host.Open()) {
        errors << "zantiq: " << path << " has no open hook (xlAutoOpen)\n";
        return false;
    }
    return true;
}

void PrintRegistrations(const host::Host& host, std::ostream& out)
{
    using host::Registration;
    std::size_t row = 0;
    for (const Registration& registration : host.Registrations()) {
        // A width holds for the next item only and is therefore repeated, but left alignment stays
        // until std::right ends it. Without that the next row's number and the caller's later
        // output would be left-aligned. A text longer than its column is not cut and pushes the
        // rest of the row to the right.
        out << std::setw(3) << row++ << "  " << std::left << std::setw(15)
            << registration.texts[Registration::kProcedure] << std::setw(6)
            << registration.texts[Registration::kTypeText] << std::setw(15)
            << registration.texts[Registration::kFunctionText] << std::setw(26)
            << ('"' + registration.texts[Registration::kArgumentText] + '"') << std::setw(3)
            << registration.texts[Registration::kMacroType] << std::setw(15)
            << registration.texts[Registration::kCategory] << std::right
            << (registration.accepted ? "  accepted" : "  refused (#VALUE!)") << '\n';
    }
}

}  // namespace zantiq::cli
