// The real module ZANTIQ.XLL as the host's loader sees it: what it exports,
// what it imports, and its registrations in the host.
#include "xll_fixture.h"

#include <algorithm>
#include <cctype>

namespace zantiq::testing {
namespace {

// The first loop asserts that the named entries are present; the second goes over the whole export
// list, so an entry added later is held to the same rule without being listed here.
TEST_F(XllTest, ModuleExportsOnlyUpperCaseEntries)
{
    const std::vector<std::string>& exports = host.LoadedModule()->Exports();
    for (const char* entry : {"LIBMAIN", "WEP", "XLAUTOOPEN", "XLAUTOREGISTER", "XLAUTOFREE", "DIAGONALIZE"})
        EXPECT_NE(std::find(exports.begin(), exports.end(), entry), exports.end()) << entry;
    for (const std::string& name : exports) {
        // The parameter is unsigned char because std::isupper is undefined for a negative char. A
        // lower-case letter anywhere fails the name, which also catches a C++ mangled name such as
        // one starting with _Z.
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isupper(c) || std::isdigit(c) || c == '_';
        })) << name << " is exported";
    }
}

TEST_F(XllTest, ProceduresAreFoundIgnoringCase)
{
    const host::Module& module = *host.LoadedModule();
    EXPECT_NE(module.FindProc("Diagonalize"), nullptr);
    EXPECT_EQ(module.FindProc("Diagonalize"), module.FindProc("DIAGONALIZE"));
    EXPECT_NE(module.FindProc("xlAutoOpen"), nullptr);
    EXPECT_EQ(module.FindProc("JacobiEigen"), nullptr) << "internal routines stay hidden";
    EXPECT_EQ(module.FindProc("Excel4v"), nullptr) << "the callback is imported, not exported";
}

TEST_F(XllTest, RegistrationsNameTheModulesFullPath)
{
    // An assertion rather than an expectation, since entry 1 is indexed below; that index also
    // ties the test to the order of registration.
    ASSERT_EQ(host.Registrations().size(), 17u);
    for (const host::Registration& registration : host.Registrations())
        EXPECT_EQ(registration.module, host.LoadedModule()->Path());
    EXPECT_TRUE(host.Registrations()[1].accepted);  // Diagonalize
    EXPECT_EQ(host.Registrations()[1].texts[host::Registration::kFunctionText], "Diagonalize");
}

// Uses TEST, not the fixture, whose SetUp would already have loaded the real module.
TEST(XllLoad, MissingModuleIsReportedNotFatal)
{
    host::Host host;
    std::string error;
    EXPECT_FALSE(host.Load("/nonexistent/ZANTIQ.XLL", error));
    EXPECT_NE(error.find("/nonexistent/ZANTIQ.XLL"), std::string::npos);
    // This file exists but is no library, so the failure comes from its contents rather than its
    // path.
    EXPECT_FALSE(host.Load(ZANTIQ_EXAMPLES_DIR "/butadiene.csv", error));
    EXPECT_NE(error.find("not an ELF"), std::string::npos) << error;
    EXPECT_FALSE(host.Open());
}

}  // namespace
}  // namespace zantiq::testing
