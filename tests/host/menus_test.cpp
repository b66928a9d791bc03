// The host's menu bars: xlfGetBar, xlfAddMenu and xlfDeleteMenu with their
// answers and errors, a bar without Help, adding a menu twice, choosing an
// entry (its command found ignoring case, an unregistered one refused) and
// the drawings of a bar and an opened menu.
#include "host_fixture.h"

#include <deque>
#include <optional>

namespace zantiq::testing {
namespace {

using host::Value;

// Argument records of one callback: numbers, texts, booleans, arrays of
// texts, each kept where its pointer stays valid.
class Arguments {
public:
    // The builders append one record and return the object itself, so a chain of calls reads in
    // argument order. On a temporary the chain still yields an lvalue, so the case tables wrap it
    // in std::move. A copy would keep pointers to the texts and cells of the object it was copied
    // from.
    Arguments& Number(double number)
    {
        values_.push_back(NumberValue(number));
        return *this;
    }
    Arguments& Text(const std::string& text)
    {
        values_.push_back(TextValue(text));
        return *this;
    }
    Arguments& Boolean(bool flag)
    {
        XLOPER value = TypedValue(xltypeBool);
        // The flag goes over as exactly 1 or 0.
        value.val.xbool = flag ? 1 : 0;
        values_.push_back(value);
        return *this;
    }
    Arguments& Missing()
    {
        values_.push_back(TypedValue(xltypeMissing));
        return *this;
    }
    // An array of `columns` columns over `texts`, row after row.
    Arguments& Table(WORD columns, const std::vector<std::string>& texts)
    {
        // The vector lives in a deque, so this reference and the data of earlier tables stay valid
        // when another table is added.
        std::vector<XLOPER>& cells = arrays_.emplace_back();
        for (const std::string& text : texts)
            cells.push_back(TextValue(text));
        XLOPER array = TypedValue(xltypeMulti);
        // The cells' address is taken after the last push_back, since a growing vector would move
        // them and leave lparray pointing at freed memory.
        array.val.array.lparray = cells.data();
        // Integer division: 25 texts over 5 columns make 5 rows. Texts beyond a full row would not
        // be counted, and `columns` must not be 0.
        array.val.array.rows = static_cast<WORD>(texts.size() / columns);
        array.val.array.columns = columns;
        values_.push_back(array);
        return *this;
    }
    // Takes a record built elsewhere as it is. Its pointers are not followed, so whatever they
    // point at must outlive the callback, and a later change there shows in this argument too.
    Arguments& Record(const XLOPER& value)
    {
        values_.push_back(value);
        return *this;
    }

    // The pointers lead into values_ itself, in the order the arguments were added. They last as
    // long as this object, but records added afterwards are missing from the list, so it is
    // fetched anew for each callback.
    std::vector<XLOPER*> Pointers()
    {
        std::vector<XLOPER*> pointers;
        for (XLOPER& value : values_)
            pointers.push_back(&value);
        return pointers;
    }

private:
    XLOPER TextValue(const std::string& text)
    {
        // Builds a counted text: one byte with the length, then the characters, so "File" becomes
        // the byte 4 followed by its four letters. One byte can hold a length of 255 at most.
        std::string& bytes = texts_.emplace_back(1, static_cast<char>(text.size()));
        bytes += text;
        XLOPER value = TypedValue(xltypeStr);
        // Taken after the text is appended, since appending may move the characters to a new
        // buffer.
        value.val.str = bytes.data();
        return value;
    }

    // Deques keep their elements in place when they grow at the end, and also when the whole deque
    // is moved. With a vector the strings themselves would move, and the characters of a short
    // string may lie inside the string object, so the pointers in the records would go stale.
    std::deque<std::string> texts_;
    std::deque<std::vector<XLOPER>> arrays_;
    // The argument records in calling order. Their pointers lead into texts_ and arrays_, which
    // must live as long as they do.
    std::deque<XLOPER> values_;
};

// Used for failure messages alone. The quotes tell the text "9" from the number 9 and make an
// empty text visible.
std::string Describe(const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Number: return host::GeneralText(value.number);
    case Value::Kind::Text: return '"' + value.text + '"';
    case Value::Kind::Boolean: return value.boolean ? "TRUE" : "FALSE";
    case Value::Kind::Error: return host::ErrorName(value.error);
    default: return "another value";
    }
}

// The Zantiq menu as the add-in defines it, abridged: the menu, three
// commands, a separator.
const std::vector<std::string> kZantiqMenu = {
    "&Zantiq",          "",              "", "The Zantiq Add-in",                      "ZANTIQ.HLP!100",
    "&PolyCurveFit...", "fPolyCurveFit", "", "n'th order polynomial fitting",          "ZANTIQ.HLP!100",
    "-",                "",              "", "",                                       "",
    "&CubicSplines...", "fCubicSplines", "", "Calculate spline function coefficients", "ZANTIQ.HLP!100",
    "A&bout...",        "",              "", "About Zantiq Add-In",                    "ZANTIQ.HLP!100",
};

// Wraps the raw callbacks for the tests: Answer makes the call, turns the result into a host value
// and frees it, and AddZantiq and GetBar build on that. MenuNames reads the host's bar directly,
// so a test can compare what a callback answered with what it really changed.
class MenuTest : public HostTest {
protected:
    // Runs after every test of this fixture, so a result that a test took from the host and did
    // not free fails that test even when its own checks pass.
    void TearDown() override { EXPECT_EQ(host.OutstandingValues(), 0u) << "values the host filled were not given back"; }

    // The answer of `function` with `arguments` as a value, its host memory
    // given back; the code in `code`.
    Value Answer(int function, Arguments& arguments, int* code = nullptr)
    {
        std::vector<XLOPER*> pointers = arguments.Pointers();
        // Zeroed so that a call which fills nothing leaves type 0. The switch below then takes its
        // default branch and the answer stays Empty.
        XLOPER result{};
        int returned = Excel4v(function, &result, static_cast<int>(pointers.size()), pointers.data());
        if (code != nullptr)
            *code = returned;
        Value answer = Value::Empty();
        // The two ownership bits are combined with the type. Left in, a text marked for freeing by
        // the host would equal none of the cases and come back as Empty.
        switch (result.xltype & ~(xlbitXLFree | xlbitDLLFree)) {
        case xltypeNum: answer = Value::Number(result.val.num); break;
        case xltypeStr: answer = Value::Text(host::CountedText(result.val.str)); break;
        case xltypeBool: answer = Value::Boolean(result.val.xbool != 0); break;
        case xltypeErr: answer = Value::Error(result.val.err); break;
        default: break;
        }
        // The value is read out above before this call, because freeing ends the life of the text
        // that val.str points to. xlFree takes a list of pointers and fills no result, hence the
        // nullptr.
        XLOPER* filled[] = {&result};
        Excel4v(xlFree, nullptr, 1, filled);
        return answer;
    }

    // Without `before` the third argument is not sent at all, which is different from sending an
    // empty text or a missing value. The host then adds the menu at the end of bar 1.
    Value AddZantiq(std::optional<std::string> before = std::nullopt)
    {
        Arguments arguments;
        arguments.Number(1).Table(5, kZantiqMenu);
        if (before)
            arguments.Text(*before);
        return Answer(xlfAddMenu, arguments);
    }

    // The rvalue parameter lets a test pass a chain built on a temporary. Inside it has a name and
    // so is an lvalue, which is what Answer's plain reference needs.
    Value GetBar(Arguments&& arguments) { return Answer(xlfGetBar, arguments); }

    // Names in bar order with their "&" kept. FindBar's result is used unchecked, so bar 1 must
    // exist.
    std::vector<std::string> MenuNames() const
    {
        std::vector<std::string> names;
        for (const host::Menu& menu : host.FindBar(1)->menus)
            names.push_back(menu.name);
        return names;
    }

    void RegisterCommand(const std::string& function)
    {
        // A failing ASSERT leaves this helper but not the test that called it. The test would run
        // on without the command.
        ASSERT_EQ(Register("TEST", "COMMAND", "A", function, "2").xltype, xltypeNum);
    }
};

// The nine menus of the standard bar in order, Help being the ninth. A menu put before Help
// therefore takes position 9. Comparing against the whole list shows both a menu added by mistake
// and a changed order.
const std::vector<std::string> kWorksheetMenus = {"&File",   "&Edit",  "&View",   "&Insert", "F&ormat",
                                                  "&Tools",  "&Data",  "&Window", "&Help"};

TEST_F(MenuTest, GetBarFindsMenusAndEntriesByNameOrPosition)
{
    // The table below rests on this position: Zantiq is menu 9 and Help has moved on to 10, so 11
    // is the first position past the menus.
    ASSERT_EQ(AddZantiq("Help"), Value::Number(9));
    struct Case {
        const char* what;
        Arguments arguments;
        Value expected;
    };
    // Positions count from 1, and entry 0 asks about the menu itself. The separator counts as an
    // entry, so CubicSplines... is 3 and, with four entries, 5 is past the end. A well-formed menu
    // or entry that is not found answers #N/A, while a bad position, a wrong type or an unknown
    // bar answers #VALUE!. The last case sends no arguments.
    Case cases[] = {
        {"a menu by name", std::move(Arguments().Number(1).Text("File").Number(0)), Value::Number(1)},
        {"ignoring case and &", std::move(Arguments().Number(1).Text("ZANTIQ").Number(0)), Value::Number(9)},
        {"with its &", std::move(Arguments().Number(1).Text("f&ORMAT").Number(0)), Value::Number(5)},
        {"Help after it", std::move(Arguments().Number(1).Text("help").Number(0)), Value::Number(10)},
        {"a menu by position", std::move(Arguments().Number(1).Number(9).Number(0)), Value::Text("&Zantiq")},
        {"an entry by name", std::move(Arguments().Number(1).Text("Zantiq").Text("cubicsplines...")),
         Value::Number(3)},
        {"an entry by position", std::move(Arguments().Number(1).Text("Zantiq").Number(1)),
         Value::Text("&PolyCurveFit...")},
        {"a separator by position", std::move(Arguments().Number(1).Number(9).Number(2)), Value::Text("-")},
        {"no such menu", std::move(Arguments().Number(1).Text("Zantiq Tools").Number(0)), Value::Error(xlerrNA)},
        {"the ellipsis left out", std::move(Arguments().Number(1).Text("Zantiq").Text("PolyCurveFit")),
         Value::Error(xlerrNA)},
        {"a position past the menus", std::move(Arguments().Number(1).Number(11).Number(0)), Value::Error(xlerrNA)},
        {"a position past the entries", std::move(Arguments().Number(1).Number(9).Number(5)),
         Value::Error(xlerrNA)},
        {"a submenu", std::move(Arguments().Number(1).Text("Zantiq").Number(1).Number(1)), Value::Error(xlerrNA)},
        {"position 0", std::move(Arguments().Number(1).Number(0).Number(0)), Value::Error(xlerrValue)},
        {"a fraction", std::move(Arguments().Number(1).Number(1.5).Number(0)), Value::Error(xlerrValue)},
        {"a boolean menu", std::move(Arguments().Number(1).Boolean(true).Number(0)), Value::Error(xlerrValue)},
        {"no such bar", std::move(Arguments().Number(2).Text("File").Number(0)), Value::Error(xlerrValue)},
        {"the bar as text", std::move(Arguments().Text("1").Text("File").Number(0)), Value::Error(xlerrValue)},
        {"the active bar", Arguments(), Value::Number(1)},
    };
    // Taken by a non-const reference because the arguments are moved out of the case.
    for (Case& c : cases) {
        Value answer = GetBar(std::move(c.arguments));
        EXPECT_EQ(answer, c.expected) << c.what << ": " << Describe(answer);
    }

    int code = 0;
    Arguments two;
    // Two arguments are a refused count, although none, three and four were accepted above. The
    // refusal shows twice: #VALUE! as the result and xlretInvCount as the return code.
    two.Number(1).Text("File");
    EXPECT_EQ(Answer(xlfGetBar, two, &code), Value::Error(xlerrValue));
    EXPECT_EQ(code, xlretInvCount);
}

TEST_F(MenuTest, AddMenuPutsTheMenuBeforeTheMenuNamedOrAtTheEnd)
{
    // At most one of the two ways to say where is sent. `position` goes first if set, then `name`,
    // and with neither the callback gets just the bar and the definition.
    struct Case {
        const char* what;
        std::optional<XLOPER> position;  // a number or nothing
        std::optional<std::string> name;
        Value expected;
    };
    // With nine menus on the bar the valid positions run from 1 to 10, where 10 appends. Position
    // 11 answers #N/A like an unknown menu name, whereas 0 and a boolean are malformed and answer
    // #VALUE!.
    const Case cases[] = {
        {"before Help", std::nullopt, "Help", Value::Number(9)},
        {"before &window, ignoring case", std::nullopt, "&window", Value::Number(8)},
        {"omitted: at the end", std::nullopt, std::nullopt, Value::Number(10)},
        {"before the first", NumberValue(1), std::nullopt, Value::Number(1)},
        {"one past the last: at the end", NumberValue(10), std::nullopt, Value::Number(10)},
        {"a menu the bar does not hold", std::nullopt, "Zantiq Tools", Value::Error(xlerrNA)},
        {"past the end", NumberValue(11), std::nullopt, Value::Error(xlerrNA)},
        {"position 0", NumberValue(0), std::nullopt, Value::Error(xlerrValue)},
        {"a boolean", TypedValue(xltypeBool), std::nullopt, Value::Error(xlerrValue)},
    };
    for (const Case& c : cases) {
        // A new bar for each case, so the expected positions count from nine menus. Otherwise the
        // menus added by earlier cases would shift them.
        host.menuBars = {host::WorksheetMenuBar()};
        Arguments arguments;
        arguments.Number(1).Table(5, kZantiqMenu);
        if (c.position)
            arguments.Record(*c.position);
        else if (c.name)
            arguments.Text(*c.name);
        Value answer = Answer(xlfAddMenu, arguments);
        EXPECT_EQ(answer, c.expected) << c.what << ": " << Describe(answer);
        std::vector<std::string> names = MenuNames();
        if (c.expected.IsError()) {
            EXPECT_EQ(names, kWorksheetMenus) << c.what << ": nothing added";
            continue;
        }
        // Fatal on purpose of the indexing below: with ten names, the expected positions 1 to 10
        // all lie within the vector.
        ASSERT_EQ(names.size(), 10u) << c.what;
        // The answer counts from 1 and the vector from 0, so an answer of 8 is looked up at index
        // 7.
        EXPECT_EQ(names[static_cast<std::size_t>(c.expected.number) - 1], "&Zantiq") << c.what;
    }

    // The menu as defined: its own texts, then one entry a row.
    ASSERT_EQ(AddZantiq(), Value::Number(10));
    // The loop's last case was refused and left nine menus, so this one is the tenth and last. The
    // first row of the definition describes the menu itself, with the status text in column 4 and
    // the help reference in column 5. The other four rows became entries, each with its command
    // from column 2.
    const host::Menu& zantiq = host.FindBar(1)->menus.back();
    EXPECT_EQ(zantiq.statusText, "The Zantiq Add-in");
    EXPECT_EQ(zantiq.helpReference, "ZANTIQ.HLP!100");
    ASSERT_EQ(zantiq.entries.size(), 4u);
    EXPECT_EQ(zantiq.entries[0].macro, "fPolyCurveFit");
    EXPECT_EQ(zantiq.entries[0].statusText, "n'th order polynomial fitting");
    // The "-" row is kept as an entry of its own, which is why it takes up a position in
    // xlfGetBar.
    EXPECT_TRUE(zantiq.entries[1].IsSeparator());
}

TEST_F(MenuTest, AMenuDefinitionThatIsNotWellFormedIsRefused)
{
    XLOPER flag = TypedValue(xltypeBool);
    // The shape, 2 by 2, is within the limits, but no cells are attached, so the refusal has to
    // come from the missing cells.
    XLOPER broken = TypedValue(xltypeMulti);
    broken.val.array.rows = 2;
    broken.val.array.columns = 2;
    struct Case {
        const char* what;
        Arguments arguments;
        const char* reason;
    };
    // The shape cases break one rule at a time. One row has two columns, one column has two rows,
    // and the twelve texts over six columns make two rows. The last case shows that rows are
    // counted with the menu's own row as row 1.
    Case cases[] = {
        {"a text", std::move(Arguments().Number(1).Text("Zantiq")), "not an array"},
        {"no cells", std::move(Arguments().Number(1).Record(broken)), "not an array"},
        {"one row", std::move(Arguments().Number(1).Table(2, {"&Zantiq", ""})), "at least 2 rows"},
        {"one column", std::move(Arguments().Number(1).Table(1, {"&Zantiq", "&Fit"})), "2 to 5 columns"},
        {"six columns",
         std::move(Arguments().Number(1).Table(6, {"&Zantiq", "", "", "", "", "", "&Fit", "fFit", "", "", "", ""})),
         "2 to 5 columns"},
        {"no menu name", std::move(Arguments().Number(1).Table(2, {"", "", "&Fit", "fFit"})), "names no menu"},
        {"an entry without a name", std::move(Arguments().Number(1).Table(2, {"&Zantiq", "", "", "fFit"})),
         "row 2 of the menu definition names no entry"},
    };
    for (Case& c : cases) {
        // Cleared so that the single diagnostic expected below belongs to this case. The fatal
        // size check then protects the access to diagnostics[0].
        diagnostics.clear();
        EXPECT_EQ(Answer(xlfAddMenu, c.arguments), Value::Error(xlerrValue)) << c.what;
        ASSERT_EQ(diagnostics.size(), 1u) << c.what;
        EXPECT_NE(diagnostics[0].find(c.reason), std::string::npos) << c.what << ": " << diagnostics[0];
    }

    // A cell that is neither a text, a number nor empty.
    XLOPER cells[4] = {TypedValue(xltypeStr), TypedValue(xltypeNil), flag, NumberValue(3)};
    // The leading 7 counts the characters after it, "&" included. "&" is no hexadecimal digit, so
    // the escape ends before it.
    char title[] = "\x07&Zantiq";
    cells[0].val.str = title;
    XLOPER definition = TypedValue(xltypeMulti);
    definition.val.array.lparray = cells;
    definition.val.array.rows = 2;
    definition.val.array.columns = 2;
    Arguments withFlag;
    // The record is copied but still points at `cells`. Writing a number into cells[2] below
    // therefore changes what `withFlag` passes, without building the arguments again.
    withFlag.Number(1).Record(definition);
    EXPECT_EQ(Answer(xlfAddMenu, withFlag), Value::Error(xlerrValue));
    EXPECT_NE(diagnostics.back().find("row 2, column 1"), std::string::npos) << diagnostics.back();
    // A number is its text, an empty cell "".
    cells[2] = NumberValue(42);
    // The refusals before this added nothing, so the bar still had nine menus and the new one is
    // the tenth.
    EXPECT_EQ(Answer(xlfAddMenu, withFlag), Value::Number(10));
    EXPECT_EQ(host.FindBar(1)->menus.back().entries[0].name, "42");

    Arguments submenu;
    // The definition and "Help" would be accepted on their own. It is the fourth argument that
    // asks for a submenu, and the bar must stay at ten menus.
    submenu.Number(1).Table(5, kZantiqMenu).Text("Help").Text("Tools");
    EXPECT_EQ(Answer(xlfAddMenu, submenu), Value::Error(xlerrValue));
    EXPECT_NE(diagnostics.back().find("no submenus"), std::string::npos);
    EXPECT_EQ(MenuNames().size(), 10u);
}

// The host adds a menu again when asked to; the add-in asks xlfGetBar
// first, which finds the first of the two.
TEST_F(MenuTest, AddingAMenuTwiceAddsASecondOneAfterWhichGetBarFindsTheFirst)
{
    EXPECT_EQ(AddZantiq("Help"), Value::Number(9));
    // Help has moved to position 10, so the second menu goes in there, behind the first one at 9.
    // Nine menus and two more make 11.
    EXPECT_EQ(AddZantiq("Help"), Value::Number(10));
    EXPECT_EQ(MenuNames().size(), 11u);
    EXPECT_EQ(GetBar(std::move(Arguments().Number(1).Text("Zantiq").Number(0))), Value::Number(9));
}

// The add-in's way on a bar without Help: before Help answers #N/A and adds
// nothing, so it adds the menu again at the end.
TEST_F(MenuTest, OnABarWithoutHelpTheMenuGoesAtTheEnd)
{
    // The argument false builds the bar without Help. That leaves eight menus, so a menu added at
    // the end answers 9.
    host.menuBars = {host::WorksheetMenuBar(false)};
    EXPECT_EQ(GetBar(std::move(Arguments().Number(1).Text("Help").Number(0))), Value::Error(xlerrNA));
    EXPECT_EQ(AddZantiq("Help"), Value::Error(xlerrNA));
    EXPECT_EQ(MenuNames().size(), 8u);
    EXPECT_EQ(AddZantiq(), Value::Number(9));
    EXPECT_EQ(MenuNames().back(), "&Zantiq");
}

TEST_F(MenuTest, DeleteMenuRemovesItIgnoringCaseAndAccessKeys)
{
    ASSERT_EQ(AddZantiq("Help"), Value::Number(9));
    Arguments zantiq;
    // The same arguments serve both calls. The second finds no such menu and answers #VALUE!,
    // where xlfGetBar would answer #N/A.
    zantiq.Number(1).Text("ZANTIQ");
    EXPECT_EQ(Answer(xlfDeleteMenu, zantiq), Value::Boolean(true));
    EXPECT_EQ(MenuNames(), kWorksheetMenus);
    EXPECT_EQ(Answer(xlfDeleteMenu, zantiq), Value::Error(xlerrValue)) << "deleted already";

    // By position: the menus after it move one place to the left.
    Arguments first;
    // Zantiq is gone again, so the bar has nine menus here. Removing File leaves eight and moves
    // Help from 9 to 8.
    first.Number(1).Number(1);
    EXPECT_EQ(Answer(xlfDeleteMenu, first), Value::Boolean(true));
    EXPECT_EQ(MenuNames().front(), "&Edit");
    EXPECT_EQ(GetBar(std::move(Arguments().Number(1).Text("Help").Number(0))), Value::Number(8));

    struct Case {
        const char* what;
        Arguments arguments;
        Value expected;
    };
    // Position 9 was Help's until File was deleted and is now one past the end. "Edit" does exist,
    // so that case is refused for its third argument.
    Case cases[] = {
        {"past the menus", std::move(Arguments().Number(1).Number(9)), Value::Error(xlerrValue)},
        {"a submenu", std::move(Arguments().Number(1).Text("Edit").Text("Copy")), Value::Error(xlerrValue)},
        {"no such bar", std::move(Arguments().Number(3).Text("Edit")), Value::Error(xlerrValue)},
        {"a boolean menu", std::move(Arguments().Number(1).Boolean(false)), Value::Error(xlerrValue)},
    };
    for (Case& c : cases)
        EXPECT_EQ(Answer(xlfDeleteMenu, c.arguments), c.expected) << c.what;
    // None of the refused calls removed a menu.
    EXPECT_EQ(MenuNames().size(), 8u);
    int code = 0;
    Arguments one;
    one.Number(1);
    Answer(xlfDeleteMenu, one, &code);
    EXPECT_EQ(code, xlretInvCount);
}

TEST_F(MenuTest, ChoosingAnEntryRunsItsCommandFoundIgnoringCase)
{
    // Registered with a small "f" in "fit", while the menu's definition says fPolyCurveFit. The
    // command is found only if the host ignores case.
    RegisterCommand("fPolyCurvefit");
    ASSERT_EQ(AddZantiq("Help"), Value::Number(9));
    for (const char* entry : {"PolyCurveFit...", "&polycurvefit..."}) {
        // Cleared for each way of writing the entry, so that one recorded context means one run
        // for this choice.
        Log.contexts.clear();
        EXPECT_EQ(host.ChooseMenuEntry("ZANTIQ", entry), Value::Boolean(true)) << entry;
        EXPECT_EQ(Log.contexts, std::vector<host::CallContext>{host::CallContext::Command}) << entry;
    }
    EXPECT_TRUE(diagnostics.empty());

    struct Case {
        const char* menu;
        const char* entry;
        Value expected;
        const char* diagnostic;
    };
    // A menu or entry that is not found answers #N/A, and the entry's name needs its ellipsis. An
    // entry with nothing to run answers #VALUE!. An entry whose command was not registered, as
    // fCubicSplines here, answers #NAME?.
    const Case cases[] = {
        {"Zantiq Tools", "PolyCurveFit...", Value::Error(xlerrNA), "has no menu Zantiq Tools"},
        {"Zantiq", "PolyCurveFit", Value::Error(xlerrNA), "has no entry PolyCurveFit"},
        {"Zantiq", "-", Value::Error(xlerrValue), "a separator line runs nothing"},
        {"Zantiq", "About...", Value::Error(xlerrValue), "About... runs no command"},
        {"Zantiq", "CubicSplines...", Value::Error(xlerrName), "no command is registered as fCubicSplines"},
        {"File", "Open...", Value::Error(xlerrNA), "has no entry"},
    };
    for (const Case& c : cases) {
        diagnostics.clear();
        EXPECT_EQ(host.ChooseMenuEntry(c.menu, c.entry), c.expected) << c.menu << " > " << c.entry;
        ASSERT_EQ(diagnostics.size(), 1u) << c.menu << " > " << c.entry;
        EXPECT_NE(diagnostics[0].find(c.diagnostic), std::string::npos) << diagnostics[0];
    }
}

// A command whose use count has fallen to 0 runs no more, from its menu or
// by its name, and a function so unregistered is called no more.
TEST_F(MenuTest, ACommandNoLongerRegisteredIsRefused)
{
    RegisterCommand("fPolyCurvefit");
    double function = Register("TEST", "SHAPE", "RK", "ShapeOf").val.num;
    ASSERT_EQ(AddZantiq(), Value::Number(10));
    // Both were registered once, so a single xlfUnregister for each brings its use count to 0.
    for (double id : {host.FindRegistration("fPolyCurvefit")->id, function}) {
        XLOPER identifier = NumberValue(id);
        XLOPER* byId[] = {&identifier};
        ASSERT_EQ(Excel4v(xlfUnregister, nullptr, 1, byId), xlretSuccess);
    }
    // Whatever the registrations logged is dropped, so an entry found here later would come from
    // the refused calls.
    Log.contexts.clear();
    EXPECT_EQ(host.ChooseMenuEntry("Zantiq", "PolyCurveFit..."), Value::Error(xlerrName));
    EXPECT_EQ(host.RunCommand("fPolyCurveFit"), Value::Error(xlerrName));
    EXPECT_EQ(host.Call("ShapeOf", {Value::Number(1)}), Value::Error(xlerrName));
    EXPECT_TRUE(Log.contexts.empty()) << "the command did not run";
    EXPECT_EQ(Log.called, 0);
    // One diagnostic for each refused call, in calling order. The choice from the menu puts menu
    // and entry in front of the message. The command appears as the caller wrote it,
    // fPolyCurveFit, not as it was registered.
    ASSERT_EQ(diagnostics.size(), 3u);
    EXPECT_EQ(diagnostics[0], "Zantiq > PolyCurveFit...: fPolyCurveFit is no longer registered: its use count is 0");
    EXPECT_EQ(diagnostics[1], "fPolyCurveFit is no longer registered: its use count is 0");
    EXPECT_EQ(diagnostics[2], "ShapeOf is no longer registered: its use count is 0");
    EXPECT_NE(host.LoadedModule(), nullptr) << "unregistered from outside any call: the module stays";
}

// The bar as one line and an opened menu as a box, access keys stripped;
// the status-bar text of the entry highlighted.
TEST_F(MenuTest, DrawingsOfTheBarAndAnOpenedMenu)
{
    ASSERT_EQ(AddZantiq("Help"), Value::Number(9));
    EXPECT_EQ(host::DrawMenuBar(*host.FindBar(1)), "File  Edit  View  Insert  Format  Tools  Data  Window  Zantiq  Help");
    // Index 8 is menu position 9.
    const host::Menu& zantiq = host.FindBar(1)->menus[8];
    // The box fits its widest entry: PolyCurveFit... has 15 characters, and a space on either side
    // makes 17 dashes. The separator fills the whole inner width.
    EXPECT_EQ(host::DrawMenu(zantiq), "Zantiq\n"
                                      "+-----------------+\n"
                                      "| PolyCurveFit... |\n"
                                      "|-----------------|\n"
                                      "| CubicSplines... |\n"
                                      "| About...        |\n"
                                      "+-----------------+\n");
    // The second argument is an index into the entries from 0, unlike the positions in the
    // callbacks. The ">" replaces the left-hand space, so the width stays the same.
    EXPECT_EQ(host::DrawMenu(zantiq, 0), "Zantiq\n"
                                         "+-----------------+\n"
                                         "|>PolyCurveFit... |\n"
                                         "|-----------------|\n"
                                         "| CubicSplines... |\n"
                                         "| About...        |\n"
                                         "+-----------------+\n"
                                         "Status: n'th order polynomial fitting\n");

    // Shortcuts stand flush right, two spaces beyond the widest name: 16 characters of "Paste
    // Special...", 2 between, 6 of "Ctrl+C" and a space at each side make 26.
    host::Menu shortcuts{"&Edit", "", "", {{"&Copy", "", "Ctrl+C", "", ""}, {"Paste &Special...", "", "", "", ""}}};
    EXPECT_EQ(host::DrawMenu(shortcuts), "Edit\n"
                                         "+--------------------------+\n"
                                         "| Copy              Ctrl+C |\n"
                                         "| Paste Special...         |\n"
                                         "+--------------------------+\n");
}

}  // namespace
}  // namespace zantiq::testing
