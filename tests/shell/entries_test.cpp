// The one list of exported entries agrees with the registration table: an
// entry that a row registers carries that row's procedure text among its
// host names, and every host name is a hook or a registered procedure.
#include "shell.h"
#include "addin_fixture.h"

#include <cctype>
#include <set>
#include <sstream>

namespace zantiq::testing {
namespace {

struct ListedEntry {
    std::string entry;
    std::set<std::string> hostNames;
};

std::vector<ListedEntry> ListedEntries()
{
    std::vector<ListedEntry> listed;
    auto add = [&](const char* entry, const char* names) {
        ListedEntry item{entry, {}};
        std::istringstream words(names);
        for (std::string name; words >> name;)
            item.hostNames.insert(name);
        listed.push_back(item);
    };
#define ZANTIQ_ENTRY(entry, result, parameters, names) add(#entry, names);
#include "entries.inc"
#undef ZANTIQ_ENTRY
    return listed;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(EntryListTest, AgreesWithTheRegistrationTable)
{
    std::vector<ListedEntry> listed = ListedEntries();
    const std::set<std::string> hooks = {"xlAutoOpen",   "xlAutoClose",        "xlAutoAdd", "xlAutoRemove",
                                         "xlAutoRegister", "xlAddInManagerInfo", "xlAutoFree"};
    std::set<std::string> procedures;
    for (unsigned row = 0; row < shell::kRegistrationRows; ++row) {
        const char* cell = bridge::TableCell(shell::RegistrationTable, row, shell::kProcedure);
        procedures.insert(cell + 1);  // the text behind the placeholder or length byte
    }
    for (const std::string& procedure : procedures) {
        for (const ListedEntry& item : listed) {
            if (item.entry == Upper(procedure)) {
                EXPECT_TRUE(item.hostNames.count(procedure)) << item.entry << " lacks the host name " << procedure;
            }
        }
    }
    std::set<std::string> entries;
    for (const ListedEntry& item : listed) {
        EXPECT_TRUE(entries.insert(item.entry).second) << item.entry << " is listed twice";
        for (const std::string& name : item.hostNames) {
            EXPECT_EQ(Upper(name), item.entry) << "a host name of " << item.entry;
            EXPECT_TRUE(hooks.count(name) || procedures.count(name)) << name << " is neither a hook nor registered";
        }
    }
}

}  // namespace
}  // namespace zantiq::testing
