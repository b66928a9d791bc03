// Charts: round ticks, the labels' texts, text for SVG, the plot step of
// session scripts (its form, its mistakes, the file it writes or cannot
// write), and call --plot and fit --plot.
#include "chart.h"
#include "command_run.h"
#include "plot_step.h"
#include "script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

using cli::RoundTicks;
using cli::TickText;

// The table pins the smallest round step that keeps within the limit. For 0 to 0.93 with at most 7
// ticks, a step of 0.1 would need 11 ticks up to 1, so 0.2 is taken and gives 6.
TEST(ChartTicks, AreRoundStepsCoveringTheRange)
{
    struct Case {
        double low, high;
        // An upper limit on the number of ticks, not a target: 1 to 31 uses all 8 of its 8, while
        // 0 to 9 uses 6 of 8.
        std::size_t most;
        double first, last, step;
    };
    const Case cases[] = {
        {0, 0.93, 7, 0, 1, 0.2},
        {0, 9, 8, 0, 10, 2},
        {-0.00092, 0.0014, 2, -0.002, 0.002, 0.002},  // three ticks at the least
        {1, 31, 8, 0, 35, 5},
        {5, 5, 4, 4.5, 5.5, 0.5},                     // one value: a range around it
        {-1.61803, 1.61803, 10, -2, 2, 0.5},
        {1e300, 1.7e308, 5, 0, INFINITY, 5e307},      // the last tick beyond the doubles, not labelled
    };
    for (const Case& c : cases) {
        cli::AxisTicks ticks = RoundTicks(c.low, c.high, c.most);
        EXPECT_DOUBLE_EQ(ticks.step, c.step) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(static_cast<double>(ticks.first), c.first) << c.low << ".." << c.high;
        // In the last row the tick after 1.5e308 is 2e308, which no double holds, so there is no
        // finite number to compare. The check further down that the last tick reaches the high end
        // still runs for that row.
        if (std::isfinite(c.last)) {
            EXPECT_DOUBLE_EQ(static_cast<double>(ticks.last), c.last) << c.low << ".." << c.high;
        }
        // A limit below 3 is raised to 3, because a range across zero needs a tick on both sides
        // of it: the row with limit 2 gives -0.002, 0 and 0.002.
        EXPECT_LE(ticks.values.size(), std::max<std::size_t>(c.most, 3));
        EXPECT_LE(ticks.first, c.low);
        EXPECT_GE(ticks.last, c.high);
        // The values are the ticks that get a label. For the range up to 1.7e308 they must stop at
        // 1.5e308, since the next one would turn into infinity as a double.
        for (double value : ticks.values)
            EXPECT_TRUE(std::isfinite(value));
    }
}

TEST(ChartTicks, LabelsInTheGeneralLookTellNeighboursApart)
{
    // Six significant digits drop the rounding noise of a sum such as 0.1 + 0.2, and negative zero
    // loses its sign. Exponents begin below 0.0001 and from 1000000 on, hence the look of the next
    // two labels.
    EXPECT_EQ(TickText(0.30000000000000004), "0.3");
    EXPECT_EQ(TickText(-0.0), "0");
    EXPECT_EQ(TickText(1e-5), "1e-05");
    EXPECT_EQ(TickText(2500000), "2.5e+06");
    // 1000000.1 .. 1000000.3: six digits would make every label 1e+06.
    cli::AxisTicks ticks = RoundTicks(1000000.1, 1000000.3, 4);
    // The loop starts at 1 because each label is compared with the one before it. The digits
    // worked out along with the ticks must be handed to TickText, or the labels fall back to six
    // digits and become equal.
    for (std::size_t k = 1; k < ticks.values.size(); ++k)
        EXPECT_NE(TickText(ticks.values[k - 1], ticks.digits), TickText(ticks.values[k], ticks.digits));
    // A multiple of the step a hair off zero is zero.
    cli::AxisTicks around = RoundTicks(-0.3, 0.3, 7);
    // The search compares exactly, so a tick of about 1e-17 left over from adding steps of 0.1
    // would not be found and the test would fail.
    EXPECT_NE(std::find(around.values.begin(), around.values.end(), 0.0), around.values.end());
}

TEST(ChartText, IsEscapedAndValidUtf8)
{
    // The ampersands that belong to the replacements must not be escaped a second time, or the
    // result would hold &amp;lt; in place of &lt;.
    EXPECT_EQ(cli::XmlText("<script>\"&'</script>"), "&lt;script&gt;&quot;&amp;&#39;&lt;/script&gt;");
    EXPECT_EQ(cli::XmlText("pH \xC2\xB1 0.1"), "pH \xC2\xB1 0.1");
    // Three kinds of bad byte each become one U+FFFD, the bytes EF BF BD: a control character XML
    // forbids, a byte that never occurs in UTF-8, and a lead byte with nothing after it. The
    // literals are split because the b after \x01 would otherwise be read as another hex digit.
    EXPECT_EQ(cli::XmlText("a\x01" "b\xFF" "c\xC3"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD");
    // Both texts have four characters at the same size, so a width worked out from the character
    // count alone would fail here.
    EXPECT_GT(cli::TextWidth("MMMM", 12), cli::TextWidth("iiii", 12));
    EXPECT_NEAR(cli::TextWidth("0", 2048), 1303 * 1.06, 1e-9);
}

TEST(ChartDrawing, RefusesWhatCannotBeDrawn)
{
    std::string svg;
    std::string problem;
    cli::XyChart none;
    none.panels.resize(1);
    // Two points are present, but one y is NaN and the other infinite. Neither counts as a number,
    // so the chart is refused as if it had no points.
    none.panels[0].series.push_back({"empty", {1, 2}, {std::nan(""), INFINITY}, cli::Marks::Points, -1});
    EXPECT_FALSE(cli::DrawXyChart(none, svg, problem));
    EXPECT_EQ(problem, "there is no number to chart");
    cli::XyChart many;
    many.panels.resize(1);
    // Each series could be drawn alone, so the count of nine, one over the limit, is the sole
    // ground for the refusal.
    for (int k = 0; k < 9; ++k)
        many.panels[0].series.push_back({"s", {1}, {1}, cli::Marks::Points, -1});
    EXPECT_FALSE(cli::DrawXyChart(many, svg, problem));
    EXPECT_EQ(problem, "a chart tells at most 8 series apart, not 9");
    EXPECT_FALSE(cli::DrawLevelChart({"t", "y", {std::nan("")}, {}}, svg, problem));
}

TEST(ChartDrawing, MarksCarryTheirValuesAndGapsAreTold)
{
    cli::XyChart chart;
    chart.title = "<t>";
    chart.panels.resize(1);
    chart.panels[0].series.push_back({"a & b", {1, 2, 3, 4}, {1, std::nan(""), 3, 4}, cli::Marks::Lines, -1});
    std::string svg;
    std::string problem;
    ASSERT_TRUE(cli::DrawXyChart(chart, svg, problem)) << problem;
    // The missing value breaks the line: one lone point, one line of two.
    EXPECT_EQ(Count(svg, "<polyline class=\"line\""), 1u);
    // The pairs are x,y. The line starts again at x = 3 after the gap at x = 2, and the point at x
    // = 1, with no neighbour to join, is drawn as a mark with its own data attributes.
    EXPECT_NE(svg.find("data-values=\"3,3 4,4\""), std::string::npos);
    EXPECT_NE(svg.find("data-x=\"1\" data-y=\"1\""), std::string::npos);
    EXPECT_NE(svg.find(">1 value of a &amp; b not shown: no<"), std::string::npos) << svg;
    EXPECT_NE(svg.find("&lt;t&gt;"), std::string::npos);
    // Finding the escaped title is not enough: a second place that wrote it raw would still break
    // the SVG, so the raw form must be absent.
    EXPECT_EQ(svg.find("<t>"), std::string::npos);
}

TEST(ChartDrawing, DegenerateLevelsStandSideBySide)
{
    std::string svg;
    std::string problem;
    // The levels come unsorted and 1 occurs twice. Equal values keep a mark each, four in all, but
    // share a single label with the count x2.
    ASSERT_TRUE(cli::DrawLevelChart({"levels", "E", {1, -1, 1, 0.5}, {}}, svg, problem)) << problem;
    EXPECT_EQ(Count(svg, "class=\"level\""), 4u);
    EXPECT_NE(svg.find(">1 (x2)<"), std::string::npos);
    EXPECT_NE(svg.find("degenerate"), std::string::npos);
}

TEST(ChartDrawing, TooManyLevelsOrCellsLeaveTheirNumbersOutAndSaySo)
{
    std::string svg;
    std::string problem;
    cli::LevelChart many{"levels", "E", {}, {}};
    // 80 different values, so no two can share a label as equal levels do. The marks must all
    // stay; just the labels give way.
    for (int k = 0; k < 80; ++k)
        many.levels.push_back(k);
    ASSERT_TRUE(cli::DrawLevelChart(many, svg, problem)) << problem;
    EXPECT_EQ(Count(svg, "class=\"level\""), 80u);
    EXPECT_EQ(Count(svg, "class=\"levellabel\""), 0u);
    EXPECT_NE(svg.find("values are left out"), std::string::npos);
    // The value vector must hold rows times columns entries, here 40 * 40 = 1600, one for each
    // cell counted below.
    cli::MatrixChart matrix{"m", "r", "c", 40, 40, std::vector<double>(1600, 0.5), {}};
    ASSERT_TRUE(cli::DrawMatrixChart(matrix, svg, problem)) << problem;
    EXPECT_EQ(Count(svg, "class=\"cell\""), 1600u);
    EXPECT_EQ(Count(svg, "class=\"cellvalue\""), 0u);
    EXPECT_NE(svg.find("the numbers are left out"), std::string::npos);
}

TEST(PlotStep, ReadsItsForms)
{
    struct Case {
        const char* line;
        // Counts the blocks of both panels together: the second line has two in the first panel
        // and one after below, so 3.
        std::size_t blocks;
        bool levels;
        const char* file;
        const char* title;
    };
    // A missing title is read as empty, and a title of one word needs no quotes. The ending .svg
    // may be in capitals. In the third line x is the text of the y label, not the start of an x
    // label.
    const Case cases[] = {
        {"plot A1:C31 lines to peak.svg \"Noisy peak, smoothed\"", 1, false, "peak.svg", "Noisy peak, smoothed"},
        {"plot A1:B9 points A2:A9,C2:C9 lines as fitted below A2:A9,D2:D9 points x mg/L y \"A\" y2 r to c.svg", 3,
         false, "c.svg", ""},
        {"plot A9:D9 levels y x to b.SVG title", 1, true, "b.SVG", "title"},
    };
    for (const Case& c : cases) {
        cli::Step step;
        std::string problem;
        ASSERT_TRUE(cli::ParseStep(c.line, step, problem)) << c.line << ": " << problem;
        const auto* plot = std::get_if<cli::steps::Plot>(&step.action);
        // get_if gives null when the line was read as another kind of step, so the test must stop
        // here before plot is used.
        ASSERT_NE(plot, nullptr) << c.line;
        EXPECT_EQ(plot->request.blocks.size(), c.blocks) << c.line;
        EXPECT_EQ(plot->request.levels, c.levels) << c.line;
        EXPECT_EQ(plot->request.file, c.file) << c.line;
        EXPECT_EQ(plot->request.title, c.title) << c.line;
    }
}

TEST(PlotStep, RefusesWhatIsNoPlot)
{
    // The messages are compared whole, so a change of wording must be made here too. The name .svg
    // is refused although it has the right ending, because nothing stands before it, and Z0
    // because rows count from 1.
    const std::pair<const char*, const char*> cases[] = {
        {"plot A1:B4 to a.svg", "a block is followed by its kind, points, lines or levels, not to"},
        {"plot A1:B4 bars to a.svg", "a block is followed by its kind, points, lines or levels, not bars"},
        {"plot A1:B4 points", "a plot is written to FILE.svg: to FILE.svg is missing"},
        {"plot A1:B4 points to a.csv", "a chart is written as an SVG file, whose name ends in .svg: a.csv"},
        {"plot A1:B4 points to .svg", "a chart is written as an SVG file, whose name ends in .svg: .svg"},
        {"plot Z0 points to a.svg", "not a reference in A1 style: Z0"},
        {"plot A1:B4 points y2 r to a.svg", "y2 labels the panel below, and there is none"},
        {"plot A1:B4 points below to a.svg", "below is followed by a block"},
        {"plot A1:B4 points below A1:B4 points below A1:B4 points to a.svg",
         "a chart has one panel below the first, not two"},
        {"plot below A1:B4 points to a.svg", "below follows the first blocks"},
        {"plot A1:D1 levels x t to a.svg", "usage: plot REF levels [y LABEL] to FILE.svg [TITLE]"},
        {"plot A1:B4 points to a.svg x",
         "after the blocks come x LABEL, y LABEL, y2 LABEL and to FILE.svg [TITLE], not x"},
    };
    for (const auto& [line, expected] : cases) {
        cli::Step step;
        std::string problem;
        EXPECT_FALSE(cli::ParseStep(line, step, problem)) << line;
        EXPECT_EQ(problem, expected) << line;
    }
}

// Adds nothing to RunScript; it gives the tests that run whole scripts a suite name of their own.
class PlotRun : public RunScript {};

TEST_F(PlotRun, WritesTheChartBesideTheScript)
{
    // In set, commas part the columns and semicolons the rows, so this fills four rows of three.
    // The first row becomes the names, which leaves three points for each of the two series.
    CommandRun run = Run("new DATA\n"
                         "set A1:C4 x,\"y <1>\",z;1,2,5;2,4,#N/A;3,8,7\n"
                         "plot A1:C4 points to charts/data.svg \"Two & more\"\n");
    ASSERT_EQ(run.code, 0) << run.err;
    std::string svg = Read("charts/data.svg");
    // The report counts 2 * 3 = 6 points, the #N/A cell included, while the file holds only 5
    // marks.
    EXPECT_NE(run.out.find("Chart \"Two & more\" (2 series, 6 points) written to " + (folder_ / "charts/data.svg").string()),
              std::string::npos)
        << run.out;
    // The heading names the series and x; the error cell is not drawn, and told.
    EXPECT_EQ(Count(svg, "class=\"mark\""), 5u);
    EXPECT_NE(svg.find("data-name=\"y &lt;1&gt;\""), std::string::npos);
    EXPECT_NE(svg.find(">1 value of z not shown: no number<"), std::string::npos);
    EXPECT_NE(svg.find("class=\"xlabel\""), std::string::npos);
}

TEST_F(PlotRun, AColumnIsASeriesAgainstItsRows)
{
    CommandRun run = Run("new DATA\n"
                         "set B3 4;5;6\n"
                         "plot B3:B5 lines as \"one, two\" to a.svg\n");
    ASSERT_EQ(run.code, 0) << run.err;
    std::string svg = Read("a.svg");
    // With a single column the x values are the sheet's own row numbers, 3 to 5, not a count from
    // 1, and the x axis is labelled row by default.
    EXPECT_NE(svg.find("data-values=\"3,4 4,5 5,6\""), std::string::npos);
    EXPECT_NE(svg.find("data-name=\"one, two\""), std::string::npos);
    EXPECT_NE(svg.find(">row</text>"), std::string::npos);
}

TEST_F(PlotRun, AModelMacroIsDrawnAtItsParameters)
{
    // D1:E1 supplies p1 = 1 and p2 = 2, so the curve is 1 + 2x and runs through the three points
    // set in A1:B3.
    CommandRun run = Run("macro M.XLM!Line = p1 + p2*x\n"
                         "new DATA\n"
                         "set A1:B3 0,1;1,3;2,5\n"
                         "set D1:E1 1,2\n"
                         "plot A1:B3 points model M.XLM!Line D1:E1 as \"1 + 2 x\" to m.svg\n");
    ASSERT_EQ(run.code, 0) << run.err;
    std::string svg = Read("m.svg");
    EXPECT_NE(svg.find("data-name=\"1 + 2 x\""), std::string::npos);
    // 401 points from 0 to 2 on the line, the first and last exact.
    EXPECT_NE(svg.find("data-values=\"0,1 0.005,1.01"), std::string::npos);
    // The closing quote shows that 2,5 is the last pair. With 400 steps of 2 / 400 = 0.005, an end
    // found by adding up steps could miss 2 by a rounding error.
    EXPECT_NE(svg.find(" 2,5\""), std::string::npos);
    // The expected texts are parts of the message. The last row fails while the line is being
    // read, for want of a sheet name, so its text has no "no chart" in front; the others fail when
    // the step is carried out.
    const std::pair<const char*, const char*> cases[] = {
        {"plot A1:B3 points model M.XLM!None D1:E1 to m.svg", "no chart: no formula macro M.XLM!None"},
        {"plot A1:B3 points model M.XLM!Line D1 to m.svg", "no chart: M.XLM!Line uses p1..p2, D1 holds 1"},
        {"plot A1:B3 points model M.XLM!Line A1:A2,D1:E1 to m.svg", "no chart: the areas of"},
        {"plot A1:B3 points model M.XLM!Line F1:G1 to m.svg", "no chart: the parameters F1:G1 are not all numbers"},
        {"plot model M.XLM!Line D1:E1 to m.svg", "no chart: a model is drawn across the x of other blocks"},
        {"plot A1:B3 points model Line D1:E1 to m.svg", "a model is model SHEET!NAME PARAMETERS"},
    };
    for (const auto& [line, expected] : cases) {
        // Each row gets a complete new script whose earlier lines are valid, so the plot line is
        // what fails.
        CommandRun refused = Run(std::string("macro M.XLM!Line = p1 + p2*x\nnew DATA\nset A1:B3 0,1;1,3;2,5\n"
                                             "set D1:E1 1,2\n") + line + "\n");
        EXPECT_EQ(refused.code, 2) << line;
        EXPECT_NE(refused.err.find(expected), std::string::npos) << line << ": " << refused.err;
    }
}

TEST_F(PlotRun, AChartThatCannotBeWrittenOrDrawnStopsTheScript)
{
    // A plain file stands where the path needs a folder, so opening blocked/a.svg fails whatever
    // rights the user running the tests has.
    Write("blocked", "a file where a folder would be");
    // The 3 is the script line of the plot step, after new and set. D1:E2 was never filled, and
    // the areas A1:A2 and D1:E1 differ in shape, two rows against two columns.
    const std::pair<const char*, const char*> cases[] = {
        {"plot A1:B2 points to blocked/a.svg", "session.zq:3: cannot write "},
        {"plot D1:E2 points to a.svg", "session.zq:3: no chart: there is no number to chart"},
        {"plot A1:A2,D1:E1 points to a.svg", "session.zq:3: no chart: the areas of A1:A2,D1:E1 are neither"},
        {"plot NONE!A1:B2 points to a.svg", "session.zq:3: no chart: no document NONE is open"},
    };
    for (const auto& [line, expected] : cases) {
        CommandRun run = Run(std::string("new DATA\nset A1:B2 1,2;3,4\n") + line + "\n");
        EXPECT_EQ(run.code, 2) << line;
        EXPECT_NE(run.err.find(expected), std::string::npos) << line << ": " << run.err;
    }
}

TEST(FunctionCharts, EveryWorksheetFunctionDrawsItsChart)
{
    const std::string e = ZANTIQ_EXAMPLES_DIR;
    struct Case {
        const char* name;
        std::string arguments;
        // A text found only if the right kind of chart was drawn with the arguments taken into
        // account, such as the weights, or the note that one of the two x values 7.5 and 35 has no
        // value.
        const char* mark;  // what its chart must hold
    };
    const Case cases[] = {
        {"Diagonalize", e + "/butadiene.csv", "class=\"level\""},
        {"MODensity", e + "/butadiene_orbitals.csv 2,2,0,0", "class=\"cellvalue\""},
        {"PolyCurvefit", e + "/calibration_conc.csv " + e + "/calibration_abs.csv 2", "class=\"zero\""},
        {"SmoothSG", e + "/noisy.csv 2 2", "second derivative"},
        {"SmoothWt", e + "/noisy.csv 1,2,1", "weights 1, 2, 1"},
        {"CubicSplines", e + "/titration_volume.csv " + e + "/titration_ph.csv", "data-name=\"spline\""},
        {"CalcSpline", e + "/titration_volume.csv " + e + "/titration_spline.csv \"7.5;35\"",
         ">1 x has no value (outside the"},
    };
    std::string path = ::testing::TempDir() + "zantiq_function_chart.svg";
    for (const Case& c : cases) {
        // The rows share one path, so the file of the row before must go first, or a call that
        // wrote nothing could pass on an old chart.
        std::remove(path.c_str());
        CommandRun run = Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) + " call " + c.name + " " + c.arguments +
                                " --plot " + path);
        EXPECT_EQ(run.code, 0) << c.name << ": " << run.err;
        // The notice goes to the error stream, which keeps the standard output for the function's
        // answer.
        EXPECT_NE(run.err.find("zantiq: chart written to " + path), std::string::npos) << c.name;
        EXPECT_NE(ReadFile(path).find(c.mark), std::string::npos) << c.name;
    }
    std::remove(path.c_str());
}

TEST(FunctionCharts, AnErrorAnswerOrAnUnwritableFileIsTold)
{
    // One row of two numbers is not a square matrix, so the answer is #N/A. That ends with code 1,
    // while a chart that cannot be written ends with code 2.
    CommandRun error = Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) + " call Diagonalize \"1,2\" --plot " +
                              ::testing::TempDir() + "never.svg");
    EXPECT_EQ(error.code, 1);
    EXPECT_NE(error.err.find("zantiq: no chart: the answer is #N/A: there is nothing to chart"), std::string::npos)
        << error.err;
    // This matrix has the eigenvalues 1 and 3, so a 3 in the output below shows that the answer
    // survived the failed chart.
    CommandRun unwritable = Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) +
                                   " call Diagonalize \"2,1;1,2\" --plot /nonexistent/folder/a.svg");
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_NE(unwritable.err.find("zantiq: no chart: cannot write /nonexistent/folder/a.svg"), std::string::npos)
        << unwritable.err;
    // The answer is printed all the same.
    EXPECT_NE(unwritable.out.find("3"), std::string::npos);
    CommandRun elsewhere = Zantiq("--plot a.svg registrations");
    EXPECT_EQ(elsewhere.code, 2);
    EXPECT_NE(elsewhere.err.find("--plot is an option of call and fit"), std::string::npos);
}

TEST(FitChart, ShowsTheModelTheParametersAndTheEnding)
{
    const std::string e = ZANTIQ_EXAMPLES_DIR;
    std::string path = ::testing::TempDir() + "zantiq_fit_chart.svg";
    struct Case {
        const char* start;
        // The exit code tells the endings apart: 0 when the fit converged, 3 when it stopped
        // without converging. In both cases there is a result, so a chart is written.
        int code;
        const char* title;
    };
    // From p2 = 50 no step lowers the sum: the fit does not converge.
    const Case cases[] = {
        {"100,0.5", 0, ">Fit of p1*exp(-p2*x)<"},
        {"1,50", 3, ">Fit (not converged) of p1*exp(-p2*x)<"},
    };
    for (const Case& c : cases) {
        std::remove(path.c_str());
        CommandRun run = Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) + " fit " + e +
                                "/decay.csv \"p1*exp(-p2*x)\" " + c.start + " --plot " + path);
        EXPECT_EQ(run.code, c.code) << run.err;
        std::string svg = ReadFile(path);
        EXPECT_NE(svg.find(c.title), std::string::npos) << svg.substr(0, 600);
        EXPECT_NE(svg.find(">p1 = "), std::string::npos);
        EXPECT_NE(svg.find(">outcome: "), std::string::npos);
        // Exactly one polyline means that the model's curve is drawn unbroken, since a missing
        // value would split it.
        EXPECT_EQ(Count(svg, "<polyline class=\"line\""), 1u);
    }
    std::remove(path.c_str());
    // No result, no chart, and the command says so.
    CommandRun none = Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) + " fit " + e +
                             "/decay.csv \"p1+sqrt(-1)\" 1 --plot " + path);
    // The square root of -1 is not a real number, so the model has no value at any x and the fit
    // ends with code 1, not with the 3 of a fit that failed to converge.
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("zantiq: no chart: the fit gave no result"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace zantiq::testing
