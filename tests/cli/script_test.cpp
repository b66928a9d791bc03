// The steps of session scripts as they are read: every verb's good forms
// with what they hold, and the lines that cannot be steps with the problem
// named.
#include "script.h"
#include "xlcall.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zantiq::testing {
namespace {

namespace steps = cli::steps;
using cli::StepAction;
using host::Area;
using host::Value;

// Builds an area from its top-left and bottom-right corners, row before column. Indexes count from
// 0 and both ends belong to the area, so Cells(0, 0, 9, 0) is A1:A10 and Cells(0, 3, 1, 3) is
// D1:D2. The parameter types end where the sheet does: 65535 is row 65536 and 255 is column IV.
Area Cells(std::uint16_t firstRow, std::uint8_t firstColumn, std::uint16_t lastRow, std::uint8_t lastColumn)
{
    // Area takes both rows first and then both columns, so the two middle arguments change places
    // here.
    return Area{firstRow, lastRow, firstColumn, lastColumn};
}

// The shape that typed values take when they hold no semicolon: one row, as wide as the list. Even
// a single value is expected as a 1 x 1 array and not as a bare number or text.
Value Row(std::vector<Value> cells)
{
    // Counted before the move. Inside the call below, the order in which arguments are evaluated
    // is not fixed, so the size could be read from a vector already emptied.
    std::size_t columns = cells.size();
    return Value::Array(1, columns, std::move(cells));
}

// Reads `line`, which must be a step, and checks that it is `expected`.
void ExpectStep(const char* line, const StepAction& expected)
{
    // A new step and problem for every line, so nothing held by an earlier case can make a later
    // one pass.
    cli::Step step;
    std::string problem;
    // A failed ASSERT returns from this helper alone, not from the test that called it, so the
    // remaining lines of the caller's table are still tried. It also needs the helper to return
    // void.
    ASSERT_TRUE(cli::ParseStep(line, step, problem)) << line << ": " << problem;
    // The variant's comparison looks at the kind first and then at what the kind holds. On failure
    // the message gives the kind's position in the variant, counted from 0, which tells a wrong
    // verb from a wrong content.
    EXPECT_TRUE(step.action == expected) << line << " is another step (kind " << step.action.index() << ")";
    // The source is the line exactly as given, with leading blanks and the comment sign, even for
    // blank and comment lines.
    EXPECT_EQ(step.source, line);
}

// Quotes mean different things to different verbs. After "say" they are plain characters, and one
// blank after the verb is dropped while further ones stay. For "open" and "call" they hold a word
// together and are taken off: "1,2,1" arrives as one argument without its quotes. Arguments of
// "call" remain texts at this stage, so -2 is held as the string "-2".
TEST(Script, StepsReadWhatTheyHold)
{
    struct Case {
        const char* line;
        // The complete expected step, so a wrong kind and a wrong content both fail the
        // comparison.
        StepAction action;
    };
    const Case cases[] = {
        {"", steps::Blank{}},
        {" \t", steps::Blank{}},
        {"# a comment", steps::Comment{}},
        {"  # indented", steps::Comment{}},
        {"say Hello, world", steps::Say{"Hello, world"}},
        {"say", steps::Say{""}},
        {"say  two blanks keep one", steps::Say{" two blanks keep one"}},
        {"say the 6\" screen, \"quoted\"", steps::Say{"the 6\" screen, \"quoted\""}},
        {"open", steps::OpenAddin{}},
        {"open data.csv", steps::OpenFile{"data.csv"}},
        {"open \"my data.csv\"", steps::OpenFile{"my data.csv"}},
        {"registrations", steps::Registrations{}},
        {"call SmoothWt noisy.csv \"1,2,1\" -2", steps::Call{"SmoothWt", {"noisy.csv", "1,2,1", "-2"}}},
        {"call Diagonalize", steps::Call{"Diagonalize", {}}},
        {"new NOTES", steps::New{"NOTES"}},
        {"activate data.csv", steps::Activate{"data.csv"}},
        {"protect", steps::Protect{}},
        {"unprotect", steps::Unprotect{}},
        {"protect with password \"Open Sesame\"", steps::Protect{"Open Sesame"}},
        {"unprotect with password pw", steps::Unprotect{"pw"}},
        {"run fPolyCurvefit", steps::Run{"fPolyCurvefit"}},
        {"save NOTES out.csv", steps::Save{"NOTES", "out.csv"}},
    };
    for (const Case& c : cases)
        ExpectStep(c.line, c.action);
}

// What a step on cells holds: its reference, and the values, the
// exactness or the tolerance where its kind has them.
struct CellsHeld {
    // Empty when the reference names no document, as in "select A1:A10".
    std::string document;
    // In the order written. A selection may have several areas, while "set" and "print" refuse
    // more than one.
    std::vector<Area> areas;
    // Stays a default Value for "select" and "print", which hold no values; the tables leave their
    // values at the same default.
    Value values;
    bool exact = false;
    double tolerance = 0.0;
};

// Brings four kinds of step to one form, so that a single table can check them with the same
// comparisons. Members that a kind lacks keep their defaults, which means a table row has to give
// only what its line sets.
CellsHeld HeldBy(const StepAction& action)
{
    CellsHeld held;
    // Captures the result by reference and fills the two members that the four kinds share.
    auto take = [&held](const cli::StepReference& target) {
        held.document = target.reference.documentName;
        held.areas = target.reference.areas;
    };
    // get_if gives a null pointer when the variant holds another kind, so control falls through to
    // the next test until one matches.
    if (const auto* select = std::get_if<steps::Select>(&action)) {
        take(select->target);
    } else if (const auto* print = std::get_if<steps::Print>(&action)) {
        take(print->target);
        held.exact = print->exact;
    } else if (const auto* set = std::get_if<steps::Set>(&action)) {
        take(set->target);
        held.values = set->values;
    } else if (const auto* expect = std::get_if<steps::ExpectCells>(&action)) {
        take(expect->target);
        held.values = expect->values;
        held.tolerance = expect->tolerance;
    } else {
        // Marks the test as failed without leaving the function, since a function that returns a
        // value cannot use the fatal form. The empty result then goes back to the caller, where
        // its missing areas fail the comparison as well.
        ADD_FAILURE() << "no step on cells (kind " << action.index() << ")";
    }
    return held;
}

// Follows references and values through the parser together, because the area held by "set" and
// "expect" can depend on the values: "set B2 1,2;3,4" starts from one cell and ends up holding
// B2:C3.
TEST(Script, ReferencesAndTypedValuesAreReadAsCells)
{
    const Value empty = Value::Empty();
    struct Case {
        const char* line;
        std::string document;
        std::vector<Area> areas;
        // The defaults from here on let rows for "select" and "print" stop after their areas.
        Value values = {};
        bool exact = false;
        double tolerance = 0.0;
    };
    // Commas part columns and semicolons part rows. Dollar signs and the case of column letters
    // make no difference, and corners are put in order: B4:A1 becomes rows 0 to 3, columns 0 to 1.
    // Quotes keep 12 a text, yet an empty pair gives an empty cell. In "1,," the two commas make
    // three fields, the last two empty, which completes the five cells of A1:E1. "inf" and "+-2"
    // are not taken as numbers and stay texts.
    const Case cases[] = {
        {"select A1:A10", "", {Cells(0, 0, 9, 0)}},
        {"select $a$1:a10,C1:C5", "", {Cells(0, 0, 9, 0), Cells(0, 2, 4, 2)}},
        {"select A1:A10, C1:C5 ,E1", "", {Cells(0, 0, 9, 0), Cells(0, 2, 4, 2), Cells(0, 4, 0, 4)}},
        {"select DATA.CSV!B4:A1", "DATA.CSV", {Cells(0, 0, 3, 1)}},
        {"print A1:E10", "", {Cells(0, 0, 9, 4)}},
        {"print exact NOTES!IV65536", "NOTES", {Cells(65535, 255, 65535, 255)}, {}, true},
        // A single cell takes the values from its top-left corner.
        {"set A1 2.5", "", {Cells(0, 0, 0, 0)}, Row({Value::Number(2.5)})},
        {"set B2 1,2;3,4", "", {Cells(1, 1, 2, 2)},
         Value::Array(2, 2, {Value::Number(1), Value::Number(2), Value::Number(3), Value::Number(4)})},
        {"set A1:C1 2,1,0", "", {Cells(0, 0, 0, 2)}, Row({Value::Number(2), Value::Number(1), Value::Number(0)})},
        // One value fills the area.
        {"set A1:B2 0", "", {Cells(0, 0, 1, 1)}, Value::Array(2, 2, std::vector<Value>(4, Value::Number(0)))},
        {"set B2 \"some text\"", "", {Cells(1, 1, 1, 1)}, Row({Value::Text("some text")})},
        {"set B2 \"12\"", "", {Cells(1, 1, 1, 1)}, Row({Value::Text("12")})},
        {"set B2 \"\"", "", {Cells(1, 1, 1, 1)}, Row({empty})},
        {"set A1:E1 true,#n/a,#DIV/0!,\"x y\",-1e-3", "", {Cells(0, 0, 0, 4)},
         Row({Value::Boolean(true), Value::Error(xlerrNA), Value::Error(xlerrDiv0), Value::Text("x y"),
              Value::Number(-0.001)})},
        {"set A1:E1 \"a, b\",\"say \"\"hi\"\"\",1,,", "", {Cells(0, 0, 0, 4)},
         Row({Value::Text("a, b"), Value::Text("say \"hi\""), Value::Number(1), empty, empty})},
        {"set A1 \" padded \"", "", {Cells(0, 0, 0, 0)}, Row({Value::Text(" padded ")})},
        {"set A1 inf,+-2", "", {Cells(0, 0, 0, 1)}, Row({Value::Text("inf"), Value::Text("+-2")})},
        {"expect OUT!D1 1.5,2", "OUT", {Cells(0, 3, 0, 4)}, Row({Value::Number(1.5), Value::Number(2)})},
        {"expect D1:D2 0 within 1e-9", "", {Cells(0, 3, 1, 3)},
         Value::Array(2, 1, {Value::Number(0), Value::Number(0)}), false, 1e-9},
    };
    for (const Case& c : cases) {
        cli::Step step;
        std::string problem;
        // Here the ASSERT stands in the test body itself, so a line that does not parse ends the
        // whole test and later rows are not tried.
        ASSERT_TRUE(cli::ParseStep(c.line, step, problem)) << c.line << ": " << problem;
        CellsHeld held = HeldBy(step.action);
        EXPECT_EQ(held.document, c.document) << c.line;
        EXPECT_EQ(held.areas, c.areas) << c.line;
        EXPECT_EQ(held.values, c.values) << c.line;
        EXPECT_EQ(held.exact, c.exact) << c.line;
        // Compared exactly and not within a margin: the tolerance read from "1e-9" must be the
        // same double as the literal in the table.
        EXPECT_EQ(held.tolerance, c.tolerance) << c.line;
    }
}

// The entries are what gets typed into the dialog, kept as pairs of a row number and a text.
// Nothing is interpreted yet: "$A$1:$A$10" stays a text with its dollar signs.
TEST(Script, DialogActionsKeepTheirRowsAndTexts)
{
    struct Case {
        const char* line;
        bool ok;
        // A vector and not a map, so the order of typing counts in the comparison: rows 7, 5 and 0
        // are expected in that order, not sorted.
        std::vector<std::pair<int, std::string>> entries;
    };
    // The first "=" ends the row number and the rest is text, so "0=x=y" types "x=y" into row 0.
    // "5=" types an empty text, which differs from leaving row 5 out. Quotes around the text are
    // taken off.
    const Case cases[] = {
        {"dialog ok", true, {}},
        {"dialog cancel", false, {}},
        {"dialog ok 3=$A$1:$A$10 9=D1", true, {{3, "$A$1:$A$10"}, {9, "D1"}}},
        {"dialog ok 7=\"two words\" 5= 0=x=y", true, {{7, "two words"}, {5, ""}, {0, "x=y"}}},
    };
    for (const Case& c : cases) {
        cli::Step step;
        std::string problem;
        ASSERT_TRUE(cli::ParseStep(c.line, step, problem)) << c.line << ": " << problem;
        const auto* dialog = std::get_if<steps::Dialog>(&step.action);
        // Has to be fatal, because the two checks below go through the pointer.
        ASSERT_NE(dialog, nullptr) << c.line;
        EXPECT_EQ(dialog->action.ok, c.ok) << c.line;
        EXPECT_EQ(dialog->action.entries, c.entries) << c.line;
    }
}

TEST(Script, TheCustomFitsStepsKeepWhatTheUserDoes)
{
    struct Case {
        const char* line;
        StepAction action;
    };
    // For "macro" the first "=" is a separator and is dropped, and blanks at both ends of the
    // formula go too. For "name" the "=" belongs to the definition and is kept, so "Five=5" holds
    // "=5"; quotes inside the definition stay as well.
    const Case cases[] = {
        {"macro MODELS.XLM!Decay = p1*exp(-p2*x)", steps::Macro{"MODELS.XLM", "Decay", "p1*exp(-p2*x)"}},
        // The formula is taken as written, quotes, "=" and "!" too.
        {"macro  M.XLM!Odd=p1 = \"x\" ! ", steps::Macro{"M.XLM", "Odd", "p1 = \"x\" !"}},
        {"name CustomFitMacro =\"MODELS.XLM!Decay\"", steps::Name{"CustomFitMacro", "=\"MODELS.XLM!Decay\""}},
        {"name Five=5", steps::Name{"Five", "=5"}},
        {"break at check 5", steps::Break{5}},
        {"answer ok", steps::AnswerAlert{true}},
        {"answer cancel", steps::AnswerAlert{false}},
        {"status", steps::Status{}},
        {"status history", steps::StatusHistory{false}},
        {"status history all", steps::StatusHistory{true}},
    };
    for (const Case& c : cases)
        ExpectStep(c.line, c.action);
}

TEST(Script, MenuAndManagerStepsKeepWhatTheUserDoes)
{
    using cli::ManagerAction;
    struct Case {
        const char* line;
        StepAction action;
    };
    // "menu bar" is a step of its own, so the word "bar" is not taken as a menu's name here. An
    // ampersand in a quoted name is kept. "answer yes" and "answer no" hold the codes 6 and 7 in
    // another kind of step than "answer ok" and "answer cancel", which hold a bool.
    const Case cases[] = {
        {"bar without help", steps::BarWithoutHelp{}},
        {"menu bar", steps::MenuBar{}},
        {"menu Zantiq", steps::Menu{"Zantiq"}},
        {"menu \"&My menu\"", steps::Menu{"&My menu"}},
        {"choose Zantiq > PolyCurveFit...", steps::Choose{"Zantiq", "PolyCurveFit..."}},
        {"choose \"my menu\" > \"an entry\"", steps::Choose{"my menu", "an entry"}},
        {"addin add", steps::Addin{ManagerAction::Add}},
        {"addin remove", steps::Addin{ManagerAction::Remove}},
        {"addin close", steps::Addin{ManagerAction::Close}},
        {"addin list", steps::Addin{ManagerAction::List}},
        {"answer yes", steps::AnswerMessageBox{6}},
        {"answer no", steps::AnswerMessageBox{7}},
    };
    for (const Case& c : cases)
        ExpectStep(c.line, c.action);
}

TEST(Script, ChecksOfTheHostKeepWhatTheyExpect)
{
    // Cell A1 in no named document, together with the text it was written as. The expected step
    // needs both parts, since a step's reference carries its own wording beside the parsed areas.
    const cli::StepReference a1{host::ParsedReference{"", {Cells(0, 0, 0, 0)}}, "A1"};
    struct Case {
        const char* line;
        StepAction action;
    };
    // Names of a menu bar are split at commas and lose the blanks around them, but keep their
    // ampersand: " &Zantiq " becomes "&Zantiq". Letters keep their case, as "zantiq" shows. An
    // empty text is a valid expectation for an alert, although "menu" refuses an empty name.
    const Case cases[] = {
        {"expect A1 1", steps::ExpectCells{a1, Row({Value::Number(1)}), 0.0}},
        {"expect menu bar \"File,Edit, &Zantiq ,Help\"", steps::ExpectMenuBar{{"File", "Edit", "&Zantiq", "Help"}}},
        {"expect menu bar Window", steps::ExpectMenuBar{{"Window"}}},
        // A menu named "bar".
        {"expect menu bar", steps::ExpectMenu{"bar", true}},
        {"expect menu zantiq", steps::ExpectMenu{"zantiq", true}},
        {"expect no menu \"&Zantiq\"", steps::ExpectMenu{"&Zantiq", false}},
        {"expect registered 17", steps::ExpectRegistered{17}},
        {"expect registered 0", steps::ExpectRegistered{0}},
        {"expect loaded", steps::ExpectLoaded{true}},
        {"expect unloaded", steps::ExpectLoaded{false}},
        {"expect alert \"Thank you for adding ZANTIQ.XLL\"", steps::ExpectAlert{"Thank you for adding ZANTIQ.XLL"}},
        {"expect alert \"\"", steps::ExpectAlert{""}},
        {"expect addin \"Zantiq Standalone DLL\"", steps::ExpectAddin{"Zantiq Standalone DLL"}},
    };
    for (const Case& c : cases)
        ExpectStep(c.line, c.action);
}

// Pins the wording as well as the refusal. A new or renamed verb changes the list of steps in the
// first two rows, and a changed usage text has to be changed in every row that expects it.
TEST(Script, LinesThatCannotBeStepsAreNamed)
{
    struct Case {
        const char* line;
        const char* problem;
    };
    // Many rows sit just past a limit. IW is the column after IV, and 65537 the row after the
    // last. A1:B32769 has 2 x 32769 = 65538 cells, two more than one value may fill, and
    // A1:IV65536 has 65536 x 256 = 16777216. Two values set from IV1 would need a column beyond
    // the sheet. Counting starts differently by verb: "break at check 0" is refused, while "expect
    // registered 0" is a good step.
    const Case cases[] = {
        {"frobnicate 1",
         "unknown step \"frobnicate\" (steps: say, open, registrations, call, new, activate, select, set, protect, "
         "unprotect, dialog, run, print, save, expect, break, answer, status, bar, menu, choose, addin, plot, macro, name)"},
        {"Say hello", "unknown step \"Say\" (steps: say, open, registrations, call, new, activate, select, set, "
                      "protect, unprotect, dialog, run, print, save, expect, break, answer, status, bar, menu, "
                      "choose, addin, plot, macro, name)"},
        {"call Diagonalize \"1,2", "a quote that is never closed"},
        {"open a.csv b.csv", "usage: open, or open FILE.csv"},
        {"open data!.csv", "\"DATA!.CSV\" cannot name a document (references could not name it)"},
        {"registrations x", "usage: registrations"},
        {"call", "usage: call FUNCTION ARG..."},
        {"new", "usage: new NAME"},
        {"new A B", "usage: new NAME"},
        {"new A!B", "\"A!B\" cannot name a document (references could not name it)"},
        {"activate", "usage: activate NAME"},
        {"protect NOTES", "usage: protect [with password TEXT]"},
        {"protect with password", "usage: protect [with password TEXT]"},
        {"unprotect with password \"\"", "usage: unprotect [with password TEXT]"},
        {"select", "usage: select REF[,REF...]"},
        {"select A1 B2", "areas are joined by commas: A1, B2"},
        {"select A0", "not a reference in A1 style: A0"},
        {"select IW1", "not a reference in A1 style: IW1"},
        {"select A1:A65537", "not a reference in A1 style: A1:A65537"},
        {"select A:A", "not a reference in A1 style: A:A"},
        {"set A1", "usage: set REF VALUES"},
        {"set A1 1 2", "usage: set REF VALUES"},
        {"set A1:B2 1,2,3", "A1:B2 has 2 x 2 cells, the values 1 x 3"},
        {"set A1:A2,B1 5", "one area only, not several: A1:A2,B1"},
        {"set IV1 1,2", "1 x 2 values from IV1 go beyond the sheet"},
        {"set A65536 1;2", "2 x 1 values from A65536 go beyond the sheet"},
        {"set A1:B32769 0", "one value fills at most 65536 cells (a column), not 65538"},
        {"expect A1:IV65536 0", "one value fills at most 65536 cells (a column), not 16777216"},
        {"set A1 1,2;3", "row 2 has 1 value where row 1 has 2"},
        {"set A1 1,2;", "row 2 has 1 value where row 1 has 2"},
        {"set A1 ab\"c\"", "a quote inside a value: put the whole value in quotes (ab\")"},
        {"set A1 \"a\"b", "text after the closing quote of \"a\""},
        {"dialog", "usage: dialog ok [ROW=TEXT...], or dialog cancel"},
        {"dialog yes", "usage: dialog ok [ROW=TEXT...], or dialog cancel"},
        {"dialog cancel 3=x", "usage: dialog ok [ROW=TEXT...], or dialog cancel"},
        {"dialog ok x=1", "an entry is ROW=TEXT, ROW a row of the dialog's definition: x=1"},
        {"dialog ok 3", "an entry is ROW=TEXT, ROW a row of the dialog's definition: 3"},
        {"dialog ok =3", "an entry is ROW=TEXT, ROW a row of the dialog's definition: =3"},
        {"dialog ok 123456=3", "an entry is ROW=TEXT, ROW a row of the dialog's definition: 123456=3"},
        {"dialog ok 3=a 3=b", "row 3 is typed into twice"},
        {"run", "usage: run COMMAND"},
        {"run fDiagonalize now", "usage: run COMMAND"},
        {"print", "usage: print [exact] REF"},
        {"print exact", "not a reference in A1 style: exact"},
        {"print A1:B2,C3", "one area only, not several: A1:B2,C3"},
        {"print A1:IV65536", "print shows at most 65536 cells (a column), not 16777216"},
        {"save NOTES", "usage: save NAME FILE.csv"},
        {"expect A1", "usage: expect REF VALUES [within TOL]"},
        {"expect A1 1 within", "usage: expect REF VALUES [within TOL]"},
        {"expect A1 1 about 2", "usage: expect REF VALUES [within TOL]"},
        {"expect A1 1 within -1", "the tolerance is not a number of 0 or more: -1"},
        {"expect A1 1 within x", "the tolerance is not a number of 0 or more: x"},
        {"macro", "usage: macro SHEET!NAME = FORMULA"},
        {"macro MODELS.XLM!Decay", "usage: macro SHEET!NAME = FORMULA"},
        {"macro MODELS.XLM!Decay =  ", "usage: macro SHEET!NAME = FORMULA"},
        {"macro MODELS XLM!Decay = x", "usage: macro SHEET!NAME = FORMULA"},
        {"macro Decay = p1*x", "a macro is named with its sheet: SHEET!NAME, not Decay"},
        {"macro MODELS.XLM! = p1*x", "a macro is named with its sheet: SHEET!NAME, not MODELS.XLM!"},
        {"macro A!B!Decay = p1*x", "\"A!B\" cannot name a document (references could not name it)"},
        {"name", "usage: name NAME =DEFINITION"},
        {"name CustomFitMacro", "usage: name NAME =DEFINITION"},
        {"name =5", "usage: name NAME =DEFINITION"},
        {"break", "usage: break at check N"},
        {"break at 5", "usage: break at check N"},
        {"break at check 0", "the check is a whole number from 1: 0"},
        {"break at check -1", "the check is a whole number from 1: -1"},
        {"break at check 1234567890", "the check is a whole number from 1: 1234567890"},
        {"answer", "usage: answer ok, answer cancel, answer yes, or answer no"},
        {"answer maybe", "usage: answer ok, answer cancel, answer yes, or answer no"},
        {"answer yes no", "usage: answer ok, answer cancel, answer yes, or answer no"},
        {"bar", "usage: bar without help"},
        {"bar with help", "usage: bar without help"},
        {"bar without help now", "usage: bar without help"},
        {"menu", "usage: menu bar, or menu NAME"},
        {"menu Zantiq Exit", "usage: menu bar, or menu NAME"},
        {"menu \"\"", "usage: menu bar, or menu NAME"},
        {"choose Zantiq", "usage: choose MENU > ENTRY"},
        {"choose Zantiq Exit", "usage: choose MENU > ENTRY"},
        {"choose Zantiq>Exit", "usage: choose MENU > ENTRY"},
        {"choose Zantiq > About ...", "usage: choose MENU > ENTRY"},
        {"choose Zantiq > \"\"", "usage: choose MENU > ENTRY"},
        {"addin", "usage: addin add, addin remove, addin close, or addin list"},
        {"addin open", "usage: addin add, addin remove, addin close, or addin list"},
        {"addin add now", "usage: addin add, addin remove, addin close, or addin list"},
        {"expect menu", "usage: expect menu bar NAMES, expect menu NAME, or expect no menu NAME"},
        {"expect menu Zantiq Help", "usage: expect menu bar NAMES, expect menu NAME, or expect no menu NAME"},
        {"expect no Zantiq", "usage: expect menu bar NAMES, expect menu NAME, or expect no menu NAME"},
        {"expect no menu", "usage: expect menu bar NAMES, expect menu NAME, or expect no menu NAME"},
        {"expect menu bar File,,Help", "a menu bar's names are split by commas, none of them empty: File,,Help"},
        {"expect menu bar File,", "a menu bar's names are split by commas, none of them empty: File,"},
        {"expect registered", "usage: expect registered N (N a whole number from 0)"},
        {"expect registered -1", "usage: expect registered N (N a whole number from 0)"},
        {"expect registered 1234567890", "usage: expect registered N (N a whole number from 0)"},
        {"expect loaded now", "usage: expect loaded"},
        {"expect unloaded 1", "usage: expect unloaded"},
        {"expect alert", "usage: expect alert TEXT (a TEXT with blanks in double quotes)"},
        {"expect alert Thank you", "usage: expect alert TEXT (a TEXT with blanks in double quotes)"},
        {"expect addin", "usage: expect addin TEXT (a TEXT with blanks in double quotes)"},
        {"status now", "usage: status, or status history [all]"},
        {"status history some", "usage: status, or status history [all]"},
    };
    for (const Case& c : cases) {
        cli::Step step;
        std::string problem;
        // Not fatal, so one run reports every line that is wrongly accepted or wrongly worded.
        EXPECT_FALSE(cli::ParseStep(c.line, step, problem)) << c.line;
        EXPECT_EQ(problem, c.problem) << c.line;
    }
}

// TypedText and ParseTypedValues have to agree: what the first writes, the second must read as the
// same value with the same type. A change to the quoting or number format of one needs the
// matching change in the other.
TEST(Script, TypedTextsReadBackAsTheSameValues)
{
    // The last three need quotes to survive. Without them the comma would split the first text
    // into two cells, "12" would come back as a number and "TRUE" as a boolean.
    const Value values[] = {Value::Number(0.1), Value::Number(-1e-300), Value::Boolean(false), Value::Error(xlerrNum),
                            Value::Text("a, \"b\""), Value::Text("12"), Value::Text("TRUE")};
    for (const Value& value : values) {
        Value read;
        std::string problem;
        ASSERT_TRUE(cli::ParseTypedValues(cli::TypedText(value), read, problem)) << cli::TypedText(value);
        // The parser returns an array even for one value, hence the 1 x 1 wrapping of the expected
        // side.
        EXPECT_EQ(read, Value::Array(1, 1, {value})) << cli::TypedText(value);
    }
    // Checked apart from the loop because this is a word for display: the test asks for the
    // wording and does not read it back.
    EXPECT_EQ(cli::TypedText(Value::Empty()), "empty");
}

}  // namespace
}  // namespace zantiq::testing
