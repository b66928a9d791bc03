// xlfDialogBox: definitions read and refused, the scripted OK and Cancel,
// the entries of reference and integer edit boxes, refused actions, and the
// drawings of the boxes shown.
#include "dialog_box.h"
#include "sheet_fixture.h"

#include <deque>
#include <sstream>

namespace zantiq::testing {
namespace {

using host::DialogAction;

// A definition table of texts, as a dialog command keeps one; single cells
// may then be set to other values.
class Definition {
public:
    // Expects rows of equal length, because the first one sets the column count for the whole
    // table. The host reads the table through pointers into this object, so the object must
    // outlive each call it is passed to.
    explicit Definition(const std::vector<std::vector<std::string>>& rows)
    {
        columns_ = rows.empty() ? 0 : rows[0].size();
        for (const auto& row : rows) {
            for (const std::string& text : row) {
                // The text starts with its length in one byte, which limits it to 255 characters:
                // "Fit" becomes 3, F, i, t.
                std::string& counted = texts_.emplace_back(1, static_cast<char>(text.size()));
                counted += text;
                XLOPER cell = TypedValue(xltypeStr);
                // The pointer is taken after the characters are appended, since appending may move
                // the string's buffer.
                cell.val.str = counted.data();
                cells_.push_back(cell);
            }
        }
        value = TypedValue(xltypeMulti);
        // Set once the loop is done: cells_ may move while it grows, and an earlier pointer would
        // be left dangling.
        value.val.array = {cells_.data(), static_cast<WORD>(rows.size()), static_cast<WORD>(columns_)};
    }
    // A copy's cells would still point into the texts of the original, so copying is forbidden.
    Definition(const Definition&) = delete;
    Definition& operator=(const Definition&) = delete;

    // Cells lie row after row: with seven columns, row 2 and column 6 is index 20. Indexes are not
    // checked. A cell changed through the reference is seen by the next call, because value points
    // at the same array.
    XLOPER& Cell(std::size_t row, std::size_t column) { return cells_[row * columns_ + column]; }
    XLOPER value{};

private:
    std::size_t columns_ = 0;
    // A deque leaves its elements where they are when it grows. In a vector short strings would
    // move together with their characters, and the cells already made would point at freed memory.
    std::deque<std::string> texts_;
    std::vector<XLOPER> cells_;
};

// Rows: 0 the box, 1 and 3 labels, 2 a reference edit box prefilled in A1
// style, 4 an integer edit box, 5 a text edit box, 6 OK, 7 Cancel.
const std::vector<std::vector<std::string>> FitBox = {
    {"", "", "", "200", "70", "Fit", ""},
    {"5", "10", "10", "", "", "&Input range", ""},
    {"10", "80", "10", "", "", "", "$A$1:$A$5"},
    {"5", "10", "30", "", "", "O&rder", ""},
    {"7", "80", "25", "40", "", "", "2"},
    {"6", "80", "35", "60", "", "", "note"},
    {"1", "10", "50", "", "", "OK", ""},
    {"2", "60", "50", "", "", "Cancel", ""},
};

// An action that presses OK after typing each text into the row given with it. Rows count from the
// box itself as row 0, as in the table, and a row that is not named keeps its initial value.
DialogAction Ok(std::vector<std::pair<int, std::string>> entries = {})
{
    return DialogAction{true, std::move(entries)};
}

// Runs xlfDialogBox with scripted answers in place of a user. A test queues an action, passes a
// Definition, reads the answer and frees it. An answer to OK is an array owned by the host, so its
// entries must be read before Free; an answer to Cancel is a plain Boolean with nothing to free. A
// document is open because reference boxes deal with references into it.
class DialogTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        host.workbook.Open("DATA.CSV");
    }

    // Shows the box with one action queued; the code.
    int Show(Definition& definition, DialogAction action, XLOPER& result)
    {
        // Actions are taken from the front of the queue, so this one is used by the call below
        // only if nothing was left queued before.
        host.answers.dialogActions.push_back(std::move(action));
        return Call(xlfDialogBox, result, {&definition.value});
    }

    // Row `row`, column 6 of an answer.
    static const XLOPER& Entry(const XLOPER& answer, std::size_t row)
    {
        return answer.val.array.lparray[row * answer.val.array.columns + 6];
    }
};

TEST_F(DialogTest, CancelOrNoScriptedActionAnswersFalse)
{
    Definition box(FitBox);
    XLOPER result;
    ASSERT_EQ(Show(box, DialogAction{false, {}}, result), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeBool);
    EXPECT_EQ(result.val.xbool, 0);
    // An empty queue counts as Cancel and not as an error, so a dialog nobody has scripted closes
    // without a result.
    ASSERT_EQ(Call(xlfDialogBox, result, {&box.value}), xlretSuccess) << "nothing queued";
    EXPECT_EQ(result.xltype, xltypeBool);
    EXPECT_EQ(result.val.xbool, 0);
    EXPECT_TRUE(host.answers.dialogActions.empty());
}

TEST_F(DialogTest, OkAnswersACopyOfTheDefinitionWithTheEntries)
{
    Definition box(FitBox);
    // Both actions are queued at once and used up in order, one by each of the two calls below.
    host.answers.dialogActions.push_back(Ok({{2, "B1:B4"}, {5, "typed"}}));
    host.answers.dialogActions.push_back(Ok());
    XLOPER answer;
    ASSERT_EQ(Call(xlfDialogBox, answer, {&box.value}), xlretSuccess);
    ASSERT_EQ(answer.xltype, xltypeMulti);
    ASSERT_NE(answer.val.array.lparray, box.value.val.array.lparray);
    ASSERT_EQ(answer.val.array.rows, 8);
    ASSERT_EQ(answer.val.array.columns, 7);
    ASSERT_EQ(Entry(answer, 0).xltype, xltypeNum);
    // The first row describes the box and not an item, so its last cell is free to tell which
    // button closed the box.
    EXPECT_EQ(Entry(answer, 0).val.num, 6) << "the row of the OK button";
    ASSERT_EQ(Entry(answer, 2).xltype, xltypeStr);
    // Typed in A1 style and handed back in R1C1 style: column B is column 2, so B1:B4 becomes
    // R1C2:R4C2.
    EXPECT_EQ(host::CountedText(Entry(answer, 2).val.str), "R1C2:R4C2");
    ASSERT_EQ(Entry(answer, 4).xltype, xltypeNum) << "the initial integer, as a number";
    EXPECT_EQ(Entry(answer, 4).val.num, 2);
    ASSERT_EQ(Entry(answer, 5).xltype, xltypeStr);
    EXPECT_EQ(host::CountedText(Entry(answer, 5).val.str), "typed");
    const XLOPER& label = answer.val.array.lparray[1 * 7 + 5];
    ASSERT_EQ(label.xltype, xltypeStr);
    EXPECT_EQ(host::CountedText(label.val.str), "&Input range");
    EXPECT_NE(label.val.str, box.Cell(1, 5).val.str) << "every string copied";
    EXPECT_EQ(host::CountedText(box.Cell(2, 6).val.str), "$A$1:$A$5") << "the definition is left as it was";
    // The array and its strings count as one value of the host, given back by a single xlFree.
    EXPECT_EQ(host.OutstandingValues(), 1u);
    Free(answer);

    // Untyped, the prefilled A1 reference comes back in R1C1 style.
    ASSERT_EQ(Call(xlfDialogBox, answer, {&box.value}), xlretSuccess);
    EXPECT_EQ(host::CountedText(Entry(answer, 2).val.str), "R1C1:R5C1");
    // The text typed in the first showing is gone: each showing starts again from the definition,
    // which the earlier call did not change.
    EXPECT_EQ(host::CountedText(Entry(answer, 5).val.str), "note");
    Free(answer);
}

TEST_F(DialogTest, EditBoxEntriesComeBackAsTheHostGivesThem)
{
    struct Case {
        int row;
        const char* typed;
        WORD type;
        const char* text;  // of a string
        double number;     // of a number
    };
    // Reference boxes rewrite what they can read as a reference to R1C1 style, keep a document
    // prefix, and return other text as typed. Left empty they give Nil, while an empty text box
    // gives an empty string. Integer boxes ignore blanks around the number and take "2.0" because
    // its value is whole; -32768 and 32767 are the two ends of the range they accept.
    const Case cases[] = {
        {2, "$A$1:$A$5", xltypeStr, "R1C1:R5C1", 0},
        {2, "a1", xltypeStr, "R1C1", 0},
        {2, "R2C3:R9C3", xltypeStr, "R2C3:R9C3", 0},
        {2, "DATA.CSV!$B$2", xltypeStr, "DATA.CSV!R2C2", 0},
        {2, "A1,C3:D4", xltypeStr, "R1C1,R3C3:R4C4", 0},
        {2, "not a range", xltypeStr, "not a range", 0},
        {2, "", xltypeNil, nullptr, 0},
        {4, "3", xltypeNum, nullptr, 3},
        {4, " 12 ", xltypeNum, nullptr, 12},
        {4, "-32768", xltypeNum, nullptr, -32768},
        {4, "32767", xltypeNum, nullptr, 32767},
        {4, "2.0", xltypeNum, nullptr, 2},
        {5, "", xltypeStr, "", 0},
    };
    Definition box(FitBox);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("row ") + std::to_string(c.row) + " typed \"" + c.typed + '"');
        XLOPER answer;
        ASSERT_EQ(Show(box, Ok({{c.row, c.typed}}), answer), xlretSuccess);
        const XLOPER& entry = Entry(answer, c.row);
        EXPECT_EQ(entry.xltype, c.type);
        if (c.type == xltypeStr) {
            EXPECT_EQ(host::CountedText(entry.val.str), c.text);
        } else if (c.type == xltypeNum) {
            EXPECT_EQ(entry.val.num, c.number);
        }
        // Freed in each pass, since the next call fills a new answer and the pointers of this one
        // would be lost.
        Free(answer);
    }

    // Initial values that are numbers or empty stay as they are.
    box.Cell(4, 6) = NumberValue(7);
    box.Cell(2, 6) = TypedValue(xltypeNil);
    XLOPER answer;
    ASSERT_EQ(Show(box, Ok(), answer), xlretSuccess);
    // A cell that already holds a number passes through as one, without being read from a text.
    EXPECT_EQ(Entry(answer, 4).val.num, 7);
    EXPECT_EQ(Entry(answer, 2).xltype, xltypeNil);
    Free(answer);
}

// Integer and number edit boxes check their entries before OK closes the
// box: one they refuse fails the call with the box, the row, its label, what
// was typed and why.  An unchecked action hands the entries back as typed
// (an empty integer box as Nil), so that a command's own checks are reached.
TEST_F(DialogTest, IntegerAndNumberBoxesRefuseWhatTheRealHostsRefuse)
{
    std::vector<std::vector<std::string>> cells = FitBox;
    // Changing the type cell is enough to turn the text box of row 5 into a number box; FitBox
    // itself stays untouched because this is a copy.
    cells[5][0] = "8";  // the note a number edit box
    Definition box(cells);
    // The label in a refusal is that of the item just before the box, without its ampersand:
    // "O&rder" gives Order. Row 5 follows another edit box, so its refusals name no label. The
    // last column is the type the same entry has when the action is unchecked.
    struct Case {
        int row;
        const char* typed;
        const char* refusal;  // null: taken
        WORD uncheckedType;
    } cases[] = {
        {4, "2.5", "row 4 (Order) refuses \"2.5\": it is no integer", xltypeStr},
        {4, "two", "row 4 (Order) refuses \"two\": it is no integer", xltypeStr},
        {4, "", "row 4 (Order) refuses \"\": an integer box takes no empty entry", xltypeNil},
        {4, "40000", "row 4 (Order) refuses \"40000\": it is outside -32768..32767", xltypeStr},
        {4, "-32769", "row 4 (Order) refuses \"-32769\": it is outside -32768..32767", xltypeStr},
        {5, "abc", "row 5 refuses \"abc\": it is no number", xltypeStr},
        {5, "1.5", nullptr, xltypeStr},
        {5, "", nullptr, xltypeStr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("row ") + std::to_string(c.row) + " typed \"" + c.typed + '"');
        // Refusals add up in the host, so they are emptied to compare with a list of exactly one.
        host.dialogRefusals.clear();
        XLOPER answer;
        if (c.refusal != nullptr) {
            // A refused entry fails the call and leaves no answer, so there is nothing to free on
            // this path.
            EXPECT_EQ(Show(box, Ok({{c.row, c.typed}}), answer), xlretFailed);
            EXPECT_EQ(host.dialogRefusals, std::vector<std::string>{std::string("dialog box \"Fit\": ") + c.refusal});
            // The call record holds the bare reason; the title of the box is added just in the
            // list of refusals.
            EXPECT_EQ(host.Calls().back().why, c.refusal);
        } else {
            ASSERT_EQ(Show(box, Ok({{c.row, c.typed}}), answer), xlretSuccess);
            EXPECT_TRUE(host.dialogRefusals.empty());
            Free(answer);
        }
        // The same entry again with the checks off. "40000" now comes back as a text and not as a
        // number, so the command's own conversion has to deal with it.
        DialogAction unchecked = Ok({{c.row, c.typed}});
        unchecked.unchecked = true;
        ASSERT_EQ(Show(box, unchecked, answer), xlretSuccess);
        const XLOPER& entry = Entry(answer, c.row);
        EXPECT_EQ(entry.xltype, c.uncheckedType);
        if (c.uncheckedType == xltypeStr) {
            EXPECT_EQ(host::CountedText(entry.val.str), c.typed) << "as typed";
        }
        Free(answer);
    }
    // Shows that the refused calls left nothing allocated, in addition to the answers freed above.
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

// A script that types where the box has no edit box is a script error: the
// call fails with the reason, and the action is used up.
TEST_F(DialogTest, ActionsThatDoNotFitTheBoxAreRefused)
{
    Definition box(FitBox);
    XLOPER result;
    // A label, a button, the box itself, the row after the last item, and a negative row: none of
    // them takes typed text.
    for (int row : {1, 6, 0, 8, -1}) {
        diagnostics.clear();
        EXPECT_EQ(Show(box, Ok({{row, "x"}}), result), xlretFailed) << "row " << row;
        EXPECT_NE(host.Calls().back().why.find("the dialog action types into row " + std::to_string(row)),
                  std::string::npos)
            << host.Calls().back().why;
        ASSERT_EQ(diagnostics.size(), 1u);
        // Finding the prefix at position 0 means that the message starts with it.
        EXPECT_EQ(diagnostics[0].rfind("dialog box \"Fit\": ", 0), 0u) << diagnostics[0];
    }
    // A refused action is removed from the queue like any other, or it would be applied to the
    // next box shown.
    EXPECT_TRUE(host.answers.dialogActions.empty());
    // Belongs to the last pass of the loop, so it relies on -1 being the last row tried.
    EXPECT_EQ(host.Calls().back().why, "the dialog action types into row -1, outside the items of rows 1..7");

    // OK in a box with no OK button.
    Definition noOk({{"", "", "", "100", "30", "Note", ""}, {"5", "", "", "", "", "Hello", ""},
                     {"2", "", "", "", "", "Cancel", ""}});
    // Its items are a label and a Cancel button, so a scripted OK has nothing to press and the
    // call fails.
    EXPECT_EQ(Show(noOk, Ok(), result), xlretFailed);

    // The default OK button is the one that closes the box, else the first.
    Definition twoOk({{"", "", "", "", "", "", ""}, {"3", "", "", "", "", "Go", ""}, {"201", "", "", "", "", "OK", ""}});
    ASSERT_EQ(Show(twoOk, Ok(), result), xlretSuccess);
    // Row 2 wins although the button in row 1 comes first, because it is the default one.
    EXPECT_EQ(Entry(result, 0).val.num, 2);
    Free(result);
    // Now both buttons have type 3 and neither is the default, so the first of them, in row 1,
    // closes the box.
    twoOk.Cell(2, 0) = NumberValue(3);
    ASSERT_EQ(Show(twoOk, Ok(), result), xlretSuccess);
    EXPECT_EQ(Entry(result, 0).val.num, 1);
    Free(result);
}

TEST_F(DialogTest, DefinitionsThatAreNotWellFormedFail)
{
    XLOPER number = NumberValue(1), result;
    EXPECT_EQ(Call(xlfDialogBox, result, {&number}), xlretFailed);
    // A missing argument is a wrong count and is reported as such, unlike an argument of the wrong
    // kind.
    EXPECT_EQ(Call(xlfDialogBox, result, {}), xlretInvCount);

    // A table needs at least one item below the row of the box, and seven columns; each of these
    // two breaks one of the rules.
    Definition oneRow({{"", "", "", "", "", "Title", ""}});
    Definition sixColumns({{"", "", "", "", "", "Title"}, {"1", "", "", "", "", "OK"}});
    EXPECT_EQ(Call(xlfDialogBox, result, {&oneRow.value}), xlretFailed);
    EXPECT_EQ(Call(xlfDialogBox, result, {&sixColumns.value}), xlretFailed);

    struct Case {
        std::size_t row, column;
        XLOPER cell;
        int code;
    };
    // Kept in named variables because the cases copy just the cell with its pointer; the
    // characters must live until the loop is done.
    Counted word("x"), flagged("105"), tooBig("25"), numeric(" 15 ");
    // An item type must be a whole number within the known range, given as a number or as a text
    // that reads as one: 0, 25, 5.5 and an empty cell fail. 105 passes although 25 does not,
    // because the trigger flag of 100 is set apart and leaves type 5. Positions may be texts with
    // blanks around them, such as " 15 ".
    const Case cases[] = {
        {1, 0, word.value, xlretFailed},
        {1, 0, NumberValue(0), xlretFailed},
        {1, 0, tooBig.value, xlretFailed},
        {1, 0, NumberValue(5.5), xlretFailed},
        {1, 0, TypedValue(xltypeNil), xlretFailed},
        {1, 1, word.value, xlretFailed},
        {1, 3, BooleanValue(true), xlretFailed},
        {1, 5, ErrorValue(xlerrNA), xlretFailed},
        {0, 0, SheetRef(0, 0, 0, 0), xlretFailed},
        {1, 0, flagged.value, xlretSuccess},  // a static text with the trigger flag
        {1, 2, numeric.value, xlretSuccess},
        {1, 6, BooleanValue(true), xlretSuccess},  // a check box's state
        {1, 0, IntegerValue(5), xlretSuccess},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that the one cell changed is the only difference from a
        // good definition.
        Definition box(FitBox);
        box.Cell(c.row, c.column) = c.cell;
        // No action is queued, so the cases that succeed answer FALSE as for Cancel, and result
        // needs no Free. The case number is the distance of c from the start of the array.
        EXPECT_EQ(Call(xlfDialogBox, result, {&box.value}), c.code) << "case " << (&c - cases);
    }
    EXPECT_EQ(host.Calls().back().code, xlretSuccess);
}

// Splits at line ends and drops them. A final line end adds no empty line, so whether a drawing
// ends with one has to be checked separately.
std::vector<std::string> LinesOf(const std::string& drawing)
{
    std::vector<std::string> lines;
    std::istringstream stream(drawing);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Reads a definition without a running host. A failure is reported here with its reason but does
// not stop the test, so the caller must check the result before using it.
std::optional<host::DialogBox> Read(Definition& definition)
{
    std::string why;
    std::optional<host::DialogBox> box = host::ReadDialogBox(definition.value, why);
    EXPECT_TRUE(box.has_value()) << why;
    return box;
}

TEST(DialogDrawing, ASmallBoxLineForLine)
{
    Definition definition(FitBox);
    auto box = Read(definition);
    ASSERT_TRUE(box.has_value());
    const std::vector<std::string> expected = {
        "+- Fit ----------------------------------+",
        "|                                        |",
        "|  Input range   [$A$1:$A$5         ]    |",
        "|                                        |",
        "|  Order         [2     ]                |",
        "|                [note      ]            |",
        "|  [ OK ]    [ Cancel ]                  |",
        "|                                        |",
        "+----------------------------------------+",
    };
    EXPECT_EQ(LinesOf(host::DrawDialogBox(*box)), expected);
    EXPECT_EQ(host::DrawDialogBox(*box).back(), '\n');
}

// A group box is a frame with its label; a box without sizes fits its
// items; one wider than the terminal is clipped to 80 columns.
TEST(DialogDrawing, GroupBoxesDefaultsAndClipping)
{
    // A doubled ampersand is drawn as one and a single one is dropped: "R&&D" becomes R&D and
    // "&Input" becomes Input. The check box is crossed because its initial value is TRUE. The last
    // button has neither a text nor a position, so it is drawn as OK on the line below the item
    // before it.
    Definition grouped({
        {"", "", "", "", "", "R&&D", ""},
        {"14", "5", "10", "180", "40", "&Input", ""},
        {"5", "15", "20", "", "", "&Data", ""},
        {"10", "60", "20", "", "", "", "R1C1:R5C1"},
        {"13", "15", "60", "", "", "&Sorted", "TRUE"},
        {"1", "", "", "", "", "", ""},
    });
    auto box = Read(grouped);
    ASSERT_TRUE(box.has_value());
    const std::vector<std::string> expected = {
        "+- R&D --------------------------------+",
        "|                                      |",
        "| +- Input --------------------------+ |",
        "| | Data     [R1C1:R5C1         ]    | |",
        "| |                                  | |",
        "| +----------------------------------+ |",
        "|                                      |",
        "|   [X] Sorted                         |",
        "| [ OK ]                               |",
        "|                                      |",
        "+--------------------------------------+",
    };
    EXPECT_EQ(LinesOf(host::DrawDialogBox(*box)), expected);

    // 600 units would be 120 columns. The label starts at 350 units, column 70 inside the frame,
    // which leaves room for eight characters before the right edge: "far righ".
    Definition wide({
        {"", "", "", "600", "30", "Wide", ""},
        {"5", "350", "10", "", "", "far right", ""},
        {"6", "0", "", "900", "", "", "long entry"},
    });
    box = Read(wide);
    ASSERT_TRUE(box.has_value());
    std::vector<std::string> lines = LinesOf(host::DrawDialogBox(*box));
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.size(), 80u) << line;
    EXPECT_EQ(lines[2].substr(70), " far righ|") << "cut at the frame";
    EXPECT_EQ(lines[3].substr(0, 12), "|[long entry") << "the edit box on the line below";
    EXPECT_EQ(lines[3].back(), '|');
}

// The host draws each box it shows before the action is applied: Cancel
// too, and with the initial texts, not the typed ones.
TEST_F(DialogTest, EachBoxShownIsDrawnBeforeTheAction)
{
    std::vector<std::string> drawings;
    // The observer writes into a local vector by reference, so no box may be shown once the body
    // of this test has ended.
    host.observers.onDialog = [&drawings](const std::string& drawing) { drawings.push_back(drawing); };
    Definition box(FitBox);
    XLOPER result;
    ASSERT_EQ(Show(box, Ok({{2, "B1:B9"}}), result), xlretSuccess);
    Free(result);
    ASSERT_EQ(Show(box, DialogAction{false, {}}, result), xlretSuccess);
    // Row 1 is a label and takes no text, so the action is refused, but only after the box has
    // been drawn.
    EXPECT_EQ(Show(box, Ok({{1, "x"}}), result), xlretFailed);
    ASSERT_EQ(drawings.size(), 3u) << "a refused action is drawn too";
    EXPECT_NE(drawings[0].find("[$A$1:$A$5         ]"), std::string::npos) << drawings[0];
    EXPECT_EQ(drawings[0].find("B1:B9"), std::string::npos);
    // The drawing depends on the definition alone, so OK with an entry and Cancel give the same
    // one.
    EXPECT_EQ(drawings[1], drawings[0]);

    // The definition has no items, so reading it fails before there is a box to draw, and the
    // count stays at 3.
    Definition broken({{"", "", "", "", "", "Title", ""}});
    EXPECT_EQ(Call(xlfDialogBox, result, {&broken.value}), xlretFailed);
    EXPECT_EQ(drawings.size(), 3u) << "a definition that is not well formed is not shown";
}

// onDialogBox gets each box as read, its default item from row 0, with the
// action the user takes in it: the queued one, or Cancel when none is.
TEST_F(DialogTest, EachBoxShownGoesToItsObserverWithTheAction)
{
    struct Seen {
        std::string title, defaultItem, secondLabel;
        std::size_t items;
        DialogAction action;
    };
    std::vector<Seen> seen;
    // Keeps copies of the texts and the action, so the checks after the calls do not depend on the
    // box passed in. The items start with row 1 of the table, so items[2] is row 3, the label
    // "O&rder"; its ampersand is still there, since just the drawing removes it.
    host.observers.onDialogBox = [&seen](const host::DialogBox& box, const DialogAction& action) {
        seen.push_back({box.title, box.defaultItem, box.items[2].text, box.items.size(), action});
    };
    std::vector<std::vector<std::string>> rows = FitBox;
    // The last cell of the first row names the default item; in the answer the same cell holds the
    // button that was pressed.
    rows[0][6] = "4";
    Definition box(rows);
    XLOPER result;
    ASSERT_EQ(Show(box, Ok({{2, "B1:B9"}, {4, "3"}}), result), xlretSuccess);
    Free(result);
    ASSERT_EQ(Call(xlfDialogBox, result, {&box.value}), xlretSuccess) << "nothing queued";
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& one : seen) {
        EXPECT_EQ(one.title, "Fit");
        EXPECT_EQ(one.defaultItem, "4");
        EXPECT_EQ(one.secondLabel, "O&rder");
        // Eight rows less the one that describes the box.
        EXPECT_EQ(one.items, 7u);
    }
    EXPECT_TRUE(seen[0].action.ok);
    // The observer sees the entries as typed: B1:B9 is not yet in R1C1 style, which it takes on in
    // the answer.
    EXPECT_EQ(seen[0].action.entries, (std::vector<std::pair<int, std::string>>{{2, "B1:B9"}, {4, "3"}}));
    EXPECT_FALSE(seen[1].action.ok);
    EXPECT_TRUE(seen[1].action.entries.empty());
}

}  // namespace
}  // namespace zantiq::testing
