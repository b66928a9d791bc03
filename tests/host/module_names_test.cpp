// Finding a module's procedures by name: ignoring case, as this host does
// for the old loader's upper-case exports, or exactly, as a case-sensitive
// loader does (the host on Windows).
#include "host.h"

#include <gtest/gtest.h>

namespace zantiq::testing {
namespace {

// The tests compare the addresses of these two and do not call them. Their bodies differ, so a
// linker that merges identical functions has no reason to give them one address.
int Entry() { return 1; }
int OtherEntry() { return 2; }

std::unique_ptr<host::Module> SampleModule()
{
    // Two spellings of one name lead to the same function, so a look-up ignoring case has the same
    // answer whichever it meets first.
    return host::MakeLinkedModule("/addins/SAMPLE.XLL", {{"DIAGONALIZE", reinterpret_cast<void*>(&Entry)},
                                                         {"Diagonalize", reinterpret_cast<void*>(&Entry)},
                                                         {"xlAutoOpen", reinterpret_cast<void*>(&OtherEntry)}});
}

TEST(ModuleNames, ExactLookUpFindsOnlyTheExactName)
{
    std::unique_ptr<host::Module> module = SampleModule();
    struct Case {
        const char* name;
        void* exact;
        void* ignoringCase;
    };
    // The last case is a name cut short by one letter: neither look-up accepts a mere beginning.
    for (const Case& c : {Case{"Diagonalize", reinterpret_cast<void*>(&Entry), reinterpret_cast<void*>(&Entry)},
                          Case{"DIAGONALIZE", reinterpret_cast<void*>(&Entry), reinterpret_cast<void*>(&Entry)},
                          Case{"diagonalize", nullptr, reinterpret_cast<void*>(&Entry)},
                          Case{"XLAUTOOPEN", nullptr, reinterpret_cast<void*>(&OtherEntry)},
                          Case{"xlAutoOpen", reinterpret_cast<void*>(&OtherEntry), reinterpret_cast<void*>(&OtherEntry)},
                          Case{"Diagonaliz", nullptr, nullptr}}) {
        EXPECT_EQ(module->FindExactProc(c.name), c.exact) << c.name;
        EXPECT_EQ(module->FindProc(c.name), c.ignoringCase) << c.name;
    }
    EXPECT_FALSE(module->LoaderRunsEntry()) << "a linked module's entry is the host's to run";
}

TEST(ModuleNames, HostLooksProceduresUpAsItsModeSays)
{
    host::Host host;
    host.LoadLinked(SampleModule());
    // Set after the module is loaded and switched back below without loading again, so the mode
    // has to be read at each look-up.
    host.exactProcedureNames = true;
    EXPECT_EQ(host.Procedure("diagonalize"), nullptr);
    EXPECT_EQ(host.Procedure("xlAutoOpen"), reinterpret_cast<void*>(&OtherEntry));
    host.exactProcedureNames = false;
    EXPECT_EQ(host.Procedure("diagonalize"), reinterpret_cast<void*>(&Entry));
    // After unloading, even a name spelled exactly as exported must answer nullptr.
    host.Unload();
    EXPECT_EQ(host.Procedure("Diagonalize"), nullptr) << "no module, no procedure";
}

}  // namespace
}  // namespace zantiq::testing
