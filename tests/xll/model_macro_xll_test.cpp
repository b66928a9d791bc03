// A C++ model macro that calls the add-in's worksheet function through the
// host while its own xlUDF call is open, as a model may during a custom fit;
// the Custom Fit command of the real module with such a model.
#include "xll_fixture.h"

namespace zantiq::testing {
namespace {

TEST_F(XllTest, AModelMacroMayCallTheAddInWhileItsCallIsOpen)
{
    host::Document& models = host.workbook.OpenMacroSheet("MODELS.XLM");
    // The model: the slope of the line through (0, p1), (1, p1 + x), (2, p1 + 2x).
    models.AddFunctionMacro("Slope", [this](double, const std::vector<double>& parameters, double x) {
        double p1 = parameters[0];
        host::Value fit = host.Call(
            "PolyCurvefit", {Matrix(3, 1, {0, 1, 2}), Matrix(3, 1, {p1, p1 + x, p1 + 2 * x}), host::Value::Number(1)});
        return fit.IsArray() ? fit.At(1, 2) : fit;
    });

    std::string text = std::string(1, '\0') + "MODELS.XLM!Slope";
    text[0] = static_cast<char>(text.size() - 1);
    XLOPER name{};
    name.xltype = xltypeStr;
    name.val.str = text.data();
    XLOPER* evaluate[] = {&name};
    XLOPER reference{};
    ASSERT_EQ(Excel4v(xlfEvaluate, &reference, 1, evaluate), xlretSuccess);
    ASSERT_EQ(reference.xltype, xltypeRef);

    XLOPER index{}, parameter{}, row{}, x{}, answer{};
    index.xltype = parameter.xltype = x.xltype = xltypeNum;
    index.val.num = 0;
    parameter.val.num = 5;
    x.val.num = 3;
    row.xltype = xltypeMulti;
    row.val.array.lparray = &parameter;
    row.val.array.rows = row.val.array.columns = 1;
    XLOPER* arguments[] = {&reference, &index, &row, &x};
    ASSERT_EQ(Excel4v(xlUDF, &answer, 4, arguments), xlretSuccess);
    ASSERT_EQ(answer.xltype, xltypeNum);
    EXPECT_NEAR(answer.val.num, 3.0, 1e-12);
    EXPECT_EQ(models.FindMacro("Slope")->calls, 1u);
    EXPECT_TRUE(host.Contexts().empty()) << "every context the nested call entered was left";

    XLOPER* filled[] = {&reference};
    Excel4v(xlFree, nullptr, 1, filled);
}

TEST_F(XllTest, TheCustomFitCommandFitsAModelThatCallsTheAddInAgain)
{
    const host::Module& module = *host.LoadedModule();
    EXPECT_NE(module.FindProc("CUSTOMFIT"), nullptr) << "exported, for its command only";
    EXPECT_EQ(host.FindRegistration("CustomFit"), nullptr);
    EXPECT_EQ(module.FindProc("fCustomFit"), module.FindProc("FCUSTOMFIT"));

    host::Document& models = host.workbook.OpenMacroSheet("MODELS.XLM");
    // p1 + p2 x, after a fit of PolyCurvefit through the host while the
    // macro's call is open.
    std::size_t fits = 0;
    models.AddFunctionMacro("Line", [this, &fits](double, const std::vector<double>& p, double x) {
        host::Value fit = host.Call("PolyCurvefit", {Matrix(3, 1, {0, 1, 2}),
                                                     Matrix(3, 1, {p[0], p[0] + p[1], p[0] + 2 * p[1]}),
                                                     host::Value::Number(1)});
        fits += fit.IsArray() ? 1 : 0;
        return host::Value::Number(p[0] + p[1] * x);
    });
    host::Document& sheet = host.workbook.Open("DATA.CSV");
    sheet.DefineName("CustomFitMacro", "=\"MODELS.XLM!Line\"");
    const double cells[] = {0, 1, 1, 3, 2, 5, 3, 7, 0.5, 0.5, 10, 10, -10, -10};
    for (std::size_t i = 0; i < 8; ++i)
        sheet.SetCell(i / 2, i % 2, host::Value::Number(cells[i]));
    for (std::size_t i = 0; i < 6; ++i)
        sheet.SetCell(i / 2, 3 + i % 2, host::Value::Number(cells[8 + i]));
    host.strict = true;
    // A protected sheet would refuse the output: the command says so before
    // the fit, and leaves the protection as it is.
    sheet.isProtected = true;
    host.answers.dialogActions.push_back(host::DialogAction{true, {{3, "A1:B4"}, {5, "D1:E3"}, {7, "G1"}}});
    EXPECT_EQ(host.RunCommand("fCustomFit"), host::Value::Boolean(false));
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"DATA.CSV is protected: the command writes nothing there. "
                                                     "Unprotect it, or give an output range on another document"});
    EXPECT_TRUE(sheet.isProtected);
    EXPECT_EQ(models.FindMacro("Line")->calls, 0u) << "no fit ran";
    EXPECT_EQ(sheet.Cell(0, 7).kind, host::Value::Kind::Empty);
    // Unprotected, the fit runs, its macro fitting through the add-in again.
    sheet.isProtected = false;
    host.answers.dialogActions.push_back(host::DialogAction{true, {{3, "A1:B4"}, {5, "D1:E3"}, {7, "G1"}}});
    EXPECT_EQ(host.RunCommand("fCustomFit"), host::Value::Boolean(true));
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_GT(models.FindMacro("Line")->calls, 0u);
    EXPECT_EQ(fits, models.FindMacro("Line")->calls) << "every nested fit answered";
    EXPECT_EQ(host.OutstandingValues(), 0u);
    EXPECT_TRUE(host.Contexts().empty());
    const host::Value fitted = sheet.Range(*host::ParseReference("H1:I1", true)->areas.begin());
    ASSERT_EQ(fitted.cells.size(), 2u);
    EXPECT_NEAR(fitted.cells[0].number, 1.0, 1e-9);
    EXPECT_NEAR(fitted.cells[1].number, 2.0, 1e-9);
    EXPECT_NEAR(sheet.Cell(3, 6).number, 7.0, 1e-9) << "the curve at the fourth point";
}

}  // namespace
}  // namespace zantiq::testing
