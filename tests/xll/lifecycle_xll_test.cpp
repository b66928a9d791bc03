// The real module's hooks and menu as the host's add-in manager and menu bar
// use them: the menu added on opening, the greetings, the manager's name,
// About, Exit declined and confirmed, and closing.
#include "xll_fixture.h"

#include <algorithm>

namespace zantiq::testing {
namespace {

using host::Value;

// The message box's Yes.
constexpr int kYes = 6;

// Takes the add-in through its life in the host: opening, greetings, the About box, Exit and
// closing. Each test starts with the module already open and judges a step by what the host holds
// afterwards, such as menus, names, registrations, alerts and the loaded module. The helpers read
// the worksheet menu bar anew on each call, so a count taken after a step shows that step's
// effect. Answers to boxes are queued before the menu entry that asks for them is chosen.
class LifecycleXllTest : public XllTest {
protected:
    std::vector<std::string> MenuNames()
    {
        std::vector<std::string> names;
        for (const host::Menu& menu : host.FindBar(host::kWorksheetMenuBar)->menus)
            names.push_back(menu.name);
        return names;
    }

    long ZantiqMenus()
    {
        const std::vector<std::string> names = MenuNames();
        return std::count(names.begin(), names.end(), "&Zantiq");
    }
};

TEST_F(LifecycleXllTest, OpeningAddsTheMenuBeforeHelpOnce)
{
    const std::vector<std::string> names = MenuNames();
    auto zantiq = std::find(names.begin(), names.end(), "&Zantiq");
    // Both checks must stop the test: the menu has to be found, and have a neighbour, before the
    // entry after it is read.
    ASSERT_NE(zantiq, names.end());
    ASSERT_NE(zantiq + 1, names.end());
    EXPECT_EQ(*(zantiq + 1), "&Help");
    // The menu was there before this call, so this is a repeated opening, which must not add a
    // second one.
    ASSERT_TRUE(host.Open());
    EXPECT_EQ(ZantiqMenus(), 1);
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(LifecycleXllTest, TheAddInManagerGetsItsGreetingsAndName)
{
    EXPECT_EQ(host.AddAddin(), Value::Number(1));
    EXPECT_EQ(host.RemoveAddin(), Value::Number(1));
    ASSERT_EQ(host.Alerts().size(), 2u);
    // The types are checked before TakeAlerts, whose result carries only the texts.
    EXPECT_EQ(host.Alerts()[0].type, 2);
    EXPECT_EQ(host.Alerts()[1].type, 2);
    EXPECT_EQ(TakeAlerts(),
              (std::vector<std::string>{"Thank you for adding ZANTIQ.XLL", "Thank you for removing ZANTIQ.XLL"}));
    EXPECT_EQ(host.AddinManagerInfo(1), Value::Text("Zantiq Standalone DLL"));
    EXPECT_EQ(host.AddinManagerInfo(2), Value::Error(xlerrValue));
}

TEST_F(LifecycleXllTest, AboutFromTheMenuShowsItsBox)
{
    std::vector<std::string> drawings;
    // The observer has to be in place before the entry is chosen, since the box is drawn and
    // answered during that call.
    host.observers.onDialog = [&drawings](const std::string& drawing) { drawings.push_back(drawing); };
    host.answers.dialogActions.push_back(host::DialogAction{true, {}});
    EXPECT_EQ(host.ChooseMenuEntry("Zantiq", "About..."), Value::Boolean(true));
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_NE(drawings[0].find("About Zantiq"), std::string::npos) << drawings[0];
    EXPECT_NE(drawings[0].find("Version 1.0"), std::string::npos) << drawings[0];
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(LifecycleXllTest, ExitDeclinedThenConfirmed)
{
    // Declining must leave everything as it was, so the count is kept from before the first Exit
    // for comparison.
    const std::size_t registered = host.Registrations().size();
    // Nothing queued: the message box answers No.
    EXPECT_EQ(host.ChooseMenuEntry("Zantiq", "Exit"), Value::Boolean(false));
    ASSERT_EQ(host.messageBoxTexts.size(), 1u);
    EXPECT_EQ(host.messageBoxTexts[0], "Do you really want to remove the Add-In tools");
    EXPECT_EQ(host.messageBoxCaptions, std::vector<std::string>{"ZANTIQ.XLL"});
    EXPECT_EQ(ZantiqMenus(), 1);
    EXPECT_EQ(host.Registrations().size(), registered);
    EXPECT_NE(host.FindRegistration("Diagonalize"), nullptr);

    // The same entry is chosen again, now with Yes queued; this time the menu, the registration
    // and the module itself must go.
    host.answers.messageBoxAnswers = {kYes};
    EXPECT_EQ(host.ChooseMenuEntry("Zantiq", "Exit"), Value::Boolean(true));
    EXPECT_EQ(ZantiqMenus(), 0);
    EXPECT_EQ(host.FindRegistration("Diagonalize"), nullptr);
    EXPECT_EQ(host.UnusedModuleUnloads(), 1) << "nothing of the module in use";
    EXPECT_EQ(host.LoadedModule(), nullptr);
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(LifecycleXllTest, ClosingRemovesTheMenuAndTheNames)
{
    // The name must exist first, or its absence after closing would prove nothing.
    ASSERT_NE(host.FindName("Diagonalize"), nullptr);
    EXPECT_EQ(host.CloseAddin(), Value::Number(1));
    EXPECT_EQ(ZantiqMenus(), 0);
    EXPECT_EQ(host.FindName("Diagonalize"), nullptr);
    EXPECT_EQ(host.LoadedModule(), nullptr) << "the host lets the closed add-in go";
    EXPECT_TRUE(TakeAlerts().empty());
}

}  // namespace
}  // namespace zantiq::testing
