// A C++ model macro that calls the add-in's worksheet function through the
// host while its own xlUDF call is open, as a model may during a custom fit.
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

}  // namespace
}  // namespace zantiq::testing
