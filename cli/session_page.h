// A session as one self-contained web page ("zantiq run SCRIPT --html
// FILE.html", and the tour): the transcript's text between pictures of what
// the host showed: the menu bar and opened menus, each dialog box at the
// geometry of its definition with what the user typed, sheets as tables
// with the cells commands wrote marked, alerts and message boxes with their
// buttons, the status-bar history and charts as inline SVG.  The page holds
// its style and no script, fetches nothing, and every text of the session
// in it is escaped (html.h).
//
// Dialog units become pixels as the host converts them for its system font
// of 8 x 16 pixels: a horizontal unit is an eighth of the character cell's
// width (1 pixel), a vertical unit a twelfth of its height (4/3 pixel).
#pragma once

#include "host.h"

#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace zantiq::cli {

// Pixels of dialog units, rounded to the nearest pixel.
int DialogPixelsX(double units);
int DialogPixelsY(double units);

class SessionPage {
public:
    explicit SessionPage(std::string title);

    // Text of the transcript, shown as it reads between the pictures.
    void AddText(std::string_view text);
    // The next `count` characters of text are left out of the page: the
    // text drawing of something the page shows as a picture.
    void OmitText(std::size_t count) { omitted_ += count; }

    void AddMenuBar(const host::MenuBar& bar);
    // The bar with `menu` opened under its name, `highlighted` its chosen entry.
    void AddMenu(const host::MenuBar& bar, std::size_t menu, std::optional<std::size_t> highlighted = std::nullopt);
    // A box as its definition places it, holding what `action` types, the
    // focus on the default item (else the first edit box, else the first
    // button), the button the user pressed marked.
    void AddDialog(const host::DialogBox& box, const host::DialogAction& action);
    // `cells` of `area` of the document `document`, the cells commands wrote
    // into it (NoteWritten) marked.
    void AddSheet(const std::string& document, const host::Area& area, const host::Value& cells, bool exact);
    // xlSet's area, "DATA.CSV!$D$1:$E$3", for the sheets shown after it.
    void NoteWritten(const std::string& where);
    // An alert of type 1 (OK and Cancel, `ok` the answer), 2 or 3 (OK).
    void AddAlert(const host::Alert& alert, bool ok);
    // A message box with Yes and No, `yes` the answer.
    void AddMessageBox(const std::string& caption, const std::string& text, bool yes);
    void AddStatusHistory(const std::vector<std::optional<std::string>>& history);
    // A chart's SVG text, embedded as an inline <svg> element.  False, with
    // `why` and a note in the page instead of the chart, for a text that
    // is no single svg element or holds a script, an event handler, a
    // foreign object or a link out of the page.
    bool AddChart(const std::string& title, std::string_view svg, std::string& why);

    // The whole page.
    std::string Html();
    // Writes the page to `path`; false with `why` when it cannot.
    bool Write(const std::string& path, std::string& why);

private:
    void FlushText();

    std::string title_;
    std::string body_;
    std::string text_;          // the transcript's text since the last picture
    std::size_t omitted_ = 0;   // characters of text still to leave out
    std::size_t dialogs_ = 0;
    struct Written {
        std::string document;
        host::Area area;
    };
    std::vector<Written> written_;
};

// A stream buffer that writes to `out` and gives the page the same text.
class PageTee : public std::streambuf {
public:
    PageTee(std::streambuf* out, SessionPage& page) : out_(out), page_(page) {}

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    std::streambuf* out_;
    SessionPage& page_;
};

}  // namespace zantiq::cli
