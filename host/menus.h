// The host's menu bars: the worksheet menu bar with the host's own menus,
// the menus an add-in adds to it, their entries, and the text drawings of a
// bar and of an opened menu for transcripts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantiq::host {

// One entry of a menu, as a menu definition gives it: the name shown ("&"
// marks its access key; "-" is a separator line), the command it runs, its
// shortcut, status-bar text and help reference.
struct MenuEntry {
    std::string name;
    std::string macro;
    std::string shortcut;
    std::string statusText;
    std::string helpReference;

    bool IsSeparator() const { return name == "-"; }
};

struct Menu {
    std::string name;
    std::string statusText;
    std::string helpReference;
    std::vector<MenuEntry> entries;
};

struct MenuBar {
    int id = 0;
    std::vector<Menu> menus;
};

// The bar number of the worksheet menu bar.
constexpr int kWorksheetMenuBar = 1;

// The worksheet menu bar as a session starts with it: File, Edit, View,
// Insert, Format, Tools, Data, Window and Help, or without Help.
MenuBar WorksheetMenuBar(bool withHelp = true);

// Whether two menu or entry names are the same name as the host finds one:
// letters ignoring case, every "&" left out ("ZANTIQ" is "&Zantiq"); an
// ellipsis counts like the other characters.
bool SameMenuName(std::string_view first, std::string_view second);

// A name as shown: without the "&" of its access key.
std::string ShownName(std::string_view name);

// The index (from 0) of the first menu of `bar`, or entry of `menu`, named
// `name`; nothing when there is none.
std::optional<std::size_t> FindMenu(const MenuBar& bar, std::string_view name);
std::optional<std::size_t> FindEntry(const Menu& menu, std::string_view name);

// The bar as one line, its menus' names as shown two blanks apart.
std::string DrawMenuBar(const MenuBar& bar);

// An opened menu: its name, then a box of its entries as shown (shortcuts
// at the right, separators as lines).  With `highlighted`, that entry is
// marked with ">" and a last line shows its status-bar text.
std::string DrawMenu(const Menu& menu, std::optional<std::size_t> highlighted = std::nullopt);

}  // namespace zantiq::host
