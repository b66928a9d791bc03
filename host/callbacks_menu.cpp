// Menus: xlfGetBar, xlfAddMenu and xlfDeleteMenu on the host's menu bars,
// and choosing a menu entry, which runs its command.
//
// A menu or entry is named by text, found as SameMenuName finds it (ignoring
// case and "&"), or by its position from 1.  A name or position that is not
// there answers #N/A, but for xlfDeleteMenu, which answers #VALUE! as the
// macro help gives (the add-in reads neither); a bar that is not there, or
// an argument of the wrong kind, #VALUE!.  Adding a menu whose name the bar holds already adds a
// second one (the add-in asks xlfGetBar first); xlfGetBar then finds the
// first.  Menus hold no submenus here: a submenu argument finds nothing.
#include "callbacks.h"

#include <cmath>

namespace zantiq::host {

namespace {

// The columns of a menu definition: name, macro, shortcut, status-bar text,
// help reference.
constexpr WORD kMenuColumns = 5;

// A number argument that is a whole number of at least 0; nothing else.
std::optional<std::size_t> WholeNumber(const XLOPER* value)
{
    if (!IsNumber(value))
        return std::nullopt;
    double number = NumberOf(*value);
    if (!(number >= 0.0) || number > 65535.0 || std::floor(number) != number)
        return std::nullopt;
    return static_cast<std::size_t>(number);
}

// Where a menu or entry argument leads: the index found, or the error value
// to answer.
struct Place {
    std::size_t index = 0;
    WORD error = 0;  // 0 when found
    bool byName = false;
};

// `item` names one of `items` by text or position from 1.
template <typename Item>
Place Locate(const std::vector<Item>& items, const XLOPER* item)
{
    Place place;
    if (IsText(item)) {
        place.byName = true;
        std::string name = CountedText(item->val.str);
        place.error = xlerrNA;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (SameMenuName(items[i].name, name)) {
                place.index = i;
                place.error = 0;
                break;
            }
        }
        return place;
    }
    std::optional<std::size_t> position = WholeNumber(item);
    if (!position || *position == 0)
        place.error = xlerrValue;
    else if (*position > items.size())
        place.error = xlerrNA;
    else
        place.index = *position - 1;
    return place;
}

// The bar that the first argument numbers; null for any other value.
MenuBar* BarOf(Host& host, const XLOPER* value)
{
    std::optional<std::size_t> id = WholeNumber(value);
    return id ? host.FindBar(static_cast<int>(*id)) : nullptr;
}

// A cell of a menu definition as text: a text, a number as its text, an
// empty cell as "".  Nothing for any other value.
std::optional<std::string> CellText(const XLOPER& cell)
{
    switch (BaseType(cell)) {
    case xltypeStr:
        if (cell.val.str == nullptr)
            return std::nullopt;
        return CountedText(cell.val.str);
    case xltypeNum:
    case xltypeInt: return CoerceToText(cell);
    case xltypeNil:
    case xltypeMissing: return std::string();
    default: return std::nullopt;
    }
}

// Reads a menu definition: an array of at least 2 rows and 2 to 5 columns
// whose first row names the menu (with its status-bar text and help
// reference in columns 4 and 5) and each further row an entry.  False, with
// the reason, for anything else.
bool ReadMenu(const XLOPER& definition, Menu& menu, std::string& why)
{
    if (BaseType(definition) != xltypeMulti || definition.val.array.lparray == nullptr) {
        why = "the menu definition is not an array (this host restores no menu of its own by name)";
        return false;
    }
    WORD rows = definition.val.array.rows;
    WORD columns = definition.val.array.columns;
    if (rows < 2 || columns < 2 || columns > kMenuColumns) {
        why = "a menu definition has at least 2 rows and 2 to 5 columns, not " + std::to_string(rows) + " x " +
              std::to_string(columns);
        return false;
    }
    for (WORD row = 0; row < rows; ++row) {
        std::array<std::string, kMenuColumns> texts;
        for (WORD column = 0; column < columns; ++column) {
            std::optional<std::string> text =
                CellText(definition.val.array.lparray[static_cast<std::size_t>(row) * columns + column]);
            if (!text) {
                why = "the menu definition's cell in row " + std::to_string(row + 1) + ", column " +
                      std::to_string(column + 1) + " is neither a text, a number nor empty";
                return false;
            }
            texts[column] = std::move(*text);
        }
        if (texts[0].empty()) {
            why = row == 0 ? std::string("the menu definition names no menu")
                           : "row " + std::to_string(row + 1) + " of the menu definition names no entry";
            return false;
        }
        if (row == 0) {
            menu.name = texts[0];
            menu.statusText = texts[3];
            menu.helpReference = texts[4];
        } else {
            menu.entries.push_back(MenuEntry{texts[0], texts[1], texts[2], texts[3], texts[4]});
        }
    }
    return true;
}

}  // namespace

MenuBar* Host::FindBar(int id)
{
    for (MenuBar& bar : menuBars) {
        if (bar.id == id)
            return &bar;
    }
    return nullptr;
}

const MenuBar* Host::FindBar(int id) const
{
    return const_cast<Host*>(this)->FindBar(id);
}

// xlfGetBar(): the active bar's number.  xlfGetBar(bar, menu, 0): a menu
// given by name answers its position, by position its name.  With an entry
// instead of 0, the same for the entry of that menu.
int Callbacks::GetBar(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count == 0) {
        SetNumber(result, kWorksheetMenuBar);
        return xlretSuccess;
    }
    if (count < 3 || count > 4)
        return xlretInvCount;
    const MenuBar* bar = BarOf(host, arguments[0]);
    if (bar == nullptr) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    Place menu = Locate(bar->menus, arguments[1]);
    if (menu.error != 0) {
        SetError(result, menu.error);
        return xlretSuccess;
    }
    if (!IsOmitted(count, arguments, 3)) {
        SetError(result, xlerrNA);  // no entry is a submenu
        return xlretSuccess;
    }
    const Menu& found = bar->menus[menu.index];
    std::optional<std::size_t> command = WholeNumber(arguments[2]);
    Place place = menu;
    std::string name = found.name;
    if (!command || *command != 0) {
        place = Locate(found.entries, arguments[2]);
        if (place.error != 0) {
            SetError(result, place.error);
            return xlretSuccess;
        }
        name = found.entries[place.index].name;
    }
    if (place.byName)
        SetNumber(result, static_cast<double>(place.index + 1));
    else if (result != nullptr)
        host.FillText(name, *result);
    return xlretSuccess;
}

// xlfAddMenu(bar, definition, position): the menu before the menu that
// `position` names, at the end when it is omitted; answers its position.
int Callbacks::AddMenu(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 2 || count > 4)
        return xlretInvCount;
    MenuBar* bar = BarOf(host, arguments[0]);
    if (bar == nullptr) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    Menu menu;
    std::string why;
    if (arguments[1] == nullptr || !ReadMenu(*arguments[1], menu, why)) {
        host.Diagnose("ADD.MENU: " + (why.empty() ? std::string("no menu definition") : why));
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    if (!IsOmitted(count, arguments, 3)) {
        host.Diagnose("ADD.MENU: this host adds no submenus");
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    std::size_t index = bar->menus.size();
    if (!IsOmitted(count, arguments, 2)) {
        // A position one past the last menu is the end of the bar.
        std::optional<std::size_t> end = WholeNumber(arguments[2]);
        if (end && *end == bar->menus.size() + 1) {
            index = bar->menus.size();
        } else {
            Place before = Locate(bar->menus, arguments[2]);
            if (before.error != 0) {
                SetError(result, before.error);
                return xlretSuccess;
            }
            index = before.index;
        }
    }
    bar->menus.insert(bar->menus.begin() + static_cast<std::ptrdiff_t>(index), std::move(menu));
    SetNumber(result, static_cast<double>(index + 1));
    return xlretSuccess;
}

// xlfDeleteMenu(bar, menu): the menu off the bar, the menus after it one
// place to the left; TRUE, or #VALUE! for a menu that is not there.
int Callbacks::DeleteMenu(Host& host, XLOPER* result, int count, XLOPER** arguments, std::string&)
{
    if (count < 2 || count > 3)
        return xlretInvCount;
    MenuBar* bar = BarOf(host, arguments[0]);
    if (bar == nullptr) {
        SetError(result, xlerrValue);
        return xlretSuccess;
    }
    Place menu = Locate(bar->menus, arguments[1]);
    if (menu.error != 0 || !IsOmitted(count, arguments, 2)) {
        SetError(result, xlerrValue);  // a menu that is not there; no menu holds a submenu
        return xlretSuccess;
    }
    bar->menus.erase(bar->menus.begin() + static_cast<std::ptrdiff_t>(menu.index));
    SetBoolean(result, true);
    return xlretSuccess;
}

Value Host::ChooseMenuEntry(std::string_view menuName, std::string_view entryName)
{
    const MenuBar* bar = FindBar(kWorksheetMenuBar);
    std::optional<std::size_t> menu = bar != nullptr ? FindMenu(*bar, menuName) : std::nullopt;
    if (!menu) {
        Diagnose("the worksheet menu bar has no menu " + std::string(menuName));
        return Value::Error(xlerrNA);
    }
    const Menu& found = bar->menus[*menu];
    std::optional<std::size_t> entry = FindEntry(found, entryName);
    if (!entry) {
        Diagnose("the menu " + ShownName(found.name) + " has no entry " + std::string(entryName));
        return Value::Error(xlerrNA);
    }
    const MenuEntry& chosen = found.entries[*entry];
    if (chosen.IsSeparator() || chosen.macro.empty()) {
        Diagnose(chosen.IsSeparator() ? "a separator line runs nothing"
                                      : ShownName(found.name) + " > " + ShownName(chosen.name) + " runs no command");
        return Value::Error(xlerrValue);
    }
    // A copy: the command may change the menus while it runs.
    const std::string macro = chosen.macro;
    if (FindRegistration(macro) == nullptr) {
        Diagnose(ShownName(found.name) + " > " + ShownName(chosen.name) + ": " + WhyNotRegistered(macro, "command"));
        return Value::Error(xlerrName);
    }
    return RunCommand(macro);
}

}  // namespace zantiq::host
