// The stand-in host on its own, with a small module of test procedures
// linked into the test program as "/addins/TEST.XLL".
#pragma once

#include "host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zantiq::testing {

// What the test module's procedures saw and did; reset before each test.
struct ModuleLog {
    int called = 0;    // worksheet functions called
    int released = 0;  // answers handed to the release hook
    int entries = 0;   // runs of the entry routine
    int exits = 0;     // runs of the exit routine
    int closes = 0;    // runs of the close hook
    int adds = 0;      // runs of the add-in manager's add hook
    int removes = 0;   // and of its remove hook
    // The exit command: the codes of its xlfUnregister calls, and whether the
    // module was still loaded when it returned.
    std::vector<int> exitCodes;
    bool loadedAtExitEnd = false;
    std::vector<std::string> registerRequests;  // names given to the register hook
    // The probe: the host's contexts when it ran, and the code of the one
    // callback it makes (function 0: none).
    std::vector<host::CallContext> contexts;
    int probeFunction = 0;
    int probeCode = -1;
    // The command calls this worksheet function through the host, when set.
    std::string commandCalls;
    // The release hook makes this callback too, when set, and keeps its code.
    int releaseFunction = 0;
    int releaseCode = -1;
    int freeFromReleaseCode = -1;
    // The register hook registers without a type text (which would recurse).
    bool registerHookOmitsTypeText = false;
};
extern ModuleLog Log;

// A counted string the test owns, as a string value.
struct Counted {
    explicit Counted(const std::string& text);
    std::string bytes;
    XLOPER value{};
};

XLOPER NumberValue(double number);
XLOPER IntegerValue(short number);
XLOPER TypedValue(WORD type);  // Missing, Nil: no value

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Registers `procedure` as `function` with `typeText` under `module`;
    // returns the answer.
    XLOPER Register(const std::string& module, const std::string& procedure, const std::string& typeText,
                    const std::string& function, const std::string& macroType = "1");
    // Calls xlfRegister with these argument records; returns the code.
    int RegisterWith(std::vector<XLOPER*> arguments, XLOPER& answer);

    static host::Value Matrix(std::size_t rows, std::size_t columns, std::vector<host::Value> cells)
    {
        return host::Value::Array(rows, columns, std::move(cells));
    }

    host::Host host;
    std::vector<std::string> diagnostics;
};

}  // namespace zantiq::testing
