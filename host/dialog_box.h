// Dialog boxes as the stand-in host shows them: a definition table read
// into its box and items, and the text picture drawn of it (dialog_box.cpp);
// xlfDialogBox answers from them (callbacks_workbook.cpp).
#pragma once

#include "xlcall.h"

#include <optional>
#include <string>
#include <vector>

namespace zantiq::host {

// Item codes of a definition row, without the +100 (trigger) and +200
// (dimmed) flags.
enum DialogItemCode : int {
    kDefaultOkButton = 1,
    kCancelButton = 2,
    kOkButton = 3,
    kDefaultCancelButton = 4,
    kStaticText = 5,
    kTextEdit = 6,
    kIntegerEdit = 7,
    kNumberEdit = 8,
    kFormulaEdit = 9,
    kReferenceEdit = 10,
    kOptionGroup = 11,
    kOptionButton = 12,
    kCheckBox = 13,
    kGroupBox = 14,
    kHelpButton = 24,
};

inline bool IsEditBox(int code)
{
    return code >= kTextEdit && code <= kReferenceEdit;
}

inline bool IsOkButton(int code)
{
    return code == kDefaultOkButton || code == kOkButton;
}

inline bool IsButton(int code)
{
    return (code >= kDefaultOkButton && code <= kDefaultCancelButton) || code == kHelpButton;
}

inline bool IsFrame(int code)
{
    return code == kGroupBox || code == kOptionGroup;
}

// What a button without a label says: what it does ("OK", "Cancel",
// "Help").
inline const char* DefaultButtonText(int code)
{
    switch (code) {
    case kCancelButton:
    case kDefaultCancelButton: return "Cancel";
    case kHelpButton: return "Help";
    default: return "OK";
    }
}

// One item row: position and size in dialog units (nothing where the cell
// is empty), its text with its "&" access-key markers, and its initial
// value as text (a number in the general format).
struct DialogItem {
    int code = 0;
    std::optional<double> x, y, width, height;
    std::string text;
    std::string initial;
};

// The box: row 0 of the definition gives its position, size, title and
// default item (the position of the item with the focus, counting 1 from
// row 1; empty for none); items[i] is row i + 1.
struct DialogBox {
    std::optional<double> x, y, width, height;
    std::string title;
    std::string defaultItem;
    std::vector<DialogItem> items;
};

// Reads a definition: an xltypeMulti of at least 2 rows and 7 columns whose
// cells are texts, numbers or Nil (booleans too in column 6, a check box's
// state); columns 0..4 must read as numbers where not empty, and column 0
// of each item row as an item code 1..24 with its flags.  Nothing, with
// `why`, for anything else.
std::optional<DialogBox> ReadDialogBox(const XLOPER& definition, std::string& why);

// The text picture of a box: a frame with the title and each item at its
// place, 5 dialog units to a character and 10 to a line (an edit box's text
// half a line under its top).  Static texts show
// their labels, edit boxes their initial texts ("[R1C1:R5C1         ]"),
// buttons their labels ("[ OK ]"), group boxes a frame with their label;
// "&" access-key markers are not printed ("&&" prints "&").  Empty sizes
// take defaults (a static text as wide as its label, an edit box 20
// characters, a button its label and 4), an empty x the left margin, an
// empty y the line under the item before.  Lines are at most 80 characters
// and the box at most 50 lines inside its frame (clipped beyond); each line
// ends in "\n".
std::string DrawDialogBox(const DialogBox& box);

// A label as the box shows it: "&" marks the access key and is dropped;
// "&&" is "&".
std::string LabelAsShown(const std::string& text);

}  // namespace zantiq::host
