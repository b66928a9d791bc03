// Small helpers of the dialog tests: areas written as A1 texts, and the
// answer of a confirmed dialog box with chosen entries.
#pragma once

#include "addin_fixture.h"
#include "dialogs.h"

#include <deque>
#include <string>
#include <vector>

namespace zantiq::testing {

// The one area of an A1 text such as "B2:C4".
inline host::Area A1(const char* text)
{
    auto parsed = host::ParseReference(text, true);
    EXPECT_TRUE(parsed && parsed->areas.size() == 1) << text;
    return parsed && !parsed->areas.empty() ? parsed->areas[0] : host::Area{};
}

// The host's answer of a confirmed dialog box of `rows` items: every value
// empty but the entries set.
class DialogAnswer {
public:
    explicit DialogAnswer(WORD rows) : cells_(static_cast<std::size_t>(rows) * dialogs::kDialogColumns)
    {
        for (XLOPER& cell : cells_)
            cell.xltype = xltypeNil;
        value.xltype = xltypeMulti;
        value.val.array.lparray = cells_.data();
        value.val.array.rows = rows;
        value.val.array.columns = dialogs::kDialogColumns;
    }
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;

    void Set(WORD row, const std::string& text)
    {
        std::string& counted = texts_.emplace_back(1, static_cast<char>(text.size()));
        counted += text;
        XLOPER& cell = Entry(row);
        cell.xltype = xltypeStr;
        cell.val.str = counted.data();
    }
    void SetNumber(WORD row, double number)
    {
        XLOPER& cell = Entry(row);
        cell.xltype = xltypeNum;
        cell.val.num = number;
    }

    XLOPER value{};

private:
    XLOPER& Entry(WORD row) { return cells_.at(static_cast<std::size_t>(row) * dialogs::kDialogColumns + 6); }

    std::vector<XLOPER> cells_;
    std::deque<std::string> texts_;  // stable addresses
};

}  // namespace zantiq::testing
