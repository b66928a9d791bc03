// PrepareTable: turns a static text table into counted strings in place.
#include "shell.h"

#include <cstring>

namespace zantiq::shell {

void PrepareTable(const bridge::TextTable& table)
{
    for (unsigned row = 0; row < table.rows; ++row) {
        for (unsigned column = 0; column < table.columns; ++column) {
            char* cell = bridge::TableCell(table, row, column);
            cell[0] = static_cast<char>(std::strlen(cell + 1) & 0xFF);
        }
    }
}

}  // namespace zantiq::shell
