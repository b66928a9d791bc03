// Dialog definitions made from the dialog tables: texts stay texts (the
// table's own strings), empty cells become empty values, and an initial
// text changes one cell of the definition and nothing of the table.
#include "addin_fixture.h"
#include "dialogs.h"

namespace zantiq::testing {
namespace {

using dialogs::kDialogColumns;

// A cell that is not a text gives an empty string, so this cannot tell an empty value from an
// empty text. The tests look at xltype itself where that difference matters.
std::string CellText(const XLOPER& cell)
{
    return cell.xltype == xltypeStr ? host::CountedText(cell.val.str) : std::string();
}

// The array is stored row after row, so the cell (2, 6) is found at 2 * kDialogColumns + 6. The
// indices are not checked against the size of the definition.
const XLOPER& DefinitionCell(const XLOPER& definition, unsigned row, unsigned column)
{
    return definition.val.array.lparray[row * kDialogColumns + column];
}

using DialogDefinitionTest = AddinTest;

// The row counts are written out here because BuildDialogDefinition takes the count from its
// caller. A dialog that gains or loses an item needs its number changed here too.
TEST_F(DialogDefinitionTest, EveryTableCellIsItsOwnTextOrEmpty)
{
    struct Case {
        const char* name;
        const bridge::TextTable* table;
        WORD rows;
    };
    const Case cases[] = {
        {"Diagonalize", &dialogs::DiagonalizeDialog, 8},   {"MO Density", &dialogs::MODensityDialog, 11},
        {"Polynomial Fit", &dialogs::PolyFitDialog, 13},   {"Spline Fitting", &dialogs::SplineFitDialog, 11},
        {"Wts Smoothing", &dialogs::WtsSmoothingDialog, 11}, {"Custom Fitting", &dialogs::CustomFitDialog, 11},
        {"S-G Smoothing", &dialogs::SGSmoothingDialog, 13}, {"CalcSpline", &dialogs::CalcSplineDialog, 13},
        {"About", &dialogs::AboutDialog, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XLOPER definition{};
        ASSERT_TRUE(dialogs::BuildDialogDefinition(definition, *c.table, c.rows));
        EXPECT_EQ(definition.xltype, xltypeMulti);
        EXPECT_EQ(definition.val.array.rows, c.rows);
        EXPECT_EQ(definition.val.array.columns, kDialogColumns);
        for (unsigned r = 0; r < c.rows; ++r) {
            for (unsigned col = 0; col < kDialogColumns; ++col) {
                const XLOPER& cell = DefinitionCell(definition, r, col);
                char* own = bridge::TableCell(*c.table, r, col);
                if (bridge::CountedLength(own) == 0) {
                    EXPECT_EQ(cell.xltype, xltypeNil) << "cell (" << r << ", " << col << ")";
                } else {
                    // This has to be an ASSERT: val is a union, and its str member means something
                    // only when the type is xltypeStr.
                    ASSERT_EQ(cell.xltype, xltypeStr) << "cell (" << r << ", " << col << ")";
                    // EXPECT_EQ on two char pointers compares addresses, not characters, so a copy
                    // with the same text would fail. The definition borrows the table's strings,
                    // which must outlive it.
                    EXPECT_EQ(cell.val.str, own) << "not the table's own string";
                }
            }
        }
        // The caller owns the array and frees that block alone; the strings its cells point to
        // belong to the table.
        bridge::FreeBlock(definition.val.array.lparray);
    }
    EXPECT_TRUE(host.Alerts().empty());
}

// Whether a cell becomes empty depends on the length of its text, not on its value: "0" has length
// 1 and must stay a text, or the box would lose its default. Numbers such as 380 are passed as
// texts too.
TEST_F(DialogDefinitionTest, DiagonalizeHasItsValuesAndZeroStaysText)
{
    XLOPER definition{};
    ASSERT_TRUE(dialogs::BuildDialogDefinition(definition, dialogs::DiagonalizeDialog, 8));
    EXPECT_EQ(CellText(DefinitionCell(definition, 0, 0)), "ZANTIQ.HLP!1");
    EXPECT_EQ(DefinitionCell(definition, 0, 1).xltype, xltypeNil);
    EXPECT_EQ(CellText(DefinitionCell(definition, 0, 3)), "380");
    EXPECT_EQ(CellText(DefinitionCell(definition, 0, 5)), "Diagonalize");
    EXPECT_EQ(CellText(DefinitionCell(definition, 2, 0)), "10");
    EXPECT_EQ(DefinitionCell(definition, 2, 6).xltype, xltypeNil);
    EXPECT_EQ(CellText(DefinitionCell(definition, 7, 5)), "Help");
    // The array is freed before the same variable is built again, since the next build puts a new
    // pointer in its place.
    bridge::FreeBlock(definition.val.array.lparray);

    ASSERT_TRUE(dialogs::BuildDialogDefinition(definition, dialogs::SGSmoothingDialog, 13));
    EXPECT_EQ(CellText(DefinitionCell(definition, 7, 6)), "0") << "the DerivNum default";
    EXPECT_EQ(CellText(DefinitionCell(definition, 5, 6)), "2");
    bridge::FreeBlock(definition.val.array.lparray);
}

TEST_F(DialogDefinitionTest, AnInitialTextChangesOneCellAndNotTheTable)
{
    // The first byte is the length, 5 for the characters $A$1: that follow. The hex escape ends at
    // the dollar sign because that is no hex digit.
    char text[] = "\x05$A$1:";
    XLOPER initial{};
    initial.xltype = xltypeStr;
    initial.val.str = text;

    XLOPER plain{};
    XLOPER filled{};
    ASSERT_TRUE(dialogs::BuildDialogDefinition(plain, dialogs::PolyFitDialog, 13));
    ASSERT_TRUE(dialogs::BuildDialogDefinition(filled, dialogs::PolyFitDialog, 13));
    // Row 3 is the first edit box, and its initial text goes into column 6. The cell then points
    // at the array above, so that array has to live as long as the definition is used.
    dialogs::SetDialogInitText(initial, filled, 3);
    for (unsigned r = 0; r < 13; ++r) {
        for (unsigned c = 0; c < kDialogColumns; ++c) {
            const XLOPER& before = DefinitionCell(plain, r, c);
            const XLOPER& after = DefinitionCell(filled, r, c);
            if (r == 3 && c == 6) {
                EXPECT_EQ(after.xltype, xltypeStr);
                EXPECT_EQ(after.val.str, text) << "the text is not copied";
            } else {
                EXPECT_EQ(after.xltype, before.xltype) << "cell (" << r << ", " << c << ")";
                if (before.xltype == xltypeStr) {
                    EXPECT_EQ(after.val.str, before.val.str);
                }
            }
        }
    }
    // The table is shared by all runs of the dialog. Had the text been written into it, the
    // selection of one run would show up in the next, which the rebuilt definition below checks as
    // well.
    EXPECT_EQ(bridge::CountedLength(bridge::TableCell(dialogs::PolyFitDialog, 3, 6)), 0u);
    bridge::FreeBlock(filled.val.array.lparray);

    ASSERT_TRUE(dialogs::BuildDialogDefinition(filled, dialogs::PolyFitDialog, 13));
    EXPECT_EQ(DefinitionCell(filled, 3, 6).xltype, xltypeNil) << "the next run starts from the table";
    bridge::FreeBlock(filled.val.array.lparray);
    bridge::FreeBlock(plain.val.array.lparray);
}

// When the array cannot be allocated, the builder shows the message itself and returns false with
// a null pointer. A caller then has nothing to free and no message to add.
TEST_F(DialogDefinitionTest, NoMemoryShowsMessageZeroAndLeavesNoArray)
{
    XLOPER definition{};
    FailAllocation(1);
    EXPECT_FALSE(dialogs::BuildDialogDefinition(definition, dialogs::DiagonalizeDialog, 8));
    FailAllocation(0);
    EXPECT_EQ(definition.val.array.lparray, nullptr);
    ExpectOneMessage(bridge::kMsgOutOfMemory);
}

}  // namespace
}  // namespace zantiq::testing
