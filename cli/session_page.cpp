/*
 * Builds one HTML page out of a session's output and of pictures of its menus, dialog boxes,
 * sheets, messages and charts. Transcript text gathers in text_, and the Add functions that draw
 * something first call FlushText to move it into body_, which keeps text and pictures in the order
 * they happened. PageTee feeds the transcript by copying what is written to a stream into AddText.
 * AddChart puts an SVG into the page only after SvgElement has trimmed it and SvgRefusal has found
 * nothing against it. Html wraps body_ in the head, style and title, and Write saves the result.
 */
#include "session_page.h"

#include "cells.h"
#include "html.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

namespace zantiq::cli {

namespace {

// The system font's character cell in pixels and the dialog units in it.
constexpr double kCellWidth = 8.0;
// Together with the units below, a horizontal unit is 8 / 8 = 1 pixel and a vertical one 16 / 12 =
// 4/3 pixel. The page's introduction states these ratios in words, so both must change together.
constexpr double kCellHeight = 16.0;
constexpr double kUnitsPerCellWidth = 8.0;
constexpr double kUnitsPerCellHeight = 12.0;

// Sizes, in dialog units, of what a definition leaves empty.
constexpr double kLineUnits = 12.0;       // a line of text, a check box, an option button
constexpr double kEditUnits = 18.0;       // an edit box's height
constexpr double kButtonUnits = 21.0;     // a button's height
constexpr double kEditWidthUnits = 160.0; // an edit box's width: 20 characters
constexpr double kMarginUnits = 8.0;      // an empty x; the room right of and under the items of a box without a size
// Dialog units beyond any box: far-off coordinates stay on the page.
constexpr double kFarUnits = 4000.0;

// The page's style: the host's dialog look in its system font, the sheets'
// grid, the transcript in a fixed font.  One font list everywhere, Debian's
// DejaVu first, so the page lays out alike wherever it is opened.
constexpr const char* kStyle = R"(
body { font: 14px/1.4 "DejaVu Sans", Verdana, sans-serif; color: #111; background: #fff; margin: 24px; max-width: 1100px; }
h1 { font-size: 20px; margin: 0 0 4px; }
p.about { color: #444; margin: 0 0 16px; }
pre.transcript { font: 13px/1.35 "DejaVu Sans Mono", monospace; white-space: pre-wrap; margin: 6px 0; }
.menubar { display: flex; align-items: flex-start; margin: 8px 0; font: 13px/18px "DejaVu Sans", Verdana, sans-serif; }
.menubar .menu > .name { display: block; background: #c0c0c0; padding: 2px 9px; border-top: 1px solid #fff; border-bottom: 1px solid #808080; white-space: nowrap; }
.menubar .menu.open > .name { background: #000080; color: #fff; }
.menubar .menu { position: relative; }
.menubar .entries { position: absolute; left: 0; top: 100%; z-index: 1; list-style: none; margin: 0; padding: 2px 0; background: #fff; border: 1px solid #000; box-shadow: 2px 2px 0 #808080; min-width: 180px; }
.menubar .entries li { padding: 1px 24px 1px 18px; height: 18px; white-space: nowrap; }
.menubar .entries li.chosen { background: #000080; color: #fff; }
.menubar .entries li.separator { padding: 0; margin: 3px 1px; border-top: 1px solid #808080; height: 0; }
.menubar .entries li .status { display: none; }
figure { margin: 10px 0 14px; }
figcaption { font-size: 13px; color: #333; margin-top: 4px; }
.window { display: inline-block; background: #c0c0c0; border: 2px solid; border-color: #dfdfdf #000 #000 #dfdfdf; box-shadow: 1px 1px 0 #808080; font: 13px/16px "DejaVu Sans", Verdana, sans-serif; }
.titlebar { background: #000080; color: #fff; font-weight: bold; padding: 2px 6px; height: 18px; white-space: nowrap; overflow: hidden; }
.client { position: relative; }
.item { position: absolute; box-sizing: border-box; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.item.lines { white-space: normal; text-overflow: clip; }
.item.edit { background: #fff; border: 2px solid; border-color: #808080 #fff #fff #808080; padding: 2px 3px; line-height: 16px; }
.item.edit.typed { background: #fffbe0; }
.item.edit.focus .text { background: #000080; color: #fff; }
.item.button { background: #c0c0c0; border: 2px solid; border-color: #fff #404040 #404040 #fff; text-align: center; padding: 0 6px; display: flex; align-items: center; justify-content: center; }
.item.button .text { overflow: hidden; text-overflow: ellipsis; }
.item.button.default { outline: 1px solid #000; outline-offset: 0; }
.item.button.focus .text { outline: 1px dotted #000; outline-offset: 1px; }
.item.button.pressed { border-color: #404040 #fff #fff #404040; }
.item.group { overflow: visible; border: 1px solid #808080; box-shadow: inset 1px 1px 0 #fff; }
.item.group > .label { position: absolute; top: -9px; left: 8px; padding: 0 3px; background: #c0c0c0; max-width: calc(100% - 22px); overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.item .mark { display: inline-block; width: 11px; height: 11px; margin-right: 5px; vertical-align: -1px; background: #fff; border: 1px solid #404040; box-sizing: border-box; }
.item.option .mark { border-radius: 50%; }
.item.checked .mark { background: #fff radial-gradient(circle, #000 35%, #fff 40%); }
.item.focus.option .text, .item.focus.check .text { outline: 1px dotted #000; }
table.sheet { border-collapse: collapse; font: 13px/18px "DejaVu Sans", Verdana, sans-serif; margin: 6px 0; }
table.sheet caption { white-space: nowrap; text-align: left; font-size: 13px; color: #333; padding-bottom: 3px; }
table.sheet th { background: #e4e4e4; border: 1px solid #a0a0a0; font-weight: normal; padding: 0 6px; min-width: 22px; }
table.sheet td { border: 1px solid #d0d0d0; padding: 0 6px; min-width: 56px; white-space: nowrap; }
table.sheet td.n { text-align: right; }
table.sheet td.w { background: #e6f0ff; border-color: #3a6fd8; }
.box { display: inline-block; min-width: 260px; max-width: 560px; background: #c0c0c0; border: 2px solid; border-color: #dfdfdf #000 #000 #dfdfdf; font: 13px/16px "DejaVu Sans", Verdana, sans-serif; margin: 6px 0; }
.box .body { display: flex; gap: 12px; padding: 14px 16px 10px; align-items: flex-start; }
.box .icon { flex: none; width: 28px; height: 28px; border-radius: 50%; background: #fff; border: 2px solid #000080; color: #000080; font-weight: bold; text-align: center; line-height: 28px; }
.box .icon.stop { border-color: #b00000; color: #b00000; }
.box .message { white-space: pre-wrap; overflow-wrap: anywhere; }
.box .buttons { display: flex; gap: 10px; justify-content: center; padding: 0 16px 12px; }
.box .buttons span { min-width: 70px; height: 24px; line-height: 24px; text-align: center; background: #c0c0c0; border: 2px solid; border-color: #fff #404040 #404040 #fff; box-sizing: border-box; }
.box .buttons span.pressed { border-color: #404040 #fff #fff #404040; outline: 1px dotted #000; outline-offset: -5px; }
.statushistory { margin: 6px 0; font: 13px/18px "DejaVu Sans", Verdana, sans-serif; }
.statushistory .statusbar { background: #c0c0c0; border: 1px solid; border-color: #808080 #fff #fff #808080; padding: 1px 6px; max-width: 640px; }
.statushistory ol { margin: 4px 0; padding-left: 44px; }
.statushistory li.own { color: #555; font-style: italic; }
figure.chart svg { max-width: 100%; height: auto; border: 1px solid #ddd; }
p.left-out { color: #b00000; }
)";

std::string Px(int pixels)
{
    return std::to_string(pixels) + "px";
}

// NaN is caught first because std::clamp would hand it back unchanged and rounding it to an
// integer has no defined result. Infinities end at the limits, and at most 4000 units, 5333 pixels
// down, easily fit an int.
double Clamped(double units)
{
    return std::isnan(units) ? 0.0 : std::clamp(units, -kFarUnits, kFarUnits);
}

// Whether an item can take the focus.
bool TakesFocus(int code)
{
    return host::IsEditBox(code) || host::IsButton(code) || code == host::kOptionButton || code == host::kCheckBox;
}

// A label with its access key underlined: "&" marks the next character,
// "&&" is an "&".
std::string LabelHtml(const std::string& text)
{
    // Ordinary characters gather in `plain` and are escaped in one piece. They must be flushed
    // before an underlined character is added, or that character would come out ahead of the text
    // it follows.
    std::string html;
    std::string plain;
    auto flush = [&]() {
        html += EscapeHtml(plain);
        plain.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            plain += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '&') {
            plain += '&';
            ++i;
            continue;
        }
        // A marker at the very end has nothing to underline and is dropped.
        if (i + 1 >= text.size())
            continue;
        flush();
        // The whole UTF-8 character after the marker.
        std::size_t length = 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so a two-byte letter such as "é"
        // is underlined whole and not split into two broken halves.
        while (i + 1 + length < text.size() && (static_cast<unsigned char>(text[i + 1 + length]) & 0xC0) == 0x80)
            ++length;
        html += "<u>" + EscapeHtml(text.substr(i + 1, length)) + "</u>";
        // Skips the underlined character, and the loop's own step then passes the marker: in
        // "&Open", i goes from 0 to 1 here and to 2, the "p", at the next round.
        i += length;
    }
    flush();
    return html;
}

std::string ButtonLabel(const host::DialogItem& item)
{
    // A button without a text gets the default for its code. Other items without one stay empty.
    if (!item.text.empty() || !host::IsButton(item.code))
        return item.text;
    return host::DefaultButtonText(item.code);
}

// A rough width in units of a label, for an item or box without a size.
double LabelUnits(const std::string& label)
{
    // Measured on the label as shown, so that access-key markers do not widen it: five shown
    // characters give 40 units.
    return static_cast<double>(host::LabelAsShown(label).size()) * kUnitsPerCellWidth;
}

// Where an item goes in its box, in dialog units that are already clamped. AddDialog uses it
// twice, first to find the size of the box and then, through Attributes, to write the item's
// style.
struct Placed {
    double x = 0, y = 0;
    std::optional<double> width;  // nothing: as wide as its text
    double height = 0;
};

// Fills in what the definition leaves out. `nextY` is the lower edge of the item before, so items
// without a y stack downwards in their order.
Placed Place(const host::DialogItem& item, double nextY, const std::string& label)
{
    Placed placed;
    placed.x = item.x ? Clamped(*item.x) : kMarginUnits;
    placed.y = item.y ? Clamped(*item.y) : nextY;
    double defaultHeight = host::IsEditBox(item.code) ? kEditUnits
                           : host::IsButton(item.code) ? kButtonUnits
                           : host::IsFrame(item.code)  ? 3 * kLineUnits
                                                       : kLineUnits;
    // A negative height or width becomes 0, since a negative size is not valid in the style and
    // the browser would ignore it.
    placed.height = item.height ? std::max(Clamped(*item.height), 0.0) : defaultHeight;
    // Buttons, check boxes and plain texts without a width keep none, so the browser fits them to
    // their text. A frame gets its label plus 48 units, but at least 80: a label of three
    // characters gives 24 + 48 = 72 and so 80.
    if (item.width)
        placed.width = std::max(Clamped(*item.width), 0.0);
    else if (host::IsEditBox(item.code))
        placed.width = kEditWidthUnits;
    else if (host::IsFrame(item.code))
        placed.width = std::max(LabelUnits(label) + 6 * kUnitsPerCellWidth, 10 * kUnitsPerCellWidth);
    return placed;
}

std::string Attributes(const Placed& placed)
{
    // An absent width is left out of the style altogether, because writing 0 would hide the text.
    std::string style = "left:" + Px(DialogPixelsX(placed.x)) + ";top:" + Px(DialogPixelsY(placed.y)) +
                        ";height:" + Px(DialogPixelsY(placed.height));
    if (placed.width)
        style += ";width:" + Px(DialogPixelsX(*placed.width));
    return " style=\"" + style + "\"";
}

// The item with the focus as the box opens: the default item of row 0
// when it names one, else the first edit box, else the first item that
// takes the focus; -1 for none.
int FocusedItem(const host::DialogBox& box)
{
    const std::string& named = box.defaultItem;
    // Digits only and fewer than six of them, so std::stoi can neither throw nor overflow.
    if (!named.empty() && named.find_first_not_of("0123456789") == std::string::npos && named.size() < 6) {
        // Positions count from 1 and the result from 0: "3" gives 2. A "0" or a number past the
        // last item falls through to the searches below.
        int position = std::stoi(named);
        if (position >= 1 && static_cast<std::size_t>(position) <= box.items.size())
            return position - 1;
    }
    for (std::size_t i = 0; i < box.items.size(); ++i)
        if (host::IsEditBox(box.items[i].code))
            return static_cast<int>(i);
    for (std::size_t i = 0; i < box.items.size(); ++i)
        if (TakesFocus(box.items[i].code))
            return static_cast<int>(i);
    return -1;
}

std::string CellClass(const host::Value& cell)
{
    // The class "n" aligns a cell to the right. Every kind other than text and empty gets it.
    return cell.kind == host::Value::Kind::Text || cell.kind == host::Value::Kind::Empty ? "" : "n";
}

bool Contains(const host::Area& area, std::size_t row, std::size_t column)
{
    // Both ends of an area belong to it, so an area whose first and last row are equal is one row
    // high.
    return row >= area.firstRow && row <= area.lastRow && column >= area.firstColumn && column <= area.lastColumn;
}

std::string Lower(std::string_view text)
{
    // Works byte by byte and keeps the length, so the HTML and SVG names sought afterwards match
    // in whatever case they were written.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Where the tag that starts at `start` ends: past its '>', a '>' inside a
// quoted attribute value not counted; the text's end when it is not closed.
std::size_t TagEnd(std::string_view text, std::size_t start)
{
    // Holds the quote character that opened the value, so an apostrophe inside a double-quoted
    // value does not close it.
    char quote = 0;
    for (std::size_t at = start + 1; at < text.size(); ++at) {
        if (quote != 0) {
            if (text[at] == quote)
                quote = 0;
        } else if (text[at] == '"' || text[at] == '\'') {
            quote = text[at];
        } else if (text[at] == '>') {
            return at + 1;
        }
    }
    return text.size();
}

// The markup of `lower`: its tags (comments and sections included) and
// the text of its style elements, where a script or a link can stand.  Each
// run of other text, a chart's titles and names, is one space: it reaches the
// page as text, escaped.
std::string Markup(std::string_view lower)
{
    std::string markup;
    bool inStyle = false;
    for (std::size_t at = 0; at < lower.size();) {
        if (lower[at] == '<') {
            const std::size_t end = TagEnd(lower, at);
            const std::string_view tag = lower.substr(at, end - at);
            markup.append(tag);
            // A style element closed in its own tag has no text, so what follows it is not read as
            // style.
            if (tag.starts_with("<style"))
                inStyle = !tag.ends_with("/>");
            else if (tag.starts_with("</style"))
                inStyle = false;
            at = end;
        } else {
            // Without a further '<' the search gives npos, and std::min turns that into the end of
            // the text so that the loop finishes.
            const std::size_t next = std::min(lower.find('<', at), lower.size());
            if (inStyle)
                markup.append(lower.substr(at, next - at));
            else
                markup += ' ';
            at = next;
        }
    }
    return markup;
}

// Why an SVG text may not go into the page; empty when it may.  Only its
// markup is read: a title may say "onload=" or "javascript:".
std::string SvgRefusal(std::string_view svg)
{
    const std::string whole = Lower(svg);
    // Requires the element at both ends, which is why the caller trims the text with SvgElement
    // first. An empty text also stops here.
    if (!whole.starts_with("<svg") || !whole.ends_with("</svg>"))
        return "it is not one svg element";
    const std::string lower = Markup(whole);
    // Sought as plain substrings of the markup, so they are found in tags, in attribute values and
    // in style text alike.
    for (const char* banned : {"<script", "<foreignobject", "<iframe", "<object", "<embed", "<!entity", "javascript:",
                               "<?xml-stylesheet", "@import", "url(http", "url(//"}) {
        if (lower.find(banned) != std::string::npos)
            return std::string("it holds \"") + banned + "\"";
    }
    for (std::size_t at = 0; (at = lower.find("on", at)) != std::string::npos; at += 2) {
        // An attribute whose name starts with "on": an event handler.
        if (at == 0 || !std::isspace(static_cast<unsigned char>(lower[at - 1])))
            continue;
        // Reads on over the rest of the name and the blanks after it, because markup allows blanks
        // before the '=': "onload =" counts as well as "onload=". A word like "font" was passed
        // over above, its "on" not following a blank.
        std::size_t end = at + 2;
        while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '-'))
            ++end;
        while (end < lower.size() && std::isspace(static_cast<unsigned char>(lower[end])))
            ++end;
        if (end < lower.size() && lower[end] == '=')
            return "it holds an event handler";
    }
    for (std::size_t at = 0; (at = lower.find("href", at)) != std::string::npos; at += 4) {
        // Finds the first character that is neither blank nor '='. If no '=' stands before it,
        // this "href" is not an attribute with a value and is passed over.
        std::size_t value = lower.find_first_not_of(" \t\r\n=", at + 4);
        if (value == std::string::npos || lower.find('=', at + 4) > value)
            continue;
        // Past the opening quote the value must begin with '#', a reference within the page. The
        // search is for the bare letters, so "xlink:href" is held to the same rule.
        if (lower[value] == '"' || lower[value] == '\'')
            ++value;
        if (value >= lower.size() || lower[value] != '#')
            return "it links out of the page";
    }
    return {};
}

// `svg` without what may come before its element: blanks, an XML
// declaration, a document type, comments.
std::string_view SvgElement(std::string_view svg)
{
    // Each round removes blanks and then one leading piece, so declarations, document types and
    // comments may come in any order and number.
    for (;;) {
        std::size_t start = svg.find_first_not_of(" \t\r\n");
        // An empty result is not an error here. SvgRefusal turns it down as not being one svg
        // element.
        if (start == std::string_view::npos)
            return {};
        svg.remove_prefix(start);
        // Just past the first `close`, or npos.
        auto past = [&](std::string_view close) {
            std::size_t at = svg.find(close);
            return at == std::string_view::npos ? at : at + close.size();
        };
        // A stylesheet instruction, "?xml-", is deliberately not skipped, so the text no longer
        // begins with the element and is refused. A document type ends at its first '>': with a
        // bracketed entity inside, the rest begins with "]" and is refused too.
        std::size_t end;
        if (svg.starts_with("<?xml") && !svg.starts_with("<?xml-"))
            end = past("?>");
        else if (svg.starts_with("<!--"))
            end = past("-->");
        else if (svg.starts_with("<!DOCTYPE") || svg.starts_with("<!doctype"))
            end = past(">");
        else
            break;
        // A piece that is not closed leaves nothing to show, so the result is empty.
        if (end == std::string_view::npos)
            return {};
        svg.remove_prefix(end);
    }
    // Found without fail, since the loop ends only on a text that begins with a character other
    // than a blank.
    std::size_t last = svg.find_last_not_of(" \t\r\n");
    return svg.substr(0, last + 1);
}

}  // namespace

// Rounds to the nearest pixel, after clamping, so a coordinate from a definition cannot overflow
// the int.
int DialogPixelsX(double units)
{
    return static_cast<int>(std::lround(Clamped(units) * kCellWidth / kUnitsPerCellWidth));
}

// An edit box of 18 units is 24 pixels high, a button of 21 units 28.
int DialogPixelsY(double units)
{
    return static_cast<int>(std::lround(Clamped(units) * kCellHeight / kUnitsPerCellHeight));
}

// Kept as plain text; Html escapes it in both places where it is used.
SessionPage::SessionPage(std::string title) : title_(std::move(title)) {}

void SessionPage::AddText(std::string_view text)
{
    // omitted_ counts down the characters still to be left out, across calls if need be: with 5
    // pending, a text of 3 is dropped whole and 2 stay pending for the next.
    std::size_t skipped = std::min(omitted_, text.size());
    omitted_ -= skipped;
    text_.append(text.substr(skipped));
}

// Ends the current stretch of transcript. Calling it with no text, or with line breaks alone, adds
// no block, so the drawing functions can call it without checking.
void SessionPage::FlushText()
{
    // Blank lines at the ends of a stretch of text are the pictures' room.
    std::size_t first = text_.find_first_not_of('\n');
    if (first != std::string::npos) {
        std::size_t last = text_.find_last_not_of('\n');
        body_ += "<pre class=\"transcript\">" + EscapeHtml(text_.substr(first, last - first + 1), true) + "</pre>\n";
    }
    text_.clear();
}

void SessionPage::AddMenuBar(const host::MenuBar& bar)
{
    // An index one past the last menu matches none of them, so the bar is drawn with all menus
    // closed.
    AddMenu(bar, bar.menus.size());
}

void SessionPage::AddMenu(const host::MenuBar& bar, std::size_t menu, std::optional<std::size_t> highlighted)
{
    FlushText();
    // The opened menu hangs under the bar over the page; the room it takes
    // is kept under the bar: 20 pixels an entry, 7 a separator line.
    int room = 0;
    // The entries are positioned absolutely and take no room of their own, so without the margin
    // the next picture would lie under them. Three entries and a separator make 8 + 60 + 7 = 75
    // pixels, and a margin of 83. The 20 and the 7 follow from the heights, paddings and margins
    // in kStyle and must change with them.
    if (menu < bar.menus.size()) {
        room = 8;
        for (const host::MenuEntry& entry : bar.menus[menu].entries)
            room += entry.IsSeparator() ? 7 : 20;
    }
    body_ += "<div class=\"menubar\"" + (room > 0 ? " style=\"margin-bottom:" + Px(room + 8) + "\"" : std::string()) + ">";
    for (std::size_t m = 0; m < bar.menus.size(); ++m) {
        const host::Menu& shown = bar.menus[m];
        body_ += std::string("<div class=\"menu") + (m == menu ? " open" : "") + "\"><span class=\"name\">" +
                 LabelHtml(shown.name) + "</span>";
        if (m == menu) {
            body_ += "<ul class=\"entries\">";
            for (std::size_t e = 0; e < shown.entries.size(); ++e) {
                const host::MenuEntry& entry = shown.entries[e];
                if (entry.IsSeparator()) {
                    body_ += "<li class=\"separator\"></li>";
                    continue;
                }
                // `highlighted` counts separators too, since `e` runs over all the entries. The
                // status text becomes the tooltip.
                body_ += std::string("<li") + (highlighted && *highlighted == e ? " class=\"chosen\"" : "") +
                         " title=\"" + EscapeHtml(entry.statusText) + "\">" + LabelHtml(entry.name) + "</li>";
            }
            body_ += "</ul>";
        }
        body_ += "</div>";
    }
    body_ += "</div>\n";
    // Shows the status text of the highlighted entry as a bar under the menu. An index past the
    // last entry draws no bar.
    if (menu < bar.menus.size() && highlighted && *highlighted < bar.menus[menu].entries.size())
        body_ += "<div class=\"statushistory\"><div class=\"statusbar\">" +
                 EscapeHtml(bar.menus[menu].entries[*highlighted].statusText) + "</div></div>\n";
}

void SessionPage::AddDialog(const host::DialogBox& box, const host::DialogAction& action)
{
    // Works in two passes: the first places the items and finds how far they reach, because a box
    // without a size takes it from them, and the second writes the box and its items.
    FlushText();
    ++dialogs_;
    std::vector<std::string> labels;
    std::vector<Placed> places;
    double nextY = kMarginUnits;
    double right = 0, bottom = 0;
    for (const host::DialogItem& item : box.items) {
        labels.push_back(ButtonLabel(item));
        Placed placed = Place(item, nextY, labels.back());
        // Moves on from where the item really stands, even when it has its own y. An edit box at 8
        // with the default height of 18 puts the next item without a y at 26.
        nextY = placed.y + placed.height;
        // A button without a width is drawn wider than its text by its border and padding, so 32
        // units are allowed for them in the box's width.
        double buttonFrame = host::IsButton(item.code) ? 4 * kUnitsPerCellWidth : 0;
        right = std::max(right, placed.x + placed.width.value_or(LabelUnits(labels.back()) + buttonFrame));
        bottom = std::max(bottom, placed.y + placed.height);
        places.push_back(placed);
    }
    // Wide enough for the rightmost item and for the title, whichever needs more. A width given by
    // the definition is used even if items reach beyond it.
    double width = box.width ? std::max(Clamped(*box.width), 0.0)
                             : std::max(right + kMarginUnits, LabelUnits(box.title) + 6 * kUnitsPerCellWidth);
    double height = box.height ? std::max(Clamped(*box.height), 0.0) : bottom + kMarginUnits;

    // What the user leaves in each edit box: the last typing, else the
    // initial text.
    std::vector<const std::string*> typed(box.items.size(), nullptr);
    for (const auto& [row, text] : action.entries)
        if (row >= 1 && static_cast<std::size_t>(row) <= box.items.size())
            typed[row - 1] = &text;
    // The button pressed: the default OK button, else the first OK button;
    // Cancel's likewise.
    int pressed = -1;
    // The first pass looks for the default button and the second for the plain one. If the box has
    // neither, `pressed` stays -1 and no button is drawn pressed.
    for (int pass = 0; pass < 2 && pressed < 0; ++pass) {
        for (std::size_t i = 0; i < box.items.size() && pressed < 0; ++i) {
            int code = box.items[i].code;
            bool wanted = action.ok ? code == (pass == 0 ? host::kDefaultOkButton : host::kOkButton)
                                    : code == (pass == 0 ? host::kDefaultCancelButton : host::kCancelButton);
            if (wanted)
                pressed = static_cast<int>(i);
        }
    }
    int focus = FocusedItem(box);

    body_ += "<figure class=\"dialog\" data-dialog=\"" + std::to_string(dialogs_) + "\"><div class=\"window\">";
    // The title bar's padding of 6 pixels on either side comes on top of its width, so 12 are
    // taken off to line it up with the client area. A very narrow box is held at 0.
    body_ += "<div class=\"titlebar\" style=\"width:" + Px(std::max(DialogPixelsX(width) - 12, 0)) + "\">" +
             LabelHtml(box.title) + "</div>";
    // The client area is the origin of the items' left and top, so their coordinates do not
    // include the title bar.
    body_ += "<div class=\"client\" style=\"width:" + Px(DialogPixelsX(width)) + ";height:" +
             Px(DialogPixelsY(height)) + "\">";
    for (std::size_t i = 0; i < box.items.size(); ++i) {
        const host::DialogItem& item = box.items[i];
        const std::string& label = labels[i];
        std::string classes = "item";
        std::string inner;
        if (host::IsEditBox(item.code)) {
            classes += typed[i] != nullptr ? " edit typed" : " edit";
            // What was typed is escaped like any other text, but not read as a label: an "&" in it
            // stays an "&".
            inner = "<span class=\"text\">" + EscapeHtml(typed[i] != nullptr ? *typed[i] : item.initial) + "</span>";
        } else if (host::IsButton(item.code)) {
            classes += " button";
            if (item.code == host::kDefaultOkButton || item.code == host::kDefaultCancelButton)
                classes += " default";
            if (static_cast<int>(i) == pressed)
                classes += " pressed";
            inner = "<span class=\"text\">" + LabelHtml(label) + "</span>";
        } else if (host::IsFrame(item.code)) {
            classes += " group";
            if (!label.empty())
                inner = "<span class=\"label\">" + LabelHtml(label) + "</span>";
        } else if (item.code == host::kOptionButton || item.code == host::kCheckBox) {
            classes += item.code == host::kOptionButton ? " option" : " check";
            // Shows the state the definition gives. The action's entries change edit boxes here,
            // not these marks.
            if (item.initial == "TRUE" || item.initial == "1")
                classes += " checked";
            inner = "<span class=\"mark\"></span><span class=\"text\">" + LabelHtml(label) + "</span>";
        } else {
            classes += " static";
            // A text wraps only when it has a width and is at least 24 units, two lines, high.
            // Otherwise it stays on one line and is cut with an ellipsis.
            if (places[i].width && places[i].height >= 2 * kLineUnits)
                classes += " lines";
            inner = LabelHtml(label);
        }
        // Compared with -1 when nothing takes the focus, which no index equals.
        if (static_cast<int>(i) == focus)
            classes += " focus";
        // The row is written counting from 1, as the definition and action.entries count it.
        body_ += "<div class=\"" + classes + "\" data-row=\"" + std::to_string(i + 1) + "\" data-code=\"" +
                 std::to_string(item.code) + "\"" + Attributes(places[i]) + ">" + inner + "</div>";
    }
    body_ += "</div></div></figure>\n";
}

void SessionPage::NoteWritten(const std::string& where)
{
    // A text that is not a reference is ignored, since there would be no cells to shade. A
    // reference with several areas adds one entry for each.
    std::optional<host::ParsedReference> parsed = host::ParseReference(where, true);
    if (!parsed)
        return;
    for (const host::Area& area : parsed->areas)
        written_.push_back({parsed->documentName, host::Normalised(area)});
}

void SessionPage::AddSheet(const std::string& document, const host::Area& area, const host::Value& cells, bool exact)
{
    FlushText();
    // AddSheet shades what NoteWritten has recorded up to now, so a command's writes must be noted
    // before the sheet is drawn. Entries for other documents are left out, and case does not
    // matter in the name.
    std::vector<host::Area> written;
    for (const Written& entry : written_)
        if (host::SameTextIgnoringCase(entry.document, document))
            written.push_back(entry.area);
    body_ += "<table class=\"sheet\"><caption>" + EscapeHtml(document) + "!" +
             EscapeHtml(host::AreaText(area, true)) +
             (written.empty() ? std::string() : ", the cells commands wrote shaded") + "</caption><tr><th></th>";
    for (std::size_t c = 0; c < area.Columns(); ++c)
        body_ += "<th>" + ColumnLetters(area.firstColumn + c) + "</th>";
    body_ += "</tr>";
    for (std::size_t r = 0; r < area.Rows(); ++r) {
        // Rows and columns count from 0 inside and rows from 1 on the page, so row 0 is headed
        // "1".
        std::size_t row = area.firstRow + r;
        body_ += "<tr><th>" + std::to_string(row + 1) + "</th>";
        for (std::size_t c = 0; c < area.Columns(); ++c) {
            std::size_t column = area.firstColumn + c;
            // An array is read relative to the area's corner. A single value stands for every cell
            // of the area.
            const host::Value& cell = cells.IsArray() ? cells.At(r, c) : cells;
            std::string classes = CellClass(cell);
            // Tested with the position on the sheet, not the one within the drawn area, because
            // the written areas are kept in sheet coordinates.
            bool wrote = std::any_of(written.begin(), written.end(),
                                     [&](const host::Area& one) { return Contains(one, row, column); });
            // The classes add up: a number that a command wrote is "n w", aligned to the right and
            // shaded.
            if (wrote)
                classes += classes.empty() ? "w" : " w";
            // As the transcript's sheets show them: texts as they are.
            std::string text = SheetCellText(cell, exact);
            body_ += "<td" + (classes.empty() ? std::string() : " class=\"" + classes + "\"") + ">" +
                     EscapeHtml(text) + "</td>";
        }
        body_ += "</tr>";
    }
    body_ += "</table>\n";
}

// Type 1 is the question with OK and Cancel, and `ok` tells which was chosen. Other types have OK
// alone, drawn pressed whatever `ok` says.
void SessionPage::AddAlert(const host::Alert& alert, bool ok)
{
    FlushText();
    const char* icon = alert.type == 1 ? "<span class=\"icon\">?</span>"
                       : alert.type == 3 ? "<span class=\"icon stop\">!</span>"
                                         : "<span class=\"icon\">i</span>";
    body_ += std::string("<div class=\"box alert\"><div class=\"body\">") + icon + "<div class=\"message\">" +
             EscapeHtml(alert.text) + "</div></div><div class=\"buttons\">";
    body_ += std::string("<span") + (ok || alert.type != 1 ? " class=\"pressed\"" : "") + ">OK</span>";
    if (alert.type == 1)
        body_ += std::string("<span") + (!ok ? " class=\"pressed\"" : "") + ">Cancel</span>";
    body_ += "</div></div>\n";
}

// Draws exactly one of Yes and No pressed. The caption is escaped as plain text, so an "&" in it
// is not an access key.
void SessionPage::AddMessageBox(const std::string& caption, const std::string& text, bool yes)
{
    FlushText();
    body_ += "<div class=\"box messagebox\"><div class=\"titlebar\">" + EscapeHtml(caption) +
             "</div><div class=\"body\"><span class=\"icon\">?</span><div class=\"message\">" + EscapeHtml(text) +
             "</div></div><div class=\"buttons\">";
    body_ += std::string("<span") + (yes ? " class=\"pressed\"" : "") + ">Yes</span>";
    body_ += std::string("<span") + (!yes ? " class=\"pressed\"" : "") + ">No</span>";
    body_ += "</div></div>\n";
}

void SessionPage::AddStatusHistory(const std::vector<std::optional<std::string>>& history)
{
    FlushText();
    body_ += "<div class=\"statushistory\">";
    if (!history.empty()) {
        // The bar shows the last text and the list below it the whole history in order. An entry
        // without a value stands for the host taking the bar back and is worded differently from
        // an empty text.
        const std::optional<std::string>& last = history.back();
        body_ += "<div class=\"statusbar\">" + EscapeHtml(last ? *last : "(the host's own text)") + "</div><ol>";
        for (const std::optional<std::string>& text : history)
            body_ += text ? "<li>" + EscapeHtml(*text) + "</li>" : std::string("<li class=\"own\">the host's own text</li>");
        body_ += "</ol>";
    }
    body_ += "</div>\n";
}

// Returns false with the reason in `why` when the chart is refused, and the page then says so in
// its place. On success `why` is left empty.
bool SessionPage::AddChart(const std::string& title, std::string_view svg, std::string& why)
{
    FlushText();
    std::string_view element = SvgElement(svg);
    // Must come before the element is added, because the SVG goes into the page unescaped, while
    // the title and the reason are escaped.
    why = SvgRefusal(element);
    if (!why.empty()) {
        body_ += "<p class=\"left-out\">The chart " + EscapeHtml(title) + " is left out: " + EscapeHtml(why) + ".</p>\n";
        return false;
    }
    body_ += "<figure class=\"chart\">" + std::string(element) + "<figcaption>" + EscapeHtml(title) +
             "</figcaption></figure>\n";
    return true;
}

std::string SessionPage::Html()
{
    // Brings in text written since the last picture. As body_ is kept, Html can be called again,
    // and later text then starts a block of its own.
    FlushText();
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing runs in the page and nothing is fetched; on its own line, so
    // that a test's copy can take it out to measure the page.
    page += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
            "img-src data:\">\n";
    // The title is escaped, while the style goes in as it stands and must therefore not contain
    // its own closing tag.
    page += "<title>" + EscapeHtml(title_) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    page += "<h1>" + EscapeHtml(title_) + "</h1>\n";
    page += "<p class=\"about\">Each dialog box is drawn at its definition's geometry, a horizontal dialog unit one "
            "pixel and a vertical unit 4/3 pixel (the host's system font of 8 &times; 16 pixels).</p>\n";
    page += body_;
    page += "</body>\n</html>\n";
    return page;
}

bool SessionPage::Write(const std::string& path, std::string& why)
{
    // Replaces an existing file. Binary mode keeps the line breaks as written, so the page has the
    // same bytes on every platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        why = "cannot write " + path;
        return false;
    }
    file << Html();
    // Output is buffered, so a full disk may show only when the buffer is written out. The flush
    // also reports a failure left by the write above.
    if (!file.flush()) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

// The stream calls this for single characters. They go through xsputn so that the page and the
// other stream both get them. End of file means there is nothing to write, and not_eof reports
// that as success.
int PageTee::overflow(int c)
{
    if (c == traits_type::eof())
        return traits_type::not_eof(c);
    char character = traits_type::to_char_type(c);
    return xsputn(&character, 1) == 1 ? c : traits_type::eof();
}

std::streamsize PageTee::xsputn(const char* text, std::streamsize count)
{
    // The page gets the whole text first, even when the stream behind then takes less. The count
    // returned is that stream's, so the writer sees its failures.
    page_.AddText(std::string_view(text, static_cast<std::size_t>(count)));
    return out_->sputn(text, count);
}

int PageTee::sync()
{
    // Passes a flush on to the stream behind; the page needs none, having its text already.
    return out_->pubsync();
}

}  // namespace zantiq::cli
