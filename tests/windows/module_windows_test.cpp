// ZANTIQ.XLL as the real host's loader sees it on Windows: loaded with
// LoadLibrary, its entry run by DllMain, every entry found under the exact
// names the host looks up, and the registrations made through them.
#include "host_win32.h"
#include "xll_fixture.h"

#include <algorithm>
#include <cctype>

namespace zantiq::testing {
namespace {

std::string UpperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The host's names of the add-in's hooks.
const std::vector<std::string> kHookNames = {"xlAutoOpen",   "xlAutoClose",    "xlAutoAdd",
                                             "xlAutoRemove", "xlAutoRegister", "xlAddInManagerInfo",
                                             "xlAutoFree"};

win32::HMODULE LoadedXll()
{
    return GetModuleHandleA("ZANTIQ.XLL");
}

TEST_F(XllTest, ModuleIsLoadedByTheSystemLoaderUnderItsFullPath)
{
    EXPECT_TRUE(host.exactProcedureNames) << "the real host looks names up exactly";
    EXPECT_TRUE(host.LoadedModule()->LoaderRunsEntry());
    ASSERT_NE(LoadedXll(), nullptr);
    char path[1024];
    win32::DWORD length = GetModuleFileNameA(LoadedXll(), path, sizeof path);
    EXPECT_EQ(host.LoadedModule()->Path(), std::string(path, length));
    EXPECT_NE(host.LoadedModule()->Path().find(":\\"), std::string::npos) << "a full Windows path";
}

// The host did not call LIBMAIN: had DllMain not run it, the table strings
// would still carry their blank placeholders as length bytes.
TEST_F(XllTest, DllMainRanTheEntryRoutineBeforeTheFirstHook)
{
    ASSERT_EQ(host.Registrations().size(), 17u);
    const host::Registration& diagonalize = host.Registrations()[1];
    EXPECT_EQ(diagonalize.texts, (std::array<std::string, 7>{"Diagonalize", "RK", "Diagonalize", "SymMat", "1",
                                                             "Zantiq Add-In", ""}));
    EXPECT_EQ(host.Registrations()[16].texts[host::Registration::kCategory], "ZANTIQ Add-In");
    host::Value answer = host.Call("Diagonalize", {Matrix(1, 2, {1, 2})});
    ASSERT_TRUE(answer.IsError());
    EXPECT_EQ(answer.error, xlerrNA) << "ErrorResult is set up at start-up";
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"Symmetric matrix must be square"});
}

// Each row whose entry the module has is registered through the exact
// procedure text, an alias of the upper-case entry; the others are refused.
TEST_F(XllTest, EveryRegisteredProcedureResolvesByItsExactNameToItsEntry)
{
    const host::Module& module = *host.LoadedModule();
    ASSERT_EQ(host.Registrations().size(), 17u);
    for (const host::Registration& registration : host.Registrations()) {
        const std::string& procedure = registration.texts[host::Registration::kProcedure];
        SCOPED_TRACE(procedure);
        void* entry = module.FindExactProc(UpperCase(procedure));
        EXPECT_EQ(registration.module, module.Path());
        EXPECT_EQ(registration.accepted, entry != nullptr);
        EXPECT_EQ(GetProcAddress(LoadedXll(), procedure.c_str()), entry);
        EXPECT_EQ(registration.procedure, entry);
    }
    EXPECT_TRUE(host.Registrations()[1].accepted) << "Diagonalize";
}

TEST_F(XllTest, HooksResolveUnderTheHostsNames)
{
    const host::Module& module = *host.LoadedModule();
    for (const std::string& hook : kHookNames) {
        SCOPED_TRACE(hook);
        void* entry = module.FindExactProc(UpperCase(hook));
        EXPECT_EQ(GetProcAddress(LoadedXll(), hook.c_str()), entry);
    }
    for (const char* hook : {"xlAutoOpen", "xlAutoRegister", "xlAutoFree"})
        EXPECT_NE(GetProcAddress(LoadedXll(), hook), nullptr) << hook;
}

// Nothing is exported but the upper-case entries and the host's names of
// them; the internal routines and the imported callback stay out.
TEST_F(XllTest, ExportsAreTheEntriesAndTheirHostNamesOnly)
{
    const host::Module& module = *host.LoadedModule();
    std::vector<std::string> hostNames = kHookNames;
    for (const host::Registration& registration : host.Registrations())
        hostNames.push_back(registration.texts[host::Registration::kProcedure]);
    for (const std::string& name : module.Exports()) {
        SCOPED_TRACE(name);
        std::string upper = UpperCase(name);
        if (name == upper)
            continue;
        EXPECT_NE(std::find(hostNames.begin(), hostNames.end(), name), hostNames.end()) << "an unknown export";
        EXPECT_EQ(module.FindExactProc(name), module.FindExactProc(upper)) << "an alias of its entry";
    }
    for (const char* entry : {"LIBMAIN", "WEP", "XLAUTOOPEN", "XLAUTOREGISTER", "XLAUTOFREE", "DIAGONALIZE"})
        EXPECT_NE(module.FindExactProc(entry), nullptr) << entry;
    EXPECT_EQ(module.FindProc("JacobiEigen"), nullptr);
    EXPECT_EQ(module.FindProc("Excel4v"), nullptr);
    EXPECT_EQ(module.FindProc("DllMain"), nullptr);
}

TEST_F(XllTest, ExportNamesFromThePeImageAlsoServeALookUpIgnoringCase)
{
    const host::Module& module = *host.LoadedModule();
    EXPECT_NE(module.FindProc("diagonalize"), nullptr);
    EXPECT_EQ(module.FindProc("diagonalize"), module.FindExactProc("DIAGONALIZE"));
    EXPECT_EQ(module.FindExactProc("diagonalize"), nullptr);
    EXPECT_EQ(module.FindProc("XlAutoOpen"), module.FindExactProc("xlAutoOpen"));
}

TEST_F(XllTest, RegisterHookFindsTheRowIgnoringCaseAndRegistersTheModuleName)
{
    host::Value answer = host.AutoRegister("diagonalize");
    ASSERT_EQ(answer.kind, host::Value::Kind::Number);
    EXPECT_EQ(answer.number, host.Registrations()[1].id) << "the same identifier again";
    const host::Registration* registration = host.FindRegistration("Diagonalize");
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->module, "ZANTIQ");
    EXPECT_EQ(registration->procedure, GetProcAddress(LoadedXll(), "Diagonalize"));
    host::Value refused = host.AutoRegister("CUSTOMFIT");
    ASSERT_TRUE(refused.IsError());
    EXPECT_EQ(refused.error, xlerrValue);
}

TEST_F(XllTest, ResultsAreHandedBackToTheReleaseHookByItsExactName)
{
    for (int i = 0; i < 3; ++i) {
        host::Value answer = host.Call("Diagonalize", {Matrix(2, 2, {2, 1, 1, 2})});
        ASSERT_TRUE(answer.IsArray());
    }
    EXPECT_TRUE(host.Alerts().empty());
}

TEST(XllLoadWindows, AModuleThatCannotBeLoadedIsReported)
{
    host::Host host;
    std::string error;
    EXPECT_FALSE(host.Load("C:\\nonexistent\\ZANTIQ.XLL", error));
    EXPECT_NE(error.find("C:\\nonexistent\\ZANTIQ.XLL"), std::string::npos) << error;
    EXPECT_FALSE(host.Load(ZANTIQ_EXAMPLES_DIR "/butadiene.csv", error));
    EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
    EXPECT_FALSE(host.Open());
}

// Unloading frees the library (DllMain runs WEP); loading it again runs the
// entry again and the module works as before.
TEST(XllLoadWindows, ModuleCanBeUnloadedAndLoadedAgain)
{
    host::Host host;
    std::string error;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(host.Load(ZANTIQ_XLL_PATH, error)) << error;
        ASSERT_TRUE(host.Open());
        host::Value answer = host.Call("Diagonalize", {host::Value::Number(5)});
        ASSERT_TRUE(answer.IsArray());
        // A 1 x 1 matrix takes no rotation: its eigenvalue is exact.
        EXPECT_EQ(answer.At(1, 0).number, 5.0);
        host.Unload();
        EXPECT_EQ(GetModuleHandleA("ZANTIQ.XLL"), nullptr) << "round " << round;
    }
}

}  // namespace
}  // namespace zantiq::testing
