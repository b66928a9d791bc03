/*
 * Turns one line of a session script into a typed step, or into a message that says why it cannot
 * be one. ParseStep looks at the first word: comments, blank lines and narration are settled
 * there, "macro" and "name" get the rest of the line raw, and other verbs get the line split into
 * words that still carry their quotes. The verb's reader then checks the words, unquotes names,
 * and passes cell values with their quotes to ParseTypedValues, since a quote makes "12" a text.
 * Nothing is carried out here and no state outlives a call, so lines can be read in any order.
 */
#include "script.h"

#include "cells.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <type_traits>
#include <utility>

namespace zantiq::cli {

namespace {

// A message box's answers.
constexpr int kButtonYes = 6;
constexpr int kButtonNo = 7;

// The most cells a print shows or one typed value fills: a full column.
constexpr std::size_t kMostCells = 65536;

// ParseStep searches for the first word with the same two characters. Were the two sets to differ,
// a line could pass that search and still split into no words, and words[0] there would not exist.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One unquoted field as typed into a cell.
host::Value TypedCell(const std::string& raw)
{
    std::string text(host::Trim(raw));
    if (text.empty())
        return host::Value::Empty();
    // The order of the tests decides the type: number, then truth value, then error name, and text
    // for what is left. So 12 is a number, true and TRUE are both Booleans, and a text keeps its
    // own case because the upper-case copy serves the comparisons alone.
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
    // The host's answer overwrites whatever `problem` held, and an empty answer means the name is
    // usable.
    problem = host::DocumentNameProblem(name);
    return problem.empty();
}

// Fills `target` on success alone. A reference without areas counts as unreadable, so callers may
// take areas[0] without a check of their own.
bool ReadReference(const std::string& text, StepReference& target, std::string& problem)
{
    std::optional<host::ParsedReference> parsed = host::ParseReference(text, true);
    if (!parsed || parsed->areas.empty()) {
        problem = "not a reference in A1 style: " + text;
        return false;
    }
    target.reference = std::move(*parsed);
    target.text = text;
    return true;
}

// For steps that work on a single rectangle. On a reference with several areas `target` is already
// filled when this returns false, so it must not be used then.
bool ReadOneArea(const std::string& text, StepReference& target, std::string& problem)
{
    if (!ReadReference(text, target, problem))
        return false;
    if (target.reference.areas.size() != 1) {
        problem = "one area only, not several: " + text;
        return false;
    }
    return true;
}

// Where VALUES go: a single cell is their top-left corner, an area takes
// them when they are its size, or one value for every cell.
bool PlaceValues(StepReference& target, host::Value& values, const std::string& valuesText, std::string& problem)
{
    if (!ParseTypedValues(valuesText, values, problem))
        return false;
    host::Area& area = target.reference.areas[0];
    std::size_t rows = values.rows;
    std::size_t columns = values.columns;
    if (area.Rows() == 1 && area.Columns() == 1) {
        // Rows and columns count from 0 here, so first + count may equal the sheet's size but not
        // pass it. The check has to come before the casts below, which would silently cut a larger
        // number down to 16 or 8 bits.
        if (area.firstRow + rows > host::kSheetRows || area.firstColumn + columns > host::kSheetColumns) {
            problem = std::to_string(rows) + " x " + std::to_string(columns) + " values from " + target.text +
                      " go beyond the sheet";
            return false;
        }
        // The area grows to the size of the values: A1 with "1,2;3,4" has 2 rows and 2 columns, so
        // the last row is 0 + 2 - 1 = 1, the last column 1, and the area becomes A1:B2. The text
        // of the reference stays "A1", as written.
        area.lastRow = static_cast<std::uint16_t>(area.firstRow + rows - 1);
        area.lastColumn = static_cast<std::uint8_t>(area.firstColumn + columns - 1);
        return true;
    }
    // One value for a larger area is repeated until the array has the area's size: B1:B10 with 0
    // becomes 10 x 1 zeros. The limit is tested first so that a huge area does not allocate its
    // cells.
    if (rows == 1 && columns == 1) {
        if (area.Rows() * area.Columns() > kMostCells) {
            problem = "one value fills at most " + std::to_string(kMostCells) + " cells (a column), not " +
                      std::to_string(area.Rows() * area.Columns());
            return false;
        }
        host::Value one = values.cells[0];
        values = host::Value::Array(area.Rows(), area.Columns(),
                                    std::vector<host::Value>(area.Rows() * area.Columns(), one));
        return true;
    }
    // Past this test the area and the array agree in size, which the set and expect steps promise
    // to whoever carries them out.
    if (rows != area.Rows() || columns != area.Columns()) {
        problem = target.text + " has " + std::to_string(area.Rows()) + " x " + std::to_string(area.Columns()) +
                  " cells, the values " + std::to_string(rows) + " x " + std::to_string(columns);
        return false;
    }
    return true;
}

using Words = std::vector<std::string>;
// Each verb's reader: the words of its line into `action`; false, with
// `problem` set or left for the verb's usage, when they are no such step.
using Reader = bool (*)(const Words& words, StepAction& action, std::string& problem);

// One verb of the split-line kind. `name` is compared with the first word as written, case
// included, and `usage` becomes the message when `read` returns false without setting `problem`. A
// reader may leave a half-filled action behind on failure, so the action counts only after a true
// result.
struct VerbRow {
    const char* name;
    const char* usage;
    Reader read;
};

bool ReadRegistrations(const Words& words, StepAction& action, std::string&)
{
    action = steps::Registrations{};
    return words.size() == 1;
}

// "protect" or "unprotect", optionally "with password TEXT" (the password,
// case-sensitive).
bool ReadPassword(const Words& words, std::string& password)
{
    if (words.size() == 1)
        return true;
    if (words.size() != 4 || words[1] != "with" || words[2] != "password")
        return false;
    password = Unquote(words[3]);
    // An empty password in the step stands for none at all, so "with password" followed by an
    // empty pair of quotes is refused rather than read as a plain protect.
    return !password.empty();
}

bool ReadProtect(const Words& words, StepAction& action, std::string&)
{
    steps::Protect protect;
    bool read = ReadPassword(words, protect.password);
    action = std::move(protect);
    return read;
}

bool ReadUnprotect(const Words& words, StepAction& action, std::string&)
{
    steps::Unprotect unprotect;
    bool read = ReadPassword(words, unprotect.password);
    action = std::move(unprotect);
    return read;
}

// "open", the add-in, or "open FILE".
bool ReadOpen(const Words& words, StepAction& action, std::string& problem)
{
    if (words.size() == 1) {
        action = steps::OpenAddin{};
        return true;
    }
    if (words.size() != 2)
        return false;
    steps::OpenFile open{Unquote(words[1])};
    // The document's name is tested, not the path: the folder part plays no role in what the host
    // must accept. The result is kept in a variable because `open` is moved away before the
    // return.
    bool usable = UsableDocumentName(DocumentNameOf(open.file), problem);
    action = std::move(open);
    return usable;
}

bool ReadCall(const Words& words, StepAction& action, std::string&)
{
    if (words.size() < 2)
        return false;
    steps::Call call{Unquote(words[1]), {}};
    for (std::size_t i = 2; i < words.size(); ++i)
        call.arguments.push_back(Unquote(words[i]));
    action = std::move(call);
    return true;
}

bool ReadNew(const Words& words, StepAction& action, std::string& problem)
{
    if (words.size() != 2)
        return false;
    steps::New created{Unquote(words[1])};
    if (!UsableDocumentName(created.document, problem))
        return false;
    // Read before the move, after which the string's content is no longer to be relied on. Several
    // readers below follow the same pattern.
    bool named = !created.document.empty();
    action = std::move(created);
    return named;
}

bool ReadActivate(const Words& words, StepAction& action, std::string&)
{
    if (words.size() != 2)
        return false;
    steps::Activate activate{Unquote(words[1])};
    // An empty pair of quotes counts as a word but unquotes to nothing. Returning false with no
    // problem set makes ParseStep answer with the usage.
    bool named = !activate.document.empty();
    action = std::move(activate);
    return named;
}

bool ReadSelect(const Words& words, StepAction& action, std::string& problem)
{
    if (words.size() < 2)
        return false;
    // "A1:A10, C1:C5" as well as "A1:A10,C1:C5".
    std::string text = Unquote(words[1]);
    // Blanks after a comma have split the reference into several words, so they are joined again:
    // "A1:A10," and "C1:C5" give "A1:A10,C1:C5". Without a comma on either side of the gap the
    // join would run two references together, hence the error.
    for (std::size_t i = 2; i < words.size(); ++i) {
        std::string next = Unquote(words[i]);
        if (!text.ends_with(',') && !next.starts_with(',')) {
            problem = "areas are joined by commas: " + text + ", " + next;
            return false;
        }
        text += next;
    }
    steps::Select select;
    if (!ReadReference(text, select.target, problem))
        return false;
    action = std::move(select);
    return true;
}

bool ReadSet(const Words& words, StepAction& action, std::string& problem)
{
    if (words.size() != 3)
        return false;
    steps::Set set;
    // The values go on with their quotes, unlike the reference, because ParseTypedValues needs
    // them to tell the text "12" from the number 12. PlaceValues must come second, as it reads and
    // may resize the area found by ReadOneArea.
    if (!ReadOneArea(Unquote(words[1]), set.target, problem) || !PlaceValues(set.target, set.values, words[2], problem))
        return false;
    action = std::move(set);
    return true;
}

// A whole number from 0, at most nine digits.
bool ReadCount(const std::string& digits, long& count)
{
    // Nine digits at most keep the value at 999999999 or below, which fits even a 32-bit long, so
    // std::stol cannot throw. A sign or a blank is refused too.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    count = std::stol(digits);
    return true;
}

// The names of "expect menu bar NAMES": split by commas, quotes removed.
bool ReadMenuNames(const std::string& word, std::vector<std::string>& names, std::string& problem)
{
    // The quotes go before the split, so "File, My Menu" in one pair of quotes gives File and My
    // Menu. A comma therefore cannot be part of a name, quoted or not.
    std::string text = Unquote(word);
    std::size_t from = 0;
    while (true) {
        std::size_t comma = text.find(',', from);
        // The last name has no comma after it, and npos as the length takes the rest of the text.
        // A trailing comma leaves an empty last name, which is an error.
        std::size_t length = comma == std::string::npos ? std::string::npos : comma - from;
        std::string name(host::Trim(std::string_view(text).substr(from, length)));
        if (name.empty()) {
            problem = "a menu bar's names are split by commas, none of them empty: " + word;
            return false;
        }
        names.push_back(name);
        if (comma == std::string::npos)
            return true;
        from = comma + 1;
    }
}

// The checks of the host's state rather than of cells: "expect menu ...",
// "expect no menu NAME", "expect registered N", "expect loaded",
// "expect unloaded", "expect alert TEXT", "expect addin TEXT".  False with
// `handled` unset when words[1] names none of them.
bool ReadHostCheck(const Words& words, StepAction& action, std::string& problem, bool& handled)
{
    const std::string& what = words[1];
    // Set ahead of the tests so that every branch below may return at once. Once a keyword
    // matches, a badly formed line is reported as that check and is not tried as a cell reference.
    handled = true;
    if (what == "menu" || what == "no") {
        bool no = what == "no";
        // Four words are needed for the bar form, so "expect menu bar" with nothing after it falls
        // through and asks for a menu called bar.
        if (!no && words.size() == 4 && words[2] == "bar") {
            steps::ExpectMenuBar bar;
            if (!ReadMenuNames(words[3], bar.menus, problem))
                return false;
            action = std::move(bar);
            return true;
        }
        // "expect menu NAME" has three words and "expect no menu NAME" four, with the name last in
        // both. An empty name falls out of this block to the usage message.
        if (words.size() == (no ? 4u : 3u) && (!no || words[2] == "menu")) {
            steps::ExpectMenu menu{Unquote(words.back()), !no};
            if (!menu.menu.empty()) {
                action = std::move(menu);
                return true;
            }
        }
        problem = "usage: expect menu bar NAMES, expect menu NAME, or expect no menu NAME";
        return false;
    }
    if (what == "registered") {
        steps::ExpectRegistered registered;
        if (words.size() == 3 && ReadCount(words[2], registered.count)) {
            action = registered;
            return true;
        }
        problem = "usage: expect registered N (N a whole number from 0)";
        return false;
    }
    if (what == "loaded" || what == "unloaded") {
        if (words.size() == 2) {
            action = steps::ExpectLoaded{what == "loaded"};
            return true;
        }
        problem = "usage: expect " + what;
        return false;
    }
    if (what == "alert" || what == "addin") {
        if (words.size() == 3) {
            if (what == "alert")
                action = steps::ExpectAlert{Unquote(words[2])};
            else
                action = steps::ExpectAddin{Unquote(words[2])};
            return true;
        }
        problem = "usage: expect " + what + " TEXT (a TEXT with blanks in double quotes)";
        return false;
    }
    handled = false;
    return false;
}

bool ReadExpect(const Words& words, StepAction& action, std::string& problem)
{
    bool handled = false;
    if (words.size() >= 2) {
        // Host checks go first because their keywords stand where a reference would. A line they
        // do not claim is read as a check of cells, which shares PlaceValues with set: "expect
        // A1:A3 0" wants a zero in each of the three cells.
        bool read = ReadHostCheck(words, action, problem, handled);
        if (handled)
            return read;
    }
    if (words.size() != 3 && !(words.size() == 5 && words[3] == "within"))
        return false;
    steps::ExpectCells expect;
    if (!ReadOneArea(Unquote(words[1]), expect.target, problem) ||
        !PlaceValues(expect.target, expect.values, words[2], problem))
        return false;
    // Written as a negated "at least 0" so that a value that is not a number fails as well, which
    // a test for "below 0" would let through.
    if (words.size() == 5 && !(ParseNumber(words[4], expect.tolerance) && expect.tolerance >= 0)) {
        problem = "the tolerance is not a number of 0 or more: " + words[4];
        return false;
    }
    action = std::move(expect);
    return true;
}

// Reads what the user does in one dialog box. Cancel takes no entries, and a further word after it
// gives the usage. Entries after ok keep the order they were written in.
bool ReadDialog(const Words& words, StepAction& action, std::string& problem)
{
    if (words.size() < 2 || (words[1] != "ok" && words[1] != "cancel"))
        return false;
    steps::Dialog dialog;
    dialog.action.ok = words[1] == "ok";
    if (!dialog.action.ok) {
        action = std::move(dialog);
        return words.size() == 2;
    }
    std::set<int> rows;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        std::size_t equals = word.find('=');
        std::size_t digits = std::min(equals, word.size());
        // With at most five digits the row stays at 99999 or below, so std::stoi cannot overflow.
        // The first "=" ends the row, and later ones belong to the text: 3=a=b types "a=b" into
        // row 3.
        if (equals == std::string::npos || digits == 0 || digits > 5 ||
            !std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(digits),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            problem = "an entry is ROW=TEXT, ROW a row of the dialog's definition: " + word;
            return false;
        }
        int row = std::stoi(word.substr(0, digits));
        // Rows are compared as numbers, so 3=x and 03=y clash. Refusing the second keeps one entry
        // for each row.
        if (!rows.insert(row).second) {
            problem = "row " + std::to_string(row) + " is typed into twice";
            return false;
        }
        dialog.action.entries.emplace_back(row, Unquote(word.substr(equals + 1)));
    }
    action = std::move(dialog);
    return true;
}

bool ReadRun(const Words& words, StepAction& action, std::string&)
{
    if (words.size() != 2)
        return false;
    // The command is unquoted and nothing more. Whether it is registered is not looked at while
    // reading.
    action = steps::Run{Unquote(words[1])};
    return true;
}

bool ReadPrint(const Words& words, StepAction& action, std::string& problem)
{
    steps::Print print;
    // "exact" is the option only when a reference follows it. In "print exact" it is the second of
    // two words and is itself read as the reference.
    print.exact = words.size() == 3 && words[1] == "exact";
    if (words.size() != (print.exact ? 3u : 2u))
        return false;
    if (!ReadOneArea(Unquote(words.back()), print.target, problem))
        return false;
    const host::Area& area = print.target.reference.areas[0];
    if (area.Rows() * area.Columns() > kMostCells) {
        problem = "print shows at most " + std::to_string(kMostCells) + " cells (a column), not " +
                  std::to_string(area.Rows() * area.Columns());
        return false;
    }
    action = std::move(print);
    return true;
}

bool ReadSave(const Words& words, StepAction& action, std::string&)
{
    if (words.size() != 3)
        return false;
    action = steps::Save{Unquote(words[1]), Unquote(words[2])};
    return true;
}

// "at check N", N from 1.
bool ReadBreak(const Words& words, StepAction& action, std::string& problem)
{
    if (words.size() != 4 || words[1] != "at" || words[2] != "check")
        return false;
    steps::Break pressed;
    // The count starts at 1, meaning the very next status check, so 0 is refused although
    // ReadCount accepts it.
    if (!ReadCount(words[3], pressed.check) || pressed.check == 0) {
        problem = "the check is a whole number from 1: " + words[3];
        return false;
    }
    action = pressed;
    return true;
}

// "answer ok" and "answer cancel" for an OK/Cancel alert, "answer yes" and
// "answer no" for a message box.
bool ReadAnswer(const Words& words, StepAction& action, std::string&)
{
    if (words.size() != 2)
        return false;
    const std::string& answer = words[1];
    if (answer == "yes" || answer == "no") {
        action = steps::AnswerMessageBox{answer == "yes" ? kButtonYes : kButtonNo};
        return true;
    }
    // The action is set before the word is known to be good. Words other than ok and cancel then
    // return false, and the action is not used.
    action = steps::AnswerAlert{answer == "ok"};
    return answer == "ok" || answer == "cancel";
}

bool ReadBar(const Words& words, StepAction& action, std::string&)
{
    action = steps::BarWithoutHelp{};
    return words.size() == 3 && words[1] == "without" && words[2] == "help";
}

// "menu bar", or "menu NAME".
bool ReadMenu(const Words& words, StepAction& action, std::string&)
{
    if (words.size() != 2)
        return false;
    // Compared with its quotes still on, so menu "bar" in quotes opens a menu of that name while
    // the bare word shows the whole bar.
    if (words[1] == "bar") {
        action = steps::MenuBar{};
        return true;
    }
    steps::Menu menu{Unquote(words[1])};
    bool named = !menu.menu.empty();
    action = std::move(menu);
    return named;
}

// "choose MENU > ENTRY".
bool ReadChoose(const Words& words, StepAction& action, std::string&)
{
    // The ">" has to stand between blanks to be a word of its own; File>Open is one word and gets
    // the usage. Names with blanks go in quotes.
    if (words.size() != 4 || words[2] != ">")
        return false;
    steps::Choose choose{Unquote(words[1]), Unquote(words[3])};
    bool named = !choose.menu.empty() && !choose.entry.empty();
    action = std::move(choose);
    return named;
}

bool ReadAddin(const Words& words, StepAction& action, std::string&)
{
    if (words.size() != 2)
        return false;
    const std::pair<const char*, ManagerAction> actions[] = {
        {"add", ManagerAction::Add},
        {"remove", ManagerAction::Remove},
        {"close", ManagerAction::Close},
        {"list", ManagerAction::List},
    };
    for (const auto& [name, manager] : actions) {
        if (words[1] == name) {
            action = steps::Addin{manager};
            return true;
        }
    }
    return false;
}

bool ReadStatus(const Words& words, StepAction& action, std::string&)
{
    if (words.size() == 1) {
        action = steps::Status{};
        return true;
    }
    // `all` is true for exactly three words ending in "all", and the return line then expects that
    // count. "status history x" leaves it false, has three words where two are expected, and is
    // refused.
    steps::StatusHistory history{words.size() == 3 && words[2] == "all"};
    action = history;
    return words[1] == "history" && words.size() == (history.all ? 3u : 2u);
}

bool ReadPlot(const Words& words, StepAction& action, std::string& problem)
{
    steps::Plot plot;
    // The words are passed whole, the verb included, and the rules of the plot line are left to
    // ParsePlot.
    if (!ParsePlot(words, plot.request, problem))
        return false;
    action = plot;
    return true;
}

// Verbs whose rest of the line is taken as written (a formula, a
// definition): "LEFT = RIGHT" split at the first "=".
bool SplitAtEquals(const std::string& rest, std::string& left, std::string& right)
{
    // Splitting at the first "=" leaves later ones to the formula: "M!F = IF(A1=1,2,3)" gives M!F
    // and IF(A1=1,2,3).
    std::size_t equals = rest.find('=');
    if (equals == std::string::npos)
        return false;
    left = host::Trim(rest.substr(0, equals));
    right = host::Trim(rest.substr(equals + 1));
    // The left side must be one word, as neither a macro's nor a defined name's left side goes
    // through the quote handling that would allow blanks.
    return !left.empty() && left.find_first_of(" \t") == std::string::npos;
}

bool ReadMacro(const std::string& rest, StepAction& action, std::string& problem)
{
    std::string where;
    std::string formula;
    if (!SplitAtEquals(rest, where, formula) || formula.empty())
        return false;
    // The last "!" divides sheet from name, and both sides must hold something. The sheet must
    // also pass as a document name, since a new one is opened under it.
    std::size_t bang = where.rfind('!');
    if (bang == std::string::npos || bang == 0 || bang + 1 == where.size()) {
        problem = "a macro is named with its sheet: SHEET!NAME, not " + where;
        return false;
    }
    steps::Macro macro{where.substr(0, bang), where.substr(bang + 1), formula};
    if (!UsableDocumentName(macro.sheet, problem))
        return false;
    action = std::move(macro);
    return true;
}

bool ReadDefinedName(const std::string& rest, StepAction& action, std::string&)
{
    steps::Name name;
    std::string definition;
    if (!SplitAtEquals(rest, name.name, definition))
        return false;
    // The split has removed the "=" that a definition begins with, so it is put back: "RATE =0.5"
    // is stored as RATE and "=0.5".
    name.definition = "=" + definition;
    action = std::move(name);
    return true;
}

using RestReader = bool (*)(const std::string& rest, StepAction& action, std::string& problem);

// Like VerbRow, but the reader gets the text after the verb unsplit, with its quotes and inner
// blanks untouched.
struct RestVerbRow {
    const char* name;
    const char* usage;
    RestReader read;
};

// The unknown-step message in ParseStep closes its list at the last row of this table, so the
// table must keep at least one row.
const RestVerbRow kRestVerbs[] = {
    {"macro", "macro SHEET!NAME = FORMULA", ReadMacro},
    {"name", "name NAME =DEFINITION", ReadDefinedName},
};

// The order of the rows matters only for the unknown-step message, which lists them as they stand.
// Each name must appear once, as the first match decides.
const VerbRow kVerbs[] = {
    {"open", "open, or open FILE.csv", ReadOpen},
    {"registrations", "registrations", ReadRegistrations},
    {"call", "call FUNCTION ARG...", ReadCall},
    {"new", "new NAME", ReadNew},
    {"activate", "activate NAME", ReadActivate},
    {"select", "select REF[,REF...]", ReadSelect},
    {"set", "set REF VALUES", ReadSet},
    {"protect", "protect [with password TEXT]", ReadProtect},
    {"unprotect", "unprotect [with password TEXT]", ReadUnprotect},
    {"dialog", "dialog ok [ROW=TEXT...], or dialog cancel", ReadDialog},
    {"run", "run COMMAND", ReadRun},
    {"print", "print [exact] REF", ReadPrint},
    {"save", "save NAME FILE.csv", ReadSave},
    {"expect", "expect REF VALUES [within TOL]", ReadExpect},
    {"break", "break at check N", ReadBreak},
    {"answer", "answer ok, answer cancel, answer yes, or answer no", ReadAnswer},
    {"status", "status, or status history [all]", ReadStatus},
    {"bar", "bar without help", ReadBar},
    {"menu", "menu bar, or menu NAME", ReadMenu},
    {"choose", "choose MENU > ENTRY", ReadChoose},
    {"addin", "addin add, addin remove, addin close, or addin list", ReadAddin},
    {"plot", "plot BLOCK points|lines [...] to FILE.svg [TITLE]", ReadPlot},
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
        // A doubled quote flips the state twice and so changes nothing: "a"" b" stays one word.
        // The quotes are kept, so an empty pair still makes a word.
        if (c == '"')
            quoted = !quoted;
        word += c;
        inWord = true;
    }
    if (inWord)
        words.push_back(word);
    return !quoted;
}

// Quotes may begin in the middle of a word, and text outside them is kept as it is. Four quotes in
// a row give one: the first opens, the next two stand for a quote, the last closes.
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
        // Quoted text skips TypedCell, so "TRUE" in quotes stays a text and its blanks are kept.
        // An empty pair of quotes is an empty cell, the same as nothing typed.
        if (quoted)
            cells.push_back(field.empty() ? host::Value::Empty() : host::Value::Text(field));
        else
            cells.push_back(TypedCell(field));
        field.clear();
        quoted = inQuotes = afterQuotes = false;
        ++rowCells;
    };
    // Ends the open field first, so each row has at least one cell. Empty input is thus a 1 x 1
    // array with an empty cell, and a trailing ";" adds a row: "1;" is two rows, while "1,2;"
    // fails because its second row has 1 value and not 2.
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
        // Inside quotes the separators are plain text, so this branch has to come before the tests
        // for "," and ";". These in turn come before the test for text after a closing quote,
        // which they may directly follow.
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
            // Only blanks may stand before an opening quote, and they are dropped. Anything else
            // means the quote sits within a value, as in 5"x.
            if (!host::Trim(field).empty()) {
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
    // The last row has no ";" after it, so it is ended here and goes through the same size checks
    // as the others.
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
        // Quotes are doubled so that ParseTypedValues reads the text back unchanged: a"b is
        // written "a""b".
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
    // Folders are dropped and the case is raised: data/points.csv gives POINTS.CSV.
    return Upper(std::filesystem::path(file).filename().string());
}

bool NeedsAddin(const Step& step)
{
    return std::visit(
        [](const auto& action) {
            // Tests whether the record has a member called kNeedsAddin, not what it holds. A
            // record that declared it false would still count as needing the add-in, so those that
            // do not need it must leave it out.
            return requires { std::remove_cvref_t<decltype(action)>::kNeedsAddin; };
        },
        step.action);
}

bool ParseStep(const std::string& line, Step& step, std::string& problem)
{
    // Clears whatever the caller's step held, its line number included, so the caller has to set
    // the number after this call.
    step = Step();
    step.source = line;
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        step.action = steps::Blank{};
        return true;
    }
    if (line[first] == '#') {
        step.action = steps::Comment{};
        return true;
    }
    // Narration is taken as written, quotes and all.
    std::size_t end = line.find_first_of(" \t", first);
    std::string verb = line.substr(first, end == std::string::npos ? std::string::npos : end - first);
    // Drops the single blank that ends the verb and keeps further ones, so indented narration
    // stays indented.
    std::string rest = end == std::string::npos ? "" : line.substr(end + 1);
    if (verb == "say") {
        step.action = steps::Say{rest};
        return true;
    }
    // These verbs come before the split into words because a formula may hold quotes and blanks
    // that SplitWords would divide or reject.
    for (const RestVerbRow& row : kRestVerbs) {
        if (verb != row.name)
            continue;
        if (row.read(rest, step.action, problem))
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
        // A message left from an earlier line would otherwise hide the usage, which is filled in
        // only when `problem` is empty.
        problem.clear();
        if (row.read(words, step.action, problem))
            return true;
        if (problem.empty())
            problem = std::string("usage: ") + row.usage;
        return false;
    }
    // "say" is written out by hand because it is handled above and stands in neither table. The
    // other names come from the tables, so a new row shows up here by itself.
    problem = "unknown step \"" + words[0] + "\" (steps: say, ";
    for (const VerbRow& row : kVerbs)
        problem += std::string(row.name) + ", ";
    for (const RestVerbRow& row : kRestVerbs)
        problem += std::string(row.name) + (&row == &kRestVerbs[std::size(kRestVerbs) - 1] ? ")" : ", ");
    return false;
}

}  // namespace zantiq::cli
