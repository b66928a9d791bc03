/*
 * Builds argument records for the sheet callbacks and takes back what the host fills in. Plain
 * records come from free functions, while a reference with several areas needs a RefRecord, which
 * must outlive the calls that use its value. Call leaves a filled result with the test, which has
 * to return it through Free or TakeText before TearDown counts the outstanding values.
 */
#include "sheet_fixture.h"

namespace zantiq::testing {

XLOPER SheetRef(WORD firstRow, WORD lastRow, BYTE firstColumn, BYTE lastColumn)
{
    XLOPER reference = TypedValue(xltypeSRef);
    reference.val.sref.count = 1;
    reference.val.sref.ref = XLREF{firstRow, lastRow, firstColumn, lastColumn};
    return reference;
}

XLOPER ErrorValue(WORD code)
{
    XLOPER error = TypedValue(xltypeErr);
    error.val.err = code;
    return error;
}

XLOPER BooleanValue(bool flag)
{
    XLOPER value = TypedValue(xltypeBool);
    value.val.xbool = flag ? 1 : 0;
    return value;
}

RefRecord::RefRecord(IDSHEET sheetId, const std::vector<host::Area>& areas) : words_(1 + 3 * areas.size())
{
    // The areas follow the count word without gaps, so area i starts at word 1 + 3 * i, the second
    // one at word 4.
    static_assert(sizeof(XLREF) == 3 * sizeof(WORD));
    words_[0] = static_cast<WORD>(areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        XLREF area{areas[i].firstRow, areas[i].lastRow, areas[i].firstColumn, areas[i].lastColumn};
        std::memcpy(&words_[1 + 3 * i], &area, sizeof area);
    }
    value.xltype = xltypeRef;
    // The record points into words_, which is why the class cannot be copied.
    value.val.mref.lpmref = reinterpret_cast<XLMREF*>(words_.data());
    value.val.mref.idSheet = sheetId;
}

std::vector<host::Area> AreasOf(const XLOPER& reference)
{
    std::vector<host::Area> areas;
    if (reference.xltype == xltypeSRef) {
        const XLREF& ref = reference.val.sref.ref;
        areas.push_back({ref.rwFirst, ref.rwLast, ref.colFirst, ref.colLast});
    } else if (reference.xltype == xltypeRef && reference.val.mref.lpmref != nullptr) {
        const auto* bytes = reinterpret_cast<const char*>(reference.val.mref.lpmref);
        for (WORD i = 0; i < reference.val.mref.lpmref->count; ++i) {
            XLREF ref;
            std::memcpy(&ref, bytes + offsetof(XLMREF, reftbl) + i * sizeof(XLREF), sizeof ref);
            areas.push_back({ref.rwFirst, ref.rwLast, ref.colFirst, ref.colLast});
        }
    }
    // Another type, or an xltypeRef with a null list, ends up here with no areas.
    return areas;
}

void SheetTest::SetUp()
{
    HostTest::SetUp();
    host.observers.onSet = [this](const std::string& where) { written.push_back(where); };
}

void SheetTest::TearDown()
{
    EXPECT_EQ(host.OutstandingValues(), 0u) << "values the host filled were not given back";
}

int SheetTest::Call(int function, XLOPER& result, std::vector<XLOPER*> arguments)
{
    // Cleared first, so nothing left by an earlier call can pass for this one's result.
    result = XLOPER{};
    return Excel4v(function, &result, static_cast<int>(arguments.size()), arguments.data());
}

void SheetTest::Free(XLOPER& value)
{
    XLOPER* filled[] = {&value};
    Excel4v(xlFree, nullptr, 1, filled);
}

std::string SheetTest::TakeText(XLOPER& value)
{
    if (value.xltype != xltypeStr) {
        ADD_FAILURE() << "not a string but type " << value.xltype;
        return {};
    }
    // Copied before Free, because the characters belong to the host until then.
    std::string text = host::CountedText(value.val.str);
    Free(value);
    return text;
}

}  // namespace zantiq::testing
