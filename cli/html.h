// Texts into HTML: whatever a session's texts hold (typed by the user,
// read from a CSV file, named by the add-in) is shown as text and never
// read as markup.
#pragma once

#include <string>
#include <string_view>

namespace zantiq::cli {

// `text` with "&", "<", ">", '"' and "'" as character references, for an
// element's content or a quoted attribute value of HTML or SVG; nothing
// else changed.
std::string EscapeMarkup(std::string_view text);

// `text` for an element's content or a quoted attribute value: "&", "<",
// ">", '"' and "'" as character references; each byte that is no part of
// valid UTF-8 text and each control character but the line end shown as
// \xNN (as Printable does), so that the page stays valid UTF-8; with
// `keepLineEnds` line ends stay.
std::string EscapeHtml(std::string_view text, bool keepLineEnds = false);

}  // namespace zantiq::cli
