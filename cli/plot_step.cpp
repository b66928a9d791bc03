/*
 * Turns the words of a plot step into a checked request and draws that request as SVG text.
 * ParsePlot looks at the words alone and leaves a PlotRequest whose blocks have at least one area
 * each, which the reading of cells relies on. DrawPlot then goes one of two ways: a level diagram
 * from a single block, or an x-y chart to which cell blocks add their series first and formula
 * macros their curves afterwards, since a curve spans the x already collected. Both ways fetch
 * cells through ReadBlock, and a false result carries its reason up in `problem`.
 */
#include "plot_step.h"

#include "cells.h"
#include "function_charts.h"
#include "macros.h"
#include "script.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>

namespace zantiq::cli {

namespace {

// The most cells one block reads: nine full columns.
constexpr std::size_t kMostBlockCells = 9 * 65536;

// A word listed here ends the list of blocks, except `below`, which ParsePlot lets through itself.
// The comparison minds case and is made before Unquote.
bool IsKeyword(const std::string& word)
{
    return word == "x" || word == "y" || word == "y2" || word == "to" || word == "below";
}

// Empty pieces are kept, so there is one name more than there are commas: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty name. DrawPlot compares that count with the number of
// series.
std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t from = 0;
    while (true) {
        std::size_t comma = text.find(',', from);
        names.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            return names;
        from = comma + 1;
    }
}

// A block's areas side by side (the same rows) or one above the other (the
// same columns), as one array; the sheet's row and column of each of its
// rows and columns.
struct Block {
    host::Value cells;
    std::vector<std::size_t> sheetRows;
    std::vector<std::size_t> sheetColumns;
};

// Lays the areas into one array, row by row, and records where its rows and columns came from,
// counted from zero. The reference needs at least one area, since areas[0] sets the common size;
// ParsePlot refuses a reference without one. The lists in `block` are appended to, so it has to
// come in empty.
bool ReadBlock(const PlotBlock& plot, const host::Workbook& workbook, Block& block, std::string& problem)
{
    const std::string& named = plot.reference.documentName;
    const host::Document* document = named.empty() ? workbook.Active() : workbook.Find(named);
    if (document == nullptr) {
        problem = named.empty() ? "no document is open" : "no document " + named + " is open";
        return false;
    }
    std::vector<host::Area> areas;
    std::size_t cells = 0;
    for (const host::Area& area : plot.reference.areas) {
        areas.push_back(host::Normalised(area));
        cells += areas.back().Rows() * areas.back().Columns();
    }
    if (cells > kMostBlockCells) {
        problem = plot.text + " has " + std::to_string(cells) + " cells: a chart reads at most " +
                  std::to_string(kMostBlockCells) + " of a block";
        return false;
    }
    // Equal heights win when both tests hold: A1:B2,D1:E2 becomes two rows of four columns, not
    // four rows of two. A single area passes both tests and is taken as side by side.
    bool sideBySide = std::all_of(areas.begin(), areas.end(),
                                  [&](const host::Area& a) { return a.Rows() == areas[0].Rows(); });
    bool stacked = std::all_of(areas.begin(), areas.end(),
                               [&](const host::Area& a) { return a.Columns() == areas[0].Columns(); });
    if (!sideBySide && !stacked) {
        problem = "the areas of " + plot.text + " are neither as tall as each other nor as wide";
        return false;
    }
    std::size_t rows = sideBySide ? areas[0].Rows() : 0;
    std::size_t columns = sideBySide ? 0 : areas[0].Columns();
    for (const host::Area& area : areas) {
        if (sideBySide)
            columns += area.Columns();
        else
            rows += area.Rows();
    }
    std::vector<host::Value> values(rows * columns);
    // `offset` counts the columns, or rows, filled by the areas before this one. For A1:A3,C1:D3
    // the array is 3 by 3 and the second area starts at offset 1, so its cell in row 1, column 0
    // lands at 1 * 3 + 1 + 0 = 4. For A1:B2,A5:B5 the second area starts at offset 2 and its first
    // cell lands at (2 + 0) * 2 + 0 = 4.
    std::size_t offset = 0;
    for (const host::Area& area : areas) {
        host::Value part = document->Range(area);
        for (std::size_t r = 0; r < area.Rows(); ++r)
            for (std::size_t c = 0; c < area.Columns(); ++c)
                values[sideBySide ? r * columns + offset + c : (offset + r) * columns + c] =
                    part.IsArray() ? part.At(r, c) : part;
        // The joined direction keeps the gaps of the sheet: A1:A3,C1:D3 records the columns 0, 2
        // and 3, so series can later be named by their place on the sheet.
        if (sideBySide) {
            for (std::size_t c = 0; c < area.Columns(); ++c)
                block.sheetColumns.push_back(area.firstColumn + c);
            offset += area.Columns();
        } else {
            for (std::size_t r = 0; r < area.Rows(); ++r)
                block.sheetRows.push_back(area.firstRow + r);
            offset += area.Rows();
        }
    }
    if (sideBySide)
        for (std::size_t r = 0; r < rows; ++r)
            block.sheetRows.push_back(areas[0].firstRow + r);
    else
        for (std::size_t c = 0; c < columns; ++c)
            block.sheetColumns.push_back(areas[0].firstColumn + c);
    block.cells = host::Value::Array(rows, columns, std::move(values));
    return true;
}

// A formula macro as a line across the x of the chart's series, with its
// parameters from the block's cells, compiled apart from the macro itself so
// that drawing leaves the macro's parameter slots as the host keeps them.
bool ModelCurve(const PlotBlock& plot, const host::Workbook& workbook, const XyChart& chart, ChartSeries& curve,
                std::string& problem)
{
    // The last '!' divides the two names, so the sheet's name may hold one itself. ParsePlot has
    // made sure that there is one.
    std::size_t bang = plot.model.rfind('!');
    std::string sheetName = plot.model.substr(0, bang);
    std::string macroName = plot.model.substr(bang + 1);
    const host::Document* sheet = workbook.Find(sheetName);
    const host::Macro* macro = sheet != nullptr ? sheet->FindMacro(macroName) : nullptr;
    if (macro == nullptr || macro->formula.empty()) {
        problem = "no formula macro " + plot.model;
        return false;
    }
    Block block;
    if (!ReadBlock(plot, workbook, block, problem))
        return false;
    // The cells are taken row by row: for A1:B2, p1 is A1, p2 is B1, p3 is A2 and p4 is B2. One
    // cell that is not a number refuses the model, even when the formula would not use it.
    std::vector<double> parameters;
    for (const host::Value& cell : block.cells.cells) {
        if (cell.kind != host::Value::Kind::Number) {
            problem = "the parameters " + plot.text + " are not all numbers";
            return false;
        }
        parameters.push_back(cell.number);
    }
    std::shared_ptr<host::CompiledFormula> formula;
    try {
        formula = host::CompileFormula(macroName, macro->formula);
    } catch (const std::exception& refusal) {
        problem = refusal.what();
        return false;
    }
    // Cells beyond those the formula uses are ignored; too few are refused. Slots count from 1, so
    // parameters[0] goes into slot 1.
    std::size_t used = host::ParametersUsed(*formula);
    if (used > parameters.size()) {
        problem = plot.model + " uses p1..p" + std::to_string(used) + ", " + plot.text + " holds " +
                  std::to_string(parameters.size());
        return false;
    }
    for (std::size_t k = 0; k < used; ++k)
        *host::ParameterSlot(*formula, k + 1) = parameters[k];
    // The span starts out reversed so that the first finite x sets both ends. With no finite x it
    // stays reversed and the test below refuses the model; a single x gives low == high, which
    // passes. Both panels count, whichever one the curve goes into.
    double low = INFINITY;
    double high = -INFINITY;
    for (const ChartPanel& panel : chart.panels)
        for (const ChartSeries& series : panel.series)
            for (double x : series.x)
                if (std::isfinite(x))
                    low = std::min(low, x), high = std::max(high, x);
    if (!(low <= high)) {
        problem = "a model is drawn across the x of other blocks, and there are none";
        return false;
    }
    curve.name = plot.names.empty() ? macroName : plot.names[0];
    curve.marks = Marks::Lines;
    curve.x = FineGrid(low, high, kGridPoints);
    for (double x : curve.x)
        curve.y.push_back(host::EvaluateFormula(*formula, 0, x));
    return true;
}

}  // namespace

// Reads the step in two passes over one index: blocks up to a keyword other than `below`, then
// labels and the file. Checks that involve several parts come last, once the request is complete.
// After a false result the request may be partly filled and is not fit to draw.
bool ParsePlot(const std::vector<std::string>& words, PlotRequest& request, std::string& problem)
{
    request = PlotRequest();
    std::size_t i = 1;
    bool below = false;
    while (i < words.size() && (words[i] == "below" || !IsKeyword(words[i]))) {
        if (words[i] == "below") {
            // The flag stays set for the blocks that follow, so the last block tells DrawPlot
            // whether there is a second panel.
            if (below || request.blocks.empty()) {
                problem = below ? "a chart has one panel below the first, not two" : "below follows the first blocks";
                return false;
            }
            below = true;
            ++i;
            continue;
        }
        PlotBlock block;
        if (words[i] == "model") {
            if (i + 2 >= words.size() || Unquote(words[i + 1]).find('!') == std::string::npos) {
                problem = "a model is model SHEET!NAME PARAMETERS, the macro and the cells of p1..pN";
                return false;
            }
            block.model = Unquote(words[i + 1]);
            i += 2;
        }
        block.text = Unquote(words[i]);
        std::optional<host::ParsedReference> parsed = host::ParseReference(block.text, true);
        if (!parsed || parsed->areas.empty()) {
            problem = "not a reference in A1 style: " + block.text;
            return false;
        }
        block.reference = std::move(*parsed);
        block.below = below;
        if (!block.model.empty()) {
            block.marks = Marks::Lines;
            i += 1;
            if (i + 1 < words.size() && words[i] == "as") {
                block.names = {Unquote(words[i + 1])};
                i += 2;
            }
            request.blocks.push_back(std::move(block));
            continue;
        }
        if (i + 1 >= words.size()) {
            problem = "a block is followed by its kind, points, lines or levels: " + block.text;
            return false;
        }
        const std::string& kind = words[i + 1];
        if (kind == "levels") {
            request.levels = true;
        } else if (kind == "points" || kind == "lines") {
            block.marks = kind == "lines" ? Marks::Lines : Marks::Points;
        } else {
            problem = "a block is followed by its kind, points, lines or levels, not " + kind;
            return false;
        }
        i += 2;
        if (i + 1 < words.size() && words[i] == "as") {
            // Whether the commas separate names or belong to one name is settled in DrawPlot, when
            // the number of series is known.
            block.names = SplitNames(Unquote(words[i + 1]));
            i += 2;
        }
        request.blocks.push_back(std::move(block));
    }
    if (request.blocks.empty()) {
        problem = "usage: plot BLOCK points|lines [...] [x LABEL] [y LABEL] [y2 LABEL] to FILE.svg [TITLE]";
        return false;
    }
    if (below && !request.blocks.back().below) {
        problem = "below is followed by a block";
        return false;
    }
    while (i < words.size()) {
        const std::string& word = words[i];
        if (i + 1 >= words.size() || !(word == "x" || word == "y" || word == "y2" || word == "to")) {
            problem = "after the blocks come x LABEL, y LABEL, y2 LABEL and to FILE.svg [TITLE], not " + word;
            return false;
        }
        std::string value = Unquote(words[i + 1]);
        (word == "x" ? request.xLabel : word == "y" ? request.yLabel : word == "y2" ? request.y2Label : request.file) = value;
        i += 2;
        // A title can follow the file name and nothing else. A keyword there starts the next label
        // instead: in `to a.svg y Energy` the `y` is no title.
        if (word == "to" && i < words.size() && !IsKeyword(words[i])) {
            request.title = Unquote(words[i]);
            ++i;
        }
    }
    if (request.file.empty()) {
        problem = "a plot is written to FILE.svg: to FILE.svg is missing";
        return false;
    }
    // A name before the .svg, too.
    if (request.file.size() <= 4 || !EndsWithIgnoringCase(request.file, ".svg")) {
        problem = "a chart is written as an SVG file, whose name ends in .svg: " + request.file;
        return false;
    }
    if (request.levels && (request.blocks.size() != 1 || below || !request.xLabel.empty() || !request.y2Label.empty())) {
        problem = "usage: plot REF levels [y LABEL] to FILE.svg [TITLE]";
        return false;
    }
    if (!request.y2Label.empty() && !below) {
        problem = "y2 labels the panel below, and there is none";
        return false;
    }
    return true;
}

bool DrawPlot(const PlotRequest& request, const host::Workbook& workbook, std::string& svg, std::string& summary,
              std::string& problem)
{
    if (request.levels) {
        Block block;
        if (!ReadBlock(request.blocks[0], workbook, block, problem))
            return false;
        LevelChart chart;
        chart.title = request.title;
        chart.yLabel = request.yLabel;
        for (const host::Value& cell : block.cells.cells)
            if (cell.kind != host::Value::Kind::Text && cell.kind != host::Value::Kind::Empty)
                chart.levels.push_back(NumberOf(cell));
        if (!DrawLevelChart(chart, svg, problem))
            return false;
        summary = std::to_string(chart.levels.size()) + (chart.levels.size() == 1 ? " level" : " levels");
        return true;
    }
    XyChart chart;
    chart.title = request.title;
    chart.xLabel = request.xLabel;
    chart.panels.resize(request.blocks.back().below ? 2 : 1);
    chart.panels[0].yLabel = request.yLabel;
    if (chart.panels.size() == 2) {
        chart.panels[1].yLabel = request.y2Label;
        chart.panels[0].weight = 2.2;
        chart.panels[1].zeroLine = true;
    }
    std::size_t points = 0;
    std::size_t seriesCount = 0;
    for (const PlotBlock& plot : request.blocks) {
        if (!plot.model.empty())
            continue;
        Block block;
        if (!ReadBlock(plot, workbook, block, problem))
            return false;
        const host::Value& cells = block.cells;
        // A square block is read by columns. From here on `at` hides the direction: its first
        // index picks the variable, its second the position along it.
        bool byColumns = cells.rows >= cells.columns;
        std::size_t variables = byColumns ? cells.columns : cells.rows;
        std::size_t length = byColumns ? cells.rows : cells.columns;
        auto at = [&](std::size_t variable, std::size_t k) -> const host::Value& {
            return byColumns ? cells.At(k, variable) : cells.At(variable, k);
        };
        // A first row (column) of texts and empty cells, one text at least, names the variables.
        bool headed = length > 1;
        bool anyText = false;
        for (std::size_t v = 0; v < variables && headed; ++v) {
            headed = at(v, 0).kind == host::Value::Kind::Text || at(v, 0).kind == host::Value::Kind::Empty;
            anyText = anyText || at(v, 0).kind == host::Value::Kind::Text;
        }
        // Empty cells alone make no heading: a block that starts with a blank row keeps that row
        // as data, while a blank, "u" and "v" name the variables. A block one cell long has no
        // heading, since no data would be left.
        headed = headed && anyText;
        std::size_t from = headed ? 1 : 0;
        bool positions = variables == 1;
        std::size_t firstSeries = positions ? 0 : 1;
        // One series takes the whole text as its name, commas and all.
        std::vector<std::string> names = plot.names;
        if (variables - firstSeries == 1 && names.size() > 1) {
            std::string whole = names[0];
            for (std::size_t k = 1; k < names.size(); ++k)
                whole += ',' + names[k];
            names = {whole};
        }
        if (names.size() > 0 && names.size() != variables - firstSeries) {
            problem = plot.text + " holds " + std::to_string(variables - firstSeries) + " series, " +
                      std::to_string(names.size()) + (names.size() == 1 ? " name is" : " names are") +
                      " given";
            return false;
        }
        std::vector<double> x;
        // Positions are those of the sheet, counted from 1: A5:A9 gives x from 5 to 9, or from 6
        // when A5 is a heading. `k` starts past the heading here and for y below, which keeps the
        // two equally long.
        for (std::size_t k = from; k < length; ++k)
            x.push_back(positions ? static_cast<double>((byColumns ? block.sheetRows[k] : block.sheetColumns[k]) + 1)
                                  : NumberOf(at(0, k)));
        // The first block that can name x does so, and a label from the script is left alone. An
        // empty heading over x leaves the label open for a later block.
        if (chart.xLabel.empty())
            chart.xLabel = positions ? (byColumns ? "row" : "column")
                                     : headed && at(0, 0).kind == host::Value::Kind::Text ? at(0, 0).text : "";
        for (std::size_t v = firstSeries; v < variables; ++v) {
            ChartSeries series;
            series.marks = plot.marks;
            series.x = x;
            for (std::size_t k = from; k < length; ++k)
                series.y.push_back(NumberOf(at(v, k)));
            std::string letter = byColumns ? "column " + ColumnLetters(block.sheetColumns[v])
                                           : "row " + std::to_string(block.sheetRows[v] + 1);
            // The name comes from `as`, else from the heading, else from the place on the sheet,
            // so a series under a blank heading cell still has a name.
            series.name = !names.empty()                                       ? names[v - firstSeries]
                          : headed && at(v, 0).kind == host::Value::Kind::Text ? at(v, 0).text
                                                                                 : letter;
            points += series.x.size();
            ++seriesCount;
            chart.panels[plot.below ? 1 : 0].series.push_back(std::move(series));
        }
    }
    // Models wait until the cell blocks are in, because ModelCurve takes its range from their x; a
    // model may therefore stand before them in the step.
    for (const PlotBlock& plot : request.blocks) {
        if (plot.model.empty())
            continue;
        ChartSeries curve;
        if (!ModelCurve(plot, workbook, chart, curve, problem))
            return false;
        points += curve.x.size();
        ++seriesCount;
        chart.panels[plot.below ? 1 : 0].series.push_back(std::move(curve));
    }
    if (!DrawXyChart(chart, svg, problem))
        return false;
    summary = std::to_string(seriesCount) + " series, " + std::to_string(points) + (points == 1 ? " point" : " points");
    return true;
}

}  // namespace zantiq::cli
