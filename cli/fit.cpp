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
// flag, which the host's xlAbort takes as a pressed break (Host::breakKey)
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
    const std::string prompt = question + " [OK/Cancel] ";
    say("\n" + prompt);
    std::string line;
    bool answer = true;
    while (true) {
        pollfd ready{terminal, POLLIN, 0};
        int polled = poll(&ready, 1, -1);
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
    close(terminal);
    return answer;
#endif
}

// The last "Iteration: K" a status text showed.
void NoteIteration(const std::optional<std::string>& text, long& iteration)
{
    static const std::string kIteration = "Iteration: ";
    if (!text)
        return;
    std::size_t at = text->find(kIteration);
    if (at == std::string::npos)
        return;
    std::size_t digits = at + kIteration.size();
    std::size_t end = text->find_first_not_of("0123456789", digits);
    if (end == std::string::npos)
        end = text->size();
    if (end > digits && end - digits < 10)
        iteration = std::stol(text->substr(digits, end - digits));
}

// The model on a fine grid across the points, at the fitted parameters:
// the formula compiled apart from the fit's macro (whose calls the command
// counts), `i` the index of the point nearest each x.
template <typename Statistic>
void ModelOnGrid(const std::string& formula, std::size_t parameters, const Statistic& statistic, FitPicture& picture)
{
    std::shared_ptr<host::CompiledFormula> model = host::CompileFormula(kMacroName, formula);
    for (std::size_t j = 0; j < parameters; ++j) {
        const host::Value& cell = statistic(0, j);
        *host::ParameterSlot(*model, j + 1) = cell.kind == host::Value::Kind::Number ? cell.number : std::nan("");
    }
    double low = *std::min_element(picture.x.begin(), picture.x.end());
    double high = *std::max_element(picture.x.begin(), picture.x.end());
    picture.gridX = FineGrid(low, high, 401);
    for (double at : picture.gridX) {
        std::size_t nearest = 0;
        for (std::size_t k = 1; k < picture.x.size(); ++k)
            if (std::fabs(picture.x[k] - at) < std::fabs(picture.x[nearest] - at))
                nearest = k;
        picture.gridY.push_back(host::EvaluateFormula(*model, static_cast<double>(nearest), at));
    }
}

}  // namespace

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
    if (options.lists.size() != 1 && options.lists.size() != 3) {
        errors << "zantiq: fit takes START, or START UPPER LOWER (UPPER without LOWER is no list of bounds)\n";
        return kFitUsage;
    }
    std::vector<std::vector<double>> lists(options.lists.size());
    for (std::size_t k = 0; k < lists.size(); ++k) {
        std::string problem;
        if (!ParseNumberList(options.lists[k], lists[k], problem)) {
            errors << "zantiq: " << kListNames[k] << ": " << problem << '\n';
            return kFitUsage;
        }
    }
    std::vector<double> x;
    std::vector<double> y;
    if (!ReadPoints(options.data, x, y, errors))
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
    host::Document& sheet = host.workbook.OpenMacroSheet(kMacroSheet);
    host::Macro* macro = nullptr;
    try {
        macro = &sheet.AddFormulaMacro(kMacroName, options.formula);
    } catch (const std::exception& refusal) {
        errors << "zantiq: " << refusal.what() << '\n';
        return kFitUsage;
    }
    std::size_t parameters = ParametersUsed(*macro->compiled);
    if (parameters == 0) {
        errors << "zantiq: the formula uses no parameter p1..pN\n";
        return kFitUsage;
    }
    for (std::size_t k = 0; k < lists.size(); ++k) {
        if (lists[k].size() != parameters) {
            errors << "zantiq: " << kListNames[k] << " has " << lists[k].size()
                   << (lists[k].size() == 1 ? " number" : " numbers") << ", the formula's parameters are p1..p"
                   << parameters << '\n';
            return kFitUsage;
        }
    }
    if (kParameterColumn + parameters > host::kSheetColumns) {
        errors << "zantiq: at most " << host::kSheetColumns - kParameterColumn
               << " parameters fit on the sheet beside the data\n";
        return kFitUsage;
    }
    if (lists.size() == 1) {
        lists.emplace_back(parameters, kWideUpper);
        lists.emplace_back(parameters, kWideLower);
    }

    // The data document, active: x and y, the parameters' three rows, the name.
    host::Document& data = host.workbook.Open(DataDocumentName(options.data));
    for (std::size_t r = 0; r < x.size(); ++r) {
        data.SetCell(r, 0, host::Value::Number(x[r]));
        data.SetCell(r, 1, host::Value::Number(y[r]));
    }
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t j = 0; j < parameters; ++j)
            data.SetCell(k, kParameterColumn + j, host::Value::Number(lists[k][j]));
    data.DefineName("CustomFitMacro", std::string("=\"") + kMacroSheet + "!" + kMacroName + "\"");
    std::string dataRange = "A1:" + CellReference(x.size() - 1, 1);
    std::string parameterRange =
        CellReference(0, kParameterColumn) + ":" + CellReference(2, kParameterColumn + parameters - 1);
    std::string outputCell = CellReference(kOutputRow, kParameterColumn);

    if (!OpenAddin(host, options.addin, errors))
        return kFitUsage;
    const host::Registration* registration = host.FindRegistration(kCommand);
    if (registration == nullptr || registration->macroType != 2) {
        errors << "zantiq: no command is registered as " << kCommand << '\n';
        return kFitUsage;
    }
    ProgressDisplay progress(options.progress, errors);
    long iteration = 0;
    host.onStatus = [&](const std::optional<std::string>& text) {
        NoteIteration(text, iteration);
        progress.Show(text);
    };
    // The ending the add-in told after the output, if any: then the fit did
    // not converge, and the alert holds the count of iterations the method
    // ran (which the last status text may not show).
    std::string outcome;
    long endingIterations = -1;
    host.onAlert = [&](const host::Alert& alert) {
        progress.Clear();
        errors << "alert: " << alert.text << '\n';
        ReadEndingAlert(alert.text, outcome, endingIterations);
    };
    // Ctrl-C breaks the fit; its question is asked on the terminal.
    InterruptHandler interrupts;
    host.breakKey = &Interrupted;
    host.askAlert = [&](const host::Alert& alert) {
        progress.Clear();
        return AskOnTerminal(alert.text);
    };
    host.dialogActions.push_back(
        host::DialogAction{true, {{kDataItem, dataRange}, {kParametersItem, parameterRange}, {kOutputItem, outputCell}}});
    host.RunCommand(kCommand);
    host.breakKey = nullptr;
    progress.Clear();

    // The output: the fitted curve in its first column, the parameters,
    // standard errors, eigenvalues and scale factors in its first four rows.
    const host::Value& corner = data.Cell(kOutputRow, kParameterColumn);
    if (corner.kind != host::Value::Kind::Number) {
        if (host.Alerts().empty())
            errors << "zantiq: the fit gave no result\n";
        if (!options.plot.empty())
            errors << "zantiq: no chart: the fit gave no result\n";
        return kFitNoResult;
    }
    auto statistic = [&](std::size_t row, std::size_t j) {
        return data.Cell(kOutputRow + row, kParameterColumn + 1 + j);
    };
    // A statistic the fit could not compute is #N/A in its cell.
    auto statisticText = [&](std::size_t row, std::size_t j) {
        const host::Value& cell = statistic(row, j);
        return cell.kind == host::Value::Kind::Error && cell.error == xlerrNA ? std::string("n/a") : CellText(cell);
    };
    for (std::size_t j = 0; j < parameters; ++j)
        out << 'p' << j + 1 << " = " << CellText(statistic(0, j)) << " +- " << statisticText(1, j) << '\n';
    const char* rows[] = {"eigenvalues: ", "scale factors: "};
    for (std::size_t k = 0; k < 2; ++k) {
        out << rows[k];
        for (std::size_t j = 0; j < parameters; ++j)
            out << (j == 0 ? "" : ", ") << statisticText(2 + k, j);
        out << '\n';
    }
    double sum = 0.0;
    for (std::size_t r = 0; r < x.size(); ++r) {
        const host::Value& fitted = data.Cell(kOutputRow + r, kParameterColumn);
        double residual = fitted.kind == host::Value::Kind::Number ? fitted.number - y[r] : std::nan("");
        sum += residual * residual;
    }
    out << "sum of squares: " << FormatNumber(sum) << '\n';
    const bool converged = endingIterations < 0;
    if (!converged)
        iteration = endingIterations;
    out << "iterations: " << iteration << '\n';
    out << "model calls: " << macro->calls << '\n';
    std::string ending = converged ? "converged after " + std::to_string(iteration) + " iterations" : outcome;
    out << "outcome: " << ending << '\n';
    int code = converged ? kFitResult : kFitNotConverged;
    if (options.plot.empty())
        return code;
    FitPicture picture;
    picture.formula = options.formula;
    picture.x = x;
    picture.y = y;
    picture.outcome = ending;
    picture.converged = converged;
    for (std::size_t r = 0; r < x.size(); ++r) {
        const host::Value& fitted = data.Cell(kOutputRow + r, kParameterColumn);
        picture.fitted.push_back(fitted.kind == host::Value::Kind::Number ? fitted.number : std::nan(""));
    }
    // Six significant digits in the legend, as the sheet shows them.
    auto shortText = [&](std::size_t row, std::size_t j) {
        const host::Value& cell = statistic(row, j);
        return cell.kind == host::Value::Kind::Number ? TickText(cell.number) : statisticText(row, j);
    };
    for (std::size_t j = 0; j < parameters; ++j)
        picture.parameters.push_back('p' + std::to_string(j + 1) + " = " + shortText(0, j) + " +- " +
                                     shortText(1, j));
    ModelOnGrid(options.formula, parameters, statistic, picture);
    std::string svg;
    std::string problem;
    if (!DrawFitChart(picture, svg, problem) || !WriteChartFile(options.plot, svg, problem)) {
        errors << "zantiq: no chart: " << problem << '\n';
        return kFitUsage;
    }
    errors << "zantiq: chart written to " << options.plot << '\n';
    return code;
}

}  // namespace zantiq::cli
