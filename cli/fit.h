// "zantiq fit": a custom fit of a formula to the points of a CSV file, run
// the way a user runs the Custom Fit command: the add-in opened, the data
// document DATA.CSV (x and y in columns A and B, the start values, upper
// and lower bounds in three rows from D1), the formula as the macro "Model"
// of the macro sheet MODELS.XLM, the name CustomFitMacro defined in the
// data document, and fCustomFit run with its dialog box confirmed.  The
// output range (from D5) is read back and printed, one item a line:
//
//   p1 = VALUE +- SE
//   eigenvalues: E1, E2, ...
//   scale factors: S1, S2, ...
//   sum of squares: SS
//   iterations: K
//   model calls: M
//   outcome: converged after K iterations  (or how it ended otherwise)
//
// A statistic the fit could not compute (#N/A in its cell) prints as n/a.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace zantiq::cli {

// What a fit ends with.
inline constexpr int kFitResult = 0;  // a result, converged
inline constexpr int kFitNoResult = 1;  // the add-in answered #N/A, or wrote nothing
inline constexpr int kFitUsage = 2;     // bad arguments, a file that cannot be read, the add-in not opened
inline constexpr int kFitNotConverged = 3;  // a result of a fit that did not converge (limit, stuck, unusable, cancelled)

// How the status bar's progress is shown on standard error while the fit runs.
enum class FitProgress {
    None,      // not at all
    InPlace,   // one line rewritten in place (a terminal)
    Lines,     // each text on its own line
};

struct FitOptions {
    std::string addin;
    bool strict = false;
    FitProgress progress = FitProgress::None;
    bool trace = false;  // the host's callback log on `errors` at the end
    std::string data;                // DATA.csv
    std::string formula;             // in i, x and p1..pN
    std::vector<std::string> lists;  // START, or START UPPER LOWER
    std::string plot;                // FILE.svg for the fit's chart, or empty
};

// The iterations a converged fit ran.  The fit tells them nowhere but in
// its progress texts: the add-in is a module whose records the CLI cannot
// read, its output holds no count, and it shows an alert (with its count)
// only for an ending that is not convergence.  It shows a progress text
// after each trial, "Iteration: K  Sum of Squares: S", K the iteration the
// trial belongs to; an iteration whose first trials are rejected shows K
// several times, so a count of the texts would count trials, and the model's
// calls through xlUDF and the status checks do not mark where an iteration
// begins either.  So the count is the K of the last progress text the fit
// showed, taken from each text as the host shows it (its status observer),
// read in the fit's own format; none when the fit showed none (its status
// display skipped).
class IterationCount {
public:
    // Takes one text of the status bar (none: the host's own text).
    void Note(const std::optional<std::string>& text);
    const std::optional<long>& Last() const { return last_; }

private:
    std::optional<long> last_;
};

// A comma-separated list of numbers ("500,1e-4"); false with `problem` set.
bool ParseNumberList(const std::string& text, std::vector<double>& numbers, std::string& problem);

// Runs the fit; the result goes to `out`, alerts, progress and problems to
// `errors`.  Returns one of the codes above.
int RunFit(const FitOptions& options, std::ostream& out, std::ostream& errors);

}  // namespace zantiq::cli
