// The fixture of the command tests: the add-in under the host with the
// document DATA.CSV open and active, cells set and read by their A1 texts,
// and the commands run as the host's menu runs them, with the user's
// actions scripted.
#pragma once

#include "dialog_support.h"

#include <string>
#include <utility>
#include <vector>

namespace zantiq::testing {

using Entries = std::vector<std::pair<int, std::string>>;

class CommandTest : public AddinTest {
protected:
    void SetUp() override
    {
        AddinTest::SetUp();
        sheet = &host.workbook.Open("DATA.CSV");
    }

    // Sets the cells of `area` to `numbers`, row after row.
    void Put(const char* area, const std::vector<double>& numbers, host::Document* document = nullptr)
    {
        host::Document& target = document != nullptr ? *document : *sheet;
        const host::Area cells = A1(area);
        std::size_t i = 0;
        for (std::size_t r = cells.firstRow; r <= cells.lastRow; ++r) {
            for (std::size_t c = cells.firstColumn; c <= cells.lastColumn; ++c, ++i) {
                if (i < numbers.size())
                    target.SetCell(r, c, host::Value::Number(numbers[i]));
            }
        }
    }
    void PutValue(const char* cell, host::Value value)
    {
        const host::Area area = A1(cell);
        sheet->SetCell(area.firstRow, area.firstColumn, std::move(value));
    }

    // The numbers of `area`, row after row; a cell that holds no number
    // fails the test.
    std::vector<double> Numbers(const char* area, const host::Document* document = nullptr)
    {
        const host::Value values = (document != nullptr ? *document : *sheet).Range(A1(area));
        std::vector<double> numbers;
        for (const host::Value& cell : values.cells) {
            EXPECT_EQ(cell.kind, host::Value::Kind::Number) << "a cell of " << area;
            numbers.push_back(cell.number);
        }
        return numbers;
    }
    host::Value At(const char* cell, const host::Document* document = nullptr)
    {
        const host::Area area = A1(cell);
        return (document != nullptr ? *document : *sheet).Cell(area.firstRow, area.firstColumn);
    }
    // The area of every cell that holds something.
    std::string Used(const host::Document* document = nullptr)
    {
        auto used = (document != nullptr ? *document : *sheet).UsedArea();
        return used ? host::AreaText(*used, true) : "";
    }

    // Runs `command` with the user confirming its box after typing
    // `entries`; returns its flag.  The box must have been shown.
    // `unchecked` hands the entries to the command as typed, past the
    // checks of the host's integer boxes, so that its own checks are reached.
    bool Confirm(const char* command, Entries entries = {}, bool unchecked = false)
    {
        host.answers.dialogActions.push_back(host::DialogAction{true, std::move(entries), unchecked});
        const host::Value flag = host.RunCommand(command);
        EXPECT_TRUE(host.answers.dialogActions.empty()) << command << " showed no dialog box";
        host.answers.dialogActions.clear();
        EXPECT_EQ(flag.kind, host::Value::Kind::Boolean) << command << " is not a command";
        return flag.boolean;
    }

    host::Document* sheet = nullptr;
};

}  // namespace zantiq::testing
