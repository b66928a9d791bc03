/*
 * Plays a script against a single host that lives for the whole run. Each line is split into words
 * and the first word picks the action; arguments of a call pass through Describe, then
 * ParseArgument, before the host gets them. Lines "registrations" and "call" need an earlier
 * "open", else they end in the "cannot run" branch. The first line that fails stops the tour,
 * after the output of the lines before it.
 */
#include "tour.h"

#include "cells.h"
#include "session.h"

#include <filesystem>
#include <fstream>
#include <ostream>

namespace zantiq::cli {

// Quotes toggle grouping and are dropped, even inside a word: a"b c"d gives the one word ab cd.
// There is no escape for a quote. On false, `words` still holds what was split.
bool SplitWords(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // Marks a word as begun even with no characters, so "" yields an empty word instead of
            // nothing.
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return !quoted;
}

namespace {

// An argument names a file of the tour's folder when there is one there,
// else a file of the working folder; one that looks like a path but names
// nothing is looked for in the tour's folder, and the message names it so.
std::string Describe(const std::string& argument, const std::filesystem::path& folder)
{
    std::error_code status;
    std::filesystem::path beside = folder / argument;
    if (folder.empty() || std::filesystem::path(argument).is_absolute())
        return argument;
    if (std::filesystem::exists(beside, status))
        return beside.string();
    // A word such as a number must come back unchanged; only a path-like one is redirected to the
    // tour's folder.
    if (std::filesystem::exists(argument, status) || !LooksLikePath(argument))
        return argument;
    return beside.string();
}

}  // namespace

int RunTour(const std::string& scriptPath, const std::string& addinPath, std::ostream& out,
            std::ostream& errors, bool strict)
{
    std::string reason;
    if (!IsReadableFile(scriptPath, reason)) {
        errors << "zantiq: cannot read the tour " << scriptPath << ": " << reason << '\n';
        return 2;
    }
    std::ifstream script(scriptPath);
    if (!script) {
        errors << "zantiq: cannot read the tour " << scriptPath << ": it cannot be opened\n";
        return 2;
    }
    if (script.peek() == std::ifstream::traits_type::eof()) {
        errors << "zantiq: cannot read the tour " << scriptPath << ": the file is empty\n";
        return 2;
    }
    std::filesystem::path folder = std::filesystem::path(scriptPath).parent_path();
    host::Host host;
    host.strict = strict;
    bool opened = false;
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        ++lineNumber;
        std::vector<std::string> words;
        // Tested before the split, so a comment may hold an odd number of quotes; a "say" line may
        // not.
        if (!line.empty() && line[0] == '#')
            continue;
        if (!SplitWords(line, words)) {
            errors << scriptPath << ':' << lineNumber << ": unbalanced quotes\n";
            return 2;
        }
        if (words.empty()) {
            out << '\n';
        } else if (words[0] == "say") {
            // Taken from the raw line, not from `words`, to keep the text's quotes and runs of
            // spaces.
            out << (line.size() > 4 ? line.substr(4) : "") << '\n';
        } else if (words[0] == "open") {
            out.flush();
            if (!OpenAddin(host, addinPath, errors))
                return 2;
            opened = true;
            out << "Loaded " << host.LoadedModule()->Path() << " and opened it.\n";
        } else if (words[0] == "registrations" && opened) {
            PrintRegistrations(host, out);
        } else if (words[0] == "call" && opened && words.size() >= 2) {
            std::vector<host::Value> arguments;
            std::string shown;
            for (std::size_t i = 2; i < words.size(); ++i) {
                host::Value value;
                std::string error;
                // The script's word 2 is argument 1, hence i - 1.
                if (!ParseArgument(Describe(words[i], folder), value, error, i - 1)) {
                    errors << "zantiq: " << error << '\n';
                    return 2;
                }
                arguments.push_back(std::move(value));
                shown += (i > 2 ? ", " : "") + words[i];
            }
            out << "=" << words[1] << "(" << shown << ")\n";
            // Puts the formula out before the add-in's code runs, so it shows even if the call
            // never returns.
            out.flush();
            out << FormatTable(host.Call(words[1], arguments));
        } else {
            errors << scriptPath << ':' << lineNumber << ": cannot run \"" << line << "\"\n";
            return 2;
        }
    }
    // getline ends the loop on a read error as it does at the end of the file; only bad() tells
    // them apart.
    if (script.bad()) {
        errors << "zantiq: cannot read the tour " << scriptPath << ": a read error\n";
        return 2;
    }
    return 0;
}

}  // namespace zantiq::cli
