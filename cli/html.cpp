/*
 * Makes text fit for a page in two passes: Printable rewrites unprintable bytes, then markup
 * characters become references.
 */
#include "html.h"

#include "cells.h"

namespace zantiq::cli {

std::string EscapeHtml(std::string_view text, bool keepLineEnds)
{
    std::string printable = Printable(text, keepLineEnds);
    std::string escaped;
    escaped.reserve(printable.size());
    for (char c : printable) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        // Multibyte UTF-8 passes unchanged, as its bytes never equal these ASCII characters.
        default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace zantiq::cli
