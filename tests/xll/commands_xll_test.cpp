// The dialog commands run from the real module as the host's menu runs
// them: each on a small known case, the box confirmed with the entries a
// user would type, the result read back from the sheet.
#include "xll_fixture.h"

#include <cmath>
#include <utility>

namespace zantiq::testing {
namespace {

// Runs dialog commands through the host and checks the cells they leave in a sheet. A table pairs
// each command with its input cells, the text for numbered dialog items and the expected output.
// For each row the test fills a newly opened sheet, queues one dialog action, runs the command and
// reads the result area back. The action has to be queued first, because the dialog takes its
// answer from that queue. A second test cancels the box and expects the sheet unchanged.
struct CommandCase {
    const char* command;
    std::vector<std::pair<const char*, std::vector<double>>> cells;  // area, values row after row
    std::vector<std::pair<int, std::string>> entries;
    const char* result;  // the area the result fills
    std::vector<double> expected;
};

// A reference that does not parse, or that names several areas, fails the test without stopping
// it; with no area to return, the default one is used.
host::Area AreaOf(const char* a1)
{
    auto parsed = host::ParseReference(a1, true);
    EXPECT_TRUE(parsed && parsed->areas.size() == 1) << a1;
    return parsed && !parsed->areas.empty() ? parsed->areas[0] : host::Area{};
}

TEST_F(XllTest, EachCommandWritesItsFunctionsResultIntoTheOutputRange)
{
    // The spline rows {1, 2, 0, 0} and {3, 2, 0, 0} start at 0 and 1, so 0.5 gives 1 + 2 * 0.5 = 2
    // and 1.25 gives 3 + 2 * 0.25 = 3.5. Diagonalize is read from D3 because its eigenvalues lie
    // in the third row, below the eigenvectors.
    const CommandCase cases[] = {
        {"fDiagonalize", {{"A1:B2", {2, 1, 1, 2}}}, {{2, "A1:B2"}, {4, "D1:Z9"}}, "D3:E3", {3, 1}},
        {"fMODensity", {{"A1:B2", {1, 0, 0, 1}}, {"C1:C2", {2, 1}}}, {{3, "A1:B2"}, {5, "C1:C2"}, {7, "D1"}},
         "D1:E2", {2, 0, 0, 1}},
        {"fPolyCurveFit", {{"A1:A4", {0, 1, 2, 3}}, {"B1:B4", {1, 3, 5, 7}}},
         {{3, "A1:A4"}, {5, "B1:B4"}, {7, "1"}, {9, "D1"}}, "F1:F2", {1, 2}},
        {"fCubicSplines", {{"A1:A3", {0, 1, 2}}, {"B1:B3", {1, 3, 5}}}, {{3, "A1:A3"}, {5, "B1:B3"}, {7, "D1"}},
         "D1:G2", {1, 2, 0, 0, 3, 2, 0, 0}},
        {"fSmoothSg", {{"A1:A7", {0, 1, 4, 9, 16, 25, 36}}}, {{3, "A1:A7"}, {5, "1"}, {7, "0"}, {9, "B1"}},
         "B1:B7", {4, 4, 4, 9, 16, 16, 16}},
        {"fSmoothWt", {{"A1:A5", {1, 2, 3, 4, 5}}, {"B1:B3", {1, 1, 1}}}, {{3, "A1:A5"}, {5, "B1:B3"}, {7, "C1"}},
         "C1:C5", {2, 2, 3, 4, 4}},
        {"fCalcSpline", {{"A1:A3", {0, 1, 2}}, {"B1:E2", {1, 2, 0, 0, 3, 2, 0, 0}}, {"F1:F2", {0.5, 1.25}}},
         {{3, "A1:A3"}, {5, "B1:E2"}, {7, "F1:F2"}, {9, "G1"}}, "G1:G2", {2, 3.5}},
    };
    host.strict = true;  // as the real host answers a command
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.command);
        host::Document& sheet = host.workbook.Open("DATA.CSV");  // empty each time
        for (const auto& [area, values] : c.cells) {
            const host::Area cells = AreaOf(area);
            // One index runs through the values row by row; at() throws if the area has more cells
            // than values.
            std::size_t i = 0;
            for (std::size_t r = cells.firstRow; r <= cells.lastRow; ++r) {
                for (std::size_t col = cells.firstColumn; col <= cells.lastColumn; ++col)
                    sheet.SetCell(r, col, host::Value::Number(values.at(i++)));
            }
        }
        host.answers.dialogActions.push_back(host::DialogAction{true, c.entries});
        EXPECT_EQ(host.RunCommand(c.command), host::Value::Boolean(true));
        // An action still queued would mean that the command never used its box.
        EXPECT_TRUE(host.answers.dialogActions.empty());
        EXPECT_TRUE(TakeAlerts().empty());
        const host::Value written = sheet.Range(AreaOf(c.result));
        ASSERT_EQ(written.cells.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            ASSERT_EQ(written.cells[i].kind, host::Value::Kind::Number) << "cell " << i;
            EXPECT_NEAR(written.cells[i].number, c.expected[i], 1e-12) << "cell " << i;
        }
        EXPECT_EQ(host.OutstandingValues(), 0u);
        for (const host::CallRecord& call : host.Calls())
            EXPECT_EQ(call.code, xlretSuccess) << "callback " << call.function << ": " << call.why;
        // Without this the next case would check these callbacks again.
        host.ClearCalls();
    }
}

TEST_F(XllTest, ACancelledCommandAnswersFalseAndChangesNothing)
{
    host::Document& sheet = host.workbook.Open("DATA.CSV");
    sheet.SetCell(0, 0, host::Value::Number(1));
    host.answers.dialogActions.push_back(host::DialogAction{false, {}});
    EXPECT_EQ(host.RunCommand("fDiagonalize"), host::Value::Boolean(false));
    EXPECT_TRUE(host.Alerts().empty());
    ASSERT_TRUE(sheet.UsedArea().has_value());
    // Indexes count from 0, so the cell set at (0, 0) is A1, and it must still be the only one
    // used.
    EXPECT_EQ(*sheet.UsedArea(), AreaOf("A1"));
}

}  // namespace
}  // namespace zantiq::testing
