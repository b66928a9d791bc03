// The names a document defines and the function macros a macro sheet holds.
// Names and macros share one name space per document, ignoring case, as the
// real host's Define Name does.
#include "workbook.h"

#include "module.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace zantiq::host {

namespace {

constexpr std::size_t kMaxNameLength = 255;

bool NameStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '\\';
}

bool NamePart(char c)
{
    return NameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '.';
}

// Refuses a name the real host would not define, with the reason.
void CheckName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        throw std::invalid_argument("a name has 1 to 255 characters: \"" + std::string(name) + "\"");
    if (!NameStart(name[0]) || !std::all_of(name.begin(), name.end(), NamePart))
        throw std::invalid_argument("\"" + std::string(name) +
                                    "\" is no name: it starts with a letter, \"_\" or \"\\\" and goes on with "
                                    "letters, digits, \"_\", \".\" or \"\\\"");
    // "R" and "C" stand for the current row and column in R1C1 style.
    if (ParseAnyReference(name) || SameTextIgnoringCase(name, "R") || SameTextIgnoringCase(name, "C"))
        throw std::invalid_argument("\"" + std::string(name) + "\" reads as a cell reference, not a name");
}

}  // namespace

void Document::DefineName(std::string_view name, std::string_view definition)
{
    CheckName(name);
    if (definition.empty() || definition[0] != '=' || definition.size() > kMaxNameLength)
        throw std::invalid_argument("the definition of " + std::string(name) +
                                    " starts with \"=\" and has at most 255 characters");
    if (FindMacro(name) != nullptr)
        throw std::invalid_argument(std::string(name) + " is a macro of " + this->name);
    for (DefinedName& defined : names_) {
        if (SameTextIgnoringCase(defined.name, name)) {
            defined.definition = std::string(definition);
            return;
        }
    }
    names_.push_back(DefinedName{std::string(name), std::string(definition)});
}

bool Document::DeleteName(std::string_view name)
{
    auto found = std::find_if(names_.begin(), names_.end(),
                              [name](const DefinedName& defined) { return SameTextIgnoringCase(defined.name, name); });
    if (found == names_.end())
        return false;
    names_.erase(found);
    return true;
}

std::optional<std::string> Document::Definition(std::string_view name) const
{
    for (const DefinedName& defined : names_) {
        if (SameTextIgnoringCase(defined.name, name))
            return defined.definition;
    }
    for (const Macro& macro : macros_) {
        if (SameTextIgnoringCase(macro.name, name))
            return "=" + AreaText(Area{macro.row, macro.row, 0, 0}, false);
    }
    return std::nullopt;
}

Macro& Document::AddFormulaMacro(std::string_view name, std::string_view formula)
{
    Macro macro;
    macro.formula = std::string(formula);
    macro.compiled = CompileFormula(name, formula);
    return PlaceMacro(name, std::move(macro));
}

Macro& Document::AddFunctionMacro(std::string_view name, MacroFunction function)
{
    if (!function)
        throw std::invalid_argument("the macro " + std::string(name) + " has no function");
    Macro macro;
    macro.function = std::make_shared<const MacroFunction>(std::move(function));
    return PlaceMacro(name, std::move(macro));
}

// Puts a macro in its cell: the cell of the macro of that name, else the
// first empty cell of column A from the row after the last macro's (the rows
// of macros grow, so no cell of an earlier name is taken).
Macro& Document::PlaceMacro(std::string_view name, Macro macro)
{
    if (!isMacroSheet)
        throw std::invalid_argument(this->name + " is not a macro sheet");
    CheckName(name);
    for (const DefinedName& defined : names_) {
        if (SameTextIgnoringCase(defined.name, name))
            throw std::invalid_argument(std::string(name) + " is a defined name of " + this->name);
    }
    macro.name = std::string(name);
    for (std::size_t index = 0; index < macros_.size(); ++index) {
        Macro& old = macros_[index];
        if (!SameTextIgnoringCase(old.name, name))
            continue;
        macro.row = old.row;
        PutMacro(old.row, index);  // back in its cell, also when it was written over
        old = std::move(macro);
        return old;
    }
    std::size_t row = macros_.empty() ? 0 : std::size_t(macros_.back().row) + 1;
    while (row < kSheetRows && !CellEmpty(row, 0))
        ++row;
    if (row >= kSheetRows)
        throw std::invalid_argument(this->name + " has no empty cell left in column A after its last macro");
    macro.row = static_cast<std::uint16_t>(row);
    Macro& placed = macros_.emplace_back(std::move(macro));
    try {
        PutMacro(row, macros_.size() - 1);
    } catch (...) {
        macros_.pop_back();
        throw;
    }
    return placed;
}

Macro* Document::FindMacro(std::string_view name)
{
    return const_cast<Macro*>(std::as_const(*this).FindMacro(name));
}

const Macro* Document::FindMacro(std::string_view name) const
{
    for (const Macro& macro : macros_) {
        if (SameTextIgnoringCase(macro.name, name))
            return &macro;
    }
    return nullptr;
}

Document& Workbook::OpenMacroSheet(std::string_view name)
{
    Document& sheet = Open(name);
    sheet.isMacroSheet = true;
    return sheet;
}

}  // namespace zantiq::host
