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
#include <vector>

namespace zantiq::cli {

enum class Verb {
    Comment,
    Blank,
    Say,
    OpenAddin,
    Registrations,
    Call,
    OpenFile,
    New,
    Activate,
    Select,
    Set,
    Protect,
    Unprotect,
    Dialog,
    Run,
    Print,
    Save,
    Expect,
    Macro,
    Name,
    Break,
    Answer,
    AnswerMessageBox,
    Status,
    StatusHistory,
    BarWithoutHelp,
    MenuBar,
    Menu,
    Choose,
    Addin,
    Plot,
};

// What an expect step checks.
enum class Check {
    Cells,       // expect REF VALUES [within TOL]
    MenuBar,     // expect menu bar NAMES
    Menu,        // expect menu NAME
    NoMenu,      // expect no menu NAME
    Registered,  // expect registered N
    Loaded,      // expect loaded
    Unloaded,    // expect unloaded
    Alert,       // expect alert TEXT
    AddinName,   // expect addin TEXT
};

// What an addin step asks of the add-in manager.
enum class ManagerAction { Add, Remove, Close, List };

// One step of a script.  Which fields are used depends on the verb.
struct Step {
    Verb verb = Verb::Blank;
    std::size_t line = 0;
    std::string source;                    // the line as written
    std::string text;                      // say: the narration; call, run: the name; open, save: the file;
                                           // new, activate, save, macro: the document; name: the name;
                                           // menu, choose: the menu; expect: the menu, alert or add-in name
    std::vector<std::string> arguments;    // call: the arguments as written, quotes removed;
                                           // macro: its name, then its formula; name: its definition;
                                           // choose: the entry; expect menu bar: the menus' names
    host::ParsedReference reference;       // select, set, print, expect
    std::string referenceText;             // the reference as written
    host::Value values;                    // set, expect: the cells (an array)
    host::DialogAction action;             // dialog; answer: ok
    int button = 0;                        // answer yes or no: the message box's answer (6 Yes, 7 No)
    Check check = Check::Cells;            // expect
    ManagerAction manager = ManagerAction::List;  // addin
    bool exact = false;                    // print exact; status history all
    long count = 0;                        // break at check N; expect registered N
    double tolerance = 0.0;                // expect ... within TOL
    PlotSpec plot;                         // plot
};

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
