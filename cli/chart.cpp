/*
 * Turns chart descriptions into complete SVG documents: x/y series in stacked panels, levels
 * beside one axis, and a matrix as a grid of shaded cells. Each draw function checks its input,
 * returning false with `problem` set if it cannot draw, then lays out from the outside in: the
 * title fixes the top, the legend's width the right edge, and tick labels or fixed margins the
 * left. Text widths are estimated from a font table, since nothing is rendered here. The markup
 * gathers in one Svg object that is finished last; writing it to a file is a separate step.
 */
#include "chart.h"

#include "cells.h"
#include "html.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace zantiq::cli {

namespace {

// Okabe and Ito's palette, which readers with any common colour-vision
// deficiency tell apart; yellow last, as it reads poorly on white.
const char* const kPalette[kChartColours] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                             "#E69F00", "#56B4E9", "#000000", "#F0E442"};

// DejaVu Sans's advance widths of the characters 32..126, in units of 2048
// to the em.
const unsigned short kAdvance[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};
// Characters beyond ASCII are taken as wide as the widest common ones.
constexpr double kOtherAdvance = 1716;
// Makes every estimate 6 percent wider than the table's sum, which leaves room when a viewer draws
// the text in another of the font families that the SVG names.
constexpr double kWidthMargin = 1.06;

constexpr double kTitleSize = 18;
constexpr double kLabelSize = 14;
constexpr double kTickSize = 12;
constexpr double kLegendSize = 13;
constexpr double kLegendLine = 18;
constexpr double kLegendWidest = 250;  // text width of a legend line before it wraps
constexpr double kEdge = 14;
constexpr double kPanelGap = 16;
constexpr double kMarkRadius = 3.5;

// Formats a pixel coordinate with at most two decimals and no trailing zeros: 12.50 becomes "12.5"
// and 100.00 becomes "100". The data values in the attributes go through FormatNumber instead, so
// this rounding touches the picture alone.
std::string Number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    // The decimal point stops this loop, so zeros of the whole part survive: "100.00" loses two
    // zeros, then the point.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    // A small negative such as -0.001 prints as "-0.00" and is stripped to "-0"; the sign is
    // dropped.
    return text == "-0" ? "0" : text;
}

// Splits `text` at blanks into lines no wider than `widest`; a word wider
// than that stands on its own line.
std::vector<std::string> Wrap(const std::string& text, double size, double widest)
{
    // Filled greedily: a word joins the current line unless that would pass `widest`. Reading with
    // >> collapses runs of blanks, and line breaks in the text count as blanks too.
    std::vector<std::string> lines;
    std::string line;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        std::string longer = line.empty() ? word : line + ' ' + word;
        if (!line.empty() && TextWidth(longer, size) > widest) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    // Text without any word still gives one empty line, so callers can rely on at least one line
    // and an empty title keeps its height.
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

// `text` cut to `widest`, an ellipsis marking the cut.
std::string Fit(const std::string& text, double size, double widest)
{
    if (TextWidth(text, size) <= widest)
        return text;
    std::string cut = text;
    // Each try measures the text with the ellipsis on it, so the result fits as a whole. If not
    // even the ellipsis fits, the loop ends with `cut` empty and the ellipsis alone is returned,
    // wider than asked.
    while (!cut.empty() && TextWidth(cut + "\xE2\x80\xA6", size) > widest) {
        cut.pop_back();
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence and bytes from 0xC0 up start one.
        // Taking both off keeps a valid text from ending in half a character: for C3 A9, the pop
        // above removes A9 and the test below removes C3.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();
        if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0)
            cut.pop_back();
    }
    return cut + "\xE2\x80\xA6";
}

// Collects the document as text. The constructor writes the opening tag and a white background,
// which must come first because SVG paints later elements over earlier ones. Drawing code then
// appends through Text or Raw, and Finish closes the root element, so it is to be called once,
// after everything else.
class Svg {
public:
    Svg()
    {
        out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(kChartWidth) << "\" height=\""
             << Number(kChartHeight) << "\" viewBox=\"0 0 " << Number(kChartWidth) << ' ' << Number(kChartHeight)
             << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n"
             << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    }

    // A text; `anchor` start, middle or end, centred on `y` vertically.
    void Text(double x, double y, const std::string& text, double size, const char* anchor, const char* cls,
              const char* extra = "")
    {
        // Only `text` is escaped. `cls`, `anchor` and `extra` go into the tag as they are, so they
        // must be valid markup already, and `extra` must begin with a blank to stand apart from
        // the attribute before it.
        out_ << "<text class=\"" << cls << "\" x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" font-size=\""
             << Number(size) << "\" text-anchor=\"" << anchor << "\" dominant-baseline=\"central\"" << extra << '>'
             << XmlText(text) << "</text>\n";
    }

    // For elements other than plain text. The caller escapes its own strings with XmlText and
    // closes each group it opens.
    std::ostringstream& Raw() { return out_; }

    std::string Finish()
    {
        out_ << "</svg>\n";
        return out_.str();
    }

private:
    std::ostringstream out_;
};

// The title, wrapped into at most three lines across the picture; the
// height it takes.
double DrawTitle(Svg& svg, const std::string& title)
{
    std::vector<std::string> lines = Wrap(title, kTitleSize, kChartWidth - 2 * kEdge);
    // The third line takes all the remaining words joined by blanks and is then cut to the width.
    // The ellipsis is appended before the cut, so the line ends in one whether or not Fit has to
    // shorten it.
    if (lines.size() > 3) {
        std::string rest = lines[2];
        for (std::size_t k = 3; k < lines.size(); ++k)
            rest += ' ' + lines[k];
        lines.resize(2);
        lines.push_back(Fit(rest + "\xE2\x80\xA6", kTitleSize, kChartWidth - 2 * kEdge));
    }
    double y = kEdge + kTitleSize / 2;
    for (const std::string& line : lines) {
        // Fit matters here for a single word wider than the picture, which Wrap leaves whole on
        // its own line.
        svg.Text(kChartWidth / 2, y, Fit(line, kTitleSize, kChartWidth - 2 * kEdge), kTitleSize, "middle", "title",
                 " font-weight=\"bold\"");
        y += kTitleSize * 1.3;
    }
    // Edge, lines and 8 pixels of air below: one line takes 14 + 23.4 + 8 = 45.4 pixels. The
    // callers use this as the top of everything under the title.
    return kEdge + kTitleSize * 1.3 * static_cast<double>(lines.size()) + 8;
}

// One line of the legend: a swatch (a point or a line of a colour, or
// none) and its text.
struct LegendEntry {
    std::string text;
    // Index into kPalette, read only when `swatch` is set; it must then be 0 or more, as the
    // default -1 is no valid index. Notes are built from their text alone and keep these defaults.
    // The order of the fields matters, because entries are made by brace initialisation.
    int colour = -1;
    bool line = false;
    bool swatch = false;
};

// The legend's width: its widest line with the swatch, at most the wrap
// width with it.
double LegendWidth(const std::vector<LegendEntry>& entries)
{
    double widest = 0;
    for (const LegendEntry& entry : entries)
        for (const std::string& line : Wrap(entry.text, kLegendSize, kLegendWidest))
            widest = std::max(widest, TextWidth(line, kLegendSize));
    // The 30 pixels hold the swatch and its gap, matching the offset at which DrawLegend starts
    // the text. The cap applies when a single word is wider than the wrap width. Zero means no
    // legend, which the callers test to give its column to the plot.
    return entries.empty() ? 0 : std::min(widest, kLegendWidest) + 30;
}

// The legend in the column from `left`, from `top` down to `bottom`; lines
// that do not fit are counted in a last line.
void DrawLegend(Svg& svg, const std::vector<LegendEntry>& entries, double left, double top, double bottom)
{
    // `y` is the centre of the next text line, not its top, hence the half line here and in the
    // test for room below.
    double y = top + kLegendLine / 2;
    std::size_t shown = 0;
    std::vector<std::vector<std::string>> wrapped;
    for (const LegendEntry& entry : entries)
        wrapped.push_back(Wrap(entry.text, kLegendSize, kLegendWidest));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        double needed = kLegendLine * static_cast<double>(wrapped[k].size());
        bool last = k + 1 == entries.size();
        // An entry's lower edge is its first centre plus its height less half a line: two lines
        // centred from y = 54 end at 54 + 36 - 9 = 81. Every entry but the last must also leave
        // one line free for the closing count. The first entry that does not fit ends the legend,
        // even if a later one is shorter, so entries placed early have precedence.
        if (y + needed - kLegendLine / 2 > bottom - (last ? 0 : kLegendLine))
            break;
        const LegendEntry& entry = entries[k];
        if (entry.swatch) {
            const char* colour = kPalette[entry.colour % static_cast<int>(kChartColours)];
            if (entry.line)
                svg.Raw() << "<line class=\"swatch\" x1=\"" << Number(left) << "\" y1=\"" << Number(y) << "\" x2=\""
                          << Number(left + 22) << "\" y2=\"" << Number(y) << "\" stroke=\"" << colour
                          << "\" stroke-width=\"2\"/>\n";
            else
                svg.Raw() << "<circle class=\"swatch\" cx=\"" << Number(left + 11) << "\" cy=\"" << Number(y)
                          << "\" r=\"" << Number(kMarkRadius) << "\" fill=\"" << colour << "\"/>\n";
        }
        for (const std::string& line : wrapped[k]) {
            svg.Text(left + 30, y, line, kLegendSize, "start", "legend");
            y += kLegendLine;
        }
        ++shown;
    }
    // Counts entries, not wrapped lines. The room for this text was kept free by the test in the
    // loop.
    if (shown < entries.size())
        svg.Text(left + 30, y, "(" + std::to_string(entries.size() - shown) + " more lines not shown)", kLegendSize,
                 "start", "legend");
}

bool Finite(double value)
{
    return std::isfinite(value);
}

// Starts inverted, with low above high, so the first finite value sets both ends and Empty holds
// until then. Values that are not finite are ignored.
struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Take(double value)
    {
        if (!Finite(value))
            return;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    bool Empty() const { return low > high; }
};

// A linear map from values to pixels, in long double so that the range of
// doubles' ends cannot overflow it.
struct Scale {
    // `from` and `to` must differ, as At divides by their distance; RoundTicks widens a range of
    // one value for this reason. The pixel ends may run backwards: with values 0 to 10 on pixels
    // 400 to 100, the value 2.5 lands at 400 + 0.25 * (100 - 400) = 325. The y axes use this,
    // because SVG's y grows downwards.
    long double from = 0;
    long double to = 1;
    double pixelFrom = 0;
    double pixelTo = 1;
    double At(double value) const
    {
        return static_cast<double>(pixelFrom + (static_cast<long double>(value) - from) / (to - from) *
                                                   (pixelTo - pixelFrom));
    }
};

// A point's mark at (x, y), with its values as data attributes.
void DrawMark(Svg& svg, const Scale& xScale, const Scale& yScale, double x, double y, double radius,
              const char* colour, const char* extra)
{
    svg.Raw() << "<circle class=\"mark\" cx=\"" << Number(xScale.At(x)) << "\" cy=\"" << Number(yScale.At(y))
              << "\" r=\"" << Number(radius) << "\" data-x=\"" << FormatNumber(x) << "\" data-y=\"" << FormatNumber(y)
              << "\" fill=\"" << colour << '"' << extra << "/>\n";
}

// The width of the widest of the ticks' labels.
double WidestTickLabel(const AxisTicks& ticks)
{
    double widest = 0;
    for (double value : ticks.values)
        widest = std::max(widest, TextWidth(TickText(value, ticks.digits), kTickSize));
    return widest;
}

// Ticks that fit along `length` pixels: the labels' widths (x) or heights
// (y) with room between.
AxisTicks TicksThatFit(double low, double high, double length, bool across)
{
    // Starts from one tick for each 55 pixels across or 40 down, so 700 pixels across allow 12 at
    // first.
    std::size_t most = std::max<std::size_t>(2, static_cast<std::size_t>(length / (across ? 55 : 40)));
    while (true) {
        AxisTicks ticks = RoundTicks(low, high, most);
        // Down an axis the labels' height does not depend on their text, so the first result
        // stands. Across, the widths are known only once the ticks are, so the loop measures and
        // tries again.
        if (!across || most <= 2)
            return ticks;
        double widest = WidestTickLabel(ticks);
        double spacing = length / static_cast<double>(ticks.values.size() - 1);
        if (widest + 12 <= spacing)
            return ticks;
        // Asking for one tick fewer than were just given makes the request shrink on every pass,
        // which ends the loop: at 2 the result is returned whatever its labels' width.
        most = ticks.values.size() - 1;
    }
}

// The y label beside a panel, turned to read upwards, in a smaller size or
// cut when the panel is shorter than the text.
void DrawYLabel(Svg& svg, const std::string& label, double x, double top, double bottom)
{
    if (label.empty())
        return;
    double height = bottom - top;
    double size = kLabelSize;
    // The text is turned by 90 degrees, so its width runs along the panel's height. The size falls
    // from 14 in steps of 1 to no less than 10; what is still too long then is cut by Fit.
    while (size > 10 && TextWidth(label, size) > height)
        size -= 1;
    double y = (top + bottom) / 2;
    std::string shown = Fit(label, size, height);
    svg.Raw() << "<text class=\"ylabel\" x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" font-size=\""
              << Number(size) << "\" text-anchor=\"middle\" dominant-baseline=\"central\" transform=\"rotate(-90 "
              << Number(x) << ' ' << Number(y) << ")\">" << XmlText(shown) << "</text>\n";
}

std::string SeriesWord(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

// Estimates the width in pixels by adding the table's advances and scaling by the font size. For
// "0.5" at size 12 the units are 1303 + 651 + 1303 = 3257, which gives 3257 / 2048 * 12 * 1.06,
// about 20.2 pixels. A multi-byte character counts once, and control characters count as wide as
// those beyond ASCII.
double TextWidth(std::string_view text, double size)
{
    double units = 0;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = Utf8SequenceLength(text, i);
        units += c >= 32 && c < 127 ? kAdvance[c - 32] : kOtherAdvance;
        // A length of 0 marks a byte that starts no valid sequence; stepping over it alone keeps
        // the loop moving on broken input.
        i += length == 0 ? 1 : length;
    }
    return units / 2048 * size * kWidthMargin;
}

// Makes any byte string fit for XML text and attribute values. Each invalid byte and each control
// character but the tab, newlines included, becomes U+FFFD, since ill-formed UTF-8 and most
// control characters would make an XML parser reject the whole document. Markup is escaped
// afterwards, on text already known to be valid UTF-8.
std::string XmlText(std::string_view text)
{
    std::string valid;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0 || (c < 32 && c != '\t') || c == 127) {
            valid += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        valid.append(text.substr(i, length));
        i += length;
    }
    return EscapeMarkup(valid);
}

std::string TickText(double value, int digits)
{
    // Also true for negative zero, which would otherwise print as "-0".
    if (value == 0)
        return "0";
    char buffer[48];
    // Uses %g, so trailing zeros vanish and large values turn to exponents: with 6 digits 0.25
    // gives "0.25" and 1234567 gives "1.23457e+06". 17 digits are enough to tell any two doubles
    // apart.
    std::snprintf(buffer, sizeof buffer, "%.*g", std::clamp(digits, 1, 17), value);
    return buffer;
}

// Chooses evenly spaced round values that enclose low to high, with at most `most` of them, or 3
// if `most` is smaller. For 0.3 to 9.7 and 6 ticks the raw step is 9.4 / 5 = 1.88 and the power is
// 1; a step of 1 would need 11 ticks from 0 to 10, a step of 2 needs 6 and is taken.
AxisTicks RoundTicks(double low, double high, std::size_t most)
{
    // Three ticks always suffice: a step as large as the range spans it in two.
    most = std::max<std::size_t>(most, 3);
    long double lo = low;
    long double hi = high;
    // Written as a negated <= so that NaN ends fail it as well as an inverted range; both, like
    // infinite ends, fall back to 0 to 1.
    if (!(lo <= hi) || !std::isfinite(static_cast<double>(lo)) || !std::isfinite(static_cast<double>(hi)))
        lo = 0, hi = 1;
    // A single value would give a range of no width and a step of zero. It is widened by a tenth
    // of itself either way, 5 becoming 4.5 to 5.5, and zero becomes -1 to 1.
    if (hi == lo) {
        long double half = lo == 0 ? 1 : std::fabs(lo) * 0.1L;
        lo -= half;
        hi += half;
    }
    AxisTicks ticks;
    // The smallest step of 1, 2 or 5 x 10^k that needs no more than `most` ticks.
    long double raw = (hi - lo) / static_cast<long double>(most - 1);
    long double power = std::pow(10.0L, std::floor(std::log10(raw)));
    long double step = power;
    long double first = 0;
    long double last = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        for (long double factor : {1.0L, 2.0L, 5.0L, 10.0L}) {
            step = factor * power;
            // Rounding the ends outwards to multiples of the step can add ticks, so the count is
            // tested for each step instead of being trusted from `raw`. When no factor of this
            // decade is enough, the next decade is tried.
            first = std::floor(lo / step) * step;
            last = std::ceil(hi / step) * step;
            if ((last - first) / step + 1 <= static_cast<long double>(most) + 1e-9L)
                goto found;
        }
        power *= 10;
    }
found:
    // The quotient is a whole number but for rounding errors, which std::round removes, so the
    // last tick is not lost to a value just below it.
    long double count = std::round((last - first) / step);
    ticks.step = static_cast<double>(step);
    ticks.first = first;
    ticks.last = last;
    for (long double k = 0; k <= count; k += 1) {
        // Each tick is computed from the first one, not added to its predecessor, so errors do not
        // pile up along the axis.
        long double exact = first + k * step;
        // Near the limit of double the outward rounding can put an end tick beyond it; such a tick
        // gets no entry in `values`.
        if (std::fabs(exact) > std::numeric_limits<double>::max())
            continue;
        double value = static_cast<double>(exact);
        // Multiples of the step that rounding leaves a hair off zero are zero.
        if (std::fabs(value) < static_cast<double>(step) * 1e-9)
            value = 0;
        ticks.values.push_back(value);
    }
    // As many digits as tell every two neighbouring labels apart.
    ticks.digits = 6;
    // Ticks at 1000000 and 1000001 both read "1e+06" with 6 digits, so 7 are used. Comparing
    // neighbours is enough, because the values only rise.
    for (; ticks.digits < 17; ++ticks.digits) {
        bool distinct = true;
        for (std::size_t k = 1; k < ticks.values.size() && distinct; ++k)
            distinct = TickText(ticks.values[k - 1], ticks.digits) != TickText(ticks.values[k], ticks.digits);
        if (distinct)
            break;
    }
    return ticks;
}

// Works in two passes over the series. The first picks colours, gathers the ranges and counts
// missing values; the second draws, once the layout is known. All panels share one x range and one
// left edge, so their x positions line up, while each has its own y range. `svgText` is set only
// on success and `problem` only on failure.
bool DrawXyChart(const XyChart& chart, std::string& svgText, std::string& problem)
{
    if (chart.panels.empty()) {
        problem = "the chart has no series";
        return false;
    }
    // Colours in order across the panels, each series its own.
    std::vector<std::vector<int>> colours;
    int next = 0;
    std::size_t seriesCount = 0;
    Range xRange;
    std::vector<Range> yRanges(chart.panels.size());
    std::vector<std::string> notes;
    for (std::size_t p = 0; p < chart.panels.size(); ++p) {
        colours.emplace_back();
        for (const ChartSeries& series : chart.panels[p].series) {
            // A series that names its colour keeps it and does not advance `next`, which counts
            // only the series that leave the choice open.
            int colour = series.colour >= 0 ? series.colour : next++;
            colours.back().push_back(colour);
            ++seriesCount;
            std::size_t missing = 0;
            for (std::size_t k = 0; k < series.x.size(); ++k) {
                // An x without a matching y is treated like a y that is no number; surplus y
                // values are ignored because the loop runs over x. The drawing loops below repeat
                // this rule, and they must agree with it or points would fall outside the ranges.
                double y = k < series.y.size() ? series.y[k] : std::nan("");
                if (!Finite(series.x[k]) || !Finite(y)) {
                    ++missing;
                    continue;
                }
                // x and y are taken only as a pair, so an x whose y is missing does not stretch
                // the shared axis, and an empty xRange means that no panel has a point.
                xRange.Take(series.x[k]);
                yRanges[p].Take(y);
            }
            if (missing > 0 && series.countMissing)
                notes.push_back(SeriesWord(missing, "value", "values") + " of " + series.name +
                                " not shown: no number");
        }
    }
    // Palette indices wrap around at kChartColours, so further series would repeat colours already
    // in use.
    if (seriesCount > kChartColours || next > static_cast<int>(kChartColours)) {
        problem = "a chart tells at most " + std::to_string(kChartColours) + " series apart, not " +
                  std::to_string(seriesCount);
        return false;
    }
    if (xRange.Empty()) {
        problem = "there is no number to chart";
        return false;
    }

    Svg svg;
    double top = DrawTitle(svg, chart.title);
    // Series come before notes, so that when the column is too short it is the notes that are
    // dropped first.
    std::vector<LegendEntry> legend;
    for (std::size_t p = 0; p < chart.panels.size(); ++p)
        for (std::size_t s = 0; s < chart.panels[p].series.size(); ++s)
            legend.push_back({chart.panels[p].series[s].name, colours[p][s],
                              chart.panels[p].series[s].marks == Marks::Lines, true});
    for (const std::string& note : chart.notes)
        legend.push_back({note});
    for (const std::string& note : notes)
        legend.push_back({note});
    double legendWidth = LegendWidth(legend);
    // With a legend, its column and one more edge width as a gap are taken off the right side;
    // without one the plot runs to the margin.
    double right = kChartWidth - kEdge - (legendWidth > 0 ? legendWidth + kEdge : 0);
    double bottom = kChartHeight - kEdge - (chart.xLabel.empty() ? 0 : kLabelSize + 8) - kTickSize - 10;

    // The panels' heights by their weights, then their y ticks and the
    // widest y tick label, which sets the left edge of the plot area.
    double weights = 0;
    for (const ChartPanel& panel : chart.panels)
        weights += panel.weight;
    // The gaps between panels come off first and the weights divide the rest: over 400 pixels,
    // weights 3 and 1 give 300 and 100. The weights must not sum to zero, as each share is divided
    // by that sum.
    double height = bottom - top - kPanelGap * static_cast<double>(chart.panels.size() - 1);
    std::vector<double> tops;
    std::vector<double> bottoms;
    std::vector<AxisTicks> yTicks;
    double widestTick = 0;
    double y = top;
    for (std::size_t p = 0; p < chart.panels.size(); ++p) {
        double share = height * chart.panels[p].weight / weights;
        tops.push_back(y);
        bottoms.push_back(y + share);
        y += share + kPanelGap;
        Range range = yRanges[p];
        // Brings zero into the range so that the dashed line lies inside the plot area even when
        // all the values are on one side of it.
        if (chart.panels[p].zeroLine)
            range.Take(0);
        // A panel without points, beside others that have some, still needs an axis; a range of
        // just 0 is widened by RoundTicks to -1 to 1.
        if (range.Empty())
            range.Take(0);
        yTicks.push_back(TicksThatFit(range.low, range.high, share, false));
        widestTick = std::max(widestTick, WidestTickLabel(yTicks.back()));
    }
    double left = kEdge + kLabelSize + 10 + widestTick + 8;
    // Can be chosen only now, since the width left for the x axis depends on the widest y tick
    // label of all panels.
    AxisTicks xTicks = TicksThatFit(xRange.low, xRange.high, right - left, true);
    // The scale spans the outer ticks, not the data, so the points lie within the frame and the
    // end ticks on its edges.
    Scale xScale{xTicks.first, xTicks.last, left, right};

    for (std::size_t p = 0; p < chart.panels.size(); ++p) {
        const ChartPanel& panel = chart.panels[p];
        const AxisTicks& ticks = yTicks[p];
        // Bottom before top, so that larger values are drawn higher.
        Scale yScale{ticks.first, ticks.last, bottoms[p], tops[p]};
        svg.Raw() << "<g class=\"panel\" data-panel=\"" << p << "\">\n";
        svg.Raw() << "<rect class=\"plotarea\" x=\"" << Number(left) << "\" y=\"" << Number(tops[p]) << "\" width=\""
                  << Number(right - left) << "\" height=\"" << Number(bottoms[p] - tops[p])
                  << "\" fill=\"none\" stroke=\"#444444\"/>\n";
        for (double value : ticks.values) {
            double at = yScale.At(value);
            svg.Raw() << "<line x1=\"" << Number(left) << "\" y1=\"" << Number(at) << "\" x2=\"" << Number(right)
                      << "\" y2=\"" << Number(at) << "\" stroke=\"#e4e4e4\"/>\n"
                      << "<line x1=\"" << Number(left - 5) << "\" y1=\"" << Number(at) << "\" x2=\"" << Number(left)
                      << "\" y2=\"" << Number(at) << "\" stroke=\"#444444\"/>\n";
            svg.Text(left - 8, at, TickText(value, ticks.digits), kTickSize, "end", "ytick");
        }
        for (double value : xTicks.values) {
            double at = xScale.At(value);
            svg.Raw() << "<line x1=\"" << Number(at) << "\" y1=\"" << Number(tops[p]) << "\" x2=\"" << Number(at)
                      << "\" y2=\"" << Number(bottoms[p]) << "\" stroke=\"#e4e4e4\"/>\n"
                      << "<line x1=\"" << Number(at) << "\" y1=\"" << Number(bottoms[p]) << "\" x2=\"" << Number(at)
                      << "\" y2=\"" << Number(bottoms[p] + 5) << "\" stroke=\"#444444\"/>\n";
        }
        // Drawn after the grid and before the series, so it covers the one and is covered by the
        // other.
        if (panel.zeroLine) {
            double at = yScale.At(0);
            svg.Raw() << "<line class=\"zero\" x1=\"" << Number(left) << "\" y1=\"" << Number(at) << "\" x2=\""
                      << Number(right) << "\" y2=\"" << Number(at)
                      << "\" stroke=\"#777777\" stroke-dasharray=\"5 4\"/>\n";
        }
        DrawYLabel(svg, panel.yLabel, kEdge + kLabelSize / 2, tops[p], bottoms[p]);
        for (std::size_t s = 0; s < panel.series.size(); ++s) {
            const ChartSeries& series = panel.series[s];
            const char* colour = kPalette[colours[p][s] % static_cast<int>(kChartColours)];
            svg.Raw() << "<g class=\"series\" data-name=\"" << XmlText(series.name) << "\">\n";
            if (series.marks == Marks::Lines) {
                // A value that is no number breaks the line; a piece of one
                // point is a small mark.
                std::string points;
                std::string values;
                std::size_t count = 0;
                double loneX = 0;
                double loneY = 0;
                // Ends the current piece of the line and empties the buffers. `count` must be
                // reset together with the strings, because a count of 0 is what leaves out the
                // separating blank before the first point.
                auto flush = [&]() {
                    if (count >= 2)
                        svg.Raw() << "<polyline class=\"line\" points=\"" << points << "\" data-values=\"" << values
                                  << "\" fill=\"none\" stroke=\"" << colour
                                  << "\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n";
                    else if (count == 1)
                        DrawMark(svg, xScale, yScale, loneX, loneY, 2, colour, "");
                    points.clear();
                    values.clear();
                    count = 0;
                };
                // With y values 2, NaN, 4, 5 at x = 1, 2, 3, 4 this gives a small mark at (1, 2)
                // and a line from (3, 4) to (4, 5).
                for (std::size_t k = 0; k < series.x.size(); ++k) {
                    double yValue = k < series.y.size() ? series.y[k] : std::nan("");
                    if (!Finite(series.x[k]) || !Finite(yValue)) {
                        flush();
                        continue;
                    }
                    // `points` holds rounded pixels for drawing, while `values` keeps the data
                    // themselves in the same order, so the numbers can be read back from the file.
                    points += (count == 0 ? "" : " ") + Number(xScale.At(series.x[k])) + ',' +
                              Number(yScale.At(yValue));
                    loneX = series.x[k];
                    loneY = yValue;
                    values += (count == 0 ? "" : " ") + FormatNumber(series.x[k]) + ',' + FormatNumber(yValue);
                    ++count;
                }
                // The loop flushes only at a gap, so the last piece is still waiting here.
                flush();
            } else {
                for (std::size_t k = 0; k < series.x.size(); ++k) {
                    double yValue = k < series.y.size() ? series.y[k] : std::nan("");
                    if (!Finite(series.x[k]) || !Finite(yValue))
                        continue;
                    DrawMark(svg, xScale, yScale, series.x[k], yValue, kMarkRadius, colour, " fill-opacity=\"0.85\"");
                }
            }
            svg.Raw() << "</g>\n";
        }
        svg.Raw() << "</g>\n";
    }
    // The tick labels and the x label stand once, below the lowest panel, for all panels; the
    // others have only the tick lines.
    svg.Raw() << "<g class=\"xaxis\">\n";
    for (double value : xTicks.values)
        svg.Text(xScale.At(value), bottoms.back() + 8 + kTickSize / 2, TickText(value, xTicks.digits), kTickSize,
                 "middle", "xtick");
    if (!chart.xLabel.empty())
        svg.Text((left + right) / 2, bottoms.back() + 14 + kTickSize + kLabelSize / 2,
                 Fit(chart.xLabel, kLabelSize, right - left), kLabelSize, "middle", "xlabel");
    svg.Raw() << "</g>\n";
    DrawLegend(svg, legend, right + kEdge, top, kChartHeight - kEdge);
    svgText = svg.Finish();
    return true;
}

// Keeps the finite levels, sorts and groups them, then draws each group as bars at one height with
// a shared label. Everything that can add a legend entry is settled before the legend's width is
// taken, since that width sets how much room the bars and labels have.
bool DrawLevelChart(const LevelChart& chart, std::string& svgText, std::string& problem)
{
    std::vector<double> levels;
    for (double level : chart.levels)
        if (Finite(level))
            levels.push_back(level);
    if (levels.empty()) {
        problem = "there is no number to chart";
        return false;
    }
    // Falling order puts the top of the picture first: front() is the highest level and back() the
    // lowest, and the groups and label positions below rely on it.
    std::sort(levels.begin(), levels.end(), std::greater<double>());
    // Levels equal to within 1e-9 of the largest magnitude are degenerate:
    // drawn side by side.
    double magnitude = 0;
    for (double level : levels)
        magnitude = std::max(magnitude, std::fabs(level));
    // The floor of 1e-300 keeps the tolerance above zero when every level is 0.
    double tolerance = 1e-9 * std::max(magnitude, 1e-300);
    std::vector<std::vector<double>> groups;
    for (double level : levels) {
        // Compared with the group's first and highest member, not its latest, so a chain of close
        // levels cannot grow without limit. With a largest magnitude of 1, the levels 1, 1 -
        // 0.8e-9 and 1 - 1.6e-9 make two groups, as the third is too far from the first.
        if (!groups.empty() && std::fabs(groups.back().front() - level) <= tolerance)
            groups.back().push_back(level);
        else
            groups.push_back({level});
    }
    std::size_t widestGroup = 0;
    for (const auto& group : groups)
        widestGroup = std::max(widestGroup, group.size());

    Svg svg;
    double top = DrawTitle(svg, chart.title);
    std::vector<LegendEntry> legend;
    std::size_t missing = chart.levels.size() - levels.size();
    for (const std::string& note : chart.notes)
        legend.push_back({note});
    if (missing > 0)
        legend.push_back({SeriesWord(missing, "value", "values") + " not shown: no number"});
    std::size_t degenerate = 0;
    for (const auto& group : groups)
        degenerate += group.size() > 1 ? 1 : 0;
    if (degenerate > 0)
        legend.push_back({"levels side by side are degenerate (equal within 1e-9 of the largest)"});
    double bottom = kChartHeight - kEdge - 10;
    double spacing = kTickSize + 3;
    // More levels than labels fit beside the axis: the axis alone tells them.
    bool labelled = static_cast<double>(groups.size()) * spacing <= bottom - top + spacing;
    if (!labelled)
        legend.push_back({"the levels' values are left out: too many to write beside them"});
    double legendWidth = LegendWidth(legend);
    double right = kChartWidth - kEdge - (legendWidth > 0 ? legendWidth + kEdge : 0);
    AxisTicks ticks = TicksThatFit(levels.back(), levels.front(), bottom - top, false);
    double widestTick = WidestTickLabel(ticks);
    double left = kEdge + kLabelSize + 10 + widestTick + 8;
    Scale yScale{ticks.first, ticks.last, bottom, top};

    svg.Raw() << "<g class=\"panel\" data-panel=\"0\">\n";
    svg.Raw() << "<line x1=\"" << Number(left) << "\" y1=\"" << Number(top) << "\" x2=\"" << Number(left)
              << "\" y2=\"" << Number(bottom) << "\" stroke=\"#444444\"/>\n";
    for (double value : ticks.values) {
        double at = yScale.At(value);
        svg.Raw() << "<line x1=\"" << Number(left - 5) << "\" y1=\"" << Number(at) << "\" x2=\"" << Number(left)
                  << "\" y2=\"" << Number(at) << "\" stroke=\"#444444\"/>\n";
        svg.Text(left - 8, at, TickText(value, ticks.digits), kTickSize, "end", "ytick");
    }
    DrawYLabel(svg, chart.yLabel, kEdge + kLabelSize / 2, top, bottom);
    // Each group's bars side by side in a column; its label to the right,
    // moved apart from its neighbours' labels when they would touch, with a
    // thin line back to the level.
    double labelWidest = 0;
    for (double level : levels)
        labelWidest = std::max(labelWidest, TextWidth(TickText(level, ticks.digits + 0), kTickSize));
    double columnLeft = left + 30;
    // Allows 110 pixels for each bar of the widest group, but no more than leaves room for the 40
    // pixels of connecting line and the widest value at the right.
    double columnRight =
        std::min(right - labelWidest - 6 - 40, columnLeft + 110.0 * static_cast<double>(widestGroup));
    double labelsLeft = columnRight + 40;
    double gap = 10;
    std::vector<double> labelY;
    for (const auto& group : groups)
        labelY.push_back(yScale.At(group.front()));
    // First pass, downwards: each label moves to at least one spacing below the one before. With a
    // spacing of 15, the positions 100, 104, 200 become 100, 115, 200.
    for (std::size_t k = 1; k < labelY.size(); ++k)
        labelY[k] = std::max(labelY[k], labelY[k - 1] + spacing);
    // Second pass, upwards, when the first has pushed the last label out at the bottom. With the
    // bottom at 600 the limit is 607.5, so 590, 605, 620 become 577.5, 592.5, 607.5. When
    // `labelled` holds, there is room enough that this does not push the first label out at the
    // top.
    if (!labelY.empty() && labelY.back() > bottom + spacing / 2) {
        labelY.back() = bottom + spacing / 2;
        // The test comes before the decrement, so `k` runs from the last but one down to 0 without
        // wrapping below zero.
        for (std::size_t k = labelY.size() - 1; k-- > 0;)
            labelY[k] = std::min(labelY[k], labelY[k + 1] - spacing);
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        // Every group fills the same column: a single level spans it all, and three in 330 pixels
        // get (330 - 20) / 3, about 103 each.
        double width = (columnRight - columnLeft - gap * static_cast<double>(group.size() - 1)) /
                       static_cast<double>(group.size());
        double at = yScale.At(group.front());
        for (std::size_t k = 0; k < group.size(); ++k) {
            double x1 = columnLeft + static_cast<double>(k) * (width + gap);
            // The bars of a group share the height of its first level, but `data-y` gives each bar
            // its own value.
            svg.Raw() << "<line class=\"level\" x1=\"" << Number(x1) << "\" y1=\"" << Number(at) << "\" x2=\""
                      << Number(x1 + width) << "\" y2=\"" << Number(at) << "\" data-y=\"" << FormatNumber(group[k])
                      << "\" stroke=\"" << kPalette[0] << "\" stroke-width=\"3\"/>\n";
        }
        if (!labelled)
            continue;
        svg.Raw() << "<polyline points=\"" << Number(columnRight + 4) << ',' << Number(at) << ' '
                  << Number(labelsLeft - 4) << ',' << Number(labelY[g]) << "\" fill=\"none\" stroke=\"#999999\"/>\n";
        std::string text = TickText(group.front(), std::max(ticks.digits, 6));
        if (group.size() > 1)
            text += " (x" + std::to_string(group.size()) + ")";
        svg.Text(labelsLeft, labelY[g], text, kTickSize, "start", "levellabel");
    }
    svg.Raw() << "</g>\n";
    DrawLegend(svg, legend, right + kEdge, top, kChartHeight - kEdge);
    svgText = svg.Finish();
    return true;
}

// Draws one square per value, shaded by its magnitude relative to the largest. `values` holds the
// matrix row by row, so its size must be exactly rows times columns; the cell at row r and column
// c is at r * columns + c.
bool DrawMatrixChart(const MatrixChart& chart, std::string& svgText, std::string& problem)
{
    if (chart.rows == 0 || chart.columns == 0 || chart.values.size() != chart.rows * chart.columns) {
        problem = "there is no matrix to chart";
        return false;
    }
    double largest = 0;
    std::size_t missing = 0;
    for (double value : chart.values) {
        if (Finite(value))
            largest = std::max(largest, std::fabs(value));
        else
            ++missing;
    }
    if (missing == chart.values.size()) {
        problem = "there is no number to chart";
        return false;
    }
    Svg svg;
    double top = DrawTitle(svg, chart.title);
    std::vector<LegendEntry> legend;
    for (const std::string& note : chart.notes)
        legend.push_back({note});
    // This entry is present for every matrix, so the legend has a width and the right edge below
    // needs no case for an empty one.
    legend.push_back({"shade: blue for values above 0, vermillion below, deepest at " +
                      TickText(largest) + " in magnitude"});
    if (missing > 0)
        legend.push_back({SeriesWord(missing, "cell", "cells") + " hatched grey: no number"});
    double legendWidth = LegendWidth(legend);
    double right = kChartWidth - kEdge - legendWidth - kEdge;
    double bottom = kChartHeight - kEdge;
    double left = kEdge + kLabelSize + 10 + 26;
    double gridTop = top + kLabelSize + 10 + kTickSize + 6;
    // Cells are square, so the tighter direction decides: 700 pixels for 10 columns allow 70 and
    // 600 for 20 rows allow 30, so 30 is used. The cap below keeps a matrix of few cells from
    // filling the page.
    double cell = std::min((right - left) / static_cast<double>(chart.columns),
                           (bottom - gridTop) / static_cast<double>(chart.rows));
    cell = std::min(cell, 90.0);
    // Numbers are written in the cells when they fit.
    bool numbers = cell >= TextWidth("-0.000", kTickSize) + 6 && cell >= kTickSize + 4;
    bool headings = cell >= kTickSize + 2;
    // Known only after the cell size, which itself depends on the legend's width, so this entry
    // has to come after that width is fixed.
    if (!numbers)
        legend.push_back({"the numbers are left out: the cells are too small for them"});
    std::size_t tooWide = 0;
    svg.Raw() << "<g class=\"panel\" data-panel=\"0\">\n";
    svg.Text(left + cell * static_cast<double>(chart.columns) / 2, top + kLabelSize / 2, chart.columnLabel,
             kLabelSize, "middle", "xlabel");
    DrawYLabel(svg, chart.rowLabel, kEdge + kLabelSize / 2, gridTop, gridTop + cell * static_cast<double>(chart.rows));
    for (std::size_t c = 0; c < chart.columns && headings; ++c)
        svg.Text(left + cell * (static_cast<double>(c) + 0.5), gridTop - 6 - kTickSize / 2, std::to_string(c + 1),
                 kTickSize, "middle", "xtick");
    for (std::size_t r = 0; r < chart.rows; ++r) {
        double y = gridTop + cell * static_cast<double>(r);
        if (headings)
            svg.Text(left - 6, y + cell / 2, std::to_string(r + 1), kTickSize, "end", "ytick");
        for (std::size_t c = 0; c < chart.columns; ++c) {
            double x = left + cell * static_cast<double>(c);
            double value = chart.values[r * chart.columns + c];
            std::string fill = "#dddddd";
            double depth = 0;
            // Depth runs from 0 at zero to 1 at the largest magnitude. With a largest of 4, the
            // value -2 has depth 0.5, half way from white to vermillion, which gives (234, 175,
            // 128) or #eaaf80. Asking for `largest` above 0 avoids dividing zero by zero in a
            // matrix of zeros, whose cells turn white instead.
            if (Finite(value) && largest > 0) {
                depth = std::fabs(value) / largest;
                // White to blue (0, 114, 178) or to vermillion (213, 94, 0).
                int to[3] = {value >= 0 ? 0 : 213, value >= 0 ? 114 : 94, value >= 0 ? 178 : 0};
                // Seven characters and the terminating null. The depth lies between 0 and 1, so
                // each part stays within 0 to 255 and takes two hex digits.
                char colour[8];
                std::snprintf(colour, sizeof colour, "#%02x%02x%02x",
                              static_cast<int>(std::lround(255 + (to[0] - 255) * depth)),
                              static_cast<int>(std::lround(255 + (to[1] - 255) * depth)),
                              static_cast<int>(std::lround(255 + (to[2] - 255) * depth)));
                fill = colour;
            } else if (Finite(value)) {
                fill = "#ffffff";
            }
            svg.Raw() << "<rect class=\"cell\" x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" width=\""
                      << Number(cell) << "\" height=\"" << Number(cell) << "\" fill=\"" << fill
                      << "\" stroke=\"#ffffff\" data-value=\"" << (Finite(value) ? FormatNumber(value) : "none")
                      << "\"/>\n";
            if (numbers && Finite(value)) {
                std::string text = TickText(value, 3);
                // Gives up digits before giving up the number: -0.00123 is tried as such, then as
                // -0.0012 and -0.001. If that is still too wide, the cell stays without text and
                // is counted for the legend; its value remains in `data-value`.
                for (int digits = 2; digits > 0 && TextWidth(text, kTickSize) > cell - 4; --digits)
                    text = TickText(value, digits);
                if (TextWidth(text, kTickSize) <= cell - 4)
                    svg.Text(x + cell / 2, y + cell / 2, text, kTickSize, "middle", "cellvalue",
                             depth > 0.55 ? " fill=\"#ffffff\"" : "");
                else
                    ++tooWide;
            }
        }
    }
    svg.Raw() << "</g>\n";
    if (tooWide > 0)
        legend.push_back({SeriesWord(tooWide, "number", "numbers") + " left out: too wide for their cells"});
    // Drawn after the cells because the count of numbers left out is complete only then.
    DrawLegend(svg, legend, right + kEdge, top, kChartHeight - kEdge);
    svgText = svg.Finish();
    return true;
}

// Replaces the file at `path`. Opening it already empties an existing file, so its former content
// is gone even when the write then fails.
bool WriteChartFile(const std::string& path, const std::string& svg, std::string& problem)
{
    // Cleared so that an error left by an earlier call is not reported as the reason. Streams are
    // not bound to set errno, so the message gives a reason only when there is one.
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The flush belongs to the test: a short text may sit in the stream's buffer until then, and
    // an error met by the destructor would go unnoticed.
    if (file && (file << svg) && file.flush())
        return true;
    problem = "cannot write " + path + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
}

}  // namespace zantiq::cli
