// "zantiq run SCRIPT" end to end: the transcript, expect steps that pass
// and fail, the script's mistakes stopping it with their line, and a
// document saved as CSV opening again with the same cells.
#include "command_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

// Checks the whole transcript of a script that changes its active document midway. A step without
// a document name works on the active one, so after "activate notes" the unprotect, print and
// expect steps mean NOTES again although OTHER was opened last. The name is found whatever its
// case, and the transcript shows the document's own writing.
TEST_F(RunScript, TheTranscriptShowsEachStep)
{
    // The lines end in CRLF here, yet the transcript must come out with plain LF and no stray
    // carriage return. The # line leaves nothing in the transcript, while the empty line between
    // say and new comes out as an empty line.
    CommandRun run = Run("# documents and cells, without the add-in\r\n"
                         "say Two documents.\r\n"
                         "\r\n"
                         "new NOTES\r\n"
                         "set A1:C2 2,1,0;\"x, y\",TRUE,#N/A\r\n"
                         "set E4 -0.000123456789\r\n"
                         "select A1:A2, C1\r\n"
                         "protect\r\n"
                         "new OTHER\r\n"
                         "activate notes\r\n"
                         "unprotect\r\n"
                         "print A1:E4\r\n"
                         "print exact NOTES!E4\r\n"
                         "expect A1:C2 2,1,0;\"x, y\",true,#N/A\r\n"
                         "expect E4 -0.000123457 within 1e-9\r\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, 0);
    // Print rounds to six significant digits, so E4 shows -0.000123457, and "print exact" gives
    // -0.000123456789. The rounded figure passes its expect step only because of "within 1e-9":
    // the two differ by about 2.1e-10. Columns are as wide as their widest entry, and the empty
    // row 3 shows its bare number without trailing blanks. NOTES comes back with $A$1 selected,
    // not with the A1:A2, C1 chosen before.
    EXPECT_EQ(run.out, "Two documents.\n"
                       "\n"
                       "Opened a new document NOTES, $A$1 selected.\n"
                       "Typed into NOTES!$A$1:$C$2.\n"
                       "Typed into NOTES!$E$4.\n"
                       "Selected NOTES!$A$1:$A$2,$C$1.\n"
                       "NOTES is protected.\n"
                       "Opened a new document OTHER, $A$1 selected.\n"
                       "NOTES is active, $A$1 selected.\n"
                       "NOTES is no longer protected.\n"
                       "NOTES!$A$1:$E$4\n"
                       "      A     B     C  D             E\n"
                       "1     2     1     0\n"
                       "2  x, y  TRUE  #N/A\n"
                       "3\n"
                       "4                       -0.000123457\n"
                       "NOTES!$E$4\n"
                       "                 E\n"
                       "4  -0.000123456789\n"
                       "Checked NOTES!$A$1:$C$2: as expected.\n"
                       "Checked NOTES!$E$4: as expected.\n");
}

// Runs one command three times to show how queued dialog actions are used up. The first run takes
// "dialog ok 4=D1" and writes its result, the second finds nothing queued and is cancelled, and
// the third gets an OK queued after that but stops at its alert because the selection is a single
// cell.
TEST_F(RunScript, CommandsShowTheirDialogBoxesAndWhatTheyWrote)
{
    // The matrix 2,1;1,2 has the eigenvalues 3 and 1 with vectors whose entries are 1/sqrt(2),
    // about 0.7071. They land in D1:E3, two rows of vectors above one row of eigenvalues. The
    // expect step stands last, so it also shows that the cancelled and the refused run left the
    // first result alone.
    CommandRun run = Run("open\n"
                         "new M\n"
                         "set A1 2,1;1,2\n"
                         "select A1:B2\n"
                         "dialog ok 4=D1\n"
                         "run fDiagonalize\n"
                         "run fDiagonalize\n"
                         "select A1\n"
                         "dialog ok\n"
                         "run fdiagonalize\n"
                         "expect D1:E3 0.7071067811865476,0.7071067811865476;0.7071067811865476,-0.7071067811865476;"
                         "3.0000000000000004,1.0000000000000002\n");
    EXPECT_EQ(run.err, "");
    // A cancelled box or an alert is not a mistake of the script: the command answers FALSE and
    // the exit code stays 0.
    EXPECT_EQ(run.code, 0);
    // Each box as the host draws it, what the user did in it, then what the
    // command did.
    for (const char* shown : {
             "Selected M!$A$1:$B$2.\nRunning fDiagonalize.\n+- Diagonalize -",
             "[$A$1:$B$2 ",
             "+\nOK with row 4 = \"D1\".\nwritten: M!$D$1:$E$3\nfDiagonalize answered TRUE.\n",
             "+\nCancel (no dialog action was left).\nfDiagonalize answered FALSE.\n",
             "+\nOK.\nalert: Single cell referenced in input dialog; Requires reference to 2 or more cells\n"
             "fdiagonalize answered FALSE.\nChecked M!$D$1:$E$3: as expected.\n",
         }) {
        // Each text is looked for from the start of the transcript, so order is held only within a
        // text. That is why one text spans the end of the box, the user's action and the command's
        // answer: splitting it would let these lines come apart unnoticed. The rows of the drawn
        // box are left out of the check.
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\nin\n" << run.out;
    }
}

// A failed expect step does not stop the script: all four steps are checked, the differences go to
// the error output under the line of their step, and a count closes it. The exit code is then 1,
// while a mistake in the script itself gives 2.
TEST_F(RunScript, FailedExpectationsAreListedAndExitWithOne)
{
    // The third step has six values for A1:B3. The number 2 is not the text "2", the empty field
    // before the last comma matches the empty A3, and the empty B3 is not 0, so two cells differ.
    // The fourth gives one value for twelve cells, and each of them is held against that 0.
    CommandRun run = Run("new NOTES\n"
                         "set A1:B2 1,2;3,4\n"
                         "expect A1:B2 1,2;3,4.5\n"
                         "expect A1:B3 1,\"2\";3,4;,0\n"
                         "expect A1:L1 0\n"
                         "expect B2 4\n");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "Opened a new document NOTES, $A$1 selected.\n"
                       "Typed into NOTES!$A$1:$B$2.\n"
                       "Checked NOTES!$A$1:$B$2: 1 cell differs.\n"
                       "Checked NOTES!$A$1:$B$3: 2 cells differ.\n"
                       "Checked NOTES!$A$1:$L$1: 12 cells differ.\n"
                       "Checked NOTES!$B$2: as expected.\n");
    // At most ten cells are listed for a step, and the rest are counted: A1:L1 has 12 differing
    // cells, A to J are shown, and "and 2 more" stands for K and L. The step that passes adds
    // nothing here but still counts in "3 of 4".
    EXPECT_EQ(run.err, path_ + ":3: NOTES!$A$1:$B$2 differs:\n"
                               "  $B$2 holds 4, expected 4.5\n" +
                           path_ + ":4: NOTES!$A$1:$B$3 differs:\n"
                                   "  $B$1 holds 2, expected \"2\"\n"
                                   "  $B$3 holds empty, expected 0\n" +
                           path_ + ":5: NOTES!$A$1:$L$1 differs:\n"
                                   "  $A$1 holds 1, expected 0\n  $B$1 holds 2, expected 0\n"
                                   "  $C$1 holds empty, expected 0\n  $D$1 holds empty, expected 0\n"
                                   "  $E$1 holds empty, expected 0\n  $F$1 holds empty, expected 0\n"
                                   "  $G$1 holds empty, expected 0\n  $H$1 holds empty, expected 0\n"
                                   "  $I$1 holds empty, expected 0\n  $J$1 holds empty, expected 0\n"
                                   "  and 2 more\n" +
                           path_ + ": 3 of 4 expect steps failed\n");
}

// With exactly one differing cell and one expect step both messages change their wording: "1 cell
// differs" for "cells differ", and "expect step" for "expect steps".
TEST_F(RunScript, OneOfEachCountIsSingular)
{
    CommandRun run = Run("new NOTES\nexpect A1 1\n");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "Opened a new document NOTES, $A$1 selected.\nChecked NOTES!$A$1: 1 cell differs.\n");
    EXPECT_EQ(run.err, path_ + ":2: NOTES!$A$1 differs:\n  $A$1 holds empty, expected 1\n" + path_ +
                           ": 1 of 1 expect step failed\n");
}

// Runs a table of scripts that each end with exit code 2 and compares both outputs in full. There
// are three kinds: mistakes found while the script is read, steps that cannot be carried out, and
// queued actions left over when the script has reached its end.
TEST_F(RunScript, MistakesStopTheScriptAtTheirLine)
{
    Write("ragged.csv", "1,2\n3\n");
    Write("gap.csv", "1\n\n2\n");
    struct Case {
        // Steps are separated by \n, and the line numbers in err count from 1 within this text, so
        // a step added to a script moves the numbers of those after it.
        std::string script;
        std::string err;   // after the script's path; "@" stands for it further on
        std::string out;   // the transcript up to the mistake
    };
    // What out holds tells when a mistake was found. "say x" followed by a call without the add-in
    // leaves out empty, since the second line is refused before the first one runs; "say before"
    // followed by a missing file leaves "before". In the cases about leftover actions "done" is
    // there, because these are reported only after the last step.
    const Case cases[] = {
        // Every line is read before the first step runs.
        {"new NOTES\nset A1 1\nfrobnicate\n",
         ":3: unknown step \"frobnicate\" (steps: say, open, registrations, call, new, activate, select, set, "
         "protect, unprotect, dialog, run, print, save, expect, break, answer, status, bar, menu, choose, addin, "
         "plot, macro, name)\n", ""},
        {"say x\ncall Diagonalize 1\n", ":2: the add-in is not open yet (\"open\" opens it)\n", ""},
        {"run fDiagonalize\nopen\n", ":1: the add-in is not open yet (\"open\" opens it)\n", ""},
        {"addin list\nopen\n", ":1: the add-in is not open yet (\"open\" opens it)\n", ""},
        {"open\nsay x\nbar without help\n",
         ":3: the session starts with its menu bar: \"bar without help\" comes before the add-in is opened (line 1)\n",
         ""},
        {"set A1 \"open\n", ":1: a quote that is never closed\n", ""},
        // Then the steps run until one cannot.
        {"say before\nopen missing.csv\nsay after\n",
         ":2: cannot read " + (folder_ / "missing.csv").string() + ": no such file or directory\n", "before\n"},
        {"open ragged.csv\n",
         ":1: " + (folder_ / "ragged.csv").string() +
             ", line 2: 1 field where line 1 has 2 (every row needs the same number of fields)\n", ""},
        {"activate NOTES\n", ":1: no document NOTES is open\n", ""},
        {"select A1\n", ":1: no document is open to select in\n", ""},
        {"print A1\n", ":1: no document is open\n", ""},
        {"new A\nnew B\nselect A!A1\n",
         ":3: the selection is the active document's, and A is not active (\"activate A\")\n",
         "Opened a new document A, $A$1 selected.\nOpened a new document B, $A$1 selected.\n"},
        {"new A\nnew a\n", ":2: a is open already\n", "Opened a new document A, $A$1 selected.\n"},
        {"new A\nprotect\nset A1 1\n", ":3: A is protected (\"unprotect\" first)\n",
         "Opened a new document A, $A$1 selected.\nA is protected.\n"},
        {"new A\nprotect with password Pw\nunprotect with password pw\n",
         ":3: A is protected with a password, and \"unprotect with password TEXT\" gives another\n",
         "Opened a new document A, $A$1 selected.\nA is protected with a password.\n"},
        {"new A\nprotect with password Pw\nunprotect\n",
         ":3: A is protected with a password, and \"unprotect with password TEXT\" gives none\n",
         "Opened a new document A, $A$1 selected.\nA is protected with a password.\n"},
        {"new A\nexpect B!A1 1\n", ":2: no document B is open\n", "Opened a new document A, $A$1 selected.\n"},
        {"new A\nsave A a.csv\n", ":2: A is empty: there is nothing to save\n",
         "Opened a new document A, $A$1 selected.\n"},
        {"new A\nsave B a.csv\n", ":2: no document B is open\n", "Opened a new document A, $A$1 selected.\n"},
        {"new A\nset A1 1\nset A3 2\nsave A a.csv\n",
         ":4: saved as CSV, A could not be opened again: A, line 2: an empty line inside the data (empty lines may "
         "only end the file)\n",
         "Opened a new document A, $A$1 selected.\nTyped into A!$A$1.\nTyped into A!$A$3.\n"},
        {"new A\nset B2 1\nsave A a.csv\n",
         ":3: saved as CSV, A could not be opened again: A, line 1: an empty line before the data (empty lines may "
         "only end the file)\n",
         "Opened a new document A, $A$1 selected.\nTyped into A!$B$2.\n"},
        {"open\ncall NoSuchFunction 1\n", ":2: no worksheet function is registered as NoSuchFunction\n", ""},
        {"open\ncall Diagonalize missing.csv\n",
         ":2: cannot read " + (folder_ / "missing.csv").string() + ": no such file or directory\n", ""},
        {"open\nrun fNoSuchCommand\n", ":2: no command is registered as fNoSuchCommand\n", ""},
        // A name close to a registered one names it: functions for call,
        // commands for run.
        {"open\ncall Diagonalise 1\n",
         ":2: no worksheet function is registered as Diagonalise (did you mean Diagonalize?)\n", ""},
        {"open\nrun fdiagonalise\n", ":2: no command is registered as fdiagonalise (did you mean fDiagonalize?)\n",
         ""},
        {"open\nrun Diagonalize\n",
         ":2: Diagonalize is a worksheet function, not a command (\"call Diagonalize ARG...\" calls it)\n", ""},
        // The host refuses to type where a box has no edit box.
        {"open\nnew M\nset A1 1,2;2,1\nselect A1:B2\ndialog ok 3=D1\nrun fDiagonalize\nsay not reached\n",
         ":6: the host refused the dialog box \"Diagonalize\": the dialog action types into row 3, item 5, which is "
         "not an edit box (the dialog action of line 5)\n",
         "Opened a new document M, $A$1 selected.\nTyped into M!$A$1:$B$2.\nSelected M!$A$1:$B$2.\n"
         "Running fDiagonalize.\n@DRAWING@OK with row 3 = \"D1\".\n"
         "zantiq: dialog box \"Diagonalize\": the dialog action types into row 3, item 5, which is not an edit box\n"
         "fDiagonalize answered FALSE.\n"},
        // A dialog action that no dialog box took is reported at the end.
        {"dialog ok 3=A1\ndialog cancel\nsay done\n",
         ":1: no dialog box was shown for \"dialog ok 3=A1\"\n@:2: no dialog box was shown for \"dialog cancel\"\n",
         "done\n"},
        // The custom fit's steps.
        {"name CustomFitMacro =\"M.XLM!F\"\n", ":1: no document is open to define a name in\n", ""},
        {"new A\nname A1 =5\n", ":2: \"A1\" reads as a cell reference, not a name\n",
         "Opened a new document A, $A$1 selected.\n"},
        {"new A\nmacro A!F = p1*x\n", ":2: A is open and is no macro sheet\n",
         "Opened a new document A, $A$1 selected.\n"},
        {"macro M.XLM!F = p1*(x\n", ":1: F: muparser refuses the formula: Missing parenthesis\n  p1*(x\n       ^\n",
         "Opened a new macro sheet M.XLM.\n"},
        // An answer that no OK/Cancel alert took is reported at the end.
        {"answer cancel\nsay done\n", ":1: no OK/Cancel alert was shown for \"answer cancel\"\n", "done\n"},
        // So is a break that no status check reached.
        {"break at check 3\nsay done\n",
         ":1: status check 3 from here was never reached for \"break at check 3\" (0 checks were made after it)\n",
         "done\n"},
        // What is not text in a step is shown escaped, the place a caret
        // marks kept; UTF-8 text is shown as it is.
        {"\x01open\n",
         ":1: unknown step \"\\x01open\" (steps: say, open, registrations, call, new, activate, select, set, "
         "protect, unprotect, dialog, run, print, save, expect, break, answer, status, bar, menu, choose, addin, "
         "plot, macro, name)\n", ""},
        {"new A\nactivate B\xFF\xC3(\x05\x7F\n", ":2: no document B\\xFF\\xC3(\\x05\\x7F is open\n",
         "Opened a new document A, $A$1 selected.\n"},
        {"activate \xC3\x84rger\n", ":1: no document \xC3\x84rger is open\n", ""},
        {"dialog ok 3=\x02\n", ":1: no dialog box was shown for \"dialog ok 3=\\x02\"\n", ""},
        {"macro M.XLM!F = p1*\x01x+(\n",
         ":1: F: muparser refuses the formula: Unexpected end of expression at position 8\n  p1*\\x01x+(\n"
         "            ^\n",
         "Opened a new macro sheet M.XLM.\n"},
        // The menus and the add-in manager.
        {"menu Zantiq\n", ":1: the menu bar has no menu Zantiq (it holds BAR  Help)\n", ""},
        {"bar without help\nchoose Help > About\n", ":2: the menu bar has no menu Help (it holds BAR)\n",
         "Menu bar: BAR\n"},
        {"open\nchoose zantiq > Nothing\n", ":2: the menu Zantiq has no entry Nothing\n", ""},
        {"open\nchoose Zantiq > -\n", ":2: a separator line of the menu Zantiq cannot be chosen\n",
         ""},
        {"answer no\nanswer yes\nsay done\n",
         ":1: no message box was shown for \"answer no\"\n@:2: no message box was shown for \"answer yes\"\n", "done\n"},
        // After Exit the add-in is gone, and the manager has nothing to ask.
        {"open\nanswer yes\nchoose Zantiq > e&xit\naddin list\n", ":4: no add-in is loaded (\"open\" loads it)\n",
         "Chose Zantiq > Exit (status bar: Remove Zantiq-add-in).\n"
         "Running fExit.\n"
         "message box \"ZANTIQ.XLL\": Do you really want to remove the Add-In tools\n"
         "Yes.\n"
         "fExit answered TRUE.\n"
         "The host unloaded ZANTIQ.XLL: none of its registrations is in use.\n"
         "Menu bar: BAR  Help\n"},
    };
    for (const Case& c : cases) {
        // The script is run as written in the table; the placeholders BAR, @ and @DRAWING@ belong
        // to the expected texts alone and are filled in below.
        CommandRun run = Run(c.script);
        // BAR stands for the host's own menus before Help.
        auto withBar = [](std::string text) {
            // The search goes on from the place just replaced. This ends because the menu names
            // put in do not contain BAR themselves; a replacement that did would be found again
            // without end. Case matters too: the "bar" of "Menu bar:" has to stay.
            for (std::size_t at = text.find("BAR"); at != std::string::npos; at = text.find("BAR", at))
                text.replace(at, 3, "File  Edit  View  Insert  Format  Tools  Data  Window");
            return text;
        };
        // The add-in's opening, with the menu bar it changed.
        std::string loaded = "Loaded " + std::string(ZANTIQ_XLL_PATH) + " and opened it.\n" +
                             withBar("Menu bar: BAR  Zantiq  Help\n");
        // Cases that open the add-in leave its loading lines out of their expected text, so these
        // lines are cut off first. They go only when the transcript begins with them: a script
        // that prints something before "open" would have to list them itself.
        if (run.out.starts_with(loaded))
            run.out.erase(0, loaded.size());
        // The script is the message of the failure, since one loop runs the whole table and the
        // line of the check would not tell which case went wrong.
        EXPECT_EQ(run.code, 2) << c.script;
        // The expected text starts with ":LINE: ", so the script's path in front makes the full
        // message.
        std::string err = path_ + withBar(c.err);
        // Further messages start with @ in the table, as in ":1: ...\n@:2: ...", which becomes two
        // lines that both begin with the path. The search resumes behind the path just put in, so
        // an inserted path is not itself searched for @.
        for (std::size_t at = err.find('@'); at != std::string::npos; at = err.find('@', at + path_.size()))
            err.replace(at, 1, path_);
        EXPECT_EQ(run.err, err) << c.script;
        // The box itself is the host's drawing.
        std::string out = withBar(c.out);
        // The marker's position in the expected text is also where the box must begin in the
        // transcript, provided that all before it is the same. The search for the box's upper
        // edge, "+- ", therefore starts there. If the earlier text differs, the full comparison at
        // the end of the loop shows it.
        std::size_t drawing = out.find("@DRAWING@");
        if (drawing != std::string::npos) {
            std::size_t from = run.out.find("+- ", drawing);
            // The box ends where a line starting with OK follows, which is the transcript's note
            // of what the user did.
            std::size_t to = run.out.find("\nOK", from);
            // One check covers both searches: if the upper edge was not found, from is npos, and a
            // search starting at npos finds nothing either. It has to end the test here, because
            // substr with a start of npos would throw.
            ASSERT_NE(to, std::string::npos) << run.out;
            // The 9 is the length of "@DRAWING@". The piece copied runs up to and including the
            // line break before OK, hence to + 1, because in the table OK follows the marker
            // directly. The drawing is thus taken from the transcript, and only what surrounds it
            // is compared.
            out.replace(drawing, 9, run.out.substr(from, to + 1 - from));
        }
        EXPECT_EQ(run.out, out) << c.script;
    }
}

// Integer and number edit boxes check their entries before OK closes the
// box, as the real host's do: an entry they refuse is a mistake of the
// script, named with the box, the row, its label and what was typed.
TEST_F(RunScript, EntriesAnIntegerBoxRefusesStopTheScript)
{
    const std::string start = "open\nnew D\nset A1 1;2;3;4;5;6;7;8;9\nselect A1:A9\n";
    struct Case {
        // The row of the box and the text typed into it, joined by "=". Nothing after the "="
        // means that the row is emptied, which has a refusal of its own.
        const char* entry;
        // The part of the message that differs between the cases; the name of the box and the line
        // of the dialog action are added around it. The two range cases lie one step outside each
        // end of -32768..32767.
        const char* refusal;
    } cases[] = {
        {"5=1.5", "row 5 (SmoothNum) refuses \"1.5\": it is no integer"},
        {"5=abc", "row 5 (SmoothNum) refuses \"abc\": it is no integer"},
        {"5=", "row 5 (SmoothNum) refuses \"\": an integer box takes no empty entry"},
        {"7=32768", "row 7 (DerivNum) refuses \"32768\": it is outside -32768..32767"},
        {"7=-32769", "row 7 (DerivNum) refuses \"-32769\": it is outside -32768..32767"},
    };
    for (const Case& c : cases) {
        // Row 9 gets the valid output cell C1 in every case, so the entry under test is the only
        // one the box can refuse.
        CommandRun run = Run(start + "dialog ok " + c.entry + " 9=C1\nrun fSmoothSG\nsay not reached\n");
        EXPECT_EQ(run.code, 2) << c.entry;
        EXPECT_EQ(run.err, path_ + ":6: the host refused the dialog box \"S-G Smoothing\": " + c.refusal +
                               " (the dialog action of line 5)\n")
            << c.entry;
        // The refusal must end the script at the run step: neither the say step after it nor any
        // output of the command may show up in the transcript.
        EXPECT_EQ(run.out.find("not reached"), std::string::npos) << c.entry;
        EXPECT_EQ(run.out.find("written:"), std::string::npos) << c.entry << ": nothing written";
    }
    // Whole numbers in any writing the box reads, at the ends of its range.
    CommandRun run = Run(start + "dialog ok 5=2.0 7=0 9=C1\nrun fSmoothSG\n");
    // The entry 2.0 is taken as the integer 2 although it is written with a decimal point, while
    // 1.5 above is refused. What counts is the value, not the writing.
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("written: D!$C$1"), std::string::npos) << run.out;
}

// Follows a fit from its formula to its result, with the user breaking in and then answering
// Cancel to the question whether to stop. The break and the answer must be queued before the run
// step, since nothing can be typed while the command is running.
TEST_F(RunScript, TheCustomFitShowsItsQuestionsAndItsStatusBar)
{
    // The first row of D1:E3 holds the starting values p1 = 10 and p2 = 1; with them the squared
    // differences from the ten points add up to about 25526, the 2.552626E+04 the status bar
    // starts with. The fitted values stand in H1:I1. At x = 0 the formula gives p1 itself, 120.306
    // against the typed 120.6. Opening the macro sheet leaves D active, so the set steps still
    // type into D.
    CommandRun run = Run("open\n"
                         "new D\n"
                         "status\n"
                         "macro M.XLM!Decay = p1*exp(-p2*x)\n"
                         "name CustomFitMacro =\"M.XLM!Decay\"\n"
                         "set A1 0,120.6;1,84.16;2,59.89;3,41.29;4,29.79;5,21.35;6,14.39;7,10.46;8,7.1;9,5.54\n"
                         "set D1:E3 10,1;1000,5;0,0\n"
                         "break at check 2\n"
                         "answer cancel\n"
                         "dialog ok 3=A1:B10 5=D1:E3 7=G1\n"
                         "run fCustomFit\n"
                         "status history\n"
                         "status history\n"
                         "expect H1:I1 120.306,0.351182 within 1e-5\n");
    EXPECT_EQ(run.err, "");
    // Without a completed run the transcript checks below would only repeat the same failure, so
    // the test ends here. In the history the parts must add up: 3 texts shown first, 12 counted
    // and 3 shown last make 18 changes. The last of them gives the status bar back to the host,
    // and reading the history empties it.
    ASSERT_EQ(run.code, 0);
    // The other document and the selection stay as they were.
    EXPECT_NE(run.out.find("Status bar: (the host's own text)\n"
                           "Opened a new macro sheet M.XLM.\n"
                           "Macro M.XLM!Decay in $A$1: p1*exp(-p2*x)\n"
                           "Defined CustomFitMacro in D as =\"M.XLM!Decay\".\n"
                           "Typed into D!$A$1:$B$10.\n"),
              std::string::npos)
        << run.out;
    // Cancel answers the question and the fit goes on to its end.
    EXPECT_NE(run.out.find("alert: Are you sure you want to cancel this operation?\nCancel.\nwritten: D!$G$1:$I$10\n"),
              std::string::npos)
        << run.out;
    // The first and last three texts, the count of the others between; the
    // next history holds nothing.
    EXPECT_NE(run.out.find("Status bar, 18 changes:\n"
                           "  Starting Sum of Squares: 2.552626E+04\n"
                           "  Iteration: 1  Sum of Squares: 2.552626E+04\n"
                           "  Iteration: 1  Sum of Squares: 2.552626E+04\n"
                           "  (12 more)\n"
                           "  Iteration: 9  Sum of Squares: 1.563434E+00\n"
                           "  Iteration: 10  Sum of Squares: 1.563433E+00\n"
                           "  (the host's own text)\n"
                           "Status bar, 0 changes.\n"),
              std::string::npos)
        << run.out;
}

// The same fit without a queued answer: the host cancels the question by itself, and the result
// must equal the one reached with an explicit Cancel.
TEST_F(RunScript, AnUnansweredQuestionIsCancelledAndABreakNotReachedIsReported)
{
    CommandRun run = Run("open\n"
                         "new D\n"
                         "macro M.XLM!Decay = p1*exp(-p2*x)\n"
                         "name CustomFitMacro =\"M.XLM!Decay\"\n"
                         "set A1 0,120.6;1,84.16;2,59.89;3,41.29;4,29.79;5,21.35;6,14.39;7,10.46;8,7.1;9,5.54\n"
                         "set D1:E3 10,1;1000,5;0,0\n"
                         "break at check 2\n"
                         "break at check 500\n"
                         "dialog ok 3=A1:B10 5=D1:E3 7=G1\n"
                         "run fCustomFit\n"
                         "expect H1:I1 120.306,0.351182 within 1e-5\n");
    // Nobody answered the question: Cancel, and the fit goes on to its end.
    EXPECT_NE(run.out.find("alert: Are you sure you want to cancel this operation?\nCancel (no answer was left).\n"
                           "written: D!$G$1:$I$10\nfCustomFit answered TRUE.\nChecked D!$H$1:$I$1: as expected.\n"),
              std::string::npos)
        << run.out;
    // The fit succeeds and the expect step passes, yet the exit code is 2: a break that was never
    // reached counts as a mistake of the script, not as a failed expectation.
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, path_ + ":8: status check 500 from here was never reached for \"break at check 500\" "
                               "(16 checks were made after it)\n");
}

// Takes the add-in through a second open, its menu, the manager's add and remove, and an Exit that
// is declined twice. Neither "addin remove" nor a declined Exit unloads it, which the last two
// steps confirm: it is still loaded with its 17 registrations.
TEST_F(RunScript, TheAddinsMenuManagerAndMessageBoxesAreShown)
{
    // "bar without help" has to come before the first open, because the menu bar is settled when
    // the session starts. Menu and entry are found whatever their case, and the transcript shows
    // the menu's own writing, PolyCurveFit. Of the two Exit steps the first takes the queued no;
    // the second finds no answer left, and the host picks No.
    CommandRun run = Run("bar without help\n"
                         "open\n"
                         "open\n"
                         "menu Zantiq\n"
                         "new D\n"
                         "choose ZANTIQ > polycurvefit...\n"
                         "addin list\n"
                         "addin add\n"
                         "addin remove\n"
                         "answer no\n"
                         "choose Zantiq > Exit\n"
                         "choose Zantiq > Exit\n"
                         "expect loaded\n"
                         "expect registered 17\n");
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.code, 0);
    // No Help at the end, to suit the script's first step. Zantiq is then the last menu, whereas
    // it stands before Help on the usual bar.
    const std::string bar = "File  Edit  View  Insert  Format  Tools  Data  Window";
    const std::string question = "message box \"ZANTIQ.XLL\": Do you really want to remove the Add-In tools\n";
    // The vector's type is written out because the list mixes plain literals with joined strings,
    // from which the loop could not deduce one element type.
    for (const std::string& shown : std::vector<std::string>{
             // The bar before the add-in, then with its menu at the end; a
             // second open adds none.
             "Menu bar: " + bar + "\nLoaded ",
             " and opened it.\nMenu bar: " + bar + "  Zantiq\nOpened ZANTIQ.XLL again.\nZantiq\n+------",
             // The opened menu with its separator lines.
             "+\n| PolyCurveFit... |\n|-----------------|\n| CubicSplines... |\n",
             "| Exit            |\n|-----------------|\n| About...        |\n+-----------------+\n"
             "Opened a new document D, $A$1 selected.\n"
             "Chose Zantiq > PolyCurveFit... (status bar: n'th order polynomial fitting).\n"
             "Running fPolyCurveFit.\n+- ",
             "Cancel (no dialog action was left).\nfPolyCurveFit answered FALSE.\n"
             "The add-in manager lists ZANTIQ.XLL as \"Zantiq Standalone DLL\".\n"
             "The add-in manager is adding ZANTIQ.XLL.\n"
             "alert: Thank you for adding ZANTIQ.XLL\n"
             "xlAutoAdd answered 1.\n"
             "The add-in manager is removing ZANTIQ.XLL.\n"
             "alert: Thank you for removing ZANTIQ.XLL\n"
             "xlAutoRemove answered 1.\n",
             // No, queued, then the host's own answer: nothing changes.
             "Running fExit.\n" + question + "No.\nfExit answered FALSE.\n",
             "Running fExit.\n" + question +
                 "No answer was left: the button that changes nothing (No of Yes and No).\n"
                 "fExit answered FALSE.\n"
                 "Checked the add-in (loaded): as expected.\n"
                 "Checked the registrations in use: as expected.\n",
         }) {
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\nin\n" << run.out;
    }
    // The bar with Zantiq is rightly shown once, after the first loading, so the search starts at
    // "again", the line of the second open. From there on it must not be printed a second time.
    // The loop above has already made sure that this line exists.
    EXPECT_EQ(run.out.find("Menu bar: " + bar + "  Zantiq\n", run.out.find("again")), std::string::npos) << run.out;
}

// Shows what each kind of host check reports when it fails, mixed with three that pass: unloaded
// at the start, Tools on the bar, and loaded after open. The other nine of the twelve expect steps
// fail, and the script still runs to its end.
TEST_F(RunScript, ChecksOfTheHostNameWhatTheyFound)
{
    CommandRun run = Run("expect unloaded\n"
                         "expect alert \"anything\"\n"
                         "open\n"
                         "expect menu bar \"File, Zantiq\"\n"
                         "expect menu Tools\n"
                         "expect no menu &zantiq\n"
                         "expect menu Tables\n"
                         "expect registered 3\n"
                         "expect loaded\n"
                         "expect unloaded\n"
                         "addin add\n"
                         "addin remove\n"
                         "expect alert \"Thank you for adding ZANTIQ.XLL\"\n"
                         "expect alert \"Thank you for removing ZANTIQ.XLL\"\n"
                         "expect addin \"Zantiq\"\n");
    EXPECT_EQ(run.code, 1);
    // The bar after open, with Zantiq placed before Help. Menus are found without regard to case
    // or the & mark, so "no menu &zantiq" fails against the menu Zantiq.
    const std::string bar = "File  Edit  View  Insert  Format  Tools  Data  Window  Zantiq  Help";
    EXPECT_NE(run.out.find("Checked the menu bar: not as expected.\n"
                           "Checked the menu bar for Tools: as expected.\n"
                           "Checked the menu bar for no &zantiq: not as expected.\n"
                           "Checked the menu bar for Tables: not as expected.\n"
                           "Checked the registrations in use: not as expected.\n"
                           "Checked the add-in (loaded): as expected.\n"
                           "Checked the add-in (unloaded): not as expected.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, path_ + ":2: no alert was shown since the start\n" +
                           path_ + ":4: the menu bar holds " + bar + ", expected File  Zantiq\n" +
                           path_ + ":6: the menu bar holds a menu &zantiq (it holds " + bar + ")\n" +
                           path_ + ":7: the menu bar holds no menu Tables (it holds " + bar + ")\n" +
                           path_ + ":8: 17 registrations are in use, expected 3\n" +
                           path_ + ":10: the add-in is loaded\n" +
                           path_ + ":13: the last alert since line 2 was \"Thank you for removing ZANTIQ.XLL\", "
                                   "expected \"Thank you for adding ZANTIQ.XLL\"\n" +
                           path_ + ":14: no alert was shown since line 13\n" +
                           path_ + ":15: the add-in manager lists ZANTIQ.XLL as \"Zantiq Standalone DLL\", "
                                   "expected \"Zantiq\"\n" +
                           path_ + ": 9 of 12 expect steps failed\n");
}

// Covers the failures that come before any line of a script is read. Their messages start with
// "zantiq: " instead of a path and line number, and the transcript stays empty.
TEST_F(RunScript, ScriptsThatCannotBeReadAreNamed)
{
    // Write gives back the full path, which is needed here because the command line is put
    // together by hand. The empty file must exist: a missing one gets a different message.
    std::string empty = Write("empty.zq", "");
    struct Case {
        std::string arguments;
        std::string err;
    };
    const Case cases[] = {
        {"run " + empty, "zantiq: cannot read the script " + empty + ": the file is empty\n"},
        {"run " + folder_.string(), "zantiq: cannot read the script " + folder_.string() + ": it is a directory\n"},
        {"run " + (folder_ / "none.zq").string(),
         "zantiq: cannot read the script " + (folder_ / "none.zq").string() + ": no such file or directory\n"},
    };
    for (const Case& c : cases) {
        // Zantiq takes the arguments themselves, so the test can name a folder or a missing file
        // where Run supplies a script of its own.
        CommandRun run = Zantiq(c.arguments);
        EXPECT_EQ(run.code, 2) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_EQ(run.err, c.err) << c.arguments;
    }
    // The number of scripts is checked before any is opened: a.zq and b.zq do not exist, yet the
    // message is about the count.
    for (const char* arguments : {"run", "run a.zq b.zq"}) {
        CommandRun run = Zantiq(arguments);
        EXPECT_EQ(run.code, 2) << arguments;
        EXPECT_EQ(run.err, "zantiq: run takes one SCRIPT; try 'zantiq --help'\n") << arguments;
    }
}

// Saves a document, opens the file and holds it against the very text that was typed in. The
// opened file becomes the active document, so the expect steps without a name check SAVED.CSV and
// not NOTES.
TEST_F(RunScript, ASavedDocumentOpensAgainWithTheSameCells)
{
    // Values that are easily lost on the way through text: 16 digits of a third, the sign of -0, a
    // very small number and the largest negative double. The second row has a comma, doubled
    // quotes, blanks at both ends and an empty field.
    const std::string cells = "0.1,0.3333333333333333,-0,1e-300,-1.7976931348623157e+308;"
                              "\"a, b\",\"say \"\"hi\"\"\",\" padded \",,x";
    // A single A1 grows to the size of the values given, two rows of five, hence $A$1:$E$2 in the
    // transcript. The five commas of the last step make six empty fields: the line break that ends
    // the file must not open as a further row with content.
    CommandRun run = Run("new NOTES\n"
                         "set A1 " + cells + "\n"
                         "save NOTES saved.csv\n"
                         "open saved.csv\n"
                         "expect A1 " + cells + "\n"
                         "expect A3:F3 ,,,,,\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "Opened a new document NOTES, $A$1 selected.\n"
                       "Typed into NOTES!$A$1:$E$2.\n"
                       "Saved NOTES ($A$1:$E$2) as saved.csv.\n"
                       "Opened SAVED.CSV ($A$1:$E$2), $A$1 selected.\n"
                       "Checked SAVED.CSV!$A$1:$E$2: as expected.\n"
                       "Checked SAVED.CSV!$A$3:$F$3: as expected.\n");
    // In the file rows end with a line break where the script has a semicolon. Quotes stay around
    // the texts with a comma, quotes or outer blanks, and x goes without.
    EXPECT_EQ(Read("saved.csv"), "0.1,0.3333333333333333,-0,1e-300,-1.7976931348623157e+308\n"
                                 "\"a, b\",\"say \"\"hi\"\"\",\" padded \",,x\n");
}

TEST_F(RunScript, SavedTextsBooleansAndErrorsOpenAgainAsTheirTypes)
{
    // Texts that look like numbers, booleans or errors stay texts; the
    // booleans and errors stay what they are.
    const std::string cells = "\"12\",\"007\",\"TRUE\",\"#N/A\",\"\"\"\",TRUE,FALSE;"
                              "#NULL!,#DIV/0!,#VALUE!,#REF!,#NAME?,#NUM!,#N/A";
    // A file with texts over several lines, as the document writes it again.
    const std::string lines = "\"two\nlines\",\"cr\rlf\r\n\",-0\n5e-324,,\"a, \"\"b\"\"\"\n";
    // A line break inside quotes belongs to the text, be it LF, a lone CR or CRLF, so this file
    // has two rows of three fields, A1:C2. The 5e-324 is the smallest positive double and must not
    // turn into 0.
    Write("lines.csv", lines);
    // The second expect step gives each value the other type on purpose, such as the number 12 for
    // the text "12". Six of the seven cells must differ; only E1, the text of one quote mark, is
    // the same in both lists.
    CommandRun run = Run("new NOTES\n"
                         "set A1 " + cells + "\n"
                         "save NOTES saved.csv\n"
                         "open saved.csv\n"
                         "expect A1 " + cells + "\n"
                         "expect A1:G1 12,7,TRUE,#N/A,\"\"\"\",\"TRUE\",\"FALSE\"\n"
                         "open lines.csv\n"
                         "save LINES.CSV again.csv\n"
                         "open again.csv\n"
                         "print exact C1:C2\n");
    // The exit code 1 comes from that one deliberate failure. A 2 would mean that a save or an
    // open had gone wrong.
    EXPECT_EQ(run.code, 1) << run.err;
    // Quotes are what keeps a type in the file: "TRUE" in quotes opens as text, TRUE without them
    // as a boolean. The same holds for "#N/A" and #N/A.
    EXPECT_EQ(Read("saved.csv"), "\"12\",\"007\",\"TRUE\",\"#N/A\",\"\"\"\",TRUE,FALSE\n"
                                 "#NULL!,#DIV/0!,#VALUE!,#REF!,#NAME?,#NUM!,#N/A\n");
    EXPECT_NE(run.out.find("Saved NOTES ($A$1:$G$2) as saved.csv.\n"
                           "Opened SAVED.CSV ($A$1:$G$2), $A$1 selected.\n"
                           "Checked SAVED.CSV!$A$1:$G$2: as expected.\n"
                           "Checked SAVED.CSV!$A$1:$G$1: 6 cells differ.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, path_ + ":6: SAVED.CSV!$A$1:$G$1 differs:\n"
                               "  $A$1 holds \"12\", expected 12\n"
                               "  $B$1 holds \"007\", expected 7\n"
                               "  $C$1 holds \"TRUE\", expected TRUE\n"
                               "  $D$1 holds \"#N/A\", expected #N/A\n"
                               "  $F$1 holds TRUE, expected \"TRUE\"\n"
                               "  $G$1 holds FALSE, expected \"FALSE\"\n" +
                           path_ + ": 1 of 2 expect steps failed\n");
    // Opened and saved again, the file must come back byte for byte, including the different line
    // breaks inside its texts.
    EXPECT_EQ(Read("again.csv"), lines);
    EXPECT_NE(run.out.find("Opened AGAIN.CSV ($A$1:$C$2), $A$1 selected.\nAGAIN.CSV!$C$1:$C$2\n"
                           "        C\n1      -0\n2  a, \"b\"\n"),
              std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace zantiq::testing
