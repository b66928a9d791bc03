// A document's defined names and the callbacks that find a model macro
// through one: xlfGetName, xlfLen, xlfMid, xlfEvaluate, and the protection
// that xlfGetDocument reads and xlcProtectDocument sets.
#include "sheet_fixture.h"

#include <stdexcept>

namespace zantiq::testing {
namespace {

using host::Area;

// A model's arguments: index 0, one parameter, x 0.
struct ModelCall {
    XLOPER index = NumberValue(0);
    XLOPER parameter = NumberValue(1);
    // The array points at `parameter` of this same object. Members are initialized in the order
    // declared, so `parameter` has to stay above `row`. A copied ModelCall would still point into
    // the original.
    XLOPER row = Row(parameter);
    XLOPER x = NumberValue(0);

    // Wraps one cell as a 1 by 1 array. It stores the cell's address, so the cell must outlive the
    // array.
    static XLOPER Row(XLOPER& cell)
    {
        XLOPER row = TypedValue(xltypeMulti);
        row.val.array.lparray = &cell;
        row.val.array.rows = 1;
        row.val.array.columns = 1;
        return row;
    }
};

// A C++ macro that answers `value`.
host::MacroFunction Constant(double value)
{
    // The arguments are ignored, so the number answered tells which macro ran.
    return [value](double, const std::vector<double>&, double) { return host::Value::Number(value); };
}

// Starts each test with two documents: a macro sheet holding two macros and a data document with
// two names. Tests call back as the add-in would and then check the documents directly through the
// two pointers.
class NamesTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        models = &host.workbook.OpenMacroSheet("MODELS.XLM");
        // The macros take cells of column A in the order they are added: Flat is R1C1 and Decay
        // R2C1. Expected definitions and references below depend on that order.
        models->AddFunctionMacro("Flat", Constant(1));
        models->AddFunctionMacro("Decay", Constant(2));
        // Opened last and so the active document, which is the one a leading "!" refers to in the
        // tests.
        data = &host.workbook.Open("DATA.CSV");
        // The definition is a formula that yields a text, so its quotes belong to it. Five is the
        // counterpart, a name that stands for a plain number.
        data->DefineName("CustomFitMacro", "=\"MODELS.XLM!Decay\"");
        data->DefineName("Five", "=5");
    }

    // Calls back with one text argument.
    int CallWithText(int function, XLOPER& result, const std::string& text)
    {
        // The counted text lives until this function returns, so it is there for the whole
        // callback but not afterwards.
        Counted argument(text);
        return Call(function, result, {&argument.value});
    }

    host::Document* models = nullptr;
    host::Document* data = nullptr;
};

TEST_F(NamesTest, NamesAreCheckedAsTheHostsDefineNameChecksThem)
{
    // The refused names are empty, start with a digit, read as a cell in either notation, are a
    // bare R or C, or hold a space or an operator. iv65536 is the last cell of a sheet with 256
    // columns and 65536 rows, and letter case does not save it.
    for (const char* bad : {"", "1st", "A1", "iv65536", "R1C1", "r", "C", "two words", "a-b"})
        EXPECT_THROW(data->DefineName(bad, "=1"), std::invalid_argument) << bad;
    // One character over the limit: 255 are accepted further down.
    EXPECT_THROW(data->DefineName(std::string(256, 'n'), "=1"), std::invalid_argument);
    // A definition must begin with "=", so a bare number or a quoted text is refused.
    for (const char* bad : {"", "5", "\"text\""})
        EXPECT_THROW(data->DefineName("Fine", bad), std::invalid_argument) << bad;
    // With its "=" this definition is 256 characters long.
    EXPECT_THROW(data->DefineName("Fine", "=" + std::string(255, '1')), std::invalid_argument);
    EXPECT_THROW(models->DefineName("decay", "=1"), std::invalid_argument) << "a macro's name";
    EXPECT_THROW(models->AddFunctionMacro("Flat", {}), std::invalid_argument);
    EXPECT_THROW(data->AddFunctionMacro("Model", Constant(0)),
                 std::invalid_argument)
        << "not a macro sheet";
    // Names and macros of a document share one set of names, ignoring case. A name may not take a
    // macro's, as above, nor a macro a name's, as here.
    models->DefineName("Named", "=1");
    EXPECT_THROW(models->AddFunctionMacro("NAMED", Constant(0)),
                 std::invalid_argument);

    const std::string longest(255, 'n');
    // These come close to references without being any: IW is one column past IV, and AB1C and
    // R1C1X go on after what looks like a cell.
    for (std::string good : {"_x", "\\back", "Rate.2", "AB1C", "R1C1X", "IW1", longest.c_str()}) {
        // Caught here so that a refusal reports the name concerned and the loop goes on to the
        // others.
        try {
            data->DefineName(good, "=1");
        } catch (const std::invalid_argument& refusal) {
            ADD_FAILURE() << good << ": " << refusal.what();
        }
    }
    data->DefineName("five", "=6");  // again, in other case: replaced
    EXPECT_EQ(data->Definition("FIVE"), "=6");
    // The fixture's "Five" and the "five" above are one name, so a single deletion removes it and
    // the second finds nothing.
    EXPECT_TRUE(data->DeleteName("Five"));
    EXPECT_FALSE(data->DeleteName("Five"));
    EXPECT_EQ(data->Definition("Five"), std::nullopt);
    EXPECT_EQ(models->Definition("decay"), "=R2C1") << "a macro's name stands for its cell";
}

TEST_F(NamesTest, GetNameAnswersTheDefinitionOfTheDocumentsName)
{
    XLOPER result;
    // The part before "!" selects the document, the active one when it is empty, and ignores case
    // like the name itself. An unknown document and an unknown name both answer #NAME?.
    struct Case {
        const char* name;
        std::string definition;  // empty: an error
        WORD error;
    } cases[] = {
        {"!CustomFitMacro", "=\"MODELS.XLM!Decay\"", 0},
        {"!customfitmacro", "=\"MODELS.XLM!Decay\"", 0},
        {"DATA.CSV!Five", "=5", 0},
        {"models.xlm!Flat", "=R1C1", 0},
        {"MODELS.XLM!CustomFitMacro", "", xlerrName},  // names are the document's own
        {"!Nothing", "", xlerrName},
        {"NOSUCH.CSV!Five", "", xlerrName},
        {"Five", "", xlerrName},  // without "!": the add-in's hidden names
    };
    for (const Case& c : cases) {
        ASSERT_EQ(CallWithText(xlfGetName, result, c.name), xlretSuccess) << c.name;
        if (c.definition.empty()) {
            EXPECT_EQ(result.xltype, xltypeErr) << c.name;
            EXPECT_EQ(result.val.err, c.error) << c.name;
        } else {
            EXPECT_EQ(TakeText(result), c.definition) << c.name;
        }
    }

    // 1 as the second argument gives the same definition as leaving it out, while 2 answers an
    // error.
    XLOPER number = NumberValue(1), two = NumberValue(2);
    Counted name("!Five");
    ASSERT_EQ(Call(xlfGetName, result, {&name.value, &number}), xlretSuccess);
    EXPECT_EQ(TakeText(result), "=5");
    ASSERT_EQ(Call(xlfGetName, result, {&name.value, &two}), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeErr);
    // An argument of the wrong type still returns xlretSuccess and carries its error in the
    // result. A wrong number of arguments shows in the return code instead.
    ASSERT_EQ(Call(xlfGetName, result, {&number}), xlretSuccess);
    EXPECT_EQ(result.val.err, xlerrValue);
    EXPECT_EQ(Call(xlfGetName, result, {}), xlretInvCount);
    EXPECT_EQ(Call(xlfGetName, result, {&name.value, &number, &number}), xlretInvCount);

    // Set on the document directly, so this check does not depend on xlcProtectDocument. The #N/A
    // differs from the #NAME? of a name that does not exist.
    data->isProtected = true;
    ASSERT_EQ(CallWithText(xlfGetName, result, "!CustomFitMacro"), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeErr);
    EXPECT_EQ(result.val.err, xlerrNA) << "a protected document's names are not read";
}

TEST_F(NamesTest, GetNameOfAHiddenNameAnswersItsRegisterIdentifier)
{
    XLOPER id = Register("/addins/TEST.XLL", "SHAPE", "RK", "ShapeOf");
    ASSERT_EQ(id.xltype, xltypeNum);
    XLOPER result;
    // Found in other letter case too. xlfGetName answers the identifier as a formula text with "="
    // in front, and xlfEvaluate answers it as a number.
    ASSERT_EQ(CallWithText(xlfGetName, result, "shapeof"), xlretSuccess);
    EXPECT_EQ(TakeText(result), "=" + host::GeneralText(id.val.num));
    ASSERT_EQ(CallWithText(xlfEvaluate, result, "ShapeOf"), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeNum);
    EXPECT_EQ(result.val.num, id.val.num);
}

TEST_F(NamesTest, LenAndMidCutTextsAsTheHostDoes)
{
    Counted text("=\"MODELS.XLM!Decay\""), empty("");
    XLOPER number = NumberValue(12.5), error = ErrorValue(xlerrNA), flag = BooleanValue(true);
    XLOPER result;
    // The text has 19 characters: "=", two quotes and the 16 of MODELS.XLM!Decay. A number or
    // boolean is measured by its text, so 12.5 and TRUE both give 4.
    struct LenCase {
        XLOPER* text;
        double length;
    } lengths[] = {{&text.value, 19}, {&empty.value, 0}, {&number, 4}, {&flag, 4}};
    for (const LenCase& c : lengths) {
        ASSERT_EQ(Call(xlfLen, result, {c.text}), xlretSuccess);
        ASSERT_EQ(result.xltype, xltypeNum);
        EXPECT_EQ(result.val.num, c.length);
    }
    ASSERT_EQ(Call(xlfLen, result, {&error}), xlretSuccess);
    EXPECT_EQ(result.val.err, xlerrNA) << "an error goes through";
    EXPECT_EQ(Call(xlfLen, result, {}), xlretInvCount);

    // Positions count from 1. Fractions are dropped first, so 3.9 and 1.9 cut one character at 3,
    // and 0.5 becomes 0, which is below 1. A start past the end gives an empty text, even at
    // 1e300, which no built-in integer type could hold.
    struct MidCase {
        double start, count;
        std::string part;  // "#" for #VALUE!
    } parts[] = {
        {3, 16, "MODELS.XLM!Decay"},  // what the add-in cuts: from 3, the length less 3
        {1, 2, "=\""},
        {3.9, 1.9, "M"},             // fractions dropped
        {19, 5, "\""},               // the rest
        {20, 1, ""},                 // past the end
        {1e300, 1, ""},
        {3, 0, ""},
        {0.5, 1, "#"},  // start below 1
        {-2, 1, "#"},
        {3, -1, "#"},  // what the add-in asks for a definition of 2 characters
    };
    for (const MidCase& c : parts) {
        XLOPER start = NumberValue(c.start), count = NumberValue(c.count);
        ASSERT_EQ(Call(xlfMid, result, {&text.value, &start, &count}), xlretSuccess);
        if (c.part == "#") {
            EXPECT_EQ(result.xltype, xltypeErr) << c.start << " " << c.count;
            EXPECT_EQ(result.val.err, xlerrValue);
        } else {
            EXPECT_EQ(TakeText(result), c.part) << c.start << " " << c.count;
        }
    }
    XLOPER start = NumberValue(1);
    // An error given as the start comes back as that same error, not as #VALUE!.
    ASSERT_EQ(Call(xlfMid, result, {&text.value, &error, &start}), xlretSuccess);
    EXPECT_EQ(result.val.err, xlerrNA);
    EXPECT_EQ(Call(xlfMid, result, {&text.value, &start}), xlretInvCount);
}

TEST_F(NamesTest, EvaluateAnswersNumbersAndReferences)
{
    host::Workbook& book = host.workbook;
    struct Case {
        const char* text;
        double number;                // when `areas` is empty and `error` 0
        std::uint32_t sheetId;        // of the reference
        // Each area is first row, last row, first column, last column, counted from 0: $A$1:$B$3
        // is {0, 2, 0, 1}.
        std::vector<Area> areas;
        WORD error;
    } cases[] = {
        {"5", 5, 0, {}, 0},
        {" =-1.5E3 ", -1500, 0, {}, 0},
        {"+0.25", 0.25, 0, {}, 0},
        {"MODELS.XLM!Decay", 0, models->sheetId, {{1, 1, 0, 0}}, 0},
        {"=models.xlm!flat", 0, models->sheetId, {{0, 0, 0, 0}}, 0},
        {"DATA.CSV!$A$1:$B$3", 0, data->sheetId, {{0, 2, 0, 1}}, 0},
        {"!B2", 0, data->sheetId, {{1, 1, 1, 1}}, 0},       // the active document's
        {"!C1,D4", 0, data->sheetId, {{0, 0, 2, 2}, {3, 3, 3, 3}}, 0},
        {"B2", 0, 0, {}, xlerrName},  // no "!": a hidden name, never the active sheet's cell
        {"$B$2", 0, 0, {}, xlerrValue},
        {"NOSUCH.CSV!A1", 0, 0, {}, xlerrRef},
        {"MODELS.XLM!Nothing", 0, 0, {}, xlerrValue},
        {"!Decay", 0, 0, {}, xlerrValue},  // DATA.CSV is active and has no such macro
        {"Decay", 0, 0, {}, xlerrName},
        {"1e999", 0, 0, {}, xlerrValue},
        {"inf", 0, 0, {}, xlerrName},
        {"1+1", 0, 0, {}, xlerrValue},
        {"", 0, 0, {}, xlerrValue},
    };
    XLOPER result;
    // The errors differ by what the text looks like. Something that reads as a name without "!"
    // answers #NAME?, "inf" included, and an unknown document answers #REF!. Other texts that
    // cannot be evaluated answer #VALUE!, among them 1e999, which is too large for a double.
    for (const Case& c : cases) {
        ASSERT_EQ(CallWithText(xlfEvaluate, result, c.text), xlretSuccess) << c.text;
        if (c.error != 0) {
            EXPECT_EQ(result.xltype, xltypeErr) << c.text;
            EXPECT_EQ(result.val.err, c.error) << c.text;
        } else if (c.areas.empty()) {
            ASSERT_EQ(result.xltype, xltypeNum) << c.text;
            EXPECT_EQ(result.val.num, c.number) << c.text;
        } else {
            ASSERT_EQ(result.xltype, xltypeRef) << c.text;
            EXPECT_EQ(result.val.mref.idSheet, c.sheetId) << c.text;
            EXPECT_EQ(AreasOf(result), c.areas) << c.text;
            // A reference comes with memory of the host. The count is exactly 1 because the
            // previous ones were freed, so the Free below is needed for the next round as well.
            EXPECT_EQ(host.OutstandingValues(), 1u);
            Free(result);
        }
    }
    // "!Decay" failed above while DATA.CSV was active. The same text now finds the macro, because
    // "!" follows the active document.
    book.Activate("MODELS.XLM");
    ASSERT_EQ(CallWithText(xlfEvaluate, result, "!Decay"), xlretSuccess);
    EXPECT_EQ(AreasOf(result), (std::vector<Area>{{1, 1, 0, 0}}));
    Free(result);

    XLOPER number = NumberValue(5);
    // A number is refused although the text "5" is evaluated.
    ASSERT_EQ(Call(xlfEvaluate, result, {&number}), xlretSuccess);
    EXPECT_EQ(result.val.err, xlerrValue);
    EXPECT_EQ(Call(xlfEvaluate, result, {}), xlretInvCount);
}

// A password set with the protection: only the same password, letter case
// and all, lifts it; without it the call answers FALSE, says why, and the
// document stays protected.  GET.DOCUMENT 6 tells a password protection.
TEST_F(NamesTest, OnlyTheRightPasswordLiftsAPasswordProtection)
{
    XLOPER seven = NumberValue(7), six = NumberValue(6), result;
    XLOPER no = BooleanValue(false), yes = BooleanValue(true), missing = TypedValue(xltypeMissing);
    Counted password("Secret"), lower("secret"), empty("");
    // Writes into the shared `result`, so a test has to read the result of an earlier call before
    // using this. An error answer counts as false.
    auto document = [&](XLOPER& type) {
        EXPECT_EQ(Call(xlfGetDocument, result, {&type}), xlretSuccess);
        return result.xltype == xltypeBool && result.val.xbool != 0;
    };
    // The password is the third argument, so a missing value has to hold the second place.
    ASSERT_EQ(Call(xlcProtectDocument, result, {&yes, &missing, &password.value}), xlretSuccess);
    EXPECT_EQ(result.val.xbool, 1);
    EXPECT_TRUE(document(seven));
    EXPECT_TRUE(document(six)) << "protected with a password";
    struct Attempt {
        const char* what;
        std::vector<XLOPER*> arguments;
    } refused[] = {
        {"no password", {&no}},
        {"an empty one", {&no, &missing, &empty.value}},
        {"another letter case", {&no, &missing, &lower.value}},
        {"objects and scenarios too", {&no, &no, &lower.value, &no, &no}},
    };
    // Each attempt must leave the protection standing, since the next one starts from it.
    for (const Attempt& attempt : refused) {
        diagnostics.clear();
        // A refused password is no failure of the call: it returns xlretSuccess with FALSE as its
        // result.
        ASSERT_EQ(Call(xlcProtectDocument, result, attempt.arguments), xlretSuccess) << attempt.what;
        EXPECT_EQ(result.xltype, xltypeBool) << attempt.what;
        EXPECT_EQ(result.val.xbool, 0) << attempt.what << ": refused";
        EXPECT_TRUE(data->isProtected) << attempt.what;
        ASSERT_EQ(diagnostics.size(), 1u) << attempt.what;
        EXPECT_NE(diagnostics[0].find("DATA.CSV is protected with a password"), std::string::npos) << diagnostics[0];
    }
    ASSERT_EQ(Call(xlcProtectDocument, result, {&no, &missing, &password.value}), xlretSuccess);
    EXPECT_EQ(result.val.xbool, 1);
    // Lifting the protection also ends what type 6 reports, so both types answer FALSE.
    EXPECT_FALSE(document(seven));
    EXPECT_FALSE(document(six));

    // Protected without a password, FALSE alone lifts it; 6 answers FALSE.
    ASSERT_EQ(Call(xlcProtectDocument, result, {}), xlretSuccess);
    // Called without arguments, xlcProtectDocument protects the document without a password, so 7
    // answers TRUE and 6 FALSE.
    EXPECT_TRUE(document(seven));
    EXPECT_FALSE(document(six));
    ASSERT_EQ(Call(xlcProtectDocument, result, {&no}), xlretSuccess);
    EXPECT_EQ(result.val.xbool, 1);
    EXPECT_FALSE(document(seven));
}

TEST_F(NamesTest, ProtectionIsReadAndSetOnTheDocument)
{
    XLOPER seven = NumberValue(7), result;
    Counted models_name("models.xlm"), unknown("NOSUCH.CSV");
    // Takes the whole argument list, so that a test can also name a document other than the active
    // one. A result that is no boolean fails here and counts as not protected.
    auto protectedNow = [&](std::vector<XLOPER*> arguments) {
        EXPECT_EQ(Call(xlfGetDocument, result, arguments), xlretSuccess);
        EXPECT_EQ(result.xltype, xltypeBool);
        return result.xltype == xltypeBool && result.val.xbool != 0;
    };
    EXPECT_FALSE(protectedNow({&seven}));

    XLOPER no = BooleanValue(false), yes = BooleanValue(true), missing = TypedValue(xltypeMissing);
    Counted password("secret");
    // The steps build on each other, and the state switches at each one. Leaving out the first
    // argument, or passing it as missing, protects the document.
    struct Step {
        std::vector<XLOPER*> arguments;
        bool protects;
    } steps[] = {
        {{}, true},
        {{&no}, false},
        {{&yes, &missing, &password.value}, true},
        {{&no, &no, &password.value, &no, &no}, false},
        {{&missing}, true},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(Call(xlcProtectDocument, result, step.arguments), xlretSuccess);
        EXPECT_EQ(result.xltype, xltypeBool);
        EXPECT_EQ(result.val.xbool, 1);
        // Checked through the callback and on the document itself, so the two cannot drift apart
        // unnoticed.
        EXPECT_EQ(protectedNow({&seven}), step.protects);
        EXPECT_EQ(data->isProtected, step.protects);
    }
    EXPECT_FALSE(protectedNow({&seven, &models_name.value})) << "only the active document changed";

    XLOPER five = NumberValue(5);
    // A document type other than the two used above, an unknown document and a missing type: all
    // three answer #VALUE! as a result of a successful call.
    for (auto arguments : std::vector<std::vector<XLOPER*>>{{&five}, {&seven, &unknown.value}, {&missing}}) {
        ASSERT_EQ(Call(xlfGetDocument, result, arguments), xlretSuccess);
        EXPECT_EQ(result.xltype, xltypeErr);
        EXPECT_EQ(result.val.err, xlerrValue);
    }
    ASSERT_EQ(Call(xlcProtectDocument, result, {&password.value}), xlretSuccess);
    EXPECT_EQ(result.val.err, xlerrValue) << "contents that read as no boolean";
    EXPECT_EQ(Call(xlfGetDocument, result, {}), xlretInvCount);

    // Once both documents are closed there is no active one. Protecting then answers FALSE and
    // reading the protection an error. `data` and `models` must not be used from here on.
    host.workbook.Close("DATA.CSV");
    host.workbook.Close("MODELS.XLM");
    ASSERT_EQ(Call(xlcProtectDocument, result, {}), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeBool);
    EXPECT_EQ(result.val.xbool, 0) << "no document to protect";
    ASSERT_EQ(Call(xlfGetDocument, result, {&seven}), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeErr);
}

// The custom fit's road to its model: lift the protection, read the name's
// definition, cut the quotes away, evaluate the rest, protect again, call.
TEST_F(NamesTest, TheModelIsFoundThroughItsDefinedName)
{
    // The definitions that lead to a macro name it in either letter case or give its cell: $A$1 is
    // Flat. "=5" fails at the cut, since its length 2 less 3 is a negative count. "Decay" without
    // a sheet is looked up as a hidden name and not found.
    struct Case {
        const char* definition;
        bool found;
        double answer;  // of the macro found
    } cases[] = {{"=\"MODELS.XLM!Decay\"", true, 2}, {"=\"models.xlm!flat\"", true, 1}, {"=5", false, 0},
                 {"=\"MODELS.XLM!$A$1\"", true, 1}, {"=\"Decay\"", false, 0}};
    for (const Case& c : cases) {
        data->DefineName("CustomFitMacro", c.definition);
        // Protected again for each case, because the names of a protected document cannot be read:
        // the protection has to be lifted before xlfGetName is called.
        data->isProtected = true;
        XLOPER seven = NumberValue(7), no = BooleanValue(false), yes = BooleanValue(true), result;
        Counted sheet("DATA.CSV"), name("!CustomFitMacro");
        ASSERT_EQ(Call(xlfGetDocument, result, {&seven, &sheet.value}), xlretSuccess);
        ASSERT_EQ(result.xltype, xltypeBool);
        ASSERT_EQ(result.val.xbool, 1);
        ASSERT_EQ(Call(xlcProtectDocument, result, {&no}), xlretSuccess);

        XLOPER definition, length, cut, reference;
        ASSERT_EQ(Call(xlfGetName, definition, {&name.value}), xlretSuccess);
        ASSERT_EQ(definition.xltype, xltypeStr) << c.definition;
        ASSERT_EQ(Call(xlfLen, length, {&definition}), xlretSuccess);
        ASSERT_EQ(length.xltype, xltypeNum);
        // Start 3 skips the "=" and the opening quote, and the length less 3 also leaves out the
        // closing one. For the first definition that is 19 - 3 = 16 characters, MODELS.XLM!Decay.
        XLOPER three = NumberValue(3), count = NumberValue(length.val.num - 3);
        ASSERT_EQ(Call(xlfMid, cut, {&definition, &three, &count}), xlretSuccess);
        ASSERT_EQ(Call(xlfEvaluate, reference, {&cut}), xlretSuccess);
        // Freed after the evaluation, which is the last call to use `cut`.
        XLOPER* texts[] = {&definition, &cut};
        Excel4v(xlFree, nullptr, 2, texts);
        ASSERT_EQ(Call(xlcProtectDocument, result, {&yes}), xlretSuccess);
        EXPECT_TRUE(data->isProtected);

        ASSERT_EQ(reference.xltype == xltypeRef, c.found) << c.definition;
        if (!c.found)
            continue;
        ModelCall call;
        // The reference to the macro's cell goes first and the model's own arguments follow. It is
        // freed after this call, not together with the texts above.
        ASSERT_EQ(Call(xlUDF, result, {&reference, &call.index, &call.row, &call.x}), xlretSuccess);
        EXPECT_EQ(result.xltype, xltypeNum);
        EXPECT_EQ(result.val.num, c.answer) << c.definition;
        Free(reference);
    }
    // Decay was found once, Flat once by name and once by its cell. The two definitions that lead
    // nowhere called neither.
    EXPECT_EQ(models->FindMacro("Decay")->calls, 1u);
    EXPECT_EQ(models->FindMacro("Flat")->calls, 2u);
}

}  // namespace
}  // namespace zantiq::testing
