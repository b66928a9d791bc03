// xlSheetNm: the name of the sheet a reference is on, from the sheet
// identifier of an external reference alone, or the current sheet's for an
// internal reference or an identifier of 0.
#include "sheet_fixture.h"

namespace zantiq::testing {
namespace {

TEST_F(SheetTest, SheetNameNamesTheReferencesSheetOrTheCurrentOne)
{
    XLOPER result;
    XLOPER internal = SheetRef(0, 0, 0, 0);
    EXPECT_EQ(Call(xlSheetNm, result, {&internal}), xlretFailed) << "no document open";

    const std::uint32_t data = host.workbook.Open("DATA.CSV").sheetId;
    host.workbook.Open("OTHER.CSV");
    // Only the identifier is read: the record needs no areas.
    XLOPER bare{};
    bare.xltype = xltypeRef;
    bare.val.mref.lpmref = nullptr;
    bare.val.mref.idSheet = data;
    RefRecord withAreas(data, {host::Area{1, 2, 0, 0}});
    XLOPER current = bare;
    current.val.mref.idSheet = 0;
    struct Case {
        const char* what;
        XLOPER* reference;
        const char* name;
    };
    const Case cases[] = {
        {"an identifier alone", &bare, "DATA.CSV"},
        {"a reference with its areas", &withAreas.value, "DATA.CSV"},
        {"an identifier of 0", &current, "OTHER.CSV"},
        {"an internal reference", &internal, "OTHER.CSV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Call(xlSheetNm, result, {c.reference}), xlretSuccess);
        EXPECT_EQ(host.OutstandingValues(), 1u) << "given back with xlFree";
        EXPECT_EQ(TakeText(result), c.name);
    }

    XLOPER closed = bare;
    closed.val.mref.idSheet = data + 100;
    XLOPER number = NumberValue(1);
    EXPECT_EQ(Call(xlSheetNm, result, {&closed}), xlretFailed) << "no such sheet open";
    EXPECT_EQ(Call(xlSheetNm, result, {&number}), xlretInvXloper);
    EXPECT_EQ(Call(xlSheetNm, result, {}), xlretInvCount);
    EXPECT_EQ(Call(xlSheetNm, result, {&bare, &bare}), xlretInvCount);
}

}  // namespace
}  // namespace zantiq::testing
