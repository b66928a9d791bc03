// Menu bars and menus: names compared as the host finds them, and the text
// drawings of a bar and an opened menu.  The host's own menus hold no
// entries here: only an add-in's entries run anything.
#include "menus.h"

#include <algorithm>
#include <cctype>

namespace zantiq::host {

namespace {

// A name's characters as compared: "&" left out, letters in lower case.
std::string Folded(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    for (char c : name) {
        if (c != '&')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

}  // namespace

MenuBar WorksheetMenuBar(bool withHelp)
{
    MenuBar bar;
    bar.id = kWorksheetMenuBar;
    for (const char* name : {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Data", "&Window"})
        bar.menus.push_back(Menu{name, {}, {}, {}});
    if (withHelp)
        bar.menus.push_back(Menu{"&Help", {}, {}, {}});
    return bar;
}

bool SameMenuName(std::string_view first, std::string_view second)
{
    return Folded(first) == Folded(second);
}

std::string ShownName(std::string_view name)
{
    std::string shown;
    for (char c : name) {
        if (c != '&')
            shown += c;
    }
    return shown;
}

std::optional<std::size_t> FindMenu(const MenuBar& bar, std::string_view name)
{
    for (std::size_t i = 0; i < bar.menus.size(); ++i) {
        if (SameMenuName(bar.menus[i].name, name))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> FindEntry(const Menu& menu, std::string_view name)
{
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
        if (SameMenuName(menu.entries[i].name, name))
            return i;
    }
    return std::nullopt;
}

std::string DrawMenuBar(const MenuBar& bar)
{
    std::string line;
    for (const Menu& menu : bar.menus) {
        if (!line.empty())
            line += "  ";
        line += ShownName(menu.name);
    }
    return line;
}

std::string DrawMenu(const Menu& menu, std::optional<std::size_t> highlighted)
{
    // The box is as wide as its longest entry with its shortcut, two blanks
    // between them.
    std::size_t nameWidth = ShownName(menu.name).size();
    std::size_t shortcutWidth = 0;
    for (const MenuEntry& entry : menu.entries) {
        if (entry.IsSeparator())
            continue;
        nameWidth = std::max(nameWidth, ShownName(entry.name).size());
        shortcutWidth = std::max(shortcutWidth, entry.shortcut.size());
    }
    std::size_t inner = 1 + nameWidth + (shortcutWidth > 0 ? 2 + shortcutWidth : 0) + 1;
    std::string border = "+" + std::string(inner, '-') + "+\n";

    std::string drawing = ShownName(menu.name) + "\n" + border;
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
        const MenuEntry& entry = menu.entries[i];
        if (entry.IsSeparator()) {
            drawing += "|" + std::string(inner, '-') + "|\n";
            continue;
        }
        std::string row = highlighted == i ? ">" : " ";
        std::string name = ShownName(entry.name);
        row += name + std::string(nameWidth - name.size(), ' ');
        if (shortcutWidth > 0)
            row += "  " + std::string(shortcutWidth - entry.shortcut.size(), ' ') + entry.shortcut;
        drawing += "|" + row + " |\n";
    }
    drawing += border;
    if (highlighted && *highlighted < menu.entries.size())
        drawing += "Status: " + menu.entries[*highlighted].statusText + "\n";
    return drawing;
}

}  // namespace zantiq::host
