// The host with documents open, for the callbacks that read and write
// sheets and show dialog boxes: records of references and values, and the
// check that every value the host filled was given back.
#pragma once

#include "host_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace zantiq::testing {

XLOPER SheetRef(WORD firstRow, WORD lastRow, BYTE firstColumn, BYTE lastColumn);
XLOPER ErrorValue(WORD code);
XLOPER BooleanValue(bool flag);

// An xltypeRef of some areas of a sheet, with its own area list.
class RefRecord {
public:
    RefRecord(IDSHEET sheetId, const std::vector<host::Area>& areas);
    RefRecord(const RefRecord&) = delete;
    RefRecord& operator=(const RefRecord&) = delete;
    XLOPER value{};

private:
    std::vector<WORD> words_;  // the count, then three words per area
};

// The areas of a reference record the host filled.
std::vector<host::Area> AreasOf(const XLOPER& reference);

class SheetTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Calls back with `arguments`; returns the code.
    int Call(int function, XLOPER& result, std::vector<XLOPER*> arguments);
    void Free(XLOPER& value);
    // The text of a filled string, given back at once.
    std::string TakeText(XLOPER& value);

    std::vector<std::string> written;  // what onSet was told
};

}  // namespace zantiq::testing
