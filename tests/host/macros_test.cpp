// Function macros of a macro sheet and xlUDF: formula macros read by
// muparser, C++ macros, the references xlfEvaluate gives for them, the
// answers and errors of a call, and the count of calls.
#include "sheet_fixture.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zantiq::testing {
namespace {

using host::Value;

// The three arguments of a model macro, in records the test owns.
struct ModelArguments {
    // Builds the model's three arguments: index and x as plain numbers, the parameters as an array
    // of one row with one column each. With {2, 0.5, 1} the row is 1 x 3 and its cells lie in this
    // object's own vector.
    ModelArguments(double index, std::vector<double> parameters, double x)
        : index(NumberValue(index)), x(NumberValue(x))
    {
        for (double parameter : parameters)
            cells.push_back(NumberValue(parameter));
        row.xltype = xltypeMulti;
        // Must come after the loop, as each push_back may move the vector's storage and would
        // leave a pointer taken earlier dangling. A copy of this struct has a row that still
        // points into the source's cells, so whoever copies it must set lparray again.
        row.val.array.lparray = cells.data();
        row.val.array.rows = 1;
        row.val.array.columns = static_cast<WORD>(cells.size());
    }
    XLOPER index;
    // Storage that row.val.array.lparray points into; it may not grow, nor die, while the row is
    // in use. Overwriting an element in place is fine and is seen through the row.
    std::vector<XLOPER> cells;
    XLOPER row{};
    XLOPER x;
};

// Fixture with one macro sheet, MODELS.XLM, and one ordinary document, DATA.CSV. Macros are added
// to the first; the helpers go through the callbacks an add-in would use, xlfEvaluate for the
// reference and xlUDF for the call.
class MacrosTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        // A skip in SetUp also keeps GoogleTest from running the test body, so no test sees models
        // while it is still null.
        if (!host::FormulaMacrosAvailable())
            GTEST_SKIP() << "this build of the host reads no formula macros";
        models = &host.workbook.OpenMacroSheet("MODELS.XLM");
        // Opened after the macro sheet, so it is the active document when a test begins. That is
        // why the helpers qualify each macro name with its sheet, and why a reference to the
        // active sheet finds no macro at first.
        host.workbook.Open("DATA.CSV");
    }

    // The reference xlfEvaluate gives for `text`; the test frees it.
    XLOPER Reference(const std::string& text)
    {
        Counted argument(text);
        XLOPER reference;
        // The checks here don't stop the helper: a wrong answer is reported and still returned,
        // and the test goes on with it.
        EXPECT_EQ(Call(xlfEvaluate, reference, {&argument.value}), xlretSuccess);
        EXPECT_EQ(reference.xltype, xltypeRef) << text;
        return reference;
    }

    // xlUDF of the macro `name` with a model's arguments: the code, the
    // answer in `result`.
    int CallMacro(const std::string& name, XLOPER& result, const ModelArguments& arguments)
    {
        // Looked up anew on each call, so the macro is found through its name. Tests that must
        // show a reference outlasting a change keep their own and call xlUDF directly.
        XLOPER reference = Reference("MODELS.XLM!" + name);
        // Call takes pointers to records that aren't const, so the const arguments are copied
        // first.
        ModelArguments copy = arguments;
        // The copied row still points at the caller's cells; this turns it to the copy's own.
        copy.row.val.array.lparray = copy.cells.data();
        int code = Call(xlUDF, result, {&reference, &copy.index, &copy.row, &copy.x});
        // Only the reference is released here. The result stays with the caller, who must free it
        // when it holds memory, as a text or an array does.
        Free(reference);
        return code;
    }

    // The number a call answers; NaN, with a failure, for anything else.
    double Evaluated(const std::string& name, const ModelArguments& arguments)
    {
        XLOPER result;
        EXPECT_EQ(CallMacro(name, result, arguments), xlretSuccess);
        // The type is checked before val.num is read, since val is a union. An unexpected answer
        // is freed before NaN is returned; a number holds no memory and needs no Free.
        if (result.xltype != xltypeNum) {
            ADD_FAILURE() << name << " answered type " << result.xltype;
            Free(result);
            return std::nan("");
        }
        return result.val.num;
    }

    // The record of the last xlUDF callback.
    host::CallRecord LastUdfCall() const
    {
        // Searches from the newest record back, because other callbacks may have been made since
        // the xlUDF call, and the last record need not be the one wanted.
        for (auto call = host.Calls().rbegin(); call != host.Calls().rend(); ++call) {
            if (call->function == xlUDF)
                return *call;
        }
        ADD_FAILURE() << "no xlUDF call";
        return {};
    }

    // Points at the document the workbook holds; set in SetUp and not owned here.
    host::Document* models = nullptr;
};

// Each case adds its formula under the same name and so replaces the one before. Worked cases: "i
// + 10*x" with i = 4 and x = 3 gives 34; "p10 - p1" gives 10 - 1 = 9, which fails if p10 is read
// as p1 and a 0; "sum(i, x, p1)" gives 1 + 3 + 2 = 6.
TEST_F(MacrosTest, FormulaMacrosAnswerTheirValue)
{
    struct Case {
        const char* formula;
        double index;
        std::vector<double> parameters;
        double x;
        double expected;
    } cases[] = {
        {"p1*exp(-p2*x)+p3", 0, {2, 0.5, 1}, 2, 2 * std::exp(-1.0) + 1},
        {"i + 10*x", 4, {7}, 3, 34},                  // parameters the formula does not name
        {"p2", 0, {1, 8}, 0, 8},
        {"p10 - p1", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 9},
        {"_pi*x^2", 0, {1}, 2, 4 * 3.14159265358979323846},
        {"x > 1 ? p1 : -p1", 0, {3}, 2, 3},
        {"sum(i, x, p1)", 1, {2}, 3, 6},
    };
    for (const Case& c : cases) {
        models->AddFormulaMacro("Model", c.formula);
        // The tolerance is relative for large values and absolute near zero: for 34 it is 35e-12.
        EXPECT_NEAR(Evaluated("Model", {c.index, c.parameters, c.x}), c.expected, 1e-12 * (1 + std::fabs(c.expected)))
            << c.formula;
    }
}

TEST_F(MacrosTest, ThePiAndEConstantsAreTheNearestDoubles)
{
    struct Case {
        const char* formula;
        double expected;
    } cases[] = {
        {"_pi", std::numbers::pi},
        {"pi", std::numbers::pi},
        {"_e", std::numbers::e},
        {"sin(_pi)", std::sin(std::numbers::pi)},  // 1.2e-16, not a 13-digit pi's 7.9e-13
        {"2*_pi*x/12", 2 * std::numbers::pi * 3 / 12},
    };
    for (const Case& c : cases) {
        models->AddFormulaMacro("Model", c.formula);
        // Compared exactly, not within a tolerance, as a constant off by its last bit must fail.
        // The expected products are written in the formula's own order so that they round alike:
        // with x = 3, 2*_pi*x/12 is pi/2.
        EXPECT_EQ(Evaluated("Model", {0, {1}, 3}), c.expected) << c.formula;
    }
}

// A formula's parameters are p1 up to the highest pk it names, each named
// once or more, in any order.
TEST_F(MacrosTest, TheParametersAreP1UpToTheHighestNamed)
{
    // The count is the highest number named, not how many names occur: "p3*x" needs 3 though p1
    // and p2 are absent. "p256 + p9" has the highest first, and would give 9 if the names were
    // compared as text.
    struct Case {
        const char* formula;
        std::size_t parameters;
    } cases[] = {
        {"i + x", 0}, {"p3*x", 3}, {"p10 - p1 + p10", 10}, {"p2*p1", 2}, {"p256 + p9", 256},
    };
    for (const Case& c : cases) {
        host::Macro& macro = models->AddFormulaMacro("Model", c.formula);
        EXPECT_EQ(host::ParametersUsed(*macro.compiled), c.parameters) << c.formula;
    }
}

// Positions count from 0, and the caret stands under the offending character of a formula indented
// by two spaces. For "p1*y" the position is 3, so five spaces precede the caret; for the missing
// parenthesis it stands just past the last character. The case with two results compiles in
// muparser and is refused by a message of the host's own.
TEST_F(MacrosTest, AFormulaMuparserRefusesIsNamedWithItsPosition)
{
    struct Case {
        const char* formula;
        std::string message;
    } cases[] = {
        {"p1*exp(-p2*x", "Decay: muparser refuses the formula: Missing parenthesis\n  p1*exp(-p2*x\n              ^"},
        {"p1*y", "Decay: muparser refuses the formula: Unexpected token \"y\" found at position 3.\n  p1*y\n     ^"},
        {"P1*x", "Decay: muparser refuses the formula: Unexpected token \"P1\" found at position 0.\n  P1*x\n  ^"},
        {"p0+x", "Decay: muparser refuses the formula: Unexpected token \"p0\" found at position 0.\n  p0+x\n  ^"},
        {"", "Decay: muparser refuses the formula: Expression is empty."},
        {"p1, p2", "Decay: the formula \"p1, p2\" gives 2 results, a macro answers one"},
        // Names where no name may stand, refused or bound.
        {"p1 y", "Decay: muparser refuses the formula: Unexpected token \"y\" found at position 3.\n  p1 y\n     ^"},
        {"p1 p2", "Decay: muparser refuses the formula: "
         "Unexpected variable \"p2\" found at position 3\n  p1 p2\n     ^"},
        {"p2 p2", "Decay: muparser refuses the formula: "
         "Unexpected variable \"p2\" found at position 3\n  p2 p2\n     ^"},
        {"x p300", "Decay: muparser refuses the formula: "
         "Unexpected token \"p300\" found at position 2.\n  x p300\n    ^"},
        {"p256 x", "Decay: muparser refuses the formula: "
         "Unexpected variable \"x\" found at position 5\n  p256 x\n       ^"},
        // Names no parameter has: a leading zero, past p256, other letters.
        {"p01*x", "Decay: muparser refuses the formula: Unexpected token \"p01\" found at position 0.\n  p01*x\n  ^"},
        {"p1+p257", "Decay: muparser refuses the formula: "
         "Unexpected token \"p257\" found at position 3.\n  p1+p257\n     ^"},
        {"p2+sin", "Decay: muparser refuses the formula: "
         "Unexpected token \"sin\" found at position 3.\n  p2+sin\n     ^"},
        {"p1+p_1", "Decay: muparser refuses the formula: "
         "Unexpected token \"p_1\" found at position 3.\n  p1+p_1\n     ^"},
    };
    // A valid macro is put in place first, so that each refused formula is an attempt to replace
    // it and the checks after the loop can show that it survived.
    models->AddFormulaMacro("Decay", "p1*exp(-p2*x)");
    for (const Case& c : cases) {
        try {
            models->AddFormulaMacro("Decay", c.formula);
            ADD_FAILURE() << "accepted: " << c.formula;
        } catch (const std::invalid_argument& refusal) {
            EXPECT_EQ(refusal.what(), c.message);
        }
    }
    // Found as "decay" though added as "Decay": names match whatever their case.
    EXPECT_EQ(models->FindMacro("decay")->formula, "p1*exp(-p2*x)") << "the macro stays as it was";
    // The compiled formula has survived too, not just its text: 3*exp(-0*5) = 3.
    EXPECT_EQ(Evaluated("Decay", {0, {3, 0}, 5}), 3);
    // The formula itself is valid, so the refusal can only come from the document, which is no
    // macro sheet.
    EXPECT_THROW(host.workbook.Find("DATA.CSV")->AddFormulaMacro("Model", "x"), std::invalid_argument);
}

TEST_F(MacrosTest, AFormulaLongerThanAFormulaMayBeIsRefusedByItsLength)
{
    // 1024 characters are read; past them nothing reaches muparser, whose
    // refusal of a long token would not fit its message buffer.
    std::string longest = "p1";
    // Starts at 2 characters and grows by 2, so it ends at exactly 1024 with 511 times "+x". With
    // p1 = 1 and x = 2 the value is 1 + 511*2 = 1023.
    while (longest.size() < 1024)
        longest += "+x";
    models->AddFormulaMacro("Long", longest);
    EXPECT_EQ(Evaluated("Long", {0, {1}, 2}), 1 + 511 * 2);
    // Each formula is also bad in some other way, such as a trailing operator, an open quote or an
    // unknown name, so a message about length shows that the length is tested first. The first
    // case is one character past the limit; the counts in the others include the prefix, as in 3 +
    // 3000 = 3003.
    struct Case {
        std::string formula;
        std::string message;
    } cases[] = {
        {longest + "+", "Long: the formula has 1025 characters, more than the 1024 a formula may have"},
        {"\"" + std::string(3000, 'a'), "Long: the formula has 3001 characters, more than the 1024 a formula may have"},
        {"p1*" + std::string(3000, 'a'), "Long: the formula has 3003 characters, more than the 1024 a formula may have"},
        {"p1*x+" + std::string(3000, '1') + "a",
         "Long: the formula has 3006 characters, more than the 1024 a formula may have"},
    };
    for (const Case& c : cases) {
        try {
            models->AddFormulaMacro("Long", c.formula);
            // Only the start is printed, as the formulas run to thousands of characters.
            ADD_FAILURE() << "accepted: " << c.formula.substr(0, 20);
        } catch (const std::invalid_argument& refusal) {
            EXPECT_EQ(refusal.what(), c.message);
        }
    }
    // A long token within the limit is named in full.
    try {
        // 1003 characters, under the limit, so this one does reach muparser and its message has to
        // carry the whole name.
        models->AddFormulaMacro("Long", "p1*" + std::string(1000, 'a'));
        ADD_FAILURE() << "accepted a name of 1000 letters";
    } catch (const std::invalid_argument& refusal) {
        EXPECT_NE(std::string(refusal.what()).find(std::string(1000, 'a')), std::string::npos) << refusal.what();
    }
}

TEST_F(MacrosTest, ResultsThatAreNotFiniteAnswerNumErrors)
{
    XLOPER result;
    // With p1 = 1 and x = 0 these give NaN, an infinity by division, an infinity by overflow and
    // minus infinity. The call still returns xlretSuccess: the error is the macro's answer, not a
    // failure of the callback.
    for (const char* formula : {"sqrt(-p1)", "p1/x", "exp(1000*p1)", "ln(x)"}) {
        models->AddFormulaMacro("Model", formula);
        ASSERT_EQ(CallMacro("Model", result, {0, {1}, 0}), xlretSuccess) << formula;
        EXPECT_EQ(result.xltype, xltypeErr) << formula;
        EXPECT_EQ(result.val.err, xlerrNum) << formula;
    }
    // Replaces the formula macro of the same name, to show that an infinity from a C++ macro is
    // turned into the same error.
    models->AddFunctionMacro("Model",
                             [](double, const std::vector<double>&, double) { return Value::Number(INFINITY); });
    ASSERT_EQ(CallMacro("Model", result, {0, {1}, 0}), xlretSuccess);
    EXPECT_EQ(result.val.err, xlerrNum);
}

TEST_F(MacrosTest, CppMacrosSeeTheModelsArgumentsAndAnswerAnyValue)
{
    // Starting values that differ from the arguments passed, so a macro that was not run can't
    // pass the checks.
    double seenIndex = -1, seenX = -1;
    std::vector<double> seenParameters;
    // Captures the test's locals by reference, so the macro may be called only while this test
    // body runs.
    models->AddFunctionMacro("Seen", [&](double index, const std::vector<double>& parameters, double x) {
        seenIndex = index;
        seenParameters = parameters;
        seenX = x;
        return Value::Number(index + x);
    });
    EXPECT_EQ(Evaluated("Seen", {4, {1.5, -2, 3}, 0.25}), 4.25);
    EXPECT_EQ(seenIndex, 4);
    EXPECT_EQ(seenParameters, (std::vector<double>{1.5, -2, 3}));
    EXPECT_EQ(seenX, 0.25);

    Value answer;
    // Reads answer at the time of each call, so the cases below only assign a new value and
    // needn't add the macro again.
    models->AddFunctionMacro("Any", [&](double, const std::vector<double>&, double) { return answer; });
    XLOPER result;
    answer = Value::Text("not a number");
    ASSERT_EQ(CallMacro("Any", result, {0, {1}, 0}), xlretSuccess);
    EXPECT_EQ(TakeText(result), "not a number");
    // A counted string keeps its length in one byte, so 255 characters is the most it can hold.
    // 256 must give an error rather than a cut text.
    answer = Value::Text(std::string(256, 't'));
    ASSERT_EQ(CallMacro("Any", result, {0, {1}, 0}), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeErr) << "a text longer than a counted string";
    answer = Value::Array(1, 2, {Value::Number(1), Value::Text("two")});
    ASSERT_EQ(CallMacro("Any", result, {0, {1}, 0}), xlretSuccess);
    ASSERT_EQ(result.xltype, xltypeMulti);
    EXPECT_EQ(result.val.array.lparray[0].val.num, 1);
    EXPECT_EQ(host::CountedText(result.val.array.lparray[1].val.str), "two");
    // Just the array is outstanding: the text answered earlier and the references CallMacro looked
    // up have been given back. The array's elements, with the text in them, are read before Free
    // releases it.
    EXPECT_EQ(host.OutstandingValues(), 1u);
    Free(result);
    struct Plain {
        Value answer;
        WORD type;
    } plains[] = {{Value::Boolean(true), xltypeBool}, {Value::Error(xlerrDiv0), xltypeErr}, {Value(), xltypeNil}};
    for (const Plain& plain : plains) {
        answer = plain.answer;
        ASSERT_EQ(CallMacro("Any", result, {0, {1}, 0}), xlretSuccess);
        EXPECT_EQ(result.xltype, plain.type);
    }

    models->AddFunctionMacro("Throws", [](double, const std::vector<double>&, double) -> Value {
        throw std::runtime_error("the model broke");
    });
    // An exception from a macro must not pass through the callback to the caller. It becomes a
    // failed call, and its message is kept in the call's record.
    EXPECT_EQ(CallMacro("Throws", result, {0, {1}, 0}), xlretFailed);
    EXPECT_EQ(LastUdfCall().why, "the host failed: the model broke");
}

TEST_F(MacrosTest, CallsAreCountedAndWrongArgumentsAnswerValueErrors)
{
    // The reference to the macro is kept to read its count of calls, which direct calls through
    // xlUDF raise.
    host::Macro& decay = models->AddFormulaMacro("Decay", "p1*exp(-p2*x)");
    XLOPER reference = Reference("MODELS.XLM!Decay");
    ModelArguments good(0, {2, 0}, 1), oneParameter(0, {2}, 1);
    Counted text("1");
    XLOPER number = NumberValue(1), result;
    // Shares good's two cells and differs only in shape, 2 x 1 instead of 1 x 2, so the refusal
    // can't be due to the values.
    XLOPER column = good.row;
    column.val.array.rows = 2;
    column.val.array.columns = 1;
    ModelArguments withText(0, {2, 0}, 1);
    // Copies the record but not the string it points to, so text must outlive withText. The row
    // sees the change because it points into these cells.
    withText.cells[1] = text.value;

    EXPECT_EQ(Call(xlUDF, result, {&reference, &good.index, &good.row, &good.x}), xlretSuccess);
    EXPECT_EQ(result.val.num, 2);
    // Each list has a valid macro reference first, so the macro is found and only what follows is
    // wrong: first the number of arguments, then the type or shape of one of them, then too few
    // parameters for the formula.
    std::vector<std::vector<XLOPER*>> wrong = {
        {&reference},
        {&reference, &good.index, &good.row},
        {&reference, &good.index, &good.row, &good.x, &good.x},
        {&reference, &text.value, &good.row, &good.x},
        {&reference, &good.index, &number, &good.x},
        {&reference, &good.index, &column, &good.x},
        {&reference, &good.index, &withText.row, &good.x},
        {&reference, &good.index, &good.row, &text.value},
        {&reference, &oneParameter.index, &oneParameter.row, &oneParameter.x},  // p2 has no value
    };
    for (std::size_t i = 0; i < wrong.size(); ++i) {
        // xlUDF itself succeeds here; the fault in the arguments shows up as a #VALUE! answer.
        ASSERT_EQ(Call(xlUDF, result, wrong[i]), xlretSuccess) << "case " << i;
        EXPECT_EQ(result.xltype, xltypeErr) << "case " << i;
        EXPECT_EQ(result.val.err, xlerrValue) << "case " << i;
    }
    // One good call and nine wrong ones make 10: a call counts once its macro is found, even if
    // its arguments are then refused.
    EXPECT_EQ(decay.calls, 1 + wrong.size()) << "every call that reached the macro";
    Free(reference);

    // References that address no macro: the call is not made.
    RefRecord empty(models->sheetId, {{5, 5, 0, 0}}), cellB1(models->sheetId, {{0, 0, 1, 1}}),
        twoCells(models->sheetId, {{0, 1, 0, 0}}), closed(12345, {{0, 0, 0, 0}});
    XLOPER active = SheetRef(0, 0, 0, 0);  // A1 of DATA.CSV, which holds no macro
    // An area lists first row, last row, first column, last column, so twoCells is A1:A2. It
    // covers Decay's cell but is still refused, since a macro's reference must be a single cell.
    // The last two records are no references at all, and the last one gives the reason checked
    // after the loop.
    for (XLOPER* bad : {&empty.value, &cellB1.value, &twoCells.value, &closed.value, &active, &number, &text.value}) {
        EXPECT_EQ(Call(xlUDF, result, {bad, &good.index, &good.row, &good.x}), xlretFailed);
        EXPECT_EQ(result.xltype, xltypeErr);
    }
    EXPECT_EQ(LastUdfCall().why, "the first argument is not the reference of a macro");
    // With no argument at all there is nothing to look up, so the count of arguments is refused by
    // the callback itself, unlike a lone macro reference above.
    EXPECT_EQ(Call(xlUDF, result, {}), xlretInvCount);
    EXPECT_EQ(decay.calls, 1 + wrong.size());

    // The record in active names no sheet and is resolved when the call is made. The same record
    // that failed above therefore finds Decay once MODELS.XLM is active.
    host.workbook.Activate("MODELS.XLM");
    EXPECT_EQ(Call(xlUDF, result, {&active, &good.index, &good.row, &good.x}), xlretSuccess)
        << "A1 of the active macro sheet holds Decay";
    EXPECT_EQ(result.val.num, 2);
    EXPECT_EQ(decay.calls, 2 + wrong.size());
}

TEST_F(MacrosTest, AMacroReplacedKeepsItsCellAndItsReference)
{
    // Takes the first row, so that Model lands in the second and its area {1, 1, 0, 0} can't be
    // mistaken for a default of zeros.
    models->AddFormulaMacro("First", "1");
    models->AddFormulaMacro("Model", "p1");
    XLOPER reference = Reference("MODELS.XLM!Model");
    EXPECT_EQ(AreasOf(reference), (std::vector<host::Area>{{1, 1, 0, 0}}));
    ModelArguments arguments(0, {5}, 0);
    XLOPER result;
    EXPECT_EQ(Call(xlUDF, result, {&reference, &arguments.index, &arguments.row, &arguments.x}), xlretSuccess);
    EXPECT_EQ(result.val.num, 5);
    // Another case of the name and another kind of macro, yet it replaces Model instead of adding
    // a third. The reference taken before addresses the cell, so it now runs the new macro and
    // answers -5.
    models->AddFunctionMacro("MODEL",
                             [](double, const std::vector<double>& p, double) { return Value::Number(-p[0]); });
    EXPECT_EQ(Call(xlUDF, result, {&reference, &arguments.index, &arguments.row, &arguments.x}), xlretSuccess);
    EXPECT_EQ(result.val.num, -5);
    EXPECT_EQ(models->Macros().size(), 2u);
    Free(reference);
}

// A macro lives in its cell: xlSet over the cell replaces it, as the real
// host would, and xlUDF of its reference then fails as for a cell that holds
// no macro.  The name still refers to the cell; a macro of that name goes
// back into it.
TEST_F(MacrosTest, WritingOverTheMacrosCellReplacesTheMacro)
{
    models->AddFormulaMacro("First", "1");
    models->AddFormulaMacro("Model", "p1*2");
    EXPECT_EQ(models->Cell(1, 0), Value::Text("=p1*2")) << "the cell reads as the macro's formula";
    ModelArguments arguments(0, {5}, 0);
    EXPECT_EQ(Evaluated("Model", arguments), 10);

    RefRecord cell(models->sheetId, {{1, 1, 0, 0}});
    XLOPER number = NumberValue(7), result;
    ASSERT_EQ(Call(xlSet, result, {&cell.value, &number}), xlretSuccess);
    EXPECT_EQ(models->Cell(1, 0), Value::Number(7));
    EXPECT_EQ(models->MacroAt(1, 0), nullptr);
    // CallMacro still gets a reference, as the name resolves to its cell; it is the xlUDF call
    // that fails. The reason differs from the one given for an argument that is no reference.
    EXPECT_EQ(CallMacro("Model", result, arguments), xlretFailed) << "no macro in the cell";
    EXPECT_EQ(LastUdfCall().why, "the reference addresses no macro");
    EXPECT_EQ(Evaluated("First", arguments), 1) << "the other macro is untouched";

    // Clearing the cell of the first does the same.
    RefRecord first(models->sheetId, {{0, 0, 0, 0}});
    // xlSet without a value clears the cell, and the macro goes with it.
    ASSERT_EQ(Call(xlSet, result, {&first.value}), xlretSuccess);
    EXPECT_EQ(CallMacro("First", result, arguments), xlretFailed);

    // A new macro takes the next empty cell after the last macro's; one of
    // an old name goes back into its cell.
    EXPECT_EQ(models->AddFormulaMacro("Third", "3").row, 2);
    // The cell holds the number 7 by now, and the macro is written over it. Third went to row 2
    // although row 0 had been cleared, so rows of old macros are not handed to new names.
    EXPECT_EQ(models->AddFormulaMacro("Model", "p1*3").row, 1);
    EXPECT_EQ(Evaluated("Model", arguments), 15);
    // First was not added again, so the name alone, with no macro behind it, is enough for a
    // reference.
    XLOPER reference = Reference("MODELS.XLM!First");
    EXPECT_EQ(AreasOf(reference), (std::vector<host::Area>{{0, 0, 0, 0}})) << "the name keeps its cell";
    Free(reference);
}

TEST_F(MacrosTest, ACppMacroMayCallTheHostAgainWhileItRuns)
{
    Register("/addins/TEST.XLL", "SHAPE", "RK", "ShapeOf");
    // The model asks the add-in's worksheet function for the shape of a
    // range while its own call is still open, and replaces itself.
    host::Document& sheet = *models;
    models->AddFunctionMacro("Nested", [&](double, const std::vector<double>& parameters, double) {
        // Only the shape matters, so the array is one row of zeros with as many columns as there
        // are parameters, here 1 x 3.
        Value shape = host.Call("ShapeOf", {Value::Array(1, parameters.size(), std::vector<Value>(parameters.size(),
                                                                                                 Value::Number(0)))});
        // Replaces the macro whose function is still running. After this line the function uses
        // only its local shape and none of its captures.
        sheet.AddFormulaMacro("Nested", "x");
        // Column 1 of the answer holds the number of columns. An answer that is no array, such as
        // an error, is passed on as it is, so that the type check below reports it.
        return shape.IsArray() ? shape.At(0, 1) : shape;
    });
    ModelArguments arguments(0, {1, 2, 3}, 7);
    XLOPER result;
    ASSERT_EQ(CallMacro("Nested", result, arguments), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeNum);
    EXPECT_EQ(result.val.num, 3) << "the columns ShapeOf saw";
    EXPECT_EQ(Log.called, 1);
    // The new formula is just x, so it answers 7 where the old macro gave 3.
    EXPECT_EQ(Evaluated("Nested", arguments), 7) << "the replacement runs from the next call";
}

}  // namespace
}  // namespace zantiq::testing
