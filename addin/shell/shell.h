// The add-in shell: start-up, the registration and menu tables, the hooks
// through which the host opens, closes, adds and removes the add-in, the
// add-in's menu, and the Exit and About commands.
#pragma once

#include "bridge.h"

namespace zantiq::shell {

// Rows of the registration table: seven worksheet functions, ten commands.
constexpr WORD kRegistrationRows = 17;
constexpr WORD kRegistrationColumns = 7;
// Columns of a registration row, in the order the host's register call takes.
enum RegistrationColumn : unsigned {
    kProcedure = 0,
    kTypeText = 1,
    kFunctionText = 2,
    kArgumentText = 3,
    kMacroType = 4,
    kCategory = 5,
    kShortcut = 6,
};
extern const bridge::TextTable RegistrationTable;

constexpr WORD kMenuRows = 17;
constexpr WORD kMenuColumns = 5;
extern const bridge::TextTable MenuTable;

// Counted constants whose length byte is already right.
extern char ModuleNameText[];
extern char ManagerNameText[];
extern char HelpReferenceText[];

// The add-in file's full path while the add-in is opened, and the answer of
// the register hook.
extern XLOPER AddinPath;
extern XLOPER RegisterResult;

// The host's answers while the menu is added, given back by the open hook
// together with AddinPath; the answer of the add-in manager hook.
extern XLOPER MenuAnswer;
extern XLOPER ManagerInfo;

// Writes the length byte of every cell of `table`.
void PrepareTable(const bridge::TextTable& table);

// Adds the menu to the worksheet menu bar before the host's Help menu, or
// at the bar's end when there is no Help, unless a menu of the module's
// name is there already.  The answers stay in MenuAnswer for the caller to
// give back.  Without the menu array's temporary block the menu is left
// out, with no message of the add-in's own.
void AddMenu();

// Deletes the add-in's menu from the worksheet menu bar when it is there.
void DeleteMenu();

}  // namespace zantiq::shell
