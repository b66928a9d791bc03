// The callbacks a dialog command makes on the workbook: the active sheet and
// its window, the selection, reference texts both ways, FIND and LEFT on
// them, the values behind a reference and xlSet.
#include "sheet_fixture.h"

#include <cmath>

namespace zantiq::testing {
namespace {

using host::Area;
using host::Value;

// xlSheetId answers with an xltypeRef in which just idSheet counts and the area list is null.
// Which sheet is meant depends on the argument: a text names an open document, while no argument
// or a missing one means the active sheet.
TEST_F(SheetTest, SheetIdAnswersTheActiveOrTheNamedSheet)
{
    XLOPER result;
    EXPECT_EQ(Call(xlSheetId, result, {}), xlretFailed) << "no document open";
    EXPECT_EQ(host.Calls().back().why, "no document is open");

    // Opening a document makes it the active one, so after both calls OTHER.CSV is active and
    // DATA.CSV can be reached by name alone. The checks below tell the two apart by their
    // identifiers.
    std::uint32_t data = host.workbook.Open("DATA.CSV").sheetId;
    std::uint32_t other = host.workbook.Open("OTHER.CSV").sheetId;
    ASSERT_EQ(Call(xlSheetId, result, {}), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeRef);
    EXPECT_EQ(result.val.mref.lpmref, nullptr);
    EXPECT_EQ(result.val.mref.idSheet, other);
    Free(result);  // harmless: nothing of the host's in it

    // The name is in lower case although the document was opened as DATA.CSV, so the lookup has to
    // ignore case.
    Counted name("data.csv"), unknown("NONE.CSV");
    XLOPER missing = TypedValue(xltypeMissing), number = NumberValue(1);
    ASSERT_EQ(Call(xlSheetId, result, {&name.value}), xlretSuccess);
    EXPECT_EQ(result.val.mref.idSheet, data);
    ASSERT_EQ(Call(xlSheetId, result, {&missing}), xlretSuccess);
    EXPECT_EQ(result.val.mref.idSheet, other);
    // Three refusals with three codes: a text that names no open document fails, an argument of
    // the wrong type is an invalid XLOPER, and a second argument is a wrong count.
    EXPECT_EQ(Call(xlSheetId, result, {&unknown.value}), xlretFailed);
    EXPECT_EQ(Call(xlSheetId, result, {&number}), xlretInvXloper);
    EXPECT_EQ(Call(xlSheetId, result, {&name.value, &name.value}), xlretInvCount);
}

// Unlike xlSheetId, this function reports its trouble in the answer: the call returns xlretSuccess
// and the value is #N/A with no document open, or #VALUE! for an argument it cannot serve. Only a
// wrong argument count shows in the return code.
TEST_F(SheetTest, GetWindowNamesTheActiveDocument)
{
    // The same 1 comes as a floating-point number and as an integer, because a caller may pass
    // either and both must be read alike.
    XLOPER one = NumberValue(1), two = NumberValue(2), oneWord = IntegerValue(1);
    XLOPER result;
    ASSERT_EQ(Call(xlfGetWindow, result, {&one}), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeErr) << "no window";
    EXPECT_EQ(result.val.err, xlerrNA);

    host.workbook.Open("DATA.CSV");
    host.workbook.Open("OTHER.CSV");
    ASSERT_EQ(Call(xlfGetWindow, result, {&one}), xlretSuccess);
    // Checked before TakeText: the one text just returned is the one value still outstanding.
    EXPECT_EQ(host.OutstandingValues(), 1u);
    EXPECT_EQ(TakeText(result), "OTHER.CSV");
    ASSERT_EQ(Call(xlfGetWindow, result, {&oneWord}), xlretSuccess);
    EXPECT_EQ(TakeText(result), "OTHER.CSV");
    Counted window("data.csv"), unknown("NONE.CSV");
    ASSERT_EQ(Call(xlfGetWindow, result, {&one, &window.value}), xlretSuccess);
    EXPECT_EQ(TakeText(result), "DATA.CSV");

    // An information type other than 1 and a window that is not open both give #VALUE!. The first
    // list spells out its type so that the loop can deduce the element type; the second is then
    // converted to it.
    for (std::vector<XLOPER*> arguments : {std::vector<XLOPER*>{&two}, {&one, &unknown.value}}) {
        ASSERT_EQ(Call(xlfGetWindow, result, arguments), xlretSuccess);
        EXPECT_EQ(result.xltype, xltypeErr);
        EXPECT_EQ(result.val.err, xlerrValue);
    }
    EXPECT_EQ(Call(xlfGetWindow, result, {}), xlretInvCount);
}

// The answer is an xltypeRef even for a single area, so a caller finds the sheet identifier and
// the area list in the same place however many areas are selected. Without a document the call
// succeeds with #N/A.
TEST_F(SheetTest, SelectionIsAnExternalReferenceOfOneAreaOrSeveral)
{
    XLOPER result;
    ASSERT_EQ(Call(xlfSelection, result, {}), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeErr);
    EXPECT_EQ(result.val.err, xlerrNA);

    std::uint32_t data = host.workbook.Open("DATA.CSV").sheetId;
    // An Area holds first row, last row, first column and last column, counted from 0 with both
    // ends included, so {0, 3, 0, 1} is A1:B4.
    host.workbook.Select({{0, 3, 0, 1}});
    ASSERT_EQ(Call(xlfSelection, result, {}), xlretSuccess);
    ASSERT_EQ(result.xltype, xltypeRef) << "an external reference, as the macro help gives, for one area too";
    EXPECT_EQ(result.val.mref.idSheet, data);
    EXPECT_EQ(AreasOf(result), (std::vector<Area>{{0, 3, 0, 1}}));
    Free(result);

    host.workbook.Select({{0, 3, 0, 0}, {5, 6, 2, 3}});
    ASSERT_EQ(Call(xlfSelection, result, {}), xlretSuccess);
    ASSERT_EQ(result.xltype, xltypeRef);
    EXPECT_EQ(result.val.mref.idSheet, data);
    EXPECT_EQ(AreasOf(result), (std::vector<Area>{{0, 3, 0, 0}, {5, 6, 2, 3}}));
    EXPECT_EQ(host.OutstandingValues(), 1u) << "the area list is host memory";
    Free(result);
    // Freeing must also clear the pointer in the caller's XLOPER, so that no stale address of the
    // released list stays behind.
    EXPECT_EQ(result.val.mref.lpmref, nullptr);
}

// The type of the reference decides the prefix: an xltypeSRef is written bare, an xltypeRef with
// its document's name. The name appears once, before the first area, and commas separate the
// areas.
TEST_F(SheetTest, ReftextWritesTheDocumentPrefixOfExternalReferencesOnly)
{
    std::uint32_t other = host.workbook.Open("OTHER.CSV").sheetId;
    std::uint32_t data = host.workbook.Open("DATA.CSV").sheetId;
    RefRecord external(data, {{1, 1, 1, 5}});
    XLOPER yes = BooleanValue(true), no = BooleanValue(false), missing = TypedValue(xltypeMissing);
    XLOPER row = SheetRef(1, 1, 1, 5), block = SheetRef(0, 3, 0, 1), corner = SheetRef(65535, 65535, 255, 255);
    RefRecord several(other, {{0, 0, 0, 0}, {2, 3, 2, 3}});
    struct Case {
        XLOPER* reference;
        XLOPER* a1;
        const char* text;
    };
    const Case cases[] = {
        {&row, &yes, "$B$2:$F$2"},  // internal: no prefix
        {&row, &no, "R2C2:R2C6"},
        {&block, &yes, "$A$1:$B$4"},
        {&block, &missing, "R1C1:R4C2"},
        {&corner, &yes, "$IV$65536"},
        {&external.value, &yes, "DATA.CSV!$B$2:$F$2"},  // external, of the active sheet too
        {&external.value, &no, "DATA.CSV!R2C2:R2C6"},
        {&several.value, &no, "OTHER.CSV!R1C1,R3C3:R4C4"},
        {&several.value, &yes, "OTHER.CSV!$A$1,$C$3:$D$4"},
    };
    XLOPER result;
    for (const Case& c : cases) {
        ASSERT_EQ(Call(xlfReftext, result, {c.reference, c.a1}), xlretSuccess) << c.text;
        EXPECT_EQ(TakeText(result), c.text);
    }
    ASSERT_EQ(Call(xlfReftext, result, {&block}), xlretSuccess);
    EXPECT_EQ(TakeText(result), "R1C1:R4C2") << "R1C1 when a1 is left out";

    // Not a reference, a sheet that is not open, a reference without areas.
    XLOPER number = NumberValue(1), sheetOnly = TypedValue(xltypeRef);
    // The sheet is open, so what must be refused is the lack of an area list, the form in which
    // xlSheetId answers.
    sheetOnly.val.mref.idSheet = other;
    RefRecord closed(12345, {{0, 0, 0, 0}});
    for (XLOPER* bad : {&number, &closed.value, &sheetOnly}) {
        ASSERT_EQ(Call(xlfReftext, result, {bad, &yes}), xlretSuccess);
        EXPECT_EQ(result.xltype, xltypeErr);
        EXPECT_EQ(result.val.err, xlerrValue);
    }
}

// The text decides the type of the answer: one area without a document name gives an xltypeSRef,
// while a document name or several areas give an xltypeRef. Several areas without a name belong to
// the active sheet, here OTHER.CSV, which was opened last.
TEST_F(SheetTest, TextrefReadsTheStyleAskedFor)
{
    std::uint32_t data = host.workbook.Open("DATA.CSV").sheetId;
    std::uint32_t other = host.workbook.Open("OTHER.CSV").sheetId;
    XLOPER yes = BooleanValue(true), no = BooleanValue(false);
    struct Case {
        const char* text;
        XLOPER* a1;
        WORD type;
        IDSHEET sheet;  // of an xltypeRef
        std::vector<Area> areas;
    };
    // In "b4:a1" the letters are small, the dollar signs are left out and the corners are
    // reversed; the area still comes out ordered, as rows 0 to 3 and columns 0 to 1.
    const std::vector<Case> cases = {
        {"R1C1:R5C1", &no, xltypeSRef, 0, {{0, 4, 0, 0}}},
        {"$A$1:$A$5", &yes, xltypeSRef, 0, {{0, 4, 0, 0}}},
        {"b4:a1", &yes, xltypeSRef, 0, {{0, 3, 0, 1}}},
        {"DATA.CSV!R1C1:R4C2", &no, xltypeRef, data, {{0, 3, 0, 1}}},
        {"other.csv!$B$2", &yes, xltypeRef, other, {{1, 1, 1, 1}}},
        {"R1C1,R3C3:R4C4", &no, xltypeRef, other, {{0, 0, 0, 0}, {2, 3, 2, 3}}},
    };
    XLOPER result;
    for (const Case& c : cases) {
        Counted text(c.text);
        ASSERT_EQ(Call(xlfTextref, result, {&text.value, c.a1}), xlretSuccess) << c.text;
        ASSERT_EQ(result.xltype, c.type) << c.text;
        EXPECT_EQ(AreasOf(result), c.areas) << c.text;
        // An xltypeSRef keeps no sheet identifier, and reading mref from it would read the wrong
        // member of the union.
        if (c.type == xltypeRef) {
            EXPECT_EQ(result.val.mref.idSheet, c.sheet) << c.text;
        }
        Free(result);
    }
    // Every text is read in R1C1 style, so "A1" is refused for its style alone. "R0C1" fails
    // because rows count from 1, and "DATA.CSV!" because no area follows the prefix. The error is
    // #REF!, not the #VALUE! of xlfReftext.
    for (const char* bad : {"A1", "", "R1C1:", "NONE.CSV!R1C1", "R0C1", "DATA.CSV!"}) {
        Counted text(bad);
        ASSERT_EQ(Call(xlfTextref, result, {&text.value, &no}), xlretSuccess) << bad;
        EXPECT_EQ(result.xltype, xltypeErr) << bad;
        EXPECT_EQ(result.val.err, xlerrRef) << bad;
    }

    // What xlfReftext writes, xlfTextref reads back.
    Counted written("OTHER.CSV!R2C2:R7C3");
    // Both calls leave out the style and so use R1C1. The reference is freed only after xlfReftext
    // has read its area list.
    ASSERT_EQ(Call(xlfTextref, result, {&written.value}), xlretSuccess);
    XLOPER text;
    ASSERT_EQ(Call(xlfReftext, text, {&result}), xlretSuccess);
    EXPECT_EQ(TakeText(text), "OTHER.CSV!R2C2:R7C3");
    Free(result);

    // With both documents closed, even a well-formed text has no sheet to refer to.
    host.workbook.Close("OTHER.CSV");
    host.workbook.Close("DATA.CSV");
    Counted plain("R1C1");
    ASSERT_EQ(Call(xlfTextref, result, {&plain.value}), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeErr) << "no active sheet to refer to";
}

// A command strips the document's prefix from a reference text with FIND
// and LEFT; both count characters from 1 and answer #VALUE! with code 0.
TEST_F(SheetTest, FindAndLeftWorkOnCountedTexts)
{
    struct Case {
        const char* find;
        const char* within;
        double start;  // 0: left out
        double position;  // 0: #VALUE!
    };
    // The start is included in the search, and the position counts from the beginning of the text,
    // not from the start: "b" from 4 in "ABab" is at 4. Case matters, so "A" from 2 finds nothing.
    // Fractions are cut off: 3.9 searches from 3, while 0.5 becomes 0 and is an error, as is 5,
    // past the four characters. An empty text is found at the start itself.
    const Case finds[] = {
        {"!", "DATA.CSV!$A$1", 0, 9}, {"a", "ABab", 0, 3},    {"b", "ABab", 4, 4},  {"", "abc", 2, 2},
        {"A", "ABab", 2, 0},          {"x", "ABab", 0, 0},    {"a", "ABab", 0.5, 0}, {"a", "ABab", 5, 0},
        {"a", "", 0, 0},              {"ab", "ABab", 3.9, 3},
    };
    XLOPER result;
    for (const Case& c : finds) {
        Counted find(c.find), within(c.within);
        XLOPER start = NumberValue(c.start);
        std::vector<XLOPER*> arguments{&find.value, &within.value};
        // A start of 0 would itself be an error, so the table can use it to mean that the argument
        // is not passed.
        if (c.start != 0)
            arguments.push_back(&start);
        ASSERT_EQ(Call(xlfFind, result, arguments), xlretSuccess) << c.find << " in " << c.within;
        if (c.position == 0) {
            EXPECT_EQ(result.xltype, xltypeErr) << c.find << " in " << c.within;
            EXPECT_EQ(result.val.err, xlerrValue);
        } else {
            ASSERT_EQ(result.xltype, xltypeNum) << c.find << " in " << c.within;
            EXPECT_EQ(result.val.num, c.position);
        }
    }

    Counted reference("DATA.CSV!$A$1");
    struct Left {
        XLOPER count;
        const char* text;  // null: #VALUE!
    };
    // FIND puts the exclamation mark at 9, so a count of 8 keeps just "DATA.CSV". A missing count
    // means 1, a count beyond the length gives the whole text, 0 gives an empty text and a
    // negative count is an error.
    const Left lefts[] = {{NumberValue(8), "DATA.CSV"}, {TypedValue(xltypeMissing), "D"}, {NumberValue(0), ""},
                          {NumberValue(99), "DATA.CSV!$A$1"}, {IntegerValue(4), "DATA"}, {NumberValue(-1), nullptr}};
    // Each row is copied because the table is const and the call takes pointers to XLOPERs that
    // are not.
    for (Left c : lefts) {
        ASSERT_EQ(Call(xlfLeft, result, {&reference.value, &c.count}), xlretSuccess);
        if (c.text == nullptr) {
            EXPECT_EQ(result.xltype, xltypeErr);
            EXPECT_EQ(result.val.err, xlerrValue);
        } else {
            EXPECT_EQ(TakeText(result), c.text);
        }
    }
    ASSERT_EQ(Call(xlfLeft, result, {&reference.value}), xlretSuccess);
    EXPECT_EQ(TakeText(result), "D");
    EXPECT_EQ(Call(xlfFind, result, {&reference.value}), xlretInvCount);
}

// Fills A1:B2 of DATA.CSV with a number, a text, a boolean and an error, one of each, and leaves
// the rest empty. The xlSet cases write to D1:F3, clear of these cells. DATA.CSV is active, so a
// plain SheetRef means this sheet.
class ValuesTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        host::Document& data = host.workbook.Open("DATA.CSV");
        sheet = data.sheetId;
        data.SetCell(0, 0, Value::Number(1.5));
        data.SetCell(0, 1, Value::Text("x"));
        data.SetCell(1, 0, Value::Boolean(true));
        data.SetCell(1, 1, Value::Error(xlerrDiv0));
        // B3 and everything else empty.
    }
    // Identifier of DATA.CSV, for references that name their sheet; the tests add 100 to it for a
    // sheet that is not open.
    std::uint32_t sheet = 0;
};

// Without a type mask a block becomes an array and a single cell becomes its own value, with its
// type kept. A conversion that cannot be done shows in the return code as xlretFailed, not as an
// error value.
TEST_F(ValuesTest, CoerceReadsTheCellsBehindAReference)
{
    XLOPER block = SheetRef(0, 2, 0, 1), text = SheetRef(0, 0, 1, 1), empty = SheetRef(2, 2, 1, 1);
    XLOPER result;
    ASSERT_EQ(Call(xlCoerce, result, {&block}), xlretSuccess);
    ASSERT_EQ(result.xltype, xltypeMulti);
    ASSERT_EQ(result.val.array.rows, 3);
    ASSERT_EQ(result.val.array.columns, 2);
    // The cells lie row by row, so row r and column c are at r * 2 + c: index 3 is B2, and 4 and 5
    // are the empty A3 and B3. The pointer leads into the result and must not be used after Free.
    const XLOPER* cells = result.val.array.lparray;
    EXPECT_EQ(cells[0].xltype, xltypeNum);
    EXPECT_EQ(cells[0].val.num, 1.5);
    ASSERT_EQ(cells[1].xltype, xltypeStr);
    EXPECT_EQ(host::CountedText(cells[1].val.str), "x");
    EXPECT_EQ(cells[2].xltype, xltypeBool);
    EXPECT_EQ(cells[2].val.xbool, 1);
    EXPECT_EQ(cells[3].xltype, xltypeErr);
    EXPECT_EQ(cells[3].val.err, xlerrDiv0);
    EXPECT_EQ(cells[4].xltype, xltypeNil);
    EXPECT_EQ(cells[5].xltype, xltypeNil);
    Free(result);

    ASSERT_EQ(Call(xlCoerce, result, {&text}), xlretSuccess);
    EXPECT_EQ(TakeText(result), "x");
    ASSERT_EQ(Call(xlCoerce, result, {&empty}), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeNil);

    // With a mask the values convert as any value does: the top-left cell
    // of several for a scalar type.
    XLOPER number = IntegerValue(xltypeNum), asText = IntegerValue(xltypeStr), array = IntegerValue(xltypeMulti);
    ASSERT_EQ(Call(xlCoerce, result, {&block, &number}), xlretSuccess);
    EXPECT_EQ(result.xltype, xltypeNum);
    EXPECT_EQ(result.val.num, 1.5);
    XLOPER first = SheetRef(0, 0, 0, 0);
    ASSERT_EQ(Call(xlCoerce, result, {&first, &asText}), xlretSuccess);
    EXPECT_EQ(TakeText(result), "1.5");
    ASSERT_EQ(Call(xlCoerce, result, {&first, &array}), xlretSuccess);
    ASSERT_EQ(result.xltype, xltypeMulti);
    EXPECT_EQ(result.val.array.rows, 1);
    Free(result);
    EXPECT_EQ(Call(xlCoerce, result, {&text, &number}), xlretFailed) << "x is no number";

    // The same through an xltypeRef of the sheet; several areas and sheets
    // that are not open fail, and the reference itself is kept when asked for.
    RefRecord viaSheet(sheet, {{0, 0, 0, 0}}), several(sheet, {{0, 0, 0, 0}, {1, 1, 1, 1}});
    RefRecord closed(sheet + 100, {{0, 0, 0, 0}});
    ASSERT_EQ(Call(xlCoerce, result, {&viaSheet.value}), xlretSuccess);
    EXPECT_EQ(result.val.num, 1.5);
    EXPECT_EQ(Call(xlCoerce, result, {&several.value}), xlretFailed);
    EXPECT_EQ(Call(xlCoerce, result, {&closed.value}), xlretFailed);
    // Asked for as a reference, the two areas pass through, since no cell values have to be fitted
    // into one array.
    XLOPER reference = IntegerValue(xltypeRef);
    ASSERT_EQ(Call(xlCoerce, result, {&several.value, &reference}), xlretSuccess);
    EXPECT_EQ(AreasOf(result).size(), 2u);
    Free(result);

    // A column of the whole sheet is more rows than an array counts.
    XLOPER column = SheetRef(0, 65535, 0, 0);
    EXPECT_EQ(Call(xlCoerce, result, {&column}), xlretFailed);
}

// An array with a single row is repeated down and one with a single column is repeated right.
// Otherwise target cells beyond the array become #N/A, and array cells beyond the target are
// dropped.
TEST_F(ValuesTest, SetWritesOneAreaAsTheHostReplicatesArrays)
{
    // The XLOPER only points at the caller's vector, which must outlive it. Rows and columns are
    // given apart from the cells, so one vector can serve as a row, a column or a smaller array.
    auto array = [](WORD rows, WORD columns, std::vector<XLOPER>& cells) {
        XLOPER value = TypedValue(xltypeMulti);
        value.val.array = {cells.data(), rows, columns};
        return value;
    };
    std::vector<XLOPER> row{NumberValue(1), NumberValue(2)};
    std::vector<XLOPER> square{NumberValue(1), NumberValue(2), NumberValue(3), NumberValue(4)};
    // As a 3 by 3 array this reads 1 2 3, 4 5 6, 7 8 9, so cutting it to two rows and columns must
    // leave 1, 2, 4, 5; cutting by plain sequence would leave 1, 2, 3, 4.
    std::vector<XLOPER> big(9);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = NumberValue(static_cast<double>(i + 1));
    std::vector<XLOPER> holes{TypedValue(xltypeNil), NumberValue(7)};
    Counted word("w");
    const Value na = Value::Error(xlerrNA);
    auto n = [](double x) { return Value::Number(x); };
    struct Case {
        const char* name;
        XLOPER target;
        XLOPER value;  // Missing: left out
        Value expected;  // of D1:F3
        const char* where;
    };
    // In the smaller array case a 2 by 2 square meets the 3 by 3 target D1:F3: four cells get
    // values, and the other five, column F and row 3, get #N/A.
    const Case cases[] = {
        {"single value", SheetRef(0, 1, 3, 4), NumberValue(5),
         Value::Array(3, 3, {n(5), n(5), {}, n(5), n(5), {}, {}, {}, {}}), "DATA.CSV!$D$1:$E$2"},
        {"text", SheetRef(2, 2, 5, 5), word.value,
         Value::Array(3, 3, {{}, {}, {}, {}, {}, {}, {}, {}, Value::Text("w")}), "DATA.CSV!$F$3"},
        {"row repeated down", SheetRef(0, 2, 3, 4), array(1, 2, row),
         Value::Array(3, 3, {n(1), n(2), {}, n(1), n(2), {}, n(1), n(2), {}}), "DATA.CSV!$D$1:$E$3"},
        {"column repeated right", SheetRef(0, 1, 3, 5), array(2, 1, row),
         Value::Array(3, 3, {n(1), n(1), n(1), n(2), n(2), n(2), {}, {}, {}}), "DATA.CSV!$D$1:$F$2"},
        {"smaller array", SheetRef(0, 2, 3, 5), array(2, 2, square),
         Value::Array(3, 3, {n(1), n(2), na, n(3), n(4), na, na, na, na}), "DATA.CSV!$D$1:$F$3"},
        {"larger array cut", SheetRef(0, 1, 3, 4), array(3, 3, big),
         Value::Array(3, 3, {n(1), n(2), {}, n(4), n(5), {}, {}, {}, {}}), "DATA.CSV!$D$1:$E$2"},
        {"one cell array", SheetRef(1, 2, 4, 5), array(1, 1, big),
         Value::Array(3, 3, {{}, {}, {}, {}, n(1), n(1), {}, n(1), n(1)}), "DATA.CSV!$E$2:$F$3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with D1:F3 empty and no recorded writes, so neither values nor records
        // of the case before can satisfy its checks.
        host.workbook.Active()->Clear({0, 2, 3, 5});
        written.clear();
        XLOPER target = c.target, value = c.value, result;
        ASSERT_EQ(Call(xlSet, result, {&target, &value}), xlretSuccess);
        EXPECT_EQ(result.xltype, xltypeBool);
        EXPECT_EQ(host.workbook.Active()->Range({0, 2, 3, 5}), c.expected);
        // One xlSet leaves one record covering the whole target area, however many cells it
        // writes.
        EXPECT_EQ(written, std::vector<std::string>{c.where});
    }

    // Nil cells clear; so does a value left out; other cells stay.
    host::Document& data = *host.workbook.Active();
    // The target is A1:A2: the nil empties A1 and 7 goes to A2, while "x" and #DIV/0! in column B
    // stay.
    XLOPER target = SheetRef(0, 1, 0, 0), result;
    XLOPER value = array(2, 1, holes);
    ASSERT_EQ(Call(xlSet, result, {&target, &value}), xlretSuccess);
    EXPECT_EQ(data.Range({0, 1, 0, 1}), Value::Array(2, 2, {{}, Value::Text("x"), n(7), Value::Error(xlerrDiv0)}));
    XLOPER both = SheetRef(0, 1, 0, 1);
    ASSERT_EQ(Call(xlSet, result, {&both}), xlretSuccess);
    EXPECT_EQ(data.Range({0, 1, 0, 1}), Value::Array(2, 2, {{}, {}, {}, {}}));
    EXPECT_EQ(written.back(), "DATA.CSV!$A$1:$B$2");

    // Through an xltypeRef another sheet is written, active or not.
    host::Document& other = host.workbook.Open("OTHER.CSV");
    RefRecord onData(sheet, {{4, 4, 0, 0}});
    XLOPER three = NumberValue(3);
    ASSERT_EQ(Call(xlSet, result, {&onData.value, &three}), xlretSuccess);
    EXPECT_EQ(data.Cell(4, 0), n(3));
    EXPECT_FALSE(other.UsedArea().has_value());
    EXPECT_EQ(written.back(), "DATA.CSV!$A$5");
}

// A refused xlSet must change no cell and record no write; A1 and the list of writes are checked
// after each group of refusals.
TEST_F(ValuesTest, SetRefusesProtectedSheetsAndWhatIsNotOneAreaOfConstants)
{
    host::Document& data = *host.workbook.Active();
    XLOPER target = SheetRef(0, 0, 0, 0), five = NumberValue(5), result;
    data.isProtected = true;
    EXPECT_EQ(Call(xlSet, result, {&target, &five}), xlretFailed);
    EXPECT_EQ(host.Calls().back().why, "DATA.CSV is protected");
    EXPECT_EQ(Call(xlSet, result, {&target}), xlretFailed) << "not cleared either";
    EXPECT_EQ(data.Cell(0, 0), Value::Number(1.5));
    EXPECT_TRUE(written.empty());
    // Lifted so that the refusals below come from the arguments and not from the protection.
    data.isProtected = false;

    // An array element that is itself a reference is not a constant, so the whole array is
    // refused.
    XLOPER nested[] = {SheetRef(0, 0, 0, 0)};
    XLOPER badArray = TypedValue(xltypeMulti);
    badArray.val.array = {nested, 1, 1};
    XLOPER empty = TypedValue(xltypeMulti);
    RefRecord several(sheet, {{0, 0, 0, 0}, {1, 1, 1, 1}}), closed(sheet + 100, {{0, 0, 0, 0}});
    Counted text("A1");
    struct Case {
        std::vector<XLOPER*> arguments;
        int code;
    };
    // Arguments of the wrong kind give xlretInvXloper, including a reference passed as the value,
    // which is not read through to its cells. A well-formed reference to a sheet that is not open
    // gives xlretFailed.
    const std::vector<Case> cases = {
        {{&text.value, &five}, xlretInvXloper},
        {{&several.value, &five}, xlretInvXloper},
        {{&closed.value, &five}, xlretFailed},
        {{&target, &target}, xlretInvXloper},
        {{&target, &badArray}, xlretInvXloper},
        {{&target, &empty}, xlretInvXloper},
        {{}, xlretInvCount},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(xlSet, result, c.arguments), c.code) << "case " << (&c - cases.data());
    EXPECT_EQ(data.Cell(0, 0), Value::Number(1.5));
    EXPECT_TRUE(written.empty());

    // A number that is not finite is written as #NUM!.
    XLOPER infinite = NumberValue(INFINITY);
    ASSERT_EQ(Call(xlSet, result, {&target, &infinite}), xlretSuccess);
    EXPECT_EQ(data.Cell(0, 0), Value::Error(xlerrNum));
}

}  // namespace
}  // namespace zantiq::testing
