// Registration in the stand-in host: the module a registration may name,
// procedures by name (ignoring case where the loader does) and not by
// ordinal, registration through the register hook when the type text is
// missing, the hidden names with their use counts, xlfRegisterId and
// xlfUnregister, and xlfSetName on the hidden names.
#include "host_fixture.h"

namespace zantiq::testing {
namespace {

using host::Registration;
using host::Value;

TEST_F(HostTest, RegistrationResolvesProceduresIgnoringCase)
{
    XLOPER accepted = Register("/addins/TEST.XLL", "Shape", "RK", "ShapeOf");
    ASSERT_EQ(accepted.xltype, xltypeNum);
    XLOPER again = Register("test", "sHaPe", "RK", "ShapeOf");
    EXPECT_EQ(again.val.num, accepted.val.num) << "same procedure, same identifier";
    XLOPER missing = Register("/addins/TEST.XLL", "Nothing at all", "RK", "Nothing");
    EXPECT_EQ(missing.xltype, xltypeErr);
    EXPECT_EQ(missing.val.err, xlerrValue);
    ASSERT_NE(host.FindRegistration("SHAPEOF"), nullptr);
    EXPECT_EQ(host.FindRegistration("Nothing"), nullptr);
    EXPECT_FALSE(host.Registrations().back().accepted) << "a refused row is kept, refused";
}

// The loaded module by its full path or its file name, with or without the
// extension, ignoring case; no other module, and no name for any module.
TEST_F(HostTest, RegistrationNamesTheLoadedModuleAsTheHostFindsIt)
{
    struct Case {
        const char* module;
        bool accepted;
    };
    const Case cases[] = {
        {"/addins/TEST.XLL", true}, {"/ADDINS/test.xll", true}, {"\\addins\\TEST.XLL", true},
        {"TEST.XLL", true},         {"test", true},             {"Test.Xll", true},
        {"ZANTIQ", false},          {"/elsewhere/TEST.XLL", false}, {"addins/TEST.XLL", false},
        {"TEST.DLL", false},        {"TES", false},             {"", false},
    };
    for (const Case& c : cases) {
        XLOPER answer = Register(c.module, "SHAPE", "RK", "ShapeOf");
        EXPECT_EQ(answer.xltype, c.accepted ? xltypeNum : xltypeErr) << '"' << c.module << '"';
        EXPECT_EQ(host.NamesLoadedModule(c.module), c.accepted) << '"' << c.module << '"';
    }
}

// Without a type text the host asks the module's register hook, which
// registers the procedure completely; the answer is the hook's answer, and
// the complete registration stays as it was.
TEST_F(HostTest, MissingTypeTextHasTheRegisterHookRegister)
{
    XLOPER first = Register("TEST", "SHAPE", "RK", "ShapeOf");
    ASSERT_EQ(first.xltype, xltypeNum);
    Counted module("TEST"), procedure("Shape"), empty("");
    XLOPER missing = TypedValue(xltypeMissing);
    const std::vector<std::vector<XLOPER*>> forms = {
        {&module.value, &procedure.value},
        {&module.value, &procedure.value, &missing},
        {&module.value, &procedure.value, &empty.value, &empty.value, &empty.value},
    };
    for (const std::vector<XLOPER*>& form : forms) {
        XLOPER answer{};
        ASSERT_EQ(RegisterWith(form, answer), xlretSuccess);
        ASSERT_EQ(answer.xltype, xltypeNum) << form.size() << " arguments";
        EXPECT_EQ(answer.val.num, first.val.num);
        const Registration* registration = host.FindRegistration("ShapeOf");
        ASSERT_NE(registration, nullptr) << "the function did not disappear";
        EXPECT_EQ(registration->texts[Registration::kTypeText], "RK");
        EXPECT_EQ(registration->texts[Registration::kArgumentText], "Data");
    }
    EXPECT_EQ(Log.registerRequests, (std::vector<std::string>{"Shape", "Shape", "Shape"}));
    EXPECT_EQ(host.FindRegistration("ShapeOf")->useCount, 4);

    // A procedure the hook does not know, and another module: #VALUE!.
    Counted unknown("WORDS"), other("OTHER");
    for (std::vector<XLOPER*> form : {std::vector<XLOPER*>{&module.value, &unknown.value},
                                      std::vector<XLOPER*>{&other.value, &procedure.value}}) {
        XLOPER answer{};
        ASSERT_EQ(RegisterWith(form, answer), xlretSuccess);
        EXPECT_EQ(answer.xltype, xltypeErr);
        EXPECT_EQ(answer.val.err, xlerrValue);
    }
    EXPECT_EQ(Log.registerRequests.size(), 4u) << "no hook call for another module";
}

TEST_F(HostTest, ARegisterHookThatOmitsTheTypeTextIsNotCalledAgain)
{
    Log.registerHookOmitsTypeText = true;
    Value answer = host.AutoRegister("Probe");
    EXPECT_EQ(answer, Value::Error(xlerrValue));
    EXPECT_EQ(Log.registerRequests.size(), 1u);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find("calls it again"), std::string::npos) << diagnostics[0];
    EXPECT_TRUE(host.Contexts().empty());
}

TEST_F(HostTest, OrdinalsNumbersAndMalformedTexts)
{
    Counted module("TEST"), procedure("PROBE"), type("RK"), function("Probe"), empty("");
    XLOPER ordinal = NumberValue(3);
    XLOPER macroType = NumberValue(1);
    XLOPER category = IntegerValue(4);
    XLOPER command = IntegerValue(2);
    XLOPER flag = TypedValue(xltypeBool);

    XLOPER answer{};
    ASSERT_EQ(RegisterWith({&module.value, &ordinal, &type.value, &function.value}, answer), xlretSuccess);
    EXPECT_EQ(answer.xltype, xltypeErr) << "this host reads no ordinal table";
    EXPECT_NE(diagnostics.back().find("ordinal"), std::string::npos);

    ASSERT_EQ(RegisterWith({&module.value, &procedure.value, &type.value, &function.value, &empty.value, &macroType,
                            &category},
                           answer),
              xlretSuccess);
    ASSERT_EQ(answer.xltype, xltypeNum) << "macro type and category as numbers";
    const Registration* registration = host.FindRegistration("Probe");
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->texts[Registration::kMacroType], "1");
    EXPECT_EQ(registration->texts[Registration::kCategory], "4");
    EXPECT_EQ(registration->macroType, 1);

    Counted commandName("Command"), commandProcedure("COMMAND"), commandType("A");
    ASSERT_EQ(RegisterWith({&module.value, &commandProcedure.value, &commandType.value, &commandName.value,
                            &empty.value, &command},
                           answer),
              xlretSuccess);
    EXPECT_EQ(host.FindRegistration("Command")->macroType, 2);

    // A function text, shortcut or help that is not text; a macro type that
    // is neither 0, 1 nor 2.
    EXPECT_EQ(RegisterWith({&module.value, &procedure.value, &type.value, &macroType}, answer), xlretInvXloper);
    EXPECT_EQ(RegisterWith({&module.value, &procedure.value, &type.value, &function.value, &empty.value,
                            &macroType, &empty.value, &empty.value, &flag},
                           answer),
              xlretInvXloper);
    XLOPER five = NumberValue(5);
    ASSERT_EQ(RegisterWith({&module.value, &procedure.value, &type.value, &function.value, &empty.value, &five},
                           answer),
              xlretSuccess);
    EXPECT_EQ(answer.xltype, xltypeErr);
}

// Each registration defines its function text as a hidden name whose value
// is the identifier; the use count grows with each registration and falls
// with each xlfUnregister of the identifier.
TEST_F(HostTest, NamesUseCountsAndUnregistering)
{
    double id = Register("TEST", "SHAPE", "RK", "ShapeOf").val.num;
    Register("TEST", "SHAPE", "RK", "ShapeOf");
    const host::HiddenName* name = host.FindName("shapeof");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->registerId, id);
    EXPECT_EQ(host.FindRegistration("ShapeOf")->useCount, 2);

    // xlfRegisterId answers the identifier without registering again.
    Counted module("TEST.XLL"), procedure("SHAPE");
    XLOPER* byName[] = {&module.value, &procedure.value};
    XLOPER answer{};
    ASSERT_EQ(Excel4v(xlfRegisterId, &answer, 2, byName), xlretSuccess);
    EXPECT_EQ(answer.val.num, id);
    EXPECT_EQ(host.FindRegistration("ShapeOf")->useCount, 2);
    EXPECT_EQ(Excel4v(xlfRegisterId, &answer, 1, byName), xlretInvCount);

    XLOPER identifier = NumberValue(id);
    XLOPER* byId[] = {&identifier};
    for (bool expected : {true, true, false}) {
        ASSERT_EQ(Excel4v(xlfUnregister, &answer, 1, byId), xlretSuccess);
        ASSERT_EQ(answer.xltype, xltypeBool);
        EXPECT_EQ(answer.val.xbool, expected ? 1 : 0);
    }
    EXPECT_FALSE(host.ModuleInUse());
    EXPECT_EQ(host.FindRegistration("ShapeOf"), nullptr);
    EXPECT_NE(host.FindName("ShapeOf"), nullptr) << "unregistering leaves the hidden name";
    EXPECT_EQ(host.Call("ShapeOf", {Value::Number(1)}), Value::Error(xlerrName));

    // Asked for again, it is registered again (through the register hook, as
    // no type text is given), under the same identifier.
    ASSERT_EQ(Excel4v(xlfRegisterId, &answer, 2, byName), xlretSuccess);
    EXPECT_EQ(answer.val.num, id);
    EXPECT_EQ(host.FindRegistration("ShapeOf")->useCount, 1);
    EXPECT_EQ(Log.registerRequests, std::vector<std::string>{"SHAPE"});

    // By module: every registration out of use at once, and the close hook.
    Register("TEST", "PROBE", "RK", "Probe");
    XLOPER* byModule[] = {&module.value};
    ASSERT_EQ(Excel4v(xlfUnregister, &answer, 1, byModule), xlretSuccess);
    EXPECT_EQ(answer.val.xbool, 1);
    EXPECT_FALSE(host.ModuleInUse());
    EXPECT_EQ(Log.closes, 1);
    Counted other("OTHER");
    XLOPER* otherModule[] = {&other.value};
    ASSERT_EQ(Excel4v(xlfUnregister, &answer, 1, otherModule), xlretSuccess);
    EXPECT_EQ(answer.xltype, xltypeErr);
}

// xlfSetName with a name alone deletes the hidden name, so that the
// function text finds its registration no more (the registration stays in
// use and defines it again when made again); deleting a name that is not
// defined answers TRUE too.  With a number it defines the name.
TEST_F(HostTest, SetNameDeletesAndDefinesHiddenNames)
{
    double id = Register("TEST", "SHAPE", "RK", "ShapeOf").val.num;
    Counted shapeOf("SHAPEOF"), limit("Limit"), empty(""), text("five");
    XLOPER five = NumberValue(5);
    XLOPER flag = TypedValue(xltypeBool);
    struct Case {
        const char* what;
        std::vector<XLOPER*> arguments;
        int code;
        WORD type;  // of the answer
    };
    const Case cases[] = {
        {"delete a registration's name", {&shapeOf.value}, xlretSuccess, xltypeBool},
        {"delete it again", {&shapeOf.value}, xlretSuccess, xltypeBool},
        {"delete it, the value missing", {&shapeOf.value, nullptr}, xlretSuccess, xltypeBool},
        {"define a name", {&limit.value, &five}, xlretSuccess, xltypeBool},
        {"a text value", {&limit.value, &text.value}, xlretSuccess, xltypeErr},
        {"a name that is not a text", {&five}, xlretSuccess, xltypeErr},
        {"an empty name", {&empty.value}, xlretSuccess, xltypeErr},
        {"no name", {}, xlretInvCount, xltypeErr},
        {"three arguments", {&limit.value, &five, &flag}, xlretInvCount, xltypeErr},
    };
    for (const Case& c : cases) {
        std::vector<XLOPER*> arguments = c.arguments;
        XLOPER answer{};
        EXPECT_EQ(Excel4v(xlfSetName, &answer, static_cast<int>(arguments.size()), arguments.data()), c.code)
            << c.what;
        EXPECT_EQ(answer.xltype, c.type) << c.what;
        if (c.type == xltypeBool) {
            EXPECT_EQ(answer.val.xbool, 1) << c.what;
        } else {
            EXPECT_EQ(answer.val.err, xlerrValue) << c.what;
        }
    }
    EXPECT_EQ(host.FindName("ShapeOf"), nullptr);
    EXPECT_EQ(host.FindRegistration("ShapeOf"), nullptr);
    EXPECT_EQ(host.Call("ShapeOf", {Value::Number(1)}), Value::Error(xlerrName));
    ASSERT_NE(host.FindName("LIMIT"), nullptr);
    EXPECT_EQ(host.FindName("LIMIT")->registerId, 5.0);
    EXPECT_EQ(host.Registrations().front().useCount, 1) << "the registration stays in use";

    Register("TEST", "SHAPE", "RK", "ShapeOf");
    ASSERT_NE(host.FindName("ShapeOf"), nullptr);
    EXPECT_EQ(host.FindName("ShapeOf")->registerId, id);
    EXPECT_EQ(host.Call("ShapeOf", {Matrix(1, 1, {Value::Number(2)})}).kind, Value::Kind::Array);
}

}  // namespace
}  // namespace zantiq::testing
