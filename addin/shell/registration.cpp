// Registration of the worksheet functions and commands: all rows, then the
// menu, when the host opens the add-in; one row when the host asks for it
// by name.
#include "shell.h"
#include "zantiq.h"

namespace zantiq::shell {

XLOPER AddinPath;
XLOPER RegisterResult;

namespace {

// The seven texts of one registration row, as string values pointing at the
// table's own strings.
XLOPER RowTexts[kRegistrationColumns];
XLOPER ModuleName;

void LoadRowTexts(unsigned row)
{
    for (unsigned column = 0; column < kRegistrationColumns; ++column) {
        RowTexts[column].xltype = xltypeStr;
        RowTexts[column].val.str = bridge::TableCell(RegistrationTable, row, column);
    }
}

// Registers row `row` under `module`, the answer going to `result`.
void RegisterRow(unsigned row, XLOPER* module, XLOPER* result)
{
    LoadRowTexts(row);
    bridge::HostCall(xlfRegister, result,
                     {module, &RowTexts[0], &RowTexts[1], &RowTexts[2], &RowTexts[3],
                      &RowTexts[4], &RowTexts[5], &RowTexts[6]});
}

bool IsString(const XLOPER* value)
{
    return value != nullptr && (value->xltype & ~(xlbitDLLFree | xlbitXLFree)) == xltypeStr &&
           value->val.str != nullptr;
}

}  // namespace

}  // namespace zantiq::shell

using namespace zantiq;

ZANTIQ_EXPORT int XLAUTOOPEN()
{
    shell::AddinPath = XLOPER{};
    bridge::HostCall(xlGetName, &shell::AddinPath, {});
    // A refused row does not stop the others; the answers are not examined.
    for (unsigned row = 0; row < shell::kRegistrationRows; ++row)
        shell::RegisterRow(row, &shell::AddinPath, nullptr);
    shell::AddMenu();
    bridge::HostCall(xlFree, nullptr, {&shell::MenuAnswer, &shell::AddinPath});
    return 1;
}

ZANTIQ_EXPORT XLOPER* XLAUTOREGISTER(XLOPER* procedure)
{
    shell::RegisterResult = XLOPER{};
    shell::RegisterResult.xltype = xltypeErr;
    shell::RegisterResult.val.err = xlerrValue;
    if (!shell::IsString(procedure))
        return &shell::RegisterResult;
    for (unsigned row = 0; row < shell::kRegistrationRows; ++row) {
        const char* name = bridge::TableCell(shell::RegistrationTable, row, shell::kProcedure);
        if (bridge::SameCounted(name, procedure->val.str) == 0) {
            shell::ModuleName.xltype = xltypeStr;
            shell::ModuleName.val.str = shell::ModuleNameText;
            shell::RegisterRow(row, &shell::ModuleName, &shell::RegisterResult);
            break;
        }
    }
    return &shell::RegisterResult;
}
