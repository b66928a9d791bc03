// Running a session script (script.h) in the stand-in host: "zantiq run
// SCRIPT" and the bundled tour, "zantiq demo".  The transcript goes to
// `out`: the narration, each step's outcome, each dialog box as the host
// draws it with what the user does in it, each alert ("alert: TEXT"), each
// message box with its answer, each area a command wrote ("written:
// DATA.CSV!$D$1:$E$3"), each command's answer, the menu bar after a change
// and the add-in's unload.  Mistakes of the script go to `errors` as
// "SCRIPT:LINE: ...".  With `html` the page is written too once the script
// has read, whatever the outcome, and its place told on `out` after the
// transcript.
#pragma once

#include <iosfwd>
#include <string>

namespace zantiq::cli {

// What a script's run ends with.
inline constexpr int kScriptPassed = 0;
inline constexpr int kScriptExpectationFailed = 1;  // an expect step found other values
inline constexpr int kScriptError = 2;  // the script cannot be read, or a step of it cannot run

struct ScriptOptions {
    std::string addin;      // the add-in file "open" loads
    bool strict = false;    // the host refuses what the real host refuses during a call
    std::string kind = "script";  // how messages name the script: "script", "tour"
    bool trace = false;   // the host's callback log on `errors` at the end
    std::string html;     // when not empty, the session as a web page written there (session_page.h)
    std::string output;   // the folder plot writes its charts into; empty: the script's
};

// Reads every step of the script at `path` and, when all of them read,
// runs them in order.  A step that cannot run stops the script.  Files the
// steps name are looked for in the script's folder first (save writes
// there).  Returns one of the codes above.
int RunScript(const std::string& path, const ScriptOptions& options, std::ostream& out, std::ostream& errors);

}  // namespace zantiq::cli
