#include "script.h"

#include "cells.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <utility>

namespace zantiq::cli {

namespace {

// A message box's answers.
constexpr int kButtonYes = 6;
constexpr int kButtonNo = 7;

// The most cells a print shows or one typed value fills: a full column.
constexpr std::size_t kMostCells = 65536;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// One unquoted field as typed into a cell.
host::Value TypedCell(const std::string& raw)
{
    std::string text = Trim(raw);
    if (text.empty())
        return host::Value::Empty();
    double number = 0.0;
    if (ParseNumber(text, number))
        return host::Value::Number(number);
    std::string upper = Upper(text);
    if (upper == "TRUE" || upper == "FALSE")
        return host::Value::Boolean(upper == "TRUE");
    if (std::optional<std::uint16_t> code = host::ErrorCodeOfName(upper))
        return host::Value::Error(*code);
    return host::Value::Text(text);
}

// A document name the host takes: one that reads back from a reference's
// prefix and fits the host's texts; false with `problem` set.
bool UsableDocumentName(const std::string& name, std::string& problem)
{
    problem = host::DocumentNameProblem(name);
    return problem.empty();
}

bool ReadReference(const std::string& text, Step& step, std::string& problem)
{
    std::optional<host::ParsedReference> parsed = host::ParseReference(text, true);
    if (!parsed || parsed->areas.empty()) {
        problem = "not a reference in A1 style: " + text;
        return false;
    }
    step.reference = std::move(*parsed);
    step.referenceText = text;
    return true;
}

bool ReadOneArea(const std::string& text, Step& step, std::string& problem)
{
    if (!ReadReference(text, step, problem))
        return false;
    if (step.reference.areas.size() != 1) {
        problem = "one area only, not several: " + text;
        return false;
    }
    return true;
}

// Where VALUES go: a single cell is their top-left corner, an area takes
// them when they are its size, or one value for every cell.
bool PlaceValues(Step& step, const std::string& valuesText, std::string& problem)
{
    if (!ParseTypedValues(valuesText, step.values, problem))
        return false;
    host::Area& area = step.reference.areas[0];
    std::size_t rows = step.values.rows;
    std::size_t columns = step.values.columns;
    if (area.Rows() == 1 && area.Columns() == 1) {
        if (area.firstRow + rows > host::kSheetRows || area.firstColumn + columns > host::kSheetColumns) {
            problem = std::to_string(rows) + " x " + std::to_string(columns) + " values from " + step.referenceText +
                      " go beyond the sheet";
            return false;
        }
        area.lastRow = static_cast<std::uint16_t>(area.firstRow + rows - 1);
        area.lastColumn = static_cast<std::uint8_t>(area.firstColumn + columns - 1);
        return true;
    }
    if (rows == 1 && columns == 1) {
        if (area.Rows() * area.Columns() > kMostCells) {
            problem = "one value fills at most " + std::to_string(kMostCells) + " cells (a column), not " +
                      std::to_string(area.Rows() * area.Columns());
            return false;
        }
        host::Value one = step.values.cells[0];
        step.values = host::Value::Array(area.Rows(), area.Columns(),
                                         std::vector<host::Value>(area.Rows() * area.Columns(), one));
        return true;
    }
    if (rows != area.Rows() || columns != area.Columns()) {
        problem = step.referenceText + " has " + std::to_string(area.Rows()) + " x " +
                  std::to_string(area.Columns()) + " cells, the values " + std::to_string(rows) + " x " +
                  std::to_string(columns);
        return false;
    }
    return true;
}

using Words = std::vector<std::string>;
using Reader = bool (*)(const Words& words, Step& step, std::string& problem);

struct VerbRow {
    const char* name;
    Verb verb;
    const char* usage;
    Reader read;
};

bool ReadNothing(const Words& words, Step&, std::string&)
{
    return words.size() == 1;
}

// "protect" or "unprotect", optionally "with password TEXT" (the password,
// case-sensitive, in step.arguments).
bool ReadProtect(const Words& words, Step& step, std::string&)
{
    if (words.size() == 1)
        return true;
    if (words.size() != 4 || words[1] != "with" || words[2] != "password")
        return false;
    step.arguments = {Unquote(words[3])};
    return !step.arguments[0].empty();
}

bool ReadOpen(const Words& words, Step& step, std::string& problem)
{
    if (words.size() == 1) {
        step.verb = Verb::OpenAddin;
        return true;
    }
    if (words.size() != 2)
        return false;
    step.text = Unquote(words[1]);
    return UsableDocumentName(DocumentNameOf(step.text), problem);
}

bool ReadCall(const Words& words, Step& step, std::string&)
{
    if (words.size() < 2)
        return false;
    step.text = Unquote(words[1]);
    for (std::size_t i = 2; i < words.size(); ++i)
        step.arguments.push_back(Unquote(words[i]));
    return true;
}

bool ReadName(const Words& words, Step& step, std::string& problem)
{
    if (words.size() != 2)
        return false;
    step.text = Unquote(words[1]);
    if (step.verb == Verb::New && !UsableDocumentName(step.text, problem))
        return false;
    return !step.text.empty();
}

bool ReadSelect(const Words& words, Step& step, std::string& problem)
{
    if (words.size() < 2)
        return false;
    // "A1:A10, C1:C5" as well as "A1:A10,C1:C5".
    std::string text = Unquote(words[1]);
    for (std::size_t i = 2; i < words.size(); ++i) {
        std::string next = Unquote(words[i]);
        if (!text.ends_with(',') && !next.starts_with(',')) {
            problem = "areas are joined by commas: " + text + ", " + next;
            return false;
        }
        text += next;
    }
    return ReadReference(text, step, problem);
}

bool ReadSet(const Words& words, Step& step, std::string& problem)
{
    if (words.size() != 3)
        return false;
    return ReadOneArea(Unquote(words[1]), step, problem) && PlaceValues(step, words[2], problem);
}

// A whole number from 0, at most nine digits.
bool ReadCount(const std::string& digits, long& count)
{
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    count = std::stol(digits);
    return true;
}

// The names of "expect menu bar NAMES": split by commas, quotes removed.
bool ReadMenuNames(const std::string& word, Step& step, std::string& problem)
{
    std::string text = Unquote(word);
    std::size_t from = 0;
    while (true) {
        std::size_t comma = text.find(',', from);
        std::string name = Trim(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (name.empty()) {
            problem = "a menu bar's names are split by commas, none of them empty: " + word;
            return false;
        }
        step.arguments.push_back(name);
        if (comma == std::string::npos)
            return true;
        from = comma + 1;
    }
}

// The checks of the host's state rather than of cells: "expect menu ...",
// "expect no menu NAME", "expect registered N", "expect loaded",
// "expect unloaded", "expect alert TEXT", "expect addin TEXT".  False with
// `handled` unset when words[1] names none of them.
bool ReadHostCheck(const Words& words, Step& step, std::string& problem, bool& handled)
{
    const std::string& what = words[1];
    handled = true;
    if (what == "menu" || what == "no") {
        bool no = what == "no";
        if (!no && words.size() == 4 && words[2] == "bar") {
            step.check = Check::MenuBar;
            return ReadMenuNames(words[3], step, problem);
        }
        if (words.size() == (no ? 4u : 3u) && (!no || words[2] == "menu")) {
            step.check = no ? Check::NoMenu : Check::Menu;
            step.text = Unquote(words.back());
            if (!step.text.empty())
                return true;
        }
        problem = "usage: expect menu bar NAMES, expect menu NAME, or expect no menu NAME";
        return false;
    }
    if (what == "registered") {
        step.check = Check::Registered;
        if (words.size() == 3 && ReadCount(words[2], step.count))
            return true;
        problem = "usage: expect registered N (N a whole number from 0)";
        return false;
    }
    if (what == "loaded" || what == "unloaded") {
        step.check = what == "loaded" ? Check::Loaded : Check::Unloaded;
        if (words.size() == 2)
            return true;
        problem = "usage: expect " + what;
        return false;
    }
    if (what == "alert" || what == "addin") {
        step.check = what == "alert" ? Check::Alert : Check::AddinName;
        if (words.size() == 3) {
            step.text = Unquote(words[2]);
            return true;
        }
        problem = "usage: expect " + what + " TEXT (a TEXT with blanks in double quotes)";
        return false;
    }
    handled = false;
    return false;
}

bool ReadExpect(const Words& words, Step& step, std::string& problem)
{
    bool handled = false;
    if (words.size() >= 2) {
        bool read = ReadHostCheck(words, step, problem, handled);
        if (handled)
            return read;
    }
    if (words.size() != 3 && !(words.size() == 5 && words[3] == "within"))
        return false;
    if (!ReadOneArea(Unquote(words[1]), step, problem) || !PlaceValues(step, words[2], problem))
        return false;
    if (words.size() == 5 && !(ParseNumber(words[4], step.tolerance) && step.tolerance >= 0)) {
        problem = "the tolerance is not a number of 0 or more: " + words[4];
        return false;
    }
    return true;
}

bool ReadDialog(const Words& words, Step& step, std::string& problem)
{
    if (words.size() < 2 || (words[1] != "ok" && words[1] != "cancel"))
        return false;
    step.action.ok = words[1] == "ok";
    if (!step.action.ok)
        return words.size() == 2;
    std::set<int> rows;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        std::size_t equals = word.find('=');
        std::size_t digits = std::min(equals, word.size());
        if (equals == std::string::npos || digits == 0 || digits > 5 ||
            !std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(digits),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            problem = "an entry is ROW=TEXT, ROW a row of the dialog's definition: " + word;
            return false;
        }
        int row = std::stoi(word.substr(0, digits));
        if (!rows.insert(row).second) {
            problem = "row " + std::to_string(row) + " is typed into twice";
            return false;
        }
        step.action.entries.emplace_back(row, Unquote(word.substr(equals + 1)));
    }
    return true;
}

bool ReadRun(const Words& words, Step& step, std::string&)
{
    if (words.size() != 2)
        return false;
    step.text = Unquote(words[1]);
    return true;
}

bool ReadPrint(const Words& words, Step& step, std::string& problem)
{
    step.exact = words.size() == 3 && words[1] == "exact";
    if (words.size() != (step.exact ? 3u : 2u))
        return false;
    if (!ReadOneArea(Unquote(words.back()), step, problem))
        return false;
    const host::Area& area = step.reference.areas[0];
    if (area.Rows() * area.Columns() > kMostCells) {
        problem = "print shows at most " + std::to_string(kMostCells) + " cells (a column), not " +
                  std::to_string(area.Rows() * area.Columns());
        return false;
    }
    return true;
}

bool ReadSave(const Words& words, Step& step, std::string&)
{
    if (words.size() != 3)
        return false;
    step.text = Unquote(words[1]);
    step.arguments = {Unquote(words[2])};
    return true;
}

// "at check N", N from 1.
bool ReadBreak(const Words& words, Step& step, std::string& problem)
{
    if (words.size() != 4 || words[1] != "at" || words[2] != "check")
        return false;
    if (!ReadCount(words[3], step.count) || step.count == 0) {
        problem = "the check is a whole number from 1: " + words[3];
        return false;
    }
    return true;
}

// "answer ok" and "answer cancel" for an OK/Cancel alert, "answer yes" and
// "answer no" for a message box.
bool ReadAnswer(const Words& words, Step& step, std::string&)
{
    if (words.size() != 2)
        return false;
    const std::string& answer = words[1];
    if (answer == "yes" || answer == "no") {
        step.verb = Verb::AnswerMessageBox;
        step.button = answer == "yes" ? kButtonYes : kButtonNo;
        return true;
    }
    step.action.ok = answer == "ok";
    return answer == "ok" || answer == "cancel";
}

bool ReadBar(const Words& words, Step&, std::string&)
{
    return words.size() == 3 && words[1] == "without" && words[2] == "help";
}

// "menu bar", or "menu NAME".
bool ReadMenu(const Words& words, Step& step, std::string&)
{
    if (words.size() != 2)
        return false;
    if (words[1] == "bar") {
        step.verb = Verb::MenuBar;
        return true;
    }
    step.text = Unquote(words[1]);
    return !step.text.empty();
}

// "choose MENU > ENTRY".
bool ReadChoose(const Words& words, Step& step, std::string&)
{
    if (words.size() != 4 || words[2] != ">")
        return false;
    step.text = Unquote(words[1]);
    step.arguments = {Unquote(words[3])};
    return !step.text.empty() && !step.arguments[0].empty();
}

bool ReadAddin(const Words& words, Step& step, std::string&)
{
    if (words.size() != 2)
        return false;
    const std::pair<const char*, ManagerAction> actions[] = {
        {"add", ManagerAction::Add},
        {"remove", ManagerAction::Remove},
        {"close", ManagerAction::Close},
        {"list", ManagerAction::List},
    };
    for (const auto& [name, action] : actions) {
        if (words[1] == name) {
            step.manager = action;
            return true;
        }
    }
    return false;
}

bool ReadStatus(const Words& words, Step& step, std::string&)
{
    if (words.size() == 1)
        return true;
    step.verb = Verb::StatusHistory;
    step.exact = words.size() == 3 && words[2] == "all";
    return words[1] == "history" && words.size() == (step.exact ? 3u : 2u);
}

bool ReadPlot(const Words& words, Step& step, std::string& problem)
{
    return ParsePlot(words, step.plot, problem);
}

// Verbs whose rest of the line is taken as written (a formula, a
// definition): "LEFT = RIGHT" split at the first "=".
bool SplitAtEquals(const std::string& rest, std::string& left, std::string& right)
{
    std::size_t equals = rest.find('=');
    if (equals == std::string::npos)
        return false;
    left = Trim(rest.substr(0, equals));
    right = Trim(rest.substr(equals + 1));
    return !left.empty() && left.find_first_of(" \t") == std::string::npos;
}

bool ReadMacro(const std::string& rest, Step& step, std::string& problem)
{
    std::string where;
    std::string formula;
    if (!SplitAtEquals(rest, where, formula) || formula.empty())
        return false;
    std::size_t bang = where.rfind('!');
    if (bang == std::string::npos || bang == 0 || bang + 1 == where.size()) {
        problem = "a macro is named with its sheet: SHEET!NAME, not " + where;
        return false;
    }
    step.text = where.substr(0, bang);
    if (!UsableDocumentName(step.text, problem))
        return false;
    step.arguments = {where.substr(bang + 1), formula};
    return true;
}

bool ReadDefinedName(const std::string& rest, Step& step, std::string&)
{
    std::string definition;
    if (!SplitAtEquals(rest, step.text, definition))
        return false;
    step.arguments = {"=" + definition};
    return true;
}

using RestReader = bool (*)(const std::string& rest, Step& step, std::string& problem);

struct RestVerbRow {
    const char* name;
    Verb verb;
    const char* usage;
    RestReader read;
};

const RestVerbRow kRestVerbs[] = {
    {"macro", Verb::Macro, "macro SHEET!NAME = FORMULA", ReadMacro},
    {"name", Verb::Name, "name NAME =DEFINITION", ReadDefinedName},
};

const VerbRow kVerbs[] = {
    {"open", Verb::OpenFile, "open, or open FILE.csv", ReadOpen},
    {"registrations", Verb::Registrations, "registrations", ReadNothing},
    {"call", Verb::Call, "call FUNCTION ARG...", ReadCall},
    {"new", Verb::New, "new NAME", ReadName},
    {"activate", Verb::Activate, "activate NAME", ReadName},
    {"select", Verb::Select, "select REF[,REF...]", ReadSelect},
    {"set", Verb::Set, "set REF VALUES", ReadSet},
    {"protect", Verb::Protect, "protect [with password TEXT]", ReadProtect},
    {"unprotect", Verb::Unprotect, "unprotect [with password TEXT]", ReadProtect},
    {"dialog", Verb::Dialog, "dialog ok [ROW=TEXT...], or dialog cancel", ReadDialog},
    {"run", Verb::Run, "run COMMAND", ReadRun},
    {"print", Verb::Print, "print [exact] REF", ReadPrint},
    {"save", Verb::Save, "save NAME FILE.csv", ReadSave},
    {"expect", Verb::Expect, "expect REF VALUES [within TOL]", ReadExpect},
    {"break", Verb::Break, "break at check N", ReadBreak},
    {"answer", Verb::Answer, "answer ok, answer cancel, answer yes, or answer no", ReadAnswer},
    {"status", Verb::Status, "status, or status history [all]", ReadStatus},
    {"bar", Verb::BarWithoutHelp, "bar without help", ReadBar},
    {"menu", Verb::Menu, "menu bar, or menu NAME", ReadMenu},
    {"choose", Verb::Choose, "choose MENU > ENTRY", ReadChoose},
    {"addin", Verb::Addin, "addin add, addin remove, addin close, or addin list", ReadAddin},
    {"plot", Verb::Plot, "plot BLOCK points|lines [...] to FILE.svg [TITLE]", ReadPlot},
};

}  // namespace

bool SplitWords(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (IsBlank(c) && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        word += c;
        inWord = true;
    }
    if (inWord)
        words.push_back(word);
    return !quoted;
}

std::string Unquote(const std::string& word)
{
    std::string text;
    bool quoted = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '"') {
            text += word[i];
        } else if (quoted && i + 1 < word.size() && word[i + 1] == '"') {
            text += '"';
            ++i;
        } else {
            quoted = !quoted;
        }
    }
    return text;
}

bool ParseTypedValues(const std::string& text, host::Value& values, std::string& problem)
{
    std::vector<host::Value> cells;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::size_t rowCells = 0;
    std::string field;
    bool quoted = false;       // the field began with a quote
    bool inQuotes = false;
    bool afterQuotes = false;  // its closing quote has been read
    auto endField = [&]() {
        if (quoted)
            cells.push_back(field.empty() ? host::Value::Empty() : host::Value::Text(field));
        else
            cells.push_back(TypedCell(field));
        field.clear();
        quoted = inQuotes = afterQuotes = false;
        ++rowCells;
    };
    auto endRow = [&]() {
        endField();
        ++rows;
        if (rows == 1) {
            columns = rowCells;
        } else if (rowCells != columns) {
            problem = "row " + std::to_string(rows) + " has " + std::to_string(rowCells) + " value" +
                      (rowCells == 1 ? "" : "s") + " where row 1 has " + std::to_string(columns);
            return false;
        }
        if (rows > host::kSheetRows || columns > host::kSheetColumns) {
            problem = "more values than a sheet holds";
            return false;
        }
        rowCells = 0;
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuotes) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                inQuotes = false;
                afterQuotes = true;
            }
        } else if (c == ',') {
            endField();
        } else if (c == ';') {
            if (!endRow())
                return false;
        } else if (afterQuotes) {
            if (!IsBlank(c)) {
                problem = "text after the closing quote of \"" + field + "\"";
                return false;
            }
        } else if (c == '"') {
            if (!Trim(field).empty()) {
                problem = "a quote inside a value: put the whole value in quotes (" + field + "\")";
                return false;
            }
            field.clear();
            quoted = inQuotes = true;
        } else {
            field += c;
        }
    }
    if (inQuotes) {
        problem = "a quoted value that is never closed";
        return false;
    }
    if (!endRow())
        return false;
    values = host::Value::Array(rows, columns, std::move(cells));
    return true;
}

std::string TypedText(const host::Value& value)
{
    switch (value.kind) {
    case host::Value::Kind::Empty: return "empty";
    case host::Value::Kind::Number: return FormatNumber(value.number);
    case host::Value::Kind::Boolean: return value.boolean ? "TRUE" : "FALSE";
    case host::Value::Kind::Error: return host::ErrorName(value.error);
    case host::Value::Kind::Text: {
        std::string quoted = "\"";
        for (char c : value.text)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    }
    case host::Value::Kind::Array: return "an array";
    }
    return "";
}

std::string DocumentNameOf(const std::string& file)
{
    return Upper(std::filesystem::path(file).filename().string());
}

bool ParseStep(const std::string& line, Step& step, std::string& problem)
{
    step = Step();
    step.source = line;
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        step.verb = Verb::Blank;
        return true;
    }
    if (line[first] == '#') {
        step.verb = Verb::Comment;
        return true;
    }
    // Narration is taken as written, quotes and all.
    std::size_t end = line.find_first_of(" \t", first);
    std::string verb = line.substr(first, end == std::string::npos ? std::string::npos : end - first);
    std::string rest = end == std::string::npos ? "" : line.substr(end + 1);
    if (verb == "say") {
        step.verb = Verb::Say;
        step.text = rest;
        return true;
    }
    for (const RestVerbRow& row : kRestVerbs) {
        if (verb != row.name)
            continue;
        step.verb = row.verb;
        if (row.read(rest, step, problem))
            return true;
        if (problem.empty())
            problem = std::string("usage: ") + row.usage;
        return false;
    }
    std::vector<std::string> words;
    if (!SplitWords(line, words)) {
        problem = "a quote that is never closed";
        return false;
    }
    for (const VerbRow& row : kVerbs) {
        if (words[0] != row.name)
            continue;
        step.verb = row.verb;
        problem.clear();
        if (row.read(words, step, problem))
            return true;
        if (problem.empty())
            problem = std::string("usage: ") + row.usage;
        return false;
    }
    problem = "unknown step \"" + words[0] + "\" (steps: say, ";
    for (const VerbRow& row : kVerbs)
        problem += std::string(row.name) + ", ";
    for (const RestVerbRow& row : kRestVerbs)
        problem += std::string(row.name) + (&row == &kRestVerbs[std::size(kRestVerbs) - 1] ? ")" : ", ");
    return false;
}

}  // namespace zantiq::cli
