#include "session.h"

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <ostream>

namespace zantiq::cli {

namespace {

// Spelled like an option: a '-' that does not begin a number.
bool IsOption(const std::string& word)
{
    return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9') && word[1] != '.';
}

}  // namespace

void PrintTrace(const host::Host& host, std::ostream& errors)
{
    for (const host::CallRecord& call : host.Calls()) {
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

// --plot FILE.svg at words[at]; `at` moves onto the file.
bool TakePlot(const std::vector<std::string>& words, std::size_t& at, CommandLine& line, std::string& problem)
{
    if (!line.plot.empty()) {
        problem = "--plot is given twice";
        return false;
    }
    if (at + 1 >= words.size() || words[at + 1].empty()) {
        problem = "--plot needs a FILE.svg";
        return false;
    }
    line.plot = words[++at];
    return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& words, CommandLine& line, std::string& problem)
{
    line = CommandLine();
    bool addinGiven = false;
    std::size_t next = 0;
    for (; next < words.size() && !words[next].empty() && words[next][0] == '-'; ++next) {
        const std::string& word = words[next];
        if (word == "--help" || word == "-h") {
            line.help = true;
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
        } else if (word == "--plot") {
            if (!TakePlot(words, next, line, problem))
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
            if (line.addin.empty()) {
                problem = "--xll needs a PATH";
                return false;
            }
            addinGiven = true;
        } else {
            problem = "unknown option " + word;
            return false;
        }
    }
    bool call = next < words.size() && words[next] == "call";
    bool fit = next < words.size() && words[next] == "fit";
    for (std::size_t i = next; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (fit && i > next && word == "--progress") {
            if (line.progress) {
                problem = "--progress is given twice";
                return false;
            }
            line.progress = true;
            continue;
        }
        if ((fit || call) && i > next && word == "--plot") {
            if (!TakePlot(words, i, line, problem))
                return false;
            continue;
        }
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
    if (!explicitPath.empty())
        return explicitPath;
    if (const char* fromEnvironment = std::getenv("ZANTIQ_XLL"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    std::string directory = host::ProgramDirectory();
    if (directory.empty())
        return "ZANTIQ.XLL";
    return (std::filesystem::path(directory) / "ZANTIQ.XLL").string();
}

bool OpenAddin(host::Host& host, const std::string& path, std::ostream& errors)
{
    host.onAlert = [&errors](const host::Alert& alert) { errors << "alert: " << alert.text << '\n'; };
    host.onDiagnostic = [&errors](const std::string& line) { errors << "zantiq: " << line << '\n'; };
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
