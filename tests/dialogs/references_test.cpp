// The references of the dialog commands: the active sheet, the initial
// texts made from the selection, the active document's prefix, and the
// entries read back from the dialog box.
#include "dialog_support.h"

#include <cstring>

namespace zantiq::testing {
namespace {

using host::Area;

// Works on the records that the dialog commands keep as shared state in the dialogs namespace. A
// test that resolves entries or selections opens its documents first and then calls
// CheckActiveSheet, because that call stores the sheet and document name used afterwards. The two
// helpers turn a record into text so that a result can be compared with an address.
class ReferencesTest : public AddinTest {
protected:
    // The text of a string record the host filled, given back at once; ""
    // for an empty record.
    std::string Take(XLOPER& text)
    {
        // A record that is no string carries no characters to read or give back, so xlFree is
        // skipped for it.
        if (text.xltype != xltypeStr)
            return "";
        // The characters are copied before xlFree, since the string belongs to the host and may
        // not be read after the release.
        std::string characters = host::CountedText(text.val.str);
        bridge::HostCall(xlFree, nullptr, {&text});
        return characters;
    }
    std::string AreaOfRecord(const XLOPER& record)
    {
        // Just the first area is looked at, so a test that cares about the number of areas has to
        // check the count itself. The record counts rows and columns from 0: rows 1 to 4 of column
        // 0 come out as $A$2:$A$5.
        const XLREF& r = record.val.mref.lpmref->reftbl[0];
        return host::AreaText({r.rwFirst, r.rwLast, r.colFirst, r.colLast}, true);
    }
};

TEST_F(ReferencesTest, TheActiveSheetAndItsDocumentsNameAreKept)
{
    EXPECT_FALSE(dialogs::CheckActiveSheet()) << "no document open";
    ExpectOneMessage(bridge::kMsgNoActiveSheet);

    host.workbook.Open("DATA.CSV");
    // The document opened last is the active one, so the id and name expected below are those of
    // Other.csv, with the case of the name kept.
    const std::uint32_t other = host.workbook.Open("Other.csv").sheetId;
    ASSERT_TRUE(dialogs::CheckActiveSheet());
    EXPECT_EQ(dialogs::ActiveSheetId.val.mref.idSheet, other);
    ASSERT_EQ(dialogs::ActiveDocumentName.xltype, xltypeStr);
    EXPECT_EQ(host::CountedText(dialogs::ActiveDocumentName.val.str), "Other.csv");
    EXPECT_EQ(host.OutstandingValues(), 0u) << "the name is the add-in's own copy";
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(ReferencesTest, TheCellBeyondTheSelectionIsRightOfATallOneElseBelow)
{
    struct Case {
        const char* selection;
        WORD distance;
        const char* beyond;  // "" when the cell would lie beyond the sheet
    };
    // A selection with more rows than columns steps right from its last column, any other steps
    // down from its last row; a square counts as not tall. C5:D9 has 5 rows and 2 columns, so
    // distance 6 goes from D to J and keeps the first row: $J$5. A1:C3 goes down from row 3 to
    // $A$4. The sheet ends at column IV (256) and row 65536: IT1:IU10 at distance 2 would need
    // column 257, and B65530:C65531 at distance 6 would need row 65537, so both give no cell.
    const Case cases[] = {
        {"A1:A10", 1, "$B$1"},     {"A1:A10", 2, "$C$1"},      {"A1:E1", 1, "$A$2"},
        {"A1:C3", 1, "$A$4"},      {"A1:B10", 2, "$D$1"},      {"A1", 1, "$A$2"},
        {"C5:D9", 6, "$J$5"},      {"IU1:IU10", 1, "$IV$1"},   {"IV1:IV10", 1, ""},
        {"IT1:IU10", 2, ""},       {"A65535", 1, "$A$65536"},  {"A65536", 1, ""},
        {"B65530:C65531", 6, ""},
    };
    host.workbook.Open("DATA.CSV");
    ASSERT_TRUE(dialogs::CheckActiveSheet());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selection) + " at " + std::to_string(c.distance));
        host.workbook.Select({A1(c.selection)});
        XLOPER first, second;
        // A missing cell beyond the selection is no failure: the call still succeeds and just the
        // second text is empty.
        ASSERT_TRUE(dialogs::SelectionReferenceTexts(first, second, c.distance));
        EXPECT_EQ(Take(first), host::AreaText(A1(c.selection), true)) << "the prefix is gone";
        EXPECT_EQ(Take(second), c.beyond);
        EXPECT_TRUE(TakeAlerts().empty());
        // Checked inside the loop, after Take has given back both texts, so a leak is reported
        // with the selection that caused it.
        EXPECT_EQ(host.OutstandingValues(), 0u);
    }
}

TEST_F(ReferencesTest, ASelectionOfTwoAreasGivesNoTexts)
{
    host.workbook.Open("DATA.CSV");
    host.workbook.Select({A1("A1:A4"), A1("C1:C4")});
    XLOPER first, second;
    EXPECT_FALSE(dialogs::SelectionReferenceTexts(first, second, 1));
    // Neither record was set before the call, so the Nil must come from the call itself. A caller
    // therefore has nothing to free after a failure.
    EXPECT_EQ(first.xltype, xltypeNil);
    EXPECT_EQ(second.xltype, xltypeNil);
    ExpectOneMessage(bridge::kMsgBadReference);
}

TEST_F(ReferencesTest, OnlyTheActiveDocumentsPrefixIsStripped)
{
    // The name before the exclamation mark is compared without regard to case and as a whole:
    // DATA.CSVX starts with the same eight characters but keeps its prefix. A text that is nothing
    // but the prefix shrinks to length 0.
    const std::pair<const char*, const char*> cases[] = {
        {"DATA.CSV!$A$1:$B$4", "$A$1:$B$4"},
        {"data.csv!$B$2", "$B$2"},
        {"OTHER.CSV!$A$1", "OTHER.CSV!$A$1"},
        {"DATA.CSVX!$A$1", "DATA.CSVX!$A$1"},
        {"$C$3", "$C$3"},
        {"DATA.CSV!", ""},
    };
    // OTHER.CSV is open as well, which shows that being open is not enough to lose the prefix.
    // DATA.CSV has to be opened last to be the active one.
    host.workbook.Open("OTHER.CSV");
    host.workbook.Open("DATA.CSV");
    for (const auto& [given, kept] : cases) {
        SCOPED_TRACE(given);
        // The first byte holds the length, so "$C$3" is stored as a 4 and then the four
        // characters. The text is shortened in place, which is why it lives in a writable string
        // and not in the literal.
        std::string counted = std::string(1, static_cast<char>(std::strlen(given))) + given;
        XLOPER text{};
        text.xltype = xltypeStr;
        text.val.str = counted.data();
        dialogs::StripActiveSheetPrefix(text);
        EXPECT_EQ(host::CountedText(text.val.str), kept);
        EXPECT_STREQ(text.val.str + 1, kept) << "the characters are still ended by a NUL";
    }
    EXPECT_EQ(host.OutstandingValues(), 0u);
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(ReferencesTest, AnEntryIsReadOnItsOwnSheetOrTheActiveOne)
{
    const std::uint32_t other = host.workbook.Open("OTHER.CSV").sheetId;
    const std::uint32_t data = host.workbook.Open("DATA.CSV").sheetId;
    ASSERT_TRUE(dialogs::CheckActiveSheet());
    // The entries are in R1C1 style, the form in which the host's dialog box hands references
    // back.
    DialogAnswer answer(13);
    answer.Set(3, "R2C1:R5C1");
    answer.Set(5, "OTHER.CSV!R1C2:R3C4");
    answer.Set(7, "R7C3");

    // No document is named here, so the entry belongs to the active sheet, that of DATA.CSV.
    ASSERT_TRUE(dialogs::ReadDialogReference(dialogs::InputReference, answer.value, 3));
    EXPECT_EQ(dialogs::InputReference.xltype, xltypeRef);
    EXPECT_EQ(dialogs::InputReference.val.mref.idSheet, data);
    EXPECT_EQ(dialogs::InputReferenceList.count, 1);
    EXPECT_EQ(AreaOfRecord(dialogs::InputReference), "$A$2:$A$5");

    ASSERT_TRUE(dialogs::ReadDialogReference(dialogs::OutputReference, answer.value, 5));
    EXPECT_EQ(dialogs::OutputReference.val.mref.idSheet, other);
    EXPECT_EQ(AreaOfRecord(dialogs::OutputReference), "$B$1:$D$3");

    // The same record is read a second time on purpose: it still holds the sheet of OTHER.CSV,
    // which an entry without a prefix must replace by the active one.
    ASSERT_TRUE(dialogs::ReadDialogReference(dialogs::OutputReference, answer.value, 7));
    EXPECT_EQ(dialogs::OutputReference.val.mref.idSheet, data);
    EXPECT_EQ(AreaOfRecord(dialogs::OutputReference), "$C$7");
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

TEST_F(ReferencesTest, ABadEntryGivesMessageFourAndLeavesTheRecord)
{
    host.workbook.Open("DATA.CSV");
    ASSERT_TRUE(dialogs::CheckActiveSheet());
    DialogAnswer answer(11);
    answer.Set(3, "R1C1:R2C2");
    // A good read first gives the record a known area and sheet, against which the failed reads
    // below are compared.
    ASSERT_TRUE(dialogs::ReadDialogReference(dialogs::InputReference, answer.value, 3));
    const IDSHEET sheet = dialogs::InputReference.val.mref.idSheet;

    struct Case {
        const char* name;
        const char* entry;  // null: the box left empty
    };
    const Case cases[] = {
        {"an empty box", nullptr},
        {"an empty text", ""},
        {"not a reference", "hello"},
        {"two areas", "R1C1:R2C1,R4C4"},
        {"a document not open", "NONE.CSV!R1C1:R2C2"},
        {"an A1 text", "$A$1:$B$2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswer bad(11);
        // Null skips Set and leaves the item as the answer was built, while "" stores a text of
        // length 0. The two kinds of empty entry reach the reader as different values.
        if (c.entry != nullptr)
            bad.Set(5, c.entry);
        EXPECT_FALSE(dialogs::ReadDialogReference(dialogs::InputReference, bad.value, 5));
        ExpectOneMessage(bridge::kMsgBadReference);
        EXPECT_EQ(dialogs::InputReference.val.mref.idSheet, sheet);
        EXPECT_EQ(AreaOfRecord(dialogs::InputReference), "$A$1:$B$2");
        EXPECT_EQ(host.OutstandingValues(), 0u);
    }
}

TEST_F(ReferencesTest, IntegerFieldsAreWhatTheHostConvertsToAnInteger)
{
    host.workbook.Open("DATA.CSV");
    DialogAnswer answer(13);
    answer.Set(5, "3");
    answer.SetNumber(7, 2.0);
    answer.Set(9, "two");
    answer.Set(11, "");
    // Starts at a value that no entry holds, so the 3 and the 2 below must have been written by
    // the calls.
    short value = -1;
    ASSERT_TRUE(dialogs::ReadIntegerField(answer.value, 5, value));
    EXPECT_EQ(value, 3);
    ASSERT_TRUE(dialogs::ReadIntegerField(answer.value, 7, value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(dialogs::ReadIntegerField(answer.value, 9, value));
    EXPECT_FALSE(dialogs::ReadIntegerField(answer.value, 11, value));
    EXPECT_FALSE(dialogs::ReadIntegerField(answer.value, 3, value)) << "an empty box";
    EXPECT_FALSE(dialogs::ReadIntegerField(answer.value, 13, value)) << "no such item";
    // The reader reports a bad field through its result alone and shows no message; choosing one
    // is left to the caller.
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(host.OutstandingValues(), 0u);
}

}  // namespace
}  // namespace zantiq::testing
