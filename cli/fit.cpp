#include "fit.h"

#include "cells.h"
#include "chart.h"
#include "function_charts.h"
#include "macros.h"
#include "script.h"
#include "session.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <exception>
#include <optional>
#include <ostream>
#include <string_view>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace zantiq::cli {

namespace {

constexpr const char* kMacroSheet = "MODELS.XLM";
constexpr const char* kMacroName = "Model";
constexpr const char* kCommand = "fCustomFit";
// Where the command's ranges go: the parameters' three rows from D1 and the
// output from D5, beside the data in columns A and B.
constexpr std::size_t kParameterColumn = 3;
constexpr std::size_t kOutputRow = 4;
// The rows of the Custom Fitting box whose edit boxes take the ranges.
constexpr int kDataItem = 3;
constexpr int kParametersItem = 5;
constexpr int kOutputItem = 7;
// Without bounds each parameter lies strictly between these.
constexpr double kWideUpper = 1e300;
constexpr double kWideLower = -1e300;

const char* const kListNames[] = {"START", "UPPER", "LOWER"};

std::string CellReference(std::size_t row, std::size_t column)
{
    return ColumnLetters(column) + std::to_string(row + 1);
}

// The document's name: the file's name in upper case when the host takes
// it (references can name it, its texts fit), else DATA.CSV.
std::string DataDocumentName(const std::string& file)
{
    std::string name = DocumentNameOf(file);
    if (!host::DocumentNameProblem(name).empty())
        return "DATA.CSV";
    return name;
}

std::string CellText(const host::Value& cell)
{
    if (cell.kind == host::Value::Kind::Number)
        return FormatNumber(cell.number);
    if (cell.kind == host::Value::Kind::Error)
        return host::ErrorName(cell.error);
    return TypedText(cell);
}

// The points of the CSV file: two columns of numbers, a first row of texts
// taken as headings.  False after printing why.
bool ReadPoints(const std::string& path, std::vector<double>& x, std::vector<double>& y, std::ostream& errors)
{
    host::Value cells;
    std::string error;
    if (!ReadCsvFile(path, cells, error)) {
        errors << "zantiq: " << error << '\n';
        return false;
    }
    if (!cells.IsArray())
        cells = host::Value::Array(1, 1, {cells});
    if (cells.columns != 2) {
        errors << "zantiq: " << path << " has " << cells.columns << (cells.columns == 1 ? " column" : " columns")
               << ", not two (x, then y)\n";
        return false;
    }
    bool headings = cells.At(0, 0).kind == host::Value::Kind::Text && cells.At(0, 1).kind == host::Value::Kind::Text;
    for (std::size_t r = headings ? 1 : 0; r < cells.rows; ++r) {
        for (std::size_t c = 0; c < 2; ++c) {
            const host::Value& cell = cells.At(r, c);
            if (cell.kind != host::Value::Kind::Number) {
                errors << "zantiq: " << path << ": line " << r + 1 << ": the " << (c == 0 ? "x" : "y")
                       << " value is " << TypedText(cell) << ", not a number\n";
                return false;
            }
        }
        x.push_back(cells.At(r, 0).number);
        y.push_back(cells.At(r, 1).number);
    }
    if (x.empty()) {
        errors << "zantiq: " << path << " holds headings and no data points\n";
        return false;
    }
    return true;
}

// Shows each text of the status bar on standard error as it changes.
class ProgressDisplay {
public:
    ProgressDisplay(FitProgress mode, std::ostream& errors) : mode_(mode), errors_(errors) {}

    void Show(const std::optional<std::string>& text)
    {
        if (mode_ == FitProgress::Lines && text) {
            errors_ << *text << '\n';
        } else if (mode_ == FitProgress::InPlace) {
            Clear();
            if (text) {
                errors_ << '\r' << *text << std::flush;
                shown_ = true;
            }
        }
    }

    // Takes the line rewritten in place away, before other lines or at the end.
    void Clear()
    {
        if (shown_)
            errors_ << "\r\x1b[K" << std::flush;
        shown_ = false;
    }

private:
    FitProgress mode_;
    std::ostream& errors_;
    bool shown_ = false;
};

// How the add-in tells a fit's ending that is not convergence: the leading
// words of its alert after the output, the outcome printed, and where the
// alert's text holds the count of iterations ("" when it names none; the
// limit's alert holds the count in its text).
struct EndingAlert {
    const char* leading;
    const char* also;  // words further on that tell this ending, or none
    const char* outcome;
    const char* countAfter;
};
const EndingAlert kEndingAlerts[] = {
    {"The fit did not converge: it stopped at its limit of ", nullptr, "not converged: iteration limit 50 reached",
     "its limit of "},
    {"The fit stopped at iteration ", "no step lowered the sum", "not converged: no step lowered the sum at iteration ",
     "iteration "},
    {"The fit stopped at iteration ", nullptr, "not converged: unusable system at iteration ", "iteration "},
    {"The fit was cancelled at iteration ", nullptr, "cancelled at iteration ", "iteration "},
};

// The whole number at the start of `text`, or -1.
long LeadingCount(const std::string& text)
{
    std::size_t end = text.find_first_not_of("0123456789");
    if (end == 0 || end == std::string::npos || end > 9)
        return -1;
    return std::stol(text.substr(0, end));
}

// The ending an alert tells, with its count of iterations; false for any
// other alert.
bool ReadEndingAlert(const std::string& text, std::string& outcome, long& iterations)
{
    for (const EndingAlert& ending : kEndingAlerts) {
        if (text.rfind(ending.leading, 0) != 0)
            continue;
        if (ending.also != nullptr && text.find(ending.also) == std::string::npos)
            continue;
        std::size_t at = text.find(ending.countAfter);
        long count = at == std::string::npos ? -1 : LeadingCount(text.substr(at + std::strlen(ending.countAfter)));
        if (count < 0)
            continue;
        iterations = count;
        outcome = ending.outcome;
        // The outcomes that end with "iteration " take the count.
        if (outcome.back() == ' ')
            outcome += std::to_string(count);
        return true;
    }
    return false;
}

// Ctrl-C during a fit is the user's break key: its handler only sets this
// flag, which the host's xlAbort takes as a pressed break (Host::answers.breakKey)
// and the question on the terminal as a second press.
volatile std::sig_atomic_t Interrupted = 0;

extern "C" void OnInterrupt(int)
{
    Interrupted = 1;
#if defined(_WIN32)
    std::signal(SIGINT, OnInterrupt);  // the handler is reset at each signal there
#endif
}

// The handler of Ctrl-C for as long as the fit runs, the one before it
// put back afterwards.
class InterruptHandler {
public:
    InterruptHandler()
    {
        Interrupted = 0;
#if defined(_WIN32)
        previous_ = std::signal(SIGINT, OnInterrupt);
#else
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;  // writes to a pipe go on after a Ctrl-C
        sigaction(SIGINT, &action, &previous_);
#endif
    }
    ~InterruptHandler()
    {
#if defined(_WIN32)
        std::signal(SIGINT, previous_);
#else
        sigaction(SIGINT, &previous_, nullptr);
#endif
        Interrupted = 0;
    }
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;

private:
#if defined(_WIN32)
    void (*previous_)(int) = nullptr;
#else
    struct sigaction previous_ {};
#endif
};

// The add-in's OK/Cancel question after a break, asked on the terminal:
// true for OK.  Without a terminal, or when the terminal goes away, the
// break counts as confirmed; so does a second Ctrl-C while it is asked.
// Enter alone is OK, the question's first button.
bool AskOnTerminal(const std::string& question)
{
#if defined(_WIN32)
    (void)question;
    return true;
#else
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return true;
    auto say = [terminal](const std::string& text) {
        ssize_t written = write(terminal, text.data(), text.size());
        (void)written;
    };
    // Ctrl-C stays blocked but while the wait lasts (ppoll unblocks it
    // atomically), so a press between the check and the wait cannot be
    // missed and leave the wait for ever.
    sigset_t interrupt, original;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &interrupt, &original);
    sigset_t unblocked = original;
    sigdelset(&unblocked, SIGINT);
    const std::string prompt = question + " [OK/Cancel] ";
    say("\n" + prompt);
    std::string line;
    bool answer = true;
    while (true) {
        pollfd ready{terminal, POLLIN, 0};
        int polled = Interrupted != 0 ? 0 : ppoll(&ready, 1, nullptr, &unblocked);
        if (Interrupted != 0) {
            Interrupted = 0;
            say("\n");
            break;
        }
        if (polled < 0 && errno == EINTR)
            continue;
        char c = 0;
        if (polled < 0 || read(terminal, &c, 1) != 1)
            break;
        if (c != '\n') {
            line.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            continue;
        }
        std::size_t first = line.find_first_not_of(" \t\r");
        char word = first == std::string::npos ? 'o' : line[first];
        if (word == 'o' || word == 'y')
            break;
        if (word == 'c' || word == 'n') {
            answer = false;
            break;
        }
        line.clear();
        say(prompt);
    }
    sigprocmask(SIG_SETMASK, &original, nullptr);
    close(terminal);
    return answer;
#endif
}

// What the command line gives the fit, read: the lists of numbers (start,
// upper, lower) and the points.
struct FitInputs {
    std::vector<std::vector<double>> lists;
    std::vector<double> x;
    std::vector<double> y;
};

// The fit laid out on the host's workbook, as the user lays it out before
// running Custom Fit.
struct FitLayout {
    host::Macro* macro = nullptr;
    host::Document* data = nullptr;
    std::size_t parameters = 0;
    std::string dataRange;
    std::string parameterRange;
    std::string outputCell;
};

// How the custom fit ended: no ending alert (then it converged after the
// iterations its progress showed), or the ending the add-in told.
struct FitRun {
    IterationCount iterations;
    std::string outcome;         // the ending told, when it did not converge
    long endingIterations = -1;  // its count of iterations, -1 when converged
};

// The lists and the points; false after printing why not.
bool ReadFitInputs(const FitOptions& options, FitInputs& inputs, std::ostream& errors)
{
    if (options.lists.size() != 1 && options.lists.size() != 3) {
        errors << "zantiq: fit takes START, or START UPPER LOWER (UPPER without LOWER is no list of bounds)\n";
        return false;
    }
    inputs.lists.resize(options.lists.size());
    for (std::size_t k = 0; k < inputs.lists.size(); ++k) {
        std::string problem;
        if (!ParseNumberList(options.lists[k], inputs.lists[k], problem)) {
            errors << "zantiq: " << kListNames[k] << ": " << problem << '\n';
            return false;
        }
    }
    return ReadPoints(options.data, inputs.x, inputs.y, errors);
}

// The formula as the macro Model of MODELS.XLM, then the data document,
// active: x and y, the parameters' three rows (wide bounds without any),
// the name CustomFitMacro.  False after printing why not.
bool LayOutFit(host::Host& host, const FitOptions& options, FitInputs& inputs, FitLayout& layout,
               std::ostream& errors)
{
    host::Document& sheet = host.workbook.OpenMacroSheet(kMacroSheet);
    try {
        layout.macro = &sheet.AddFormulaMacro(kMacroName, options.formula);
    } catch (const std::exception& refusal) {
        errors << "zantiq: " << refusal.what() << '\n';
        return false;
    }
    std::size_t parameters = ParametersUsed(*layout.macro->compiled);
    if (parameters == 0) {
        errors << "zantiq: the formula uses no parameter p1..pN\n";
        return false;
    }
    std::vector<std::vector<double>>& lists = inputs.lists;
    for (std::size_t k = 0; k < lists.size(); ++k) {
        if (lists[k].size() != parameters) {
            errors << "zantiq: " << kListNames[k] << " has " << lists[k].size()
                   << (lists[k].size() == 1 ? " number" : " numbers") << ", the formula's parameters are p1..p"
                   << parameters << '\n';
            return false;
        }
    }
    if (kParameterColumn + parameters > host::kSheetColumns) {
        errors << "zantiq: at most " << host::kSheetColumns - kParameterColumn
               << " parameters fit on the sheet beside the data\n";
        return false;
    }
    if (lists.size() == 1) {
        lists.emplace_back(parameters, kWideUpper);
        lists.emplace_back(parameters, kWideLower);
    }

    host::Document& data = host.workbook.Open(DataDocumentName(options.data));
    for (std::size_t r = 0; r < inputs.x.size(); ++r) {
        data.SetCell(r, 0, host::Value::Number(inputs.x[r]));
        data.SetCell(r, 1, host::Value::Number(inputs.y[r]));
    }
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t j = 0; j < parameters; ++j)
            data.SetCell(k, kParameterColumn + j, host::Value::Number(lists[k][j]));
    data.DefineName("CustomFitMacro", std::string("=\"") + kMacroSheet + "!" + kMacroName + "\"");
    layout.data = &data;
    layout.parameters = parameters;
    layout.dataRange = "A1:" + CellReference(inputs.x.size() - 1, 1);
    layout.parameterRange =
        CellReference(0, kParameterColumn) + ":" + CellReference(2, kParameterColumn + parameters - 1);
    layout.outputCell = CellReference(kOutputRow, kParameterColumn);
    return true;
}

// The add-in opened and fCustomFit run with its box confirmed on the
// layout's ranges: the progress shown, the alerts on `errors`, Ctrl-C the
// break key with its question on the terminal.  False after printing why
// the command could not be run.
bool RunCustomFit(host::Host& host, const FitOptions& options, const FitLayout& layout, FitRun& run,
                  std::ostream& errors)
{
    if (!OpenAddin(host, options.addin, errors))
        return false;
    const host::Registration* registration = host.FindRegistration(kCommand);
    if (registration == nullptr || registration->macroType != 2) {
        errors << "zantiq: no command is registered as " << kCommand << '\n';
        return false;
    }
    ProgressDisplay progress(options.progress, errors);
    host.observers.onStatus = [&](const std::optional<std::string>& text) {
        run.iterations.Note(text);
        progress.Show(text);
    };
    // The ending the add-in told after the output, if any: then the fit did
    // not converge, and the alert holds the count of iterations the method
    // ran (which the last status text may not show).
    host.observers.onAlert = [&](const host::Alert& alert) {
        progress.Clear();
        errors << "alert: " << alert.text << '\n';
        ReadEndingAlert(alert.text, run.outcome, run.endingIterations);
    };
    // Ctrl-C breaks the fit; its question is asked on the terminal.
    InterruptHandler interrupts;
    host.answers.breakKey = &Interrupted;
    host.answers.askAlert = [&](const host::Alert& alert) {
        progress.Clear();
        return AskOnTerminal(alert.text);
    };
    host.answers.dialogActions.push_back(host::DialogAction{true,
                                                            {{kDataItem, layout.dataRange},
                                                             {kParametersItem, layout.parameterRange},
                                                             {kOutputItem, layout.outputCell}}});
    host.RunCommand(kCommand);
    // Nothing told after the command reaches the display, which ends here.
    host.answers.breakKey = nullptr;
    host.answers.askAlert = nullptr;
    host.observers = {};
    progress.Clear();
    return true;
}

// The output's statistic of parameter j in row `row` (0 the value, 1 its
// standard error, 2 the eigenvalue, 3 the scale factor).
host::Value Statistic(const FitLayout& layout, std::size_t row, std::size_t j)
{
    return layout.data->Cell(kOutputRow + row, kParameterColumn + 1 + j);
}

// A statistic as printed: n/a for one the fit could not compute (#N/A in its cell).
std::string StatisticText(const FitLayout& layout, std::size_t row, std::size_t j)
{
    const host::Value cell = Statistic(layout, row, j);
    return cell.kind == host::Value::Kind::Error && cell.error == xlerrNA ? std::string("n/a") : CellText(cell);
}

// How the fit ended, as the outcome line tells it.
std::string OutcomeText(const FitRun& run)
{
    if (run.endingIterations >= 0)
        return run.outcome;
    // A converged fit whose progress was never shown ran a count it did not tell.
    std::optional<long> iterations = run.iterations.Last();
    return iterations ? "converged after " + std::to_string(*iterations) + " iterations" : std::string("converged");
}

// The output read back and printed: the fitted curve in its first column,
// the parameters, standard errors, eigenvalues and scale factors in its
// first four rows; then the sum, the iterations and how the fit ended.
int PrintFit(const host::Host& host, const FitInputs& inputs, const FitLayout& layout, const FitRun& run,
             std::ostream& out, std::ostream& errors)
{
    const host::Document& data = *layout.data;
    const host::Value& corner = data.Cell(kOutputRow, kParameterColumn);
    if (corner.kind != host::Value::Kind::Number) {
        if (host.Alerts().empty())
            errors << "zantiq: the fit gave no result\n";
        return kFitNoResult;
    }
    auto statistic = [&](std::size_t row, std::size_t j) { return Statistic(layout, row, j); };
    auto statisticText = [&](std::size_t row, std::size_t j) { return StatisticText(layout, row, j); };
    for (std::size_t j = 0; j < layout.parameters; ++j)
        out << 'p' << j + 1 << " = " << CellText(statistic(0, j)) << " +- " << statisticText(1, j) << '\n';
    const char* rows[] = {"eigenvalues: ", "scale factors: "};
    for (std::size_t k = 0; k < 2; ++k) {
        out << rows[k];
        for (std::size_t j = 0; j < layout.parameters; ++j)
            out << (j == 0 ? "" : ", ") << statisticText(2 + k, j);
        out << '\n';
    }
    double sum = 0.0;
    for (std::size_t r = 0; r < inputs.x.size(); ++r) {
        const double residual = NumberOf(data.Cell(kOutputRow + r, kParameterColumn)) - inputs.y[r];
        sum += residual * residual;
    }
    out << "sum of squares: " << FormatNumber(sum) << '\n';
    const bool converged = run.endingIterations < 0;
    std::optional<long> iterations = converged ? run.iterations.Last() : std::optional<long>(run.endingIterations);
    std::string count = iterations ? std::to_string(*iterations) : std::string("not shown");
    out << "iterations: " << count << '\n';
    out << "model calls: " << layout.macro->calls << '\n';
    out << "outcome: " << OutcomeText(run) << '\n';
    return converged ? kFitResult : kFitNotConverged;
}

// The model on a fine grid across the points, at the fitted parameters:
// the formula compiled apart from the fit's macro, whose parameter slots the
// host keeps, `i` the index of the point nearest each x.
void ModelOnGrid(const std::string& formula, const FitLayout& layout, FitPicture& picture)
{
    std::shared_ptr<host::CompiledFormula> model = host::CompileFormula(kMacroName, formula);
    for (std::size_t j = 0; j < layout.parameters; ++j) {
        *host::ParameterSlot(*model, j + 1) = NumberOf(Statistic(layout, 0, j));
    }
    double low = *std::min_element(picture.x.begin(), picture.x.end());
    double high = *std::max_element(picture.x.begin(), picture.x.end());
    picture.gridX = FineGrid(low, high, kGridPoints);
    for (double at : picture.gridX) {
        std::size_t nearest = 0;
        for (std::size_t k = 1; k < picture.x.size(); ++k)
            if (std::fabs(picture.x[k] - at) < std::fabs(picture.x[nearest] - at))
                nearest = k;
        picture.gridY.push_back(host::EvaluateFormula(*model, static_cast<double>(nearest), at));
    }
}

// The fit's chart (--plot): the points, the model on a fine grid, the
// residuals below, the parameters and the outcome in the legend.  False
// when it could not be drawn or written, after saying why; a fit with no
// result draws none and says so, its own exit code standing.
bool PlotFit(const FitOptions& options, const FitInputs& inputs, const FitLayout& layout, const FitRun& run,
             std::ostream& errors)
{
    const host::Document& data = *layout.data;
    if (data.Cell(kOutputRow, kParameterColumn).kind != host::Value::Kind::Number) {
        errors << "zantiq: no chart: the fit gave no result\n";
        return true;
    }
    FitPicture picture;
    picture.formula = options.formula;
    picture.x = inputs.x;
    picture.y = inputs.y;
    picture.outcome = OutcomeText(run);
    picture.converged = run.endingIterations < 0;
    for (std::size_t r = 0; r < inputs.x.size(); ++r) {
        picture.fitted.push_back(NumberOf(data.Cell(kOutputRow + r, kParameterColumn)));
    }
    // Six significant digits in the legend, as the sheet shows them.
    auto shortText = [&](std::size_t row, std::size_t j) {
        const host::Value cell = Statistic(layout, row, j);
        return cell.kind == host::Value::Kind::Number ? TickText(cell.number) : StatisticText(layout, row, j);
    };
    for (std::size_t j = 0; j < layout.parameters; ++j)
        picture.parameters.push_back('p' + std::to_string(j + 1) + " = " + shortText(0, j) + " +- " +
                                     shortText(1, j));
    ModelOnGrid(options.formula, layout, picture);
    std::string svg;
    std::string problem;
    bool drawn = DrawFitChart(picture, svg, problem);
    return WriteDrawnChart(drawn, svg, problem, options.plot, errors);
}

}  // namespace

void IterationCount::Note(const std::optional<std::string>& text)
{
    static constexpr std::string_view kLeading = "Iteration: ";
    static constexpr std::string_view kAfter = "  Sum of Squares: ";
    if (!text || !text->starts_with(kLeading))
        return;
    std::size_t digits = kLeading.size();
    std::size_t end = text->find_first_not_of("0123456789", digits);
    if (end == std::string::npos || end == digits || end - digits > 9 ||
        text->compare(end, kAfter.size(), kAfter) != 0)
        return;
    last_ = std::stol(text->substr(digits, end - digits));
}

bool ParseNumberList(const std::string& text, std::vector<double>& numbers, std::string& problem)
{
    numbers.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string field = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double number = 0.0;
        if (!ParseNumber(field, number)) {
            problem = "\"" + field + "\" is not a number";
            return false;
        }
        numbers.push_back(number);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

int RunFit(const FitOptions& options, std::ostream& out, std::ostream& errors)
{
    FitInputs inputs;
    if (!ReadFitInputs(options, inputs, errors))
        return kFitUsage;
    host::Host host;
    host.strict = options.strict;
    host.recordCalls = options.trace;
    // The log, when kept, is printed however the fit ends.
    struct TraceAtEnd {
        const host::Host& host;
        std::ostream& errors;
        bool on;
        ~TraceAtEnd()
        {
            if (on)
                PrintTrace(host, errors);
        }
    } traceAtEnd{host, errors, options.trace};
    FitLayout layout;
    if (!LayOutFit(host, options, inputs, layout, errors))
        return kFitUsage;
    FitRun run;
    if (!RunCustomFit(host, options, layout, run, errors))
        return kFitUsage;
    int code = PrintFit(host, inputs, layout, run, out, errors);
    if (!options.plot.empty() && !PlotFit(options, inputs, layout, run, errors))
        return kFitUsage;
    return code;
}

}  // namespace zantiq::cli
