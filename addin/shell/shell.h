// The add-in shell: start-up, the registration and menu tables, and the
// hooks through which the host opens the add-in and registers its entries.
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

// Writes the length byte of every cell of `table`.
void PrepareTable(const bridge::TextTable& table);

}  // namespace zantiq::shell
