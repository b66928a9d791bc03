// The add-in's menu on the worksheet menu bar: added by the open hook once,
// before Help or at the bar's end; left out when its block cannot be had;
// removed by the close hook and by Exit, which also unregisters every entry.
#include "shell.h"
#include "addin_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zantiq::testing {
namespace {

using namespace zantiq::bridge;

class MenuTest : public AddinTest {
protected:
    const host::MenuBar& Bar() { return *host.FindBar(host::kWorksheetMenuBar); }

    std::vector<std::string> MenuNames()
    {
        std::vector<std::string> names;
        for (const host::Menu& menu : Bar().menus)
            names.push_back(menu.name);
        return names;
    }

    long ZantiqMenus()
    {
        const std::vector<std::string> names = MenuNames();
        return std::count(names.begin(), names.end(), "&Zantiq");
    }

    long CallsOf(int function)
    {
        return std::count_if(host.Calls().begin(), host.Calls().end(),
                             [function](const host::CallRecord& call) { return call.function == function; });
    }

    // Every function text of the registration table is a defined name.
    long DefinedNames()
    {
        long defined = 0;
        for (unsigned row = 0; row < shell::kRegistrationRows; ++row) {
            const char* text = TableCell(shell::RegistrationTable, row, shell::kFunctionText);
            defined += host.FindName(host::CountedText(text)) != nullptr;
        }
        return defined;
    }

    long RegistrationsInUse()
    {
        return std::count_if(host.Registrations().begin(), host.Registrations().end(),
                             [](const host::Registration& registration) { return registration.useCount > 0; });
    }
};

TEST_F(MenuTest, OpenAddsTheMenuOnceBeforeHelp)
{
    const std::vector<std::string> shown = MenuNames();
    ASSERT_EQ(ZantiqMenus(), 1);
    auto zantiq = std::find(shown.begin(), shown.end(), "&Zantiq");
    ASSERT_NE(zantiq + 1, shown.end());
    EXPECT_EQ(*(zantiq + 1), "&Help");

    const host::Menu& menu = Bar().menus[static_cast<std::size_t>(zantiq - shown.begin())];
    EXPECT_EQ(menu.statusText, "The Zantiq Add-in");
    ASSERT_EQ(menu.entries.size(), 16u);
    EXPECT_EQ(menu.entries[0].name, "&PolyCurveFit...");
    EXPECT_EQ(menu.entries[0].macro, "fPolyCurveFit");
    EXPECT_EQ(menu.entries[0].statusText, "n'th order polynomial fitting");
    EXPECT_EQ(menu.entries[0].helpReference, "ZANTIQ.HLP!100");
    EXPECT_TRUE(menu.entries[1].IsSeparator());
    EXPECT_EQ(menu.entries[13].name, "E&xit");
    EXPECT_EQ(menu.entries[15].name, "A&bout...");
    EXPECT_EQ(menu.entries[15].macro, "fAbout");

    XLAUTOOPEN();
    EXPECT_EQ(MenuNames(), shown) << "a second open adds no second menu";
    EXPECT_EQ(CallsOf(xlfAddMenu), 0);
    EXPECT_EQ(host.Calls().back().function, xlFree);
    EXPECT_EQ(host.Calls().back().count, 2) << "the menu's answer and the add-in's path";
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(MenuTest, OnABarWithoutHelpTheMenuGoesAtTheEnd)
{
    host.menuBars = {host::WorksheetMenuBar(false)};
    host.ClearCalls();
    EXPECT_EQ(XLAUTOOPEN(), 1);
    ASSERT_EQ(ZantiqMenus(), 1);
    EXPECT_EQ(MenuNames().back(), "&Zantiq");
    std::vector<int> counts;
    for (const host::CallRecord& call : host.Calls()) {
        if (call.function == xlfAddMenu)
            counts.push_back(call.count);
    }
    EXPECT_EQ(counts, (std::vector<int>{3, 2})) << "before Help, then at the end";
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(MenuTest, CloseDeletesTheNamesAndTheMenuAndKeepsTheRegistrations)
{
    const long inUse = RegistrationsInUse();
    ASSERT_EQ(DefinedNames(), inUse);
    EXPECT_EQ(XLAUTOCLOSE(), 1);
    EXPECT_EQ(ZantiqMenus(), 0);
    EXPECT_EQ(DefinedNames(), 0);
    EXPECT_EQ(RegistrationsInUse(), inUse);

    // Closed again there is no menu to delete.
    host.ClearCalls();
    EXPECT_EQ(XLAUTOCLOSE(), 1);
    EXPECT_EQ(CallsOf(xlfSetName), 17);
    EXPECT_EQ(CallsOf(xlfDeleteMenu), 0);
    EXPECT_EQ(CallsOf(xlFree), 0) << "an error answer holds nothing";

    // Opened again, the menu and the names come back.
    XLAUTOOPEN();
    EXPECT_EQ(ZantiqMenus(), 1);
    EXPECT_EQ(DefinedNames(), inUse);
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(MenuTest, ExitConfirmedUnregistersEveryEntryAndCloses)
{
    host.keepUnusedModule = true;  // to look at the registrations afterwards
    host.messageBoxAnswers = {IDYES};
    host::Value flag = host.ChooseMenuEntry("Zantiq", "Exit");
    ASSERT_EQ(flag.kind, host::Value::Kind::Boolean);
    EXPECT_TRUE(flag.boolean);
    EXPECT_EQ(host.messageBoxCaptions, std::vector<std::string>{"ZANTIQ.XLL"});
    EXPECT_EQ(ZantiqMenus(), 0);
    EXPECT_EQ(DefinedNames(), 0);
    EXPECT_EQ(RegistrationsInUse(), 0);
    EXPECT_FALSE(host.ModuleInUse());
    EXPECT_EQ(host.UnusedModuleUnloads(), 1);
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(MenuTest, ExitDeclinedLeavesMenuNamesAndRegistrations)
{
    const long inUse = RegistrationsInUse();
    host.messageBoxAnswers = {IDNO};
    host::Value flag = host.ChooseMenuEntry("Zantiq", "Exit");
    ASSERT_EQ(flag.kind, host::Value::Kind::Boolean);
    EXPECT_FALSE(flag.boolean);
    EXPECT_EQ(ZantiqMenus(), 1);
    EXPECT_EQ(DefinedNames(), inUse);
    EXPECT_EQ(RegistrationsInUse(), inUse);
}

// The open hook's one block is the menu array's: without it the menu is
// left out, silently, and the entries stay registered.
TEST_F(MenuTest, OpenWithoutTheMenuBlockLeavesTheMenuOut)
{
    for (bool persistent : {false, true}) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (persistent ? " and later" : " alone") + " failing");
            XLAUTOCLOSE();
            ASSERT_EQ(ZantiqMenus(), 0);
            host.ClearAlerts();
            FailAllocation(n, persistent);
            EXPECT_EQ(XLAUTOOPEN(), 1);
            bool fired = AllocationFaultFired();
            FailAllocation(0);
            EXPECT_EQ(LiveBlocks(), 0);
            EXPECT_TRUE(host.Alerts().empty());
            EXPECT_EQ(host.OutstandingValues(), 0u);
            EXPECT_EQ(DefinedNames(), RegistrationsInUse()) << "every accepted entry registered";
            if (!fired) {
                EXPECT_EQ(ZantiqMenus(), 1);
                EXPECT_GT(n, 1) << "the block was never refused";
                break;
            }
            EXPECT_EQ(ZantiqMenus(), 0);
            ASSERT_LT(n, 10);
        }
    }
}

}  // namespace
}  // namespace zantiq::testing
