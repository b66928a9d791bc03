// Session scripts: what a user does in the stand-in host, one step a line,
// read by "zantiq run" and "zantiq demo".  This file reads the lines into
// steps; runner.cpp carries them out.
//
//   # ...                     a comment (the first character that is not a blank)
//   (an empty line)           an empty line of the transcript
//   say TEXT                  narration
//   open                      load and open the add-in
//   registrations             what the add-in registered
//   call FUNCTION ARG...      a worksheet function on files, inline matrices, numbers
//   open FILE.csv             the CSV file as the document FILE.CSV, active, A1 selected
//   new NAME                  a new empty document, active, A1 selected
//   activate NAME             another open document
//   select REF[,REF...]       the selection of the active document
//   set REF VALUES            cells typed in
//   protect | unprotect [with password TEXT]
//                             the active document's protection, with a password
//   dialog ok [ROW=TEXT...]   what the user does in the next dialog box
//   dialog cancel
//   run COMMAND               a registered command, as the menu runs it
//   print [exact] REF         cells, numbers to 6 significant digits or every digit
//   save NAME FILE.csv        a document as CSV
//   expect REF VALUES [within TOL]   the cells must hold these values
//   macro SHEET!NAME = FORMULA  a formula macro on a macro sheet (opened when new)
//   name NAME =DEFINITION     a defined name of the active document
//   break at check N          the break key, before the Nth status check from here
//   answer ok | answer cancel what the user answers in the next OK/Cancel alert
//   answer yes | answer no    what the user answers in the next message box
//   status                    the status bar's text
//   status history [all]      its texts since the last history, or every one
//   bar without help          the session's menu bar has no Help menu
//   menu bar                  the worksheet menu bar
//   menu NAME                 a menu of the bar, opened
//   choose MENU > ENTRY       a menu entry chosen, which runs its command
//   addin add | remove | close | list   the add-in manager
//   expect menu bar NAMES     the bar's menus, in order
//   expect [no] menu NAME     the bar holds (or holds no) menu of that name
//   expect registered N       registrations in use
//   expect loaded | unloaded  whether the add-in is loaded
//   expect alert TEXT         the last alert since the last such check
//   expect addin TEXT         the name the add-in manager lists
//   plot BLOCK points|lines [as NAMES] [BLOCK KIND...] [below BLOCK KIND...]
//        [model SHEET!NAME PARAMETERS] [x LABEL] [y LABEL] [y2 LABEL] to FILE.svg [TITLE]
//                             ranges charted as SVG: each block's first column
//                             (or row) x, the others series (plot_step.h)
//   plot REF levels [y LABEL] to FILE.svg [TITLE]
//                             every number of REF as a level of an energy diagram
//
// VALUES are typed as into cells: rows split by ';', cells by ','; a
// number, TRUE or FALSE, an error name such as #N/A, a text, or nothing
// (an empty cell); a text in double quotes stays a text ("12", "a, b"),
// "" within quotes being one quote.  A REF is in A1 style, with "$" signs or
// without, and may name an open document ("DATA.CSV!A1:B4"); a single cell
// with several VALUES is their top-left corner.
#pragma once

#include "host.h"
#include "plot_step.h"

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace zantiq::cli {

// What an addin step asks of the add-in manager.
enum class ManagerAction { Add, Remove, Close, List };

// A REF of a step: as read, and as written.
struct StepReference {
    host::ParsedReference reference;
    std::string text;
    bool operator==(const StepReference&) const = default;
};

// One record for each form of a step, holding what that form needs.  A new
// verb is a record here (and in StepAction), a reader in script.cpp and a
// Take of runner.cpp.  A record that needs the add-in open says so with
// `kNeedsAddin`.
namespace steps {

struct Comment {
    bool operator==(const Comment&) const = default;
};
struct Blank {
    bool operator==(const Blank&) const = default;
};
struct Say {
    std::string text;  // as written, quotes and all
    bool operator==(const Say&) const = default;
};
struct OpenAddin {
    bool operator==(const OpenAddin&) const = default;
};
struct Registrations {
    static constexpr bool kNeedsAddin = true;
    bool operator==(const Registrations&) const = default;
};
struct Call {
    static constexpr bool kNeedsAddin = true;
    std::string function;
    std::vector<std::string> arguments;  // as written, quotes removed
    bool operator==(const Call&) const = default;
};
struct OpenFile {
    std::string file;
    bool operator==(const OpenFile&) const = default;
};
struct New {
    std::string document;
    bool operator==(const New&) const = default;
};
struct Activate {
    std::string document;
    bool operator==(const Activate&) const = default;
};
struct Select {
    StepReference target;
    bool operator==(const Select&) const = default;
};
struct Set {
    StepReference target;  // one area, the size of the values
    host::Value values;    // an array
    bool operator==(const Set&) const = default;
};
struct Protect {
    std::string password;  // none when empty
    bool operator==(const Protect&) const = default;
};
struct Unprotect {
    std::string password;
    bool operator==(const Unprotect&) const = default;
};
struct Dialog {
    host::DialogAction action;
    bool operator==(const Dialog&) const = default;
};
struct Run {
    static constexpr bool kNeedsAddin = true;
    std::string command;
    bool operator==(const Run&) const = default;
};
struct Print {
    StepReference target;  // one area
    bool exact = false;    // every digit
    bool operator==(const Print&) const = default;
};
struct Save {
    std::string document;
    std::string file;
    bool operator==(const Save&) const = default;
};
struct ExpectCells {
    StepReference target;  // one area, the size of the values
    host::Value values;    // an array
    double tolerance = 0.0;
    bool operator==(const ExpectCells&) const = default;
};
struct ExpectMenuBar {
    std::vector<std::string> menus;
    bool operator==(const ExpectMenuBar&) const = default;
};
struct ExpectMenu {
    std::string menu;
    bool present = true;  // false: expect no menu NAME
    bool operator==(const ExpectMenu&) const = default;
};
struct ExpectRegistered {
    long count = 0;
    bool operator==(const ExpectRegistered&) const = default;
};
struct ExpectLoaded {
    bool loaded = true;  // false: expect unloaded
    bool operator==(const ExpectLoaded&) const = default;
};
struct ExpectAlert {
    std::string text;
    bool operator==(const ExpectAlert&) const = default;
};
struct ExpectAddin {
    std::string name;
    bool operator==(const ExpectAddin&) const = default;
};
struct Macro {
    std::string sheet;
    std::string name;
    std::string formula;
    bool operator==(const Macro&) const = default;
};
struct Name {
    std::string name;
    std::string definition;  // with its leading "="
    bool operator==(const Name&) const = default;
};
struct Break {
    long check = 0;  // the Nth status check from here, from 1
    bool operator==(const Break&) const = default;
};
struct AnswerAlert {
    bool ok = true;
    bool operator==(const AnswerAlert&) const = default;
};
struct AnswerMessageBox {
    int button = 0;  // 6 Yes, 7 No
    bool operator==(const AnswerMessageBox&) const = default;
};
struct Status {
    bool operator==(const Status&) const = default;
};
struct StatusHistory {
    bool all = false;
    bool operator==(const StatusHistory&) const = default;
};
struct BarWithoutHelp {
    bool operator==(const BarWithoutHelp&) const = default;
};
struct MenuBar {
    bool operator==(const MenuBar&) const = default;
};
struct Menu {
    std::string menu;
    bool operator==(const Menu&) const = default;
};
struct Choose {
    std::string menu;
    std::string entry;
    bool operator==(const Choose&) const = default;
};
struct Addin {
    static constexpr bool kNeedsAddin = true;
    ManagerAction action = ManagerAction::List;
    bool operator==(const Addin&) const = default;
};
struct Plot {
    PlotRequest request;
    bool operator==(const Plot&) const = default;
};

}  // namespace steps

using StepAction =
    std::variant<steps::Comment, steps::Blank, steps::Say, steps::OpenAddin, steps::Registrations, steps::Call,
                 steps::OpenFile, steps::New, steps::Activate, steps::Select, steps::Set, steps::Protect,
                 steps::Unprotect, steps::Dialog, steps::Run, steps::Print, steps::Save, steps::ExpectCells,
                 steps::ExpectMenuBar, steps::ExpectMenu, steps::ExpectRegistered, steps::ExpectLoaded,
                 steps::ExpectAlert, steps::ExpectAddin, steps::Macro, steps::Name, steps::Break, steps::AnswerAlert,
                 steps::AnswerMessageBox, steps::Status, steps::StatusHistory, steps::BarWithoutHelp,
                 steps::MenuBar, steps::Menu, steps::Choose, steps::Addin, steps::Plot>;

// One step of a script: its line, as written, and what it does.
struct Step {
    std::size_t line = 0;
    std::string source;
    StepAction action;
};

// Whether the step needs the add-in open.
bool NeedsAddin(const Step& step);

// Reads one line (without its line end) into `step`; false with `problem`
// set when the line cannot be a step.
bool ParseStep(const std::string& line, Step& step, std::string& problem);

// Splits a line into words at blanks outside double quotes, keeping the
// quotes; false when a quote is never closed.
bool SplitWords(const std::string& line, std::vector<std::string>& words);

// A word with its quotes removed ("" within quotes is one quote).
std::string Unquote(const std::string& word);

// VALUES as typed into cells (see above): always an array, every row with
// the same number of cells.  False with `problem` set.
bool ParseTypedValues(const std::string& text, host::Value& values, std::string& problem);

// A value as a script writes it: 2.5, TRUE, #N/A, "text"; an empty cell as
// the word empty.
std::string TypedText(const host::Value& value);

// The name of the document "open FILE" opens: the file's name in upper case.
std::string DocumentNameOf(const std::string& file);

}  // namespace zantiq::cli
