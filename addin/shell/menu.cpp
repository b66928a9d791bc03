// The add-in's menu on the host's worksheet menu bar: added when the add-in
// is opened, unless the host shows it already, and deleted when it is
// closed.  The add-in keeps nothing of the menu between calls; whether it is
// there is asked of the host each time.
#include "shell.h"

namespace zantiq::shell {

XLOPER MenuAnswer;

namespace {

// The worksheet menu bar.
constexpr short kWorksheetBar = 1;
// The menu array's cells: 17 rows of 5 texts, in a temporary global block
// that lives only while the menu is added.
constexpr std::size_t kMenuCells = static_cast<std::size_t>(kMenuRows) * kMenuColumns;

XLOPER MenuArray;
char HelpMenuText[] = " Help";

// Sets `answer` to an error, so that a call that fails reads as the host's
// error answer.
void ExpectAnswer(XLOPER& answer)
{
    answer = XLOPER{};
    answer.xltype = xltypeErr;
    answer.val.err = xlerrNA;
}

bool IsError(const XLOPER& answer)
{
    return (answer.xltype & ~(xlbitDLLFree | xlbitXLFree)) == xltypeErr;
}

// Asks where the menu of the module's name is on the worksheet bar; the
// answer goes to `answer`.  True when the host reports it there.
bool MenuShown(XLOPER& answer)
{
    ExpectAnswer(answer);
    bridge::HostCall(xlfGetBar, &answer,
                     {bridge::ScratchInt(kWorksheetBar), bridge::ScratchString(ModuleNameText), bridge::ScratchInt(0)});
    return !IsError(answer);
}

// Points every cell of `cells` at its menu table string (no copies) and
// makes MenuArray the 17 x 5 array over them.
void FillMenuArray(XLOPER* cells)
{
    for (unsigned row = 0; row < kMenuRows; ++row) {
        for (unsigned column = 0; column < kMenuColumns; ++column) {
            XLOPER& cell = cells[row * kMenuColumns + column];
            cell.xltype = xltypeStr;
            cell.val.str = bridge::TableCell(MenuTable, row, column);
        }
    }
    MenuArray = XLOPER{};
    MenuArray.xltype = xltypeMulti;
    MenuArray.val.array.lparray = cells;
    MenuArray.val.array.rows = kMenuRows;
    MenuArray.val.array.columns = kMenuColumns;
}

// Adds MenuArray before the Help menu; where the host answers an error (no
// Help menu on the bar), at the bar's end.  A second failure is not
// reported.
void AddMenuArray()
{
    ExpectAnswer(MenuAnswer);
    bridge::HostCall(xlfAddMenu, &MenuAnswer,
                     {bridge::ScratchNumber(kWorksheetBar), &MenuArray, bridge::ScratchString(HelpMenuText)});
    if (IsError(MenuAnswer))
        bridge::HostCall(xlfAddMenu, nullptr, {bridge::ScratchNumber(kWorksheetBar), &MenuArray});
}

}  // namespace

void AddMenu()
{
    if (MenuShown(MenuAnswer))
        return;
    HGLOBAL block = GlobalAlloc(GHND, kMenuCells * sizeof(XLOPER));
    if (block == nullptr)
        return;
    auto* cells = static_cast<XLOPER*>(GlobalLock(block));
    if (cells != nullptr) {
        FillMenuArray(cells);
        AddMenuArray();
        MenuArray = XLOPER{};
        GlobalUnlock(block);
    }
    GlobalFree(block);
}

void DeleteMenu()
{
    XLOPER answer;
    if (!MenuShown(answer))
        return;
    bridge::HostCall(xlfDeleteMenu, nullptr,
                     {bridge::ScratchNumber(kWorksheetBar), bridge::ScratchString(ModuleNameText)});
    bridge::HostCall(xlFree, nullptr, {&answer});
}

}  // namespace zantiq::shell
