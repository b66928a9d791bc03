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

// AddinTest::SetUp has already opened the add-in once and then emptied the call record, so a test
// here starts with the menu, the names and the registrations in place and counts only the
// callbacks it causes itself. The helpers read the host's state anew at each call and can be used
// before and after a hook.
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

    // Compares whole names, the ampersand of the access key included, so a menu added twice shows
    // up as 2 rather than as merely present. ChooseMenuEntry is given the same name without the
    // ampersand.
    long ZantiqMenus()
    {
        const std::vector<std::string> names = MenuNames();
        return std::count(names.begin(), names.end(), "&Zantiq");
    }

    // Counts since the last ClearCalls. It depends on host.recordCalls, which the fixture turns on
    // before the add-in is loaded.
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
            // The comparison adds 1 for a name that is found and 0 otherwise. The table's text
            // begins with its length byte, hence CountedText before the lookup.
            defined += host.FindName(host::CountedText(text)) != nullptr;
        }
        return defined;
    }

    // Counts registrations, not uses: an entry registered twice has a useCount of 2 and still adds
    // 1 here. The result can therefore be compared with DefinedNames and with the number of table
    // rows even after several opens.
    long RegistrationsInUse()
    {
        return std::count_if(host.Registrations().begin(), host.Registrations().end(),
                             [](const host::Registration& registration) { return registration.useCount > 0; });
    }
};

TEST_F(MenuTest, OpenAddsTheMenuOnceBeforeHelp)
{
    // Taken before the second open below, so the later comparison covers the order of the whole
    // bar and not just the add-in's own menu.
    const std::vector<std::string> shown = MenuNames();
    // Must stop the test on failure: without the menu, find would give end(), and stepping one
    // past that is not allowed.
    ASSERT_EQ(ZantiqMenus(), 1);
    auto zantiq = std::find(shown.begin(), shown.end(), "&Zantiq");
    ASSERT_NE(zantiq + 1, shown.end());
    EXPECT_EQ(*(zantiq + 1), "&Help");

    // MenuNames lists the menus in the bar's order, so the iterator's offset is also the index
    // into the bar's own list.
    const host::Menu& menu = Bar().menus[static_cast<std::size_t>(zantiq - shown.begin())];
    EXPECT_EQ(menu.statusText, "The Zantiq Add-in");
    // The menu table has 17 rows. Excel's ADD.MENU takes the first row for the menu itself, which
    // leaves 16 entries, separators included.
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
    // The record holds nothing but the XLAUTOOPEN just made, since the first open's calls were
    // cleared in SetUp. The hook found the menu on the bar and did not try to add it.
    EXPECT_EQ(CallsOf(xlfAddMenu), 0);
    EXPECT_EQ(host.Calls().back().function, xlFree);
    EXPECT_EQ(host.Calls().back().count, 2) << "the menu's answer and the add-in's path";
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(MenuTest, OnABarWithoutHelpTheMenuGoesAtTheEnd)
{
    // Replaces the whole bar, and with it the menu that the fixture's open had added. The hook
    // therefore finds no menu of its own and has to add one.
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
    // The first attempt passes the bar, the menu and a position, 3 arguments. As this bar has no
    // Help to stand before, the hook tries again without the position, 2 arguments, and Excel then
    // appends the menu.
    EXPECT_EQ(counts, (std::vector<int>{3, 2})) << "before Help, then at the end";
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(MenuTest, CloseDeletesTheNamesAndTheMenuAndKeepsTheRegistrations)
{
    const long inUse = RegistrationsInUse();
    // Ties the two counts together before the close, so that inUse can stand for the expected
    // number of names after the reopening too.
    ASSERT_EQ(DefinedNames(), inUse);
    EXPECT_EQ(XLAUTOCLOSE(), 1);
    EXPECT_EQ(ZantiqMenus(), 0);
    EXPECT_EQ(DefinedNames(), 0);
    // Closing takes away names and menu but unregisters nothing. Releasing the registrations is
    // left to Exit.
    EXPECT_EQ(RegistrationsInUse(), inUse);

    // Closed again there is no menu to delete.
    host.ClearCalls();
    EXPECT_EQ(XLAUTOCLOSE(), 1);
    // One call for each of the 17 table rows, although the first close has already deleted the
    // names: the hook does not look whether a name is still defined.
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
    // The prepared answer to the confirmation box. It has to be in place before the command runs,
    // because Exit goes on or stops according to it.
    host.answers.messageBoxAnswers = {IDYES};
    host::Value flag = host.ChooseMenuEntry("Zantiq", "Exit");
    ASSERT_EQ(flag.kind, host::Value::Kind::Boolean);
    EXPECT_TRUE(flag.boolean);
    // Comparing with a list of one caption also shows that just one box appeared.
    EXPECT_EQ(host.messageBoxCaptions, std::vector<std::string>{"ZANTIQ.XLL"});
    EXPECT_EQ(ZantiqMenus(), 0);
    EXPECT_EQ(DefinedNames(), 0);
    EXPECT_EQ(RegistrationsInUse(), 0);
    EXPECT_FALSE(host.ModuleInUse());
    // The host notes that it would have unloaded the module but keeps it, so its registrations can
    // still be read above.
    EXPECT_EQ(host.UnusedModuleUnloads(), 1);
    EXPECT_TRUE(host.Alerts().empty());
}

TEST_F(MenuTest, ExitAfterOpeningTwiceReleasesEveryUseAndTheModuleGoes)
{
    // The second open, after the one in SetUp. It creates no new registrations but raises the use
    // count of each existing one from 1 to 2, as the loop below checks.
    ASSERT_TRUE(host.Open());  // every entry registered again
    for (const host::Registration& registration : host.Registrations())
        EXPECT_EQ(registration.useCount, 2) << registration.texts[host::Registration::kFunctionText];
    host.keepUnusedModule = true;
    host.answers.messageBoxAnswers = {IDYES};
    host::Value flag = host.ChooseMenuEntry("Zantiq", "Exit");
    ASSERT_EQ(flag.kind, host::Value::Kind::Boolean);
    EXPECT_TRUE(flag.boolean);
    EXPECT_EQ(RegistrationsInUse(), 0);
    EXPECT_EQ(host.UnusedModuleUnloads(), 1) << "no use left: the host unloads the module";
    EXPECT_EQ(CallsOf(xlfRegisterId), shell::kRegistrationRows) << "each identifier asked once";
    // Exit does not know how often an entry was registered, so it unregisters until the host
    // answers FALSE. With 2 uses that makes 3 calls for an entry, and 3 x 17 = 51 in all.
    EXPECT_EQ(CallsOf(xlfUnregister), 3 * shell::kRegistrationRows) << "two uses released, then FALSE";
    EXPECT_EQ(ZantiqMenus(), 0);
    EXPECT_EQ(DefinedNames(), 0);
    EXPECT_TRUE(host.Alerts().empty());
}

// Each callback of Exit failing in turn (but xlFree, whose failure would
// leave the host's value with the host): Exit answers TRUE only when no
// registration is left in use; otherwise it names the entry that may stay
// (message 41), or, without the add-in's path, changes nothing (message 40).
TEST_F(MenuTest, ExitWithAFailingCallbackSaysWhatStays)
{
    host.keepUnusedModule = true;
    // The callbacks of one Exit of the add-in opened twice, in order.
    ASSERT_TRUE(host.Open());
    host.ClearCalls();
    host.answers.messageBoxAnswers = {IDYES};
    // A trial run without any fault, which records the sequence of callbacks. The loop below uses
    // that sequence to know which function its n-th callback is.
    ASSERT_EQ(host.RunCommand("fExit"), host::Value::Boolean(true));
    std::vector<int> functions;
    for (const host::CallRecord& call : host.Calls())
        functions.push_back(call.function);
    // At least 3 x 17 = 51 unregister calls are expected, and the path, identifier and menu calls
    // come on top. A shorter record would mean that the loop tests only part of Exit.
    ASSERT_GT(functions.size(), 3u * shell::kRegistrationRows);

    const std::string noPath = MessageText(kMsgExitNoPath);
    const std::string stays = MessageText(kMsgExitStillRegistered);
    // Cuts the message at its %s field. What lies between the two halves in a real alert is the
    // name of the entry.
    const std::string staysBefore = stays.substr(0, stays.find("%s"));
    const std::string staysAfter = stays.substr(stays.find("%s") + 2);
    // Callbacks are numbered from 1, as FailCallback counts them, while the vector starts at 0.
    // The numbering holds because each trial begins in the state of the recorded run, with the
    // add-in opened twice.
    for (std::size_t n = 1; n <= functions.size(); ++n) {
        if (functions[n - 1] == xlFree)
            continue;
        SCOPED_TRACE("callback " + std::to_string(n) + " of Exit failing, function " +
                     std::to_string(functions[n - 1]));
        ASSERT_TRUE(host.Open());
        ASSERT_TRUE(host.Open());
        host.ClearAlerts();
        host.answers.messageBoxAnswers = {IDYES};
        // Armed after the two opens, so that the count starts with Exit's first callback and not
        // with those of the open hook.
        host.FailCallback(static_cast<long>(n));
        const host::Value flag = host.RunCommand("fExit");
        EXPECT_TRUE(host.CallbackFaultFired());
        // Disarmed before anything else is asked of the host, so that the checks and the later
        // open run without faults.
        host.FailCallback(0);
        ASSERT_EQ(flag.kind, host::Value::Kind::Boolean);
        EXPECT_EQ(host.OutstandingValues(), 0u);
        const std::vector<std::string> alerts = TakeAlerts();
        if (flag.boolean) {
            EXPECT_TRUE(alerts.empty());
            EXPECT_EQ(RegistrationsInUse(), 0);
        } else if (alerts == std::vector<std::string>{noPath}) {
            // The two opens raised use counts, not the number of entries, so 17 registrations in
            // use is the untouched state.
            EXPECT_EQ(RegistrationsInUse(), shell::kRegistrationRows) << "nothing removed";
            EXPECT_EQ(ZantiqMenus(), 1);
        } else {
            ASSERT_EQ(alerts.size(), 1u);
            const std::string& alert = alerts[0];
            // Both ends must match before the name is cut out, because the length passed to substr
            // is the alert's length less the two halves.
            ASSERT_TRUE(alert.starts_with(staysBefore) && alert.ends_with(staysAfter)) << alert;
            const std::string named =
                alert.substr(staysBefore.size(), alert.size() - staysBefore.size() - staysAfter.size());
            EXPECT_LE(RegistrationsInUse(), 1) << "only the entry named may stay";
            for (const host::Registration& registration : host.Registrations()) {
                if (registration.useCount > 0) {
                    EXPECT_EQ(registration.texts[host::Registration::kFunctionText], named);
                }
            }
            EXPECT_EQ(ZantiqMenus(), 0) << "the rest removed, the add-in closed";
        }
        // Opened once more, a clean Exit releases whatever stayed.
        ASSERT_TRUE(host.Open());
        host.answers.messageBoxAnswers = {IDYES};
        EXPECT_EQ(host.RunCommand("fExit"), host::Value::Boolean(true));
        EXPECT_EQ(RegistrationsInUse(), 0);
    }
}

TEST_F(MenuTest, ExitDeclinedLeavesMenuNamesAndRegistrations)
{
    // Taken before the refusal, since the test is about nothing changing: the menu, the names and
    // the registrations must all be as they were.
    const long inUse = RegistrationsInUse();
    host.answers.messageBoxAnswers = {IDNO};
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
            // The menu has to be gone first. With the menu still on the bar the hook would not add
            // one, and there would be no allocation to fail.
            XLAUTOCLOSE();
            ASSERT_EQ(ZantiqMenus(), 0);
            host.ClearAlerts();
            FailAllocation(n, persistent);
            EXPECT_EQ(XLAUTOOPEN(), 1);
            // Read before the next line, because FailAllocation also clears the fired flag.
            bool fired = AllocationFaultFired();
            FailAllocation(0);
            EXPECT_EQ(LiveBlocks(), 0);
            EXPECT_TRUE(host.Alerts().empty());
            EXPECT_EQ(host.OutstandingValues(), 0u);
            // Use counts grow with each trial, since closing does not unregister. Both sides count
            // entries, not uses, and so stay comparable.
            EXPECT_EQ(DefinedNames(), RegistrationsInUse()) << "every accepted entry registered";
            // The loop ends at the first n beyond the hook's last allocation. With one block, n =
            // 1 fires and leaves the menu out, and n = 2 does not fire and the menu appears.
            if (!fired) {
                EXPECT_EQ(ZantiqMenus(), 1);
                EXPECT_GT(n, 1) << "the block was never refused";
                break;
            }
            EXPECT_EQ(ZantiqMenus(), 0);
            // Stops a loop in which the fault would keep firing for ever.
            ASSERT_LT(n, 10);
        }
    }
}

}  // namespace
}  // namespace zantiq::testing
