/*
 * Turns the answer of a worksheet function, or the result of a fit, into an SVG chart.
 * DrawFunctionChart picks a drawing routine by the function's name; that routine reads the
 * answer's cells, fills a chart description with panels, series and notes, and hands it to the
 * chart code. A cell without a number travels as NaN from NumberOf onwards, so series keep their
 * length and notes show n/a. Failure is told by false with `problem` set, and WriteDrawnChart
 * turns it into a message. The spline charts also call back into the add-in, so the host must
 * still have it open.
 */
#include "function_charts.h"

#include "cells.h"
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace zantiq::cli {

namespace {

// Every cell row by row, a value that is no number as NaN.
std::vector<double> Numbers(const host::Value& value)
{
    // A single value gives a list of one, so callers need not tell a scalar argument from an
    // array.
    std::vector<double> numbers;
    if (!value.IsArray()) {
        numbers.push_back(NumberOf(value));
        return numbers;
    }
    for (const host::Value& cell : value.cells)
        numbers.push_back(NumberOf(cell));
    return numbers;
}

// The first n values row by row, n the larger dimension.
std::vector<double> LineOf(const host::Value& value)
{
    // A 5 x 1 column and a 1 x 5 row both give their 5 values. A 2 x 3 block gives 3, its first
    // row; a 3 x 2 block also gives 3, the first row and the start of the second.
    std::vector<double> numbers = Numbers(value);
    std::size_t n = value.IsArray() ? std::max(value.rows, value.columns) : 1;
    numbers.resize(std::min(n, numbers.size()));
    return numbers;
}

// Readings have no x of their own, so they are numbered from 1.
std::vector<double> Positions(std::size_t count)
{
    std::vector<double> x;
    for (std::size_t k = 0; k < count; ++k)
        x.push_back(static_cast<double>(k + 1));
    return x;
}

// For titles and notes: NaN and the infinities read n/a instead of going through TickText.
std::string Show(double value)
{
    return std::isfinite(value) ? TickText(value) : std::string("n/a");
}

// The matrix's size is taken from the answer's columns, since the eigenvalues add a row below the
// eigenvectors: a 2 x 2 matrix is read from a 3 x 2 answer. The levels keep the order of that last
// row; nothing is sorted here.
bool DrawDiagonalize(const host::Value& answer, std::string& svg, std::string& problem)
{
    LevelChart chart;
    std::size_t n = answer.columns;
    chart.title = "Diagonalize: the eigenvalues of the " + std::to_string(n) + " x " + std::to_string(n) + " matrix";
    chart.yLabel = "eigenvalue";
    for (std::size_t c = 0; c < n; ++c)
        chart.levels.push_back(NumberOf(answer.At(answer.rows - 1, c)));
    chart.notes.push_back("the answer's last row, largest first; the eigenvectors above it");
    return DrawLevelChart(chart, svg, problem);
}

bool DrawMODensity(const host::Value& answer, std::string& svg, std::string& problem)
{
    MatrixChart chart;
    chart.title = "MODensity: charges (diagonal) and bond orders";
    chart.rowLabel = "atomic orbital";
    chart.columnLabel = "atomic orbital";
    chart.rows = answer.rows;
    chart.columns = answer.columns;
    // Row by row, so the value of row r and column c is at r * columns + c.
    chart.values = Numbers(answer);
    return DrawMatrixChart(chart, svg, problem);
}

bool DrawPolyCurvefit(const std::vector<host::Value>& arguments, const host::Value& answer, std::string& svg,
                      std::string& problem)
{
    if (arguments.size() < 3) {
        problem = "PolyCurvefit's chart needs its three arguments";
        return false;
    }
    std::vector<double> x = LineOf(arguments[0]);
    std::vector<double> y = LineOf(arguments[1]);
    // std::max with 0.0 first returns 0.0 for NaN too, so an order that is negative or no number
    // counts as 0 before the cast to an unsigned type. A fraction is cut off: 2.7 becomes 2.
    std::size_t order = static_cast<std::size_t>(std::max(0.0, NumberOf(arguments[2])));
    // Rows of the answer, or its columns when it came transposed.
    bool transposed = answer.columns != 3;
    std::size_t length = transposed ? answer.columns : answer.rows;
    // Entry k of the answer's column c, whichever way round the answer came. Column 1 is read for
    // the residuals, column 2 for the coefficients and statistics.
    auto column = [&](std::size_t c, std::size_t k) {
        return NumberOf(transposed ? answer.At(c, k) : answer.At(k, c));
    };
    std::size_t n = std::min({x.size(), y.size(), length});
    // Column 2 is read as order + 1 coefficients, as many standard errors, s, r^2, one entry not
    // used here, and the singularity flag at index 2 * order + 5. For order 2 these are indexes
    // 0-2, 3-5, 6, 7, 8 and 9, so 10 entries are needed, and at least 4 points. Passing this check
    // keeps the reads below within the answer and x and y non-empty for the minimum and maximum.
    if (order + 2 > n || 2 * order + 6 > length) {
        problem = "the answer does not hold a fit of order " + std::to_string(order);
        return false;
    }
    std::vector<double> coefficients;
    for (std::size_t k = 0; k <= order; ++k)
        coefficients.push_back(column(2, k));
    x.resize(n);
    y.resize(n);
    XyChart chart;
    chart.title = "PolyCurvefit: a polynomial of order " + std::to_string(order) + " through " + std::to_string(n) +
                  " points";
    chart.xLabel = "x";
    ChartPanel top;
    top.yLabel = "y";
    top.weight = 2.2;
    top.series.push_back({"measured", x, y, Marks::Points, 0});
    double low = *std::min_element(x.begin(), x.end());
    double high = *std::max_element(x.begin(), x.end());
    ChartSeries curve{"fitted polynomial", FineGrid(low, high, kGridPoints), {}, Marks::Lines, 1};
    for (double at : curve.x) {
        double sum = 0;
        // Horner's rule from the highest power down: coefficients 1, 2, 3 at x = 2 give 3, then 3
        // * 2 + 2 = 8, then 8 * 2 + 1 = 17. The test before the decrement lets the unsigned k
        // reach 0 and stop there.
        for (std::size_t k = coefficients.size(); k-- > 0;)
            sum = sum * at + coefficients[k];
        curve.y.push_back(sum);
    }
    top.series.push_back(std::move(curve));
    ChartPanel bottom;
    bottom.yLabel = "fitted - measured";
    bottom.zeroLine = true;
    ChartSeries residuals{"residual (fitted - measured)", x, {}, Marks::Points, 2};
    // The residuals are the answer's own, not worked out again from the curve.
    for (std::size_t k = 0; k < n; ++k)
        residuals.y.push_back(column(1, k));
    bottom.series.push_back(std::move(residuals));
    chart.panels = {std::move(top), std::move(bottom)};
    for (std::size_t k = 0; k <= order; ++k)
        chart.notes.push_back("a" + std::to_string(k) + " = " + Show(column(2, k)) + " +- " +
                              Show(column(2, order + 1 + k)));
    chart.notes.push_back("s = " + Show(column(2, 2 * order + 2)) + ", r^2 = " + Show(column(2, 2 * order + 3)));
    // NaN differs from 0 as well, so a flag cell without a number also brings the warning.
    if (column(2, 2 * order + 5) != 0) {
        chart.title += " (nearly singular)";
        chart.notes.push_back("the normal equations are nearly singular: the coefficients are not to be trusted");
    }
    return DrawXyChart(chart, svg, problem);
}

bool DrawSmoothing(const std::string& name, const std::vector<host::Value>& arguments, const host::Value& answer,
                   std::string& svg, std::string& problem)
{
    if (arguments.empty()) {
        problem = name + "'s chart needs its data";
        return false;
    }
    std::vector<double> data = Numbers(arguments[0]);
    std::vector<double> smoothed = Numbers(answer);
    // Data and answer are paired by position; what the longer one has beyond the shorter is
    // dropped, so both series match x.
    std::size_t n = std::min(data.size(), smoothed.size());
    data.resize(n);
    smoothed.resize(n);
    std::vector<double> x = Positions(n);
    XyChart chart;
    chart.xLabel = "reading";
    ChartPanel top;
    top.yLabel = "value";
    top.series.push_back({"data", x, data, Marks::Points, 0});
    // Stays 0 for SMOOTHWT and when the argument is left out, which selects the single panel
    // below.
    double derivative = 0;
    if (name == "SMOOTHSG" && arguments.size() >= 3)
        derivative = NumberOf(arguments[2]);
    if (name == "SMOOTHSG") {
        // The argument counts up from a window of 3: 0 gives 3 points, 1 gives 5. With 5, the note
        // speaks of the first and last 2.
        double window = 2 * NumberOf(arguments.size() >= 2 ? arguments[1] : host::Value()) + 3;
        chart.title = "SmoothSG: Savitzky-Golay over " + TickText(window) + " points";
        chart.notes.push_back("the first and last " + TickText((window - 1) / 2) +
                              " repeat the nearest full window");
    } else {
        chart.title = "SmoothWt: weighted smoothing";
        std::vector<double> weights = arguments.size() >= 2 ? LineOf(arguments[1]) : std::vector<double>();
        std::string list;
        for (double weight : weights)
            list += (list.empty() ? "" : ", ") + Show(weight);
        chart.notes.push_back("weights " + list);
    }
    // Smoothed values share the data's scale and are drawn over it; a derivative has another scale
    // and gets its own panel.
    if (derivative == 0) {
        top.series.push_back({"smoothed", x, smoothed, Marks::Lines, 1});
        chart.panels = {std::move(top)};
    } else {
        chart.title += derivative == 1 ? ", first derivative" : ", second derivative";
        top.weight = 1.4;
        ChartPanel bottom;
        bottom.yLabel = derivative == 1 ? "first derivative" : "second derivative";
        bottom.zeroLine = true;
        // The label is built from yLabel, so yLabel has to be set first. The slope is per reading
        // because x goes up in steps of 1.
        bottom.series.push_back({bottom.yLabel + " per reading", x, smoothed, Marks::Lines, 1});
        chart.panels = {std::move(top), std::move(bottom)};
    }
    return DrawXyChart(chart, svg, problem);
}

// The spline through the knots `knots` (the argument as given) with its
// coefficient rows `coefficients`, evaluated by the add-in on a fine grid.
ChartSeries SplineOnGrid(host::Host& host, const host::Value& knots, const host::Value& coefficients,
                         const std::vector<double>& knotX)
{
    // `knotX` must not be empty, as its minimum and maximum are dereferenced; DrawSpline checks
    // this before the call.
    double low = *std::min_element(knotX.begin(), knotX.end());
    double high = *std::max_element(knotX.begin(), knotX.end());
    std::vector<double> grid = FineGrid(low, high, kGridPoints);
    std::vector<host::Value> cells;
    for (double at : grid)
        cells.push_back(host::Value::Number(at));
    // The grid is laid out in the same direction as the knots, a column for a column and otherwise
    // a row.
    bool column = !knots.IsArray() || knots.columns == 1;
    host::Value gridValue = column ? host::Value::Array(grid.size(), 1, std::move(cells))
                                   : host::Value::Array(1, grid.size(), std::move(cells));
    host::Value values = host.Call("CalcSpline", {knots, coefficients, gridValue});
    ChartSeries spline{"spline", grid, Numbers(values), Marks::Lines, 1};
    // An error answer gives a single NaN; padding keeps y as long as x, and makes y.back() in
    // DrawSpline valid.
    spline.y.resize(grid.size(), std::nan(""));
    return spline;
}

bool DrawSpline(host::Host& host, const std::string& name, const std::vector<host::Value>& arguments,
                const host::Value& answer, std::string& svg, std::string& problem)
{
    if (arguments.size() < (name == "CUBICSPLINES" ? 2u : 3u)) {
        problem = "the spline's chart needs its arguments";
        return false;
    }
    // CubicSplines answers with the coefficients, while CalcSpline is given them as its second
    // argument.
    const host::Value& coefficients = name == "CUBICSPLINES" ? answer : arguments[1];
    std::vector<double> knotX = LineOf(arguments[0]);
    // Each interval between neighbouring knots has one row of 4 coefficients, so 5 knots need 4
    // rows. Adding 1 to the rows avoids taking 1 from an unsigned size that may be 0.
    if (knotX.empty() || !coefficients.IsArray() || coefficients.columns != 4 ||
        coefficients.rows + 1 != knotX.size()) {
        problem = "the knots and the coefficients do not make a spline";
        return false;
    }
    XyChart chart;
    chart.xLabel = "x";
    ChartPanel panel;
    panel.yLabel = "y";
    ChartSeries spline = SplineOnGrid(host, arguments[0], coefficients, knotX);
    std::vector<double> knotY;
    // A row's first coefficient is the spline's value at the knot where its interval starts. The
    // last knot starts no interval, so its y is taken from the end of the grid, which is the
    // largest knot x. That has to be read before `spline` is moved into the panel.
    for (std::size_t k = 0; k + 1 < knotX.size(); ++k)
        knotY.push_back(NumberOf(coefficients.At(k, 0)));
    knotY.push_back(spline.y.back());
    panel.series.push_back({"knots", knotX, knotY, Marks::Points, 0});
    panel.series.push_back(std::move(spline));
    if (name == "CUBICSPLINES") {
        chart.title = "CubicSplines: the natural cubic spline through " + std::to_string(knotX.size()) + " points";
    } else {
        chart.title = "CalcSpline: the spline read at the given x";
        const host::Value& xcalc = arguments[2];
        std::vector<double> at;
        std::vector<double> values = Numbers(answer);
        bool columnAnswer = !answer.IsArray() || answer.columns == 1;
        // Finds the x each value was read at: a single x serves for each value, otherwise x comes
        // from the first column or first row, following the answer's shape. Values beyond the
        // given x get NaN.
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (!xcalc.IsArray())
                at.push_back(NumberOf(xcalc));
            else if (columnAnswer)
                at.push_back(k < xcalc.rows ? NumberOf(xcalc.At(k, 0)) : std::nan(""));
            else
                at.push_back(k < xcalc.columns ? NumberOf(xcalc.At(0, k)) : std::nan(""));
        }
        // Counted for the note: values 1.5, #N/A, 2 give "1 x has no value".
        std::size_t outside = 0;
        for (double value : values)
            outside += std::isfinite(value) ? 0 : 1;
        if (outside > 0)
            chart.notes.push_back(std::to_string(outside) + (outside == 1 ? " x has" : " xs have") +
                                  " no value (outside the knots): not drawn");
        panel.series.push_back({"read at x", at, values, Marks::Points, 3});
        // Those without a value are told once above.
        panel.series.back().countMissing = false;
    }
    chart.panels = {std::move(panel)};
    return DrawXyChart(chart, svg, problem);
}

}  // namespace

// The kind is tested first, so that `number` is not used for a cell of another kind.
double NumberOf(const host::Value& cell)
{
    return cell.kind == host::Value::Kind::Number ? cell.number : std::nan("");
}

std::vector<double> FineGrid(double from, double to, std::size_t count)
{
    std::vector<double> grid;
    // The last point is `to` itself, free of rounding, so a curve ends exactly at the outermost
    // point. Taking that case first also avoids dividing by 0 when count is 1. From 0 to 10 with 5
    // points: 0, 2.5, 5, 7.5, 10.
    for (std::size_t k = 0; k < count; ++k)
        grid.push_back(k + 1 == count ? to : from + (to - from) * static_cast<double>(k) / static_cast<double>(count - 1));
    return grid;
}

bool DrawFunctionChart(host::Host& host, const std::string& function, const std::vector<host::Value>& arguments,
                       const host::Value& answer, std::string& svg, std::string& problem)
{
    // Done before the choice of chart, so the drawing routines can rely on an array with rows and
    // columns.
    if (!answer.IsArray()) {
        problem = "the answer is " + (answer.IsError() ? host::ErrorName(answer.error) : std::string("no array")) +
                  ": there is nothing to chart";
        return false;
    }
    // Names are compared in capitals, so the case typed does not matter; the message at the end
    // shows the name as it was given.
    std::string name = Upper(function);
    if (name == "DIAGONALIZE")
        return DrawDiagonalize(answer, svg, problem);
    if (name == "MODENSITY")
        return DrawMODensity(answer, svg, problem);
    if (name == "POLYCURVEFIT")
        return DrawPolyCurvefit(arguments, answer, svg, problem);
    if (name == "SMOOTHSG" || name == "SMOOTHWT")
        return DrawSmoothing(name, arguments, answer, svg, problem);
    if (name == "CUBICSPLINES" || name == "CALCSPLINE")
        return DrawSpline(host, name, arguments, answer, svg, problem);
    problem = "no chart is drawn for " + function;
    return false;
}

bool WriteFunctionChart(host::Host& host, const std::string& function, const std::vector<host::Value>& arguments,
                        const host::Value& answer, const std::string& path, std::ostream& errors)
{
    std::string svg;
    std::string problem;
    // A statement of its own: WriteDrawnChart takes `problem` by value, and within one call the
    // copy could be made before the drawing had set it.
    bool drawn = DrawFunctionChart(host, function, arguments, answer, svg, problem);
    return WriteDrawnChart(drawn, svg, problem, path, errors);
}

bool WriteDrawnChart(bool drawn, const std::string& svg, std::string problem, const std::string& path,
                     std::ostream& errors)
{
    // With `drawn` false the file is not touched and the drawing's reason stays in `problem`;
    // otherwise a failed write is reported from there.
    if (!drawn || !WriteChartFile(path, svg, problem)) {
        errors << "zantiq: no chart: " << problem << '\n';
        return false;
    }
    errors << "zantiq: chart written to " << path << '\n';
    return true;
}

bool DrawFitChart(const FitPicture& fit, std::string& svg, std::string& problem)
{
    XyChart chart;
    chart.title = (fit.converged ? "Fit of " : "Fit (not converged) of ") + fit.formula;
    chart.xLabel = "x";
    ChartPanel top;
    top.yLabel = "y";
    top.weight = 2.2;
    top.series.push_back({"data", fit.x, fit.y, Marks::Points, 0});
    top.series.push_back({"model at the fitted parameters", fit.gridX, fit.gridY, Marks::Lines, 1});
    ChartPanel bottom;
    bottom.yLabel = "fitted - data";
    bottom.zeroLine = true;
    ChartSeries residuals{"residual (fitted - data)", fit.x, {}, Marks::Points, 2};
    // Worked out here from the fitted values at the data's x, not from the grid. A point lacking a
    // fitted value or a y gets NaN, so the series stays as long as x.
    for (std::size_t k = 0; k < fit.x.size(); ++k)
        residuals.y.push_back(k < fit.fitted.size() && k < fit.y.size() ? fit.fitted[k] - fit.y[k] : std::nan(""));
    bottom.series.push_back(std::move(residuals));
    chart.panels = {std::move(top), std::move(bottom)};
    chart.notes = fit.parameters;
    chart.notes.push_back("outcome: " + fit.outcome);
    return DrawXyChart(chart, svg, problem);
}

}  // namespace zantiq::cli
