// The session as a web page: dialog units in pixels, a box drawn from its
// definition with what the user did, sheets with the cells commands wrote,
// every session text escaped, charts taken only as plain SVG, and "--html"
// on the command line, which adds the page and changes no transcript.
// tests/browser/ looks at the pages in a real browser.
#include "html.h"
#include "session.h"
#include "session_page.h"
#include "command_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

// The element of the page that starts with `start`, to its first '>'.
std::string Tag(const std::string& page, const std::string& start)
{
    // Returns the empty string for an element that is absent, so a failed comparison prints what
    // was expected against nothing. The cut ends at the first '>', so an attribute value holding
    // that character would shorten the result.
    std::size_t at = page.find(start);
    return at == std::string::npos ? std::string() : page.substr(at, page.find('>', at) - at + 1);
}

TEST(SessionPage, DialogUnitsArePixelsOfTheSystemFont)
{
    // An eighth of the 8-pixel cell across, a twelfth of the 16-pixel cell down.
    struct Case {
        double units;
        // The pixels expected across and down for the same number of units, so one row tests both
        // scales: 88 units are 88 * 8 / 8 = 88 across and 88 * 16 / 12 = 117.33, drawn as 117,
        // down.
        int x, y;
    };
    // Results go to the nearest pixel: 8 units down are 10.67 and give 11, 380 are 506.67 and give
    // 507. The last two rows matter because converting a double that int cannot hold is undefined
    // in C++: 1e300 gives the pixels of 4000 units, 4000 and 5333, and a NaN gives 0.
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {8, 8, 11}, {12, 12, 16}, {88, 88, 117}, {380, 380, 507},
                          {110, 110, 147}, {-3, -3, -4}, {1e300, 4000, 5333},
                          {std::numeric_limits<double>::quiet_NaN(), 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(cli::DialogPixelsX(c.units), c.x) << c.units;
        EXPECT_EQ(cli::DialogPixelsY(c.units), c.y) << c.units;
    }
}

TEST(SessionPage, EscapesEveryTextAsText)
{
    struct Case {
        std::string text;
        std::string escaped;
    };
    // An entity in the input is text like the rest, so its ampersand is escaped again and the
    // browser shows the characters that were given. C3 A9 is valid UTF-8 and passes unchanged; a
    // lone FF is not and appears as a visible \xFF. The literal after it is split because the hex
    // escape would otherwise take the b as a further digit, and the one with a zero byte needs its
    // length, 5, since a plain C string ends there.
    const Case cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\"&'", "&quot;&amp;&#39;"},
        {"&amp;", "&amp;amp;"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\\xFFb"},
        {std::string("nul\0<", 5), "nul\\x00&lt;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::EscapeHtml(c.text), c.escaped) << c.text;
    // The flag decides what becomes of a line feed: kept when true, shown as a visible \x0A when
    // false.
    EXPECT_EQ(cli::EscapeHtml("one\n<two>", true), "one\n&lt;two&gt;");
    EXPECT_EQ(cli::EscapeHtml("one\n", false), "one\\x0A");
}

// Rows count from 1 in the order of the items: the label is 1, the edit boxes 2 and 3, OK 4,
// Cancel 5 and the group box 6. The tests use these numbers in the entries of an action, in
// defaultItem and in the page's data-row, so an item put in the middle would shift them all.
host::DialogBox RangeBox()
{
    host::DialogBox box;
    box.width = 380;
    box.height = 110;
    // A doubled ampersand is drawn as one, while a single one before a letter, as in the label
    // below, underlines that letter. The result must then be escaped as well, so the title ends up
    // with one escaped ampersand and not two.
    box.title = "Fit <&&'\">";
    // An empty optional leaves that position or size to the page, as the label's width does. The
    // height is not a parameter, so the items take the default of their kind: 16 pixels for the
    // label, 24 for an edit box.
    auto item = [](int code, std::optional<double> x, std::optional<double> y, std::optional<double> width,
                   std::string text, std::string initial = {}) {
        host::DialogItem made;
        made.code = code;
        made.x = x;
        made.y = y;
        made.width = width;
        made.text = std::move(text);
        made.initial = std::move(initial);
        return made;
    };
    box.items = {
        item(host::kStaticText, 15, 15, std::nullopt, "&Input <range>"),
        item(host::kReferenceEdit, 185, 10, 160, "", "R1C1:R4C4"),
        item(host::kReferenceEdit, 185, 40, 160, "", "R5C1"),
        item(host::kDefaultOkButton, 15, 75, 88, "OK"),
        item(host::kCancelButton, 135, 75, 88, ""),
        item(host::kGroupBox, 5, 5, 370, "Input && output"),
    };
    return box;
}

TEST(SessionPage, DrawsADialogBoxAtItsDefinitionsGeometry)
{
    cli::SessionPage page("box");
    // An action starts out as OK pressed with nothing typed, so this test sets no answer and still
    // expects the OK button to be drawn pressed.
    host::DialogAction action;
    // Both entries name row 3, in the order of typing. The page shows the later text, and the
    // markup in the first must not reach it.
    action.entries = {{3, "<b>A13</b>"}, {3, "A13 & \"more\""}};
    page.AddDialog(RangeBox(), action);
    std::string html = page.Html();

    // The width of 380 units stays 380; the height of 110 becomes 146.67 and so 147.
    EXPECT_NE(html.find("<div class=\"client\" style=\"width:380px;height:147px\">"), std::string::npos);
    EXPECT_NE(html.find(">Fit &lt;&amp;&#39;&quot;&gt;</div>"), std::string::npos);
    // The label keeps its access key, its text escaped.
    EXPECT_NE(html.find("data-row=\"1\" data-code=\"5\" style=\"left:15px;top:20px;height:16px\"><u>I</u>nput "
                        "&lt;range&gt;</div>"),
              std::string::npos);
    // The first edit box has the focus and its initial text; the second
    // holds the last typing.
    EXPECT_EQ(Tag(html, "<div class=\"item edit focus\" data-row=\"2\""),
              "<div class=\"item edit focus\" data-row=\"2\" data-code=\"10\" "
              "style=\"left:185px;top:13px;height:24px;width:160px\">");
    // Row 2 has no entry in the action, so its initial text stands. Row 3 has entries, so its R5C1
    // gives way to the typing and its class says so.
    EXPECT_NE(html.find(">R1C1:R4C4</span>"), std::string::npos);
    EXPECT_NE(html.find("class=\"item edit typed\" data-row=\"3\""), std::string::npos);
    EXPECT_NE(html.find(">A13 &amp; &quot;more&quot;</span>"), std::string::npos);
    // The replaced typing of row 3 would have brought this element in, had it been written
    // unescaped.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    // OK is the default button and the one pressed; Cancel says what it does.
    EXPECT_NE(html.find("class=\"item button default pressed\" data-row=\"4\""), std::string::npos);
    // The definition gives this button an empty text, and the page fills in the usual caption.
    EXPECT_NE(html.find("<span class=\"text\">Cancel</span>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"label\">Input &amp; output</span>"), std::string::npos);
}

TEST(SessionPage, FocusAndPressedButtonFollowTheDefinitionAndTheUser)
{
    host::DialogBox box = RangeBox();
    struct Case {
        // A row number held as text. It may be empty, lie beyond the last row or be no number at
        // all, and the focus then falls to the first edit box, row 2.
        std::string defaultItem;
        // How the user left the box: true presses OK in row 4, false presses Cancel in row 5.
        bool ok;
        const char* focused;  // the start of the focused item's element
        const char* pressed;
    };
    // In the second row the box is left by Cancel, so OK must lose its pressed class. The third
    // gives the focus to the very button that is pressed, so one element carries both classes,
    // pressed before focus.
    const Case cases[] = {
        {"", true, "<div class=\"item edit focus\" data-row=\"2\"", "<div class=\"item button default pressed\""},
        {"3", false, "<div class=\"item edit focus\" data-row=\"3\"", "<div class=\"item button pressed\" data-row=\"5\""},
        {"4", true, "<div class=\"item button default pressed focus\" data-row=\"4\"", "pressed focus"},
        // A default item that names no row leaves the first edit box the focus.
        {"9", true, "<div class=\"item edit focus\" data-row=\"2\"", "default pressed"},
        {"x", true, "<div class=\"item edit focus\" data-row=\"2\"", "default pressed"},
    };
    for (const Case& c : cases) {
        box.defaultItem = c.defaultItem;
        // A page of its own for each row, because the counts below run over the whole page.
        cli::SessionPage page("box");
        host::DialogAction action;
        action.ok = c.ok;
        page.AddDialog(box, action);
        std::string html = page.Html();
        EXPECT_NE(html.find(c.focused), std::string::npos) << c.defaultItem;
        // The search includes the closing quote, so it relies on focus being written last in the
        // class list. Counting to exactly 1 catches a second focused item, which the search before
        // it would let pass.
        EXPECT_EQ(Count(html, " focus\""), 1u) << c.defaultItem;
        EXPECT_NE(html.find(c.pressed), std::string::npos) << c.defaultItem;
        EXPECT_EQ(Count(html, " pressed"), 1u) << c.defaultItem;
    }
}

TEST(SessionPage, EmptySizesTakeTheHostsDefaults)
{
    // Neither the box nor an item has a position or a size, so the numbers below come from the
    // defaults alone.
    host::DialogBox box;
    box.title = "Sizes";
    host::DialogItem label;
    label.code = host::kStaticText;
    label.text = "Name";
    host::DialogItem edit;
    edit.code = host::kTextEdit;
    host::DialogItem button;
    button.code = host::kOkButton;
    box.items = {label, edit, button};
    cli::SessionPage page("sizes");
    page.AddDialog(box, host::DialogAction{});
    std::string html = page.Html();
    // Each under the one before, at the left margin; the box around them.
    EXPECT_NE(html.find("data-code=\"5\" style=\"left:8px;top:11px;height:16px\">Name<"), std::string::npos);
    // In dialog units the column starts at 8 and the label takes 12, so the edit box starts at 20,
    // which is 26.67 pixels, drawn at 27. Its 24 pixels are 18 units, which puts the button at 38,
    // or 50.67 pixels, drawn at 51.
    EXPECT_NE(html.find("data-code=\"6\" style=\"left:8px;top:27px;height:24px;width:160px\">"), std::string::npos);
    EXPECT_NE(html.find("data-code=\"3\" style=\"left:8px;top:51px;height:28px\"><span class=\"text\">OK<"),
              std::string::npos);
    // A margin of 8 units lies around the items: 8 + 160 + 8 is the width of 176. Downwards 8 + 12
    // + 18 + 21 + 8 is 67 units, or 89.33 pixels, drawn as 89. Adding up pixels already rounded,
    // 11 + 16 + 24 + 28 + 11, would give 90.
    EXPECT_NE(html.find("<div class=\"client\" style=\"width:176px;height:89px\">"), std::string::npos) << html;
}

TEST(SessionPage, SheetsMarkTheCellsCommandsWrote)
{
    cli::SessionPage page("sheet");
    // The notes come before the sheets that they shade. The document is matched without regard to
    // case, so this one marks B2 and B3 of the sheet added as data.csv. The note for OTHER must
    // not shade A1 here, and a text that is no reference is passed over.
    page.NoteWritten("DATA.CSV!$B$2:$B$3");
    page.NoteWritten("OTHER!$A$1");
    page.NoteWritten("not a reference");
    // The values run row by row: A1, B1, A2, B2, A3, B3. The empty A3 must still give a cell, or
    // the 3 of B3 would slide into column A.
    host::Value cells = host::Value::Array(
        3, 2,
        {host::Value::Text("<i>x</i>"), host::Value::Number(1.5), host::Value::Text("\"&'"), host::Value::Number(2.0 / 3.0),
         host::Value(), host::Value::Number(3)});
    // First and last row, then first and last column, counted from 0, which is A1:B3.
    host::Area area{0, 2, 0, 1};
    // The last argument picks the number format. For 2/3, false gives the six digits 0.666667 and
    // true the full 0.6666666666666666.
    page.AddSheet("data.csv", area, cells, false);
    page.AddSheet("DATA.CSV", area, cells, true);
    std::string html = page.Html();
    EXPECT_NE(html.find("<caption>data.csv!$A$1:$B$3, the cells commands wrote shaded</caption>"), std::string::npos);
    EXPECT_NE(html.find("<tr><th></th><th>A</th><th>B</th></tr>"), std::string::npos);
    EXPECT_NE(html.find("<tr><th>1</th><td>&lt;i&gt;x&lt;/i&gt;</td><td class=\"n\">1.5</td></tr>"), std::string::npos);
    // The class n marks a number and w a cell that a command wrote; A2 is text and was not
    // written, so it has no class.
    EXPECT_NE(html.find("<tr><th>2</th><td>&quot;&amp;&#39;</td><td class=\"n w\">0.666667</td></tr>"),
              std::string::npos) << html;
    EXPECT_NE(html.find("<td class=\"n w\">0.6666666666666666</td>"), std::string::npos);
    EXPECT_NE(html.find("<tr><th>3</th><td></td><td class=\"n w\">3</td></tr>"), std::string::npos);
    // Two written cells on each of the two sheets. Both are numbers, so n stands before w and the
    // leading space of the search matches.
    EXPECT_EQ(Count(html, " w\""), 4u);
}

TEST(SessionPage, AlertsAndMessageBoxesShowTheirButtons)
{
    cli::SessionPage page("boxes");
    // The third value, the type, sets the buttons: 1 gives OK and Cancel, 3 gives OK alone.
    host::Alert question{"Cancel the <fit>?", 0, 1, ""};
    host::Alert error{"Bad & wrong", 0, 3, ""};
    page.AddAlert(question, false);
    // This alert has no Cancel to press, so the answer false still leaves OK as the pressed
    // button; for the question before it the same answer presses Cancel.
    page.AddAlert(error, false);
    page.AddMessageBox("Exit 'Zantiq'", "Unload?", true);
    std::string html = page.Html();
    EXPECT_NE(html.find("<div class=\"message\">Cancel the &lt;fit&gt;?</div></div><div class=\"buttons\"><span>OK"
                        "</span><span class=\"pressed\">Cancel</span>"),
              std::string::npos);
    EXPECT_NE(html.find("<div class=\"message\">Bad &amp; wrong</div></div><div class=\"buttons\"><span "
                        "class=\"pressed\">OK</span></div>"),
              std::string::npos);
    EXPECT_NE(html.find(">Exit &#39;Zantiq&#39;</div>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"pressed\">Yes</span><span>No</span>"), std::string::npos);
}

TEST(SessionPage, TranscriptTextStaysInOrderBetweenThePictures)
{
    cli::SessionPage page("text");
    page.AddText("before <one>\n");
    // Drops the first six characters of the text added next, here DRAWN and its line feed, so the
    // call has to come before that text. No picture stands between, so the text on both sides
    // stays one block.
    page.OmitText(6);
    page.AddText("DRAWN\nafter\n");
    // The entry without a value stands for the status bar handed back to the host. The list ends
    // the transcript block, and later text opens a new one.
    page.AddStatusHistory({std::string("Iteration 1"), std::nullopt});
    // Line feeds at either end of a block are trimmed, so this block reads just "last".
    page.AddText("\n\nlast\n");
    std::string html = page.Html();
    std::size_t first = html.find("<pre class=\"transcript\">before &lt;one&gt;\nafter</pre>");
    std::size_t status = html.find("<li>Iteration 1</li><li class=\"own\">the host's own text</li>");
    std::size_t last = html.find("<pre class=\"transcript\">last</pre>");
    // Asserted before the order is compared: npos is the largest position, so a missing last block
    // would pass the order check by itself.
    ASSERT_NE(first, std::string::npos) << html;
    ASSERT_NE(status, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(first, status);
    EXPECT_LT(status, last);
    EXPECT_EQ(html.find("DRAWN"), std::string::npos);
}

TEST(SessionPage, ChartsGoInlineOnlyAsPlainSvg)
{
    // The references here stay inside the svg: the clip path by url(#c) and the use element by #c.
    // The namespace looks like an address but names the format and loads nothing.
    const std::string chart = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"50\">"
                              "<defs><clipPath id=\"c\"><rect width=\"80\" height=\"50\"/></clipPath></defs>"
                              "<polyline clip-path=\"url(#c)\" points=\"0,50 40,10 80,30\" fill=\"none\" "
                              "stroke=\"#0072b2\"/><use href=\"#c\"/><text x=\"2\" y=\"12\">y &amp; x</text></svg>";
    {
        cli::SessionPage page("chart");
        std::string why;
        // The XML declaration, the comment and the line feeds around the element are dropped,
        // while the element itself must come through byte for byte.
        EXPECT_TRUE(page.AddChart("Peak <smoothed>", "<?xml version=\"1.0\"?>\n<!-- made here -->\n" + chart + "\n", why))
            << why;
        std::string html = page.Html();
        EXPECT_NE(html.find("<figure class=\"chart\">" + chart + "<figcaption>Peak &lt;smoothed&gt;</figcaption>"),
                  std::string::npos);
        EXPECT_EQ(html.find("<?xml"), std::string::npos);
    }
    {
        // A title or a series name is text, whatever it says.
        const std::string titled = "<svg><style>.t { font-size: 12px }</style><text class=\"t\">x onload=1, "
                                   "javascript: @import href=http://example.org url(http://example.org)</text></svg>";
        // The cases below refuse these same words as markup or style. Here they are character data
        // between tags, where a browser does not act on them. The style element is no reason to
        // refuse either, as long as its rules fetch nothing.
        cli::SessionPage page("chart");
        std::string why;
        EXPECT_TRUE(page.AddChart("Titled", titled, why)) << why;
        EXPECT_NE(page.Html().find(titled), std::string::npos);
    }
    struct Case {
        std::string svg;
        const char* why;
    };
    // Names are matched in either case and quoted in lower case in the reason. A handler is found
    // after a line feed as well as after a space, with spaces about its equals sign and with
    // either kind of quote. In the row with data-x the '>' sits inside a quoted value; taken for
    // the end of the tag, it would make the onclick behind it look like text.
    const Case cases[] = {
        {"<svg><script>alert(1)</script></svg>", "it holds \"<script\""},
        {"<svg><SCRIPT>alert(1)</SCRIPT></svg>", "it holds \"<script\""},
        {"<svg onload=\"alert(1)\"></svg>", "it holds an event handler"},
        {"<svg><rect\nonClick = 'x'/></svg>", "it holds an event handler"},
        {"<svg><foreignObject><p>x</p></foreignObject></svg>", "it holds \"<foreignobject\""},
        {"<svg><image href=\"http://example.org/x.png\"/></svg>", "it links out of the page"},
        {"<svg><a xlink:href='javascript:alert(1)'>x</a></svg>", "it holds \"javascript:\""},
        {"<svg><style>@import 'x.css';</style></svg>", "it holds \"@import\""},
        {"<svg><style>rect { fill: url(http://example.org/x) }</style><text>x</text></svg>", "it holds \"url(http\""},
        {"<svg><text data-x=\"a > b\" onclick=\"x\">t</text></svg>", "it holds an event handler"},
        {"<p>not a chart</p>", "it is not one svg element"},
        {"", "it is not one svg element"},
        {"<!-- never closed <svg></svg>", "it is not one svg element"},
    };
    for (const Case& c : cases) {
        cli::SessionPage page("chart");
        std::string why;
        EXPECT_FALSE(page.AddChart("Refused", c.svg, why)) << c.svg;
        EXPECT_EQ(why, c.why) << c.svg;
        std::string html = page.Html();
        // A refusal keeps the whole svg out, not just the part that was named, and a paragraph
        // with the chart's title stands in its place.
        EXPECT_EQ(html.find("<svg"), std::string::npos) << c.svg;
        EXPECT_NE(html.find("<p class=\"left-out\">The chart Refused is left out: "), std::string::npos) << c.svg;
    }
}

TEST(SessionPage, ThePageHoldsNoScriptAndFetchesNothing)
{
    cli::SessionPage page("A <script> title");
    page.AddText("text\n");
    std::string html = page.Html();
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n"));
    // With this policy the browser itself holds the page to the rule: nothing loads by default,
    // and inline styles and data images are the exceptions.
    EXPECT_NE(html.find("\n<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
                        "'unsafe-inline'; img-src data:\">\n"),
              std::string::npos);
    EXPECT_NE(html.find("<title>A &lt;script&gt; title</title>"), std::string::npos);
    EXPECT_EQ(Count(html, "<script"), 0u);
    // The colon keeps the http-equiv attribute from matching. The page has no chart on purpose,
    // since a chart's namespace would count here.
    EXPECT_EQ(Count(html, "http:"), 0u);
    EXPECT_EQ(Count(html, "https:"), 0u);
    EXPECT_EQ(Count(html, "url("), 0u);
}

TEST(SessionPage, HtmlIsAnOptionOfRunAndDemo)
{
    struct Case {
        std::vector<std::string> words;
        std::string html;
        // The words left once the option and its file are taken out; --strict is an option too and
        // does not stay among them.
        std::vector<std::string> command;
    };
    // The option may stand before the command, after it or between it and its argument, with the
    // file as the next word or behind an equals sign. A file name may start with a single dash.
    const Case cases[] = {
        {{"run", "s.zq", "--html", "s.html"}, "s.html", {"run", "s.zq"}},
        {{"run", "--html=s.html", "s.zq"}, "s.html", {"run", "s.zq"}},
        {{"--html", "t.html", "demo"}, "t.html", {"demo"}},
        {{"--strict", "demo", "tour.zq", "--html", "-odd.html"}, "-odd.html", {"demo", "tour.zq"}},
    };
    for (const Case& c : cases) {
        cli::CommandLine line;
        std::string problem;
        ASSERT_TRUE(cli::ParseCommandLine(c.words, line, problem)) << problem;
        EXPECT_EQ(line.html, c.html);
        EXPECT_EQ(line.command, c.command);
    }
    struct Mistake {
        std::vector<std::string> words;
        const char* problem;
    };
    // A word with two leading dashes is not taken as the file, so the third row reports a missing
    // file instead of accepting --strict as its name. The last row shows that call, unlike run and
    // demo, takes no --html behind it.
    const Mistake mistakes[] = {
        {{"run", "s.zq", "--html"}, "--html needs a FILE"},
        {{"run", "s.zq", "--html="}, "--html needs a FILE"},
        {{"--html", "--strict", "demo"}, "--html needs a FILE"},
        {{"--html", "a", "run", "s.zq", "--html", "b"}, "--html is given twice"},
        {{"call", "Diagonalize", "5", "--html", "a"}, "options go before the command: --html"},
    };
    for (const Mistake& m : mistakes) {
        cli::CommandLine line;
        std::string problem;
        EXPECT_FALSE(cli::ParseCommandLine(m.words, line, problem));
        EXPECT_EQ(problem, m.problem);
    }
    // In front of call the option is in its place, so the message differs from the one in the last
    // row above: it is the command that does not go with it.
    CommandRun run = Zantiq("--html x.html call Diagonalize 5");
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "zantiq: --html is an option of run and demo; try 'zantiq --help'\n");
}

class SessionPageRun : public FileFolder {};

// The page is written beside the transcript, which stays as it is but
// for its last line saying where the page is.
TEST_F(SessionPageRun, TheTranscriptIsTheSameWithAPage)
{
    // The answer to a dialog is given before the command that opens it, so "dialog ok" stands
    // ahead of "choose". The matrix 2,1;1,2 has the eigenvalues 3 and 1.
    std::string script = Write("s.zq", "open\nnew M\nset A1 2,1;1,2\nselect A1:B2\ndialog ok\n"
                                       "choose Zantiq > Diagonalize...\nprint A1:B5\n");
    std::string page = (folder_ / "session.html").string();
    std::string xll = std::string("--xll ") + ZANTIQ_XLL_PATH;
    // The run without the option supplies the transcript that the run with a page must repeat,
    // exit code and error stream included.
    CommandRun plain = Zantiq(xll + " run " + script);
    CommandRun paged = Zantiq(xll + " run " + script + " --html " + page);
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(paged.code, 0) << paged.err;
    EXPECT_EQ(paged.err, plain.err);
    EXPECT_EQ(paged.out, plain.out + "The session as a web page: " + page + "\n");
    std::string html = ReadFile(page);
    EXPECT_TRUE(html.ends_with("</body>\n</html>\n"));
    EXPECT_EQ(Count(html, "<figure class=\"dialog\""), 1u);
    EXPECT_NE(html.find(">Diagonalize</div>"), std::string::npos);
    EXPECT_NE(html.find("<li class=\"chosen\" title=\"Diagonalize real-symmetric matrix\"><u>D</u>iagonalize...</li>"),
              std::string::npos);
    // The matrix as typed, the eigenvectors and eigenvalues under it written.
    EXPECT_NE(html.find("<tr><th>1</th><td class=\"n\">2</td><td class=\"n\">1</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<tr><th>5</th><td class=\"n w\">3</td><td class=\"n w\">1</td></tr>"), std::string::npos)
        << html;
    // Two rows of eigenvectors and one of eigenvalues, two columns wide, make 6 cells. The four
    // that the script set itself are not shaded.
    EXPECT_EQ(Count(html, " w\""), 6u);
    // The text drawings of the box and the sheet are left to the transcript.
    EXPECT_NE(plain.out.find("+- Diagonalize -"), std::string::npos);
    // The absence counts for something because the same text was just found in the transcript.
    EXPECT_EQ(html.find("+- Diagonalize -"), std::string::npos);
    EXPECT_NE(plain.out.find("\n3  0.707107   0.707107\n"), std::string::npos);
    EXPECT_EQ(html.find("0.707107   0.707107"), std::string::npos);
}

TEST_F(SessionPageRun, APageThatCannotBeWrittenIsAnError)
{
    std::string script = Write("s.zq", "say hello\n");
    // The folder "missing" is not created, so the page cannot be opened for writing.
    std::string page = (folder_ / "missing" / "s.html").string();
    CommandRun run = Zantiq("run " + script + " --html " + page);
    EXPECT_EQ(run.code, 2);
    // The script has run and printed by the time the page fails, and the line saying where the
    // page is does not follow.
    EXPECT_EQ(run.out, "hello\n");
    EXPECT_EQ(run.err, "zantiq: cannot write " + page + "\n");
}

TEST_F(SessionPageRun, AScriptThatDoesNotReadWritesNoPage)
{
    std::string script = Write("s.zq", "say hello\nno such step\n");
    std::string page = (folder_ / "s.html").string();
    CommandRun run = Zantiq("run " + script + " --html " + page);
    EXPECT_EQ(run.code, 2);
    // The first step is valid, yet it prints nothing: the script is read to its end before a step
    // runs, so the bad second line stops it all.
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(page));
}

TEST_F(SessionPageRun, TheTourSaysWhereItsPageIs)
{
    std::string page = (folder_ / "tour.html").string();
    CommandRun run = Zantiq(std::string("--xll ") + ZANTIQ_XLL_PATH + " demo --html " + page);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("\nThe session as a web page: " + page + "\n"));
    EXPECT_TRUE(std::filesystem::is_regular_file(page));
}

}  // namespace
}  // namespace zantiq::testing
