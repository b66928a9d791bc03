// Charts as SVG: x-y charts of one or more panels stacked on one x axis
// (data and fitted curves above, residuals or a derivative below), energy-
// level diagrams and shaded matrices, each an 800 x 500 picture written
// directly as SVG text.  Written by hand rather than through a plotting
// library: the texts stay <text> elements (selectable, checkable in a
// browser), nothing is needed from the system, and the Windows build of the
// command draws the same charts.  Text widths are estimated from DejaVu
// Sans's advance widths with a margin.
//
// What a browser check reads: every panel is a <g class="panel">, its y tick
// labels <text class="ytick">, the x tick labels <text class="xtick">; each
// point is a <circle class="mark" data-x data-y>, each line a <polyline
// class="line" data-values="x,y x,y ...">, each level a <line class="level"
// data-y>; the number in each value's text is what the tick labels show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zantiq::cli {

inline constexpr double kChartWidth = 800;
inline constexpr double kChartHeight = 500;
// The most series one chart tells apart by colour.
inline constexpr std::size_t kChartColours = 8;

enum class Marks { Points, Lines };

struct ChartSeries {
    std::string name;
    std::vector<double> x;
    std::vector<double> y;  // as many as x; a value that is no finite number is not drawn
    Marks marks = Marks::Points;
    int colour = -1;  // an index into the palette; -1: the next one
    bool countMissing = true;  // the legend counts the values not drawn
};

struct ChartPanel {
    std::string yLabel;
    std::vector<ChartSeries> series;
    double weight = 1.0;     // its share of the height
    bool zeroLine = false;   // a dashed line at y = 0 (residuals)
};

struct XyChart {
    std::string title;
    std::string xLabel;
    std::vector<ChartPanel> panels;  // stacked from the top, one x axis below the last
    std::vector<std::string> notes;  // lines of the legend under the series
};

struct LevelChart {
    std::string title;
    std::string yLabel;
    std::vector<double> levels;
    std::vector<std::string> notes;
};

struct MatrixChart {
    std::string title;
    std::string rowLabel;
    std::string columnLabel;
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<double> values;  // row by row
    std::vector<std::string> notes;
};

// Each draws its chart into `svg`; false with `problem` set when there is
// nothing to draw (no finite number) or too much (more series than colours).
bool DrawXyChart(const XyChart& chart, std::string& svg, std::string& problem);
bool DrawLevelChart(const LevelChart& chart, std::string& svg, std::string& problem);
bool DrawMatrixChart(const MatrixChart& chart, std::string& svg, std::string& problem);

// Writes the SVG text to `path`; false with `problem` ("cannot write PATH:
// REASON") when the file cannot be written.
bool WriteChartFile(const std::string& path, const std::string& svg, std::string& problem);

// The ticks of an axis over [low, high]: steps of 1, 2 or 5 x 10^k, at most
// `most` of them (at least 3), the first at or below `low`, the last at or
// above `high`.
// The ends are long doubles: at the ends of the range of doubles the last
// tick may lie beyond it (and is then not labelled).
struct AxisTicks {
    long double first = 0;
    long double last = 1;
    double step = 1;
    std::vector<double> values;
    int digits = 6;  // significant digits that tell every two labels apart
};
AxisTicks RoundTicks(double low, double high, std::size_t most);

// A tick's label in the General look the command prints (%.6g, more
// digits when `digits` asks for them; never "-0").
std::string TickText(double value, int digits = 6);

// The width in pixels of `text` (UTF-8) at `size` pixels in DejaVu Sans,
// with a margin.
double TextWidth(std::string_view text, double size);

// `text` for SVG: & < > " ' as entities, control characters and bytes of
// no valid UTF-8 sequence as U+FFFD.
std::string XmlText(std::string_view text);

}  // namespace zantiq::cli
