/*
 * Replays a session script against a spreadsheet host and keeps a transcript of what the host
 * shows. RunScript builds a Session, whose Run first has Read turn the whole file into steps, so a
 * line that is no step stops the script before anything runs. Each step then goes to the Take
 * overload for its kind, and NoteChanges reports what it changed. Answers to boxes are queued both
 * in the host, which uses them up, and in the Session, which knows their script lines; the two
 * must stay in step. A false Take ends the run, while a failed expect step is counted.
 */
#include "runner.h"

#include "cells.h"
#include "chart.h"
#include "plot_step.h"
#include "script.h"
#include "session.h"
#include "session_page.h"
#include "xlcall.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace zantiq::cli {

namespace {

namespace fs = std::filesystem;

// A message box's Yes.
constexpr int kButtonYes = 6;
// Differences an expect step lists before it only counts the rest.
constexpr std::size_t kListedDifferences = 10;
// A status history longer than twice this shows its first and last texts
// this many each, with the count of those between.
constexpr std::size_t kStatusEnds = 3;

// No value is not the same as an empty text: it means that the bar shows the host's own text,
// which the transcript spells out.
std::string StatusLine(const std::optional<std::string>& text)
{
    return text ? *text : std::string("(the host's own text)");
}

// A call's argument names a file of the script's folder when there is one
// there, else a file of the working folder; one that looks like a path but
// names nothing is looked for in the script's folder, and the message
// names it so.
std::string Describe(const std::string& argument, const fs::path& folder)
{
    // The error_code form of `exists` reports a failed lookup as false instead of throwing, so
    // such a failure does not end the session here.
    std::error_code status;
    fs::path beside = folder / argument;
    if (folder.empty() || fs::path(argument).is_absolute())
        return argument;
    if (fs::exists(beside, status))
        return beside.string();
    // A name found in the working folder, and text that does not look like a path, go on
    // unchanged; ParseArgument then decides what they are.
    if (fs::exists(argument, status) || !LooksLikePath(argument))
        return argument;
    return beside.string();
}

// What a step of the kind `Action` does; the step is of that kind.
template <typename Action>
const Action& As(const Step& step)
{
    // std::get throws when the step is of another kind. The callers pass steps from the queues,
    // and each queue is filled by the Take of that very kind.
    return std::get<Action>(step.action);
}

// The kinds have to agree first, so the number 1 does not match the text "1". For numbers the
// allowance grows with the expected value: a tolerance of 0.01 allows 0.01 around 0, and 0.01 * (1
// + 100) = 1.01 around 100.
bool Matches(const host::Value& cell, const host::Value& expected, double tolerance)
{
    if (cell.kind != expected.kind)
        return false;
    switch (cell.kind) {
    case host::Value::Kind::Number:
        if (tolerance == 0.0)
            return cell.number == expected.number;
        return std::fabs(cell.number - expected.number) <= tolerance * (1 + std::fabs(expected.number));
    case host::Value::Kind::Text: return cell.text == expected.text;
    case host::Value::Kind::Boolean: return cell.boolean == expected.boolean;
    case host::Value::Kind::Error: return cell.error == expected.error;
    // A kind without a case above, such as an empty cell, matches by its kind alone.
    default: return true;
    }
}

// One run of one script. The queues hold pointers into steps_, which Read fills completely before
// the first step runs; adding steps later could move them and leave the pointers dangling. The
// streams and the page belong to the caller and must outlive the object.
class Session {
public:
    Session(const std::string& path, const ScriptOptions& options, std::ostream& out, std::ostream& errors,
            SessionPage* page)
        : path_(path), options_(options), out_(out), errors_(errors), folder_(fs::path(path).parent_path()),
          page_(page)
    {
    }

    // Returns kScriptError when the script cannot be read, a step cannot run, or an answer or
    // break is left over at the end; kScriptExpectationFailed when expect steps failed and nothing
    // worse happened; else kScriptPassed. Meant to be called once, since the counters and queues
    // are not reset.
    int Run()
    {
        if (!Read())
            return kScriptError;
        read_ = true;
        host_.strict = options_.strict;
        host_.recordCalls = options_.trace;
        // The observers call back into this object while the host works, often in the middle of a
        // Take. They capture `this`, so the Session must stay where it is from here on. Those for
        // alerts and diagnostics are set later, by the step that opens the add-in.
        host_.observers.onDialog = [this](const std::string& drawing) { ShowDialog(drawing); };
        host_.observers.onSet = [this](const std::string& where) {
            out_ << "written: " << where << '\n';
            if (page_)
                page_->NoteWritten(where);
        };
        if (page_) {
            host_.observers.onDialogBox = [this](const host::DialogBox& box, const host::DialogAction& action) {
                page_->AddDialog(box, action);
            };
        }
        // The starting bar is what NoteChanges compares with after the first step; without it the
        // bar would be reported as changed at once.
        shownBar_ = BarText();
        ShowBarInPage();
        for (const Step& step : steps_) {
            // std::visit picks the overload of Take by the type the step holds, so a new kind of
            // step needs an overload of its own before this compiles.
            bool taken = std::visit([&](const auto& action) { return Take(step, action); }, step.action);
            // Changes are noted even after a step that failed, so that the transcript tells what
            // it did before it stopped. The flush below then puts that text ahead of the error
            // when both streams end up in one place.
            NoteChanges();
            if (!taken) {
                out_.flush();
                errors_ << Printable(path_ + ':' + std::to_string(step.line) + ": " + problem_, true) << '\n';
                return kScriptError;
            }
        }
        out_.flush();
        // The actions still queued are the last ones queued.
        std::size_t unused = host_.answers.dialogActions.size();
        // With five actions queued and two left in the host, the loop starts at 5 - 2 = 3.
        // std::min keeps the subtraction from wrapping below zero.
        for (std::size_t i = queued_.size() - std::min(unused, queued_.size()); i < queued_.size(); ++i)
            errors_ << Printable(path_ + ':' + std::to_string(queued_[i]->line) + ": no dialog box was shown for \"" +
                                 queued_[i]->source + "\"")
                    << '\n';
        // ShowAlert counts the alert answers as they are taken, so the unused ones start at
        // shownAnswers_ and the host's queue need not be asked.
        std::size_t unanswered = answers_.size() - shownAnswers_;
        for (std::size_t i = shownAnswers_; i < answers_.size(); ++i)
            errors_ << Printable(path_ + ':' + std::to_string(answers_[i]->line) +
                                 ": no OK/Cancel alert was shown for \"" + answers_[i]->source + "\"")
                    << '\n';
        std::size_t unreached = 0;
        // `check` counts from the start of the session, so check - count is where the host's
        // counter stood when the step ran. A break at check 5 set after 10 checks is stored as 15;
        // if the host ends at 12, then 12 - (15 - 5) = 2 checks were made after it.
        for (const auto& [step, check] : breaks_) {
            if (check <= host_.AbortChecks())
                continue;
            ++unreached;
            long count = As<steps::Break>(*step).check;
            long made = host_.AbortChecks() - (check - count);
            errors_ << Printable(path_ + ':' + std::to_string(step->line) + ": status check " +
                                 std::to_string(count) + " from here was never reached for \"" + step->source +
                                 "\" (" + std::to_string(made) + (made == 1 ? " check was" : " checks were") +
                                 " made after it)")
                    << '\n';
        }
        std::size_t unusedButtons = boxAnswers_.size() - shownBoxAnswers_;
        for (std::size_t i = shownBoxAnswers_; i < boxAnswers_.size(); ++i)
            errors_ << Printable(path_ + ':' + std::to_string(boxAnswers_[i]->line) +
                                 ": no message box was shown for \"" + boxAnswers_[i]->source + "\"")
                    << '\n';
        // Leftovers outrank failed expect steps, whose total is then not printed, though each
        // failure was reported when it happened.
        if (unused > 0 || unanswered > 0 || unreached > 0 || unusedButtons > 0)
            return kScriptError;
        if (failedChecks_ > 0) {
            errors_ << path_ << ": " << failedChecks_ << " of " << checks_
                    << (checks_ == 1 ? " expect step failed\n" : " expect steps failed\n");
            return kScriptExpectationFailed;
        }
        return kScriptPassed;
    }

    // The qualified name reaches the free function, which this member hides.
    void PrintTrace() { cli::PrintTrace(host_, errors_); }
    // Whether every line read as a step, so that the steps ran.
    bool WasRead() const { return read_; }

private:
    // Reads every line into a step; false after printing the first line
    // that cannot be one.
    bool Read()
    {
        // `addinLine` is the line of the first `open`, or 0 before it. It stands in for the host
        // while the script is read, so a step that comes too early is refused with its line. A
        // later unloading is not followed here; steps that need the module then look for it when
        // they run.
        std::string reason;
        if (!IsReadableFile(path_, reason))
            return CannotRead(reason);
        // Binary mode leaves the line ends as they are in the file. The loop drops a carriage
        // return itself, so both common kinds of line end read alike.
        std::ifstream script(path_, std::ios::binary);
        if (!script)
            return CannotRead("it cannot be opened");
        if (script.peek() == std::ifstream::traits_type::eof())
            return CannotRead("the file is empty");
        std::string line;
        std::size_t number = 0;
        std::size_t addinLine = 0;
        while (std::getline(script, line)) {
            ++number;
            // A UTF-8 byte order mark would otherwise become part of the first word.
            if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
                line.erase(0, 3);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            Step step;
            std::string problem;
            if (!ParseStep(line, step, problem))
                return Mistake(number, problem);
            step.line = number;
            if (NeedsAddin(step) && addinLine == 0)
                return Mistake(number, "the add-in is not open yet (\"open\" opens it)");
            if (std::holds_alternative<steps::BarWithoutHelp>(step.action) && addinLine != 0)
                return Mistake(number, "the session starts with its menu bar: \"bar without help\" comes before the "
                                       "add-in is opened (line " + std::to_string(addinLine) + ")");
            if (std::holds_alternative<steps::OpenAddin>(step.action) && addinLine == 0)
                addinLine = number;
            steps_.push_back(std::move(step));
        }
        // getline ends the loop at the end of the file and on a failed read alike; bad() tells the
        // two apart.
        if (script.bad())
            return CannotRead("a read error");
        return true;
    }

    bool CannotRead(const std::string& reason)
    {
        errors_ << "zantiq: cannot read the " << options_.kind << ' ' << Printable(path_) << ": " << reason << '\n';
        return false;
    }

    bool Mistake(std::size_t line, const std::string& problem)
    {
        errors_ << Printable(path_ + ':' + std::to_string(line) + ": " + problem, true) << '\n';
        return false;
    }

    // Leaves the text for Run, which prints it with the line of the step. Mistake prints at once
    // instead, because no step is running yet. The false result lets a Take end with `return
    // Fail(...)`.
    bool Fail(const std::string& problem)
    {
        problem_ = problem;
        return false;
    }

    // Each kind of step, carried out; false after setting the problem when
    // it cannot run.
    bool Take(const Step&, const steps::Comment&) { return true; }
    bool Take(const Step&, const steps::Blank&)
    {
        out_ << '\n';
        return true;
    }
    bool Take(const Step&, const steps::Say& say)
    {
        out_ << say.text << '\n';
        return true;
    }
    bool Take(const Step&, const steps::Registrations&)
    {
        if (host_.Registrations().empty())
            out_ << "No registrations.\n";
        PrintRegistrations(host_, out_);
        return true;
    }
    // The action goes to the host, which acts on it, and the step to queued_, from which
    // ShowDialog tells what was chosen. Both lists have to grow together, for Run finds the unused
    // steps by the length of the host's list.
    bool Take(const Step& step, const steps::Dialog& dialog)
    {
        host_.answers.dialogActions.push_back(dialog.action);
        queued_.push_back(&step);
        return true;
    }
    // The script counts status checks from this step while the host counts from the start, so the
    // present count is added. The host and breaks_ must be given the same sum, or Run would report
    // the wrong breaks as unreached.
    bool Take(const Step& step, const steps::Break& pressed)
    {
        host_.answers.breakAtChecks.insert(host_.AbortChecks() + pressed.check);
        breaks_.emplace_back(&step, host_.AbortChecks() + pressed.check);
        return true;
    }
    bool Take(const Step& step, const steps::AnswerAlert& answer)
    {
        host_.answers.alertAnswers.push_back(answer.ok);
        answers_.push_back(&step);
        return true;
    }
    bool Take(const Step& step, const steps::AnswerMessageBox& answer)
    {
        host_.answers.messageBoxAnswers.push_back(answer.button);
        boxAnswers_.push_back(&step);
        return true;
    }
    bool Take(const Step&, const steps::Status&)
    {
        out_ << "Status bar: " << StatusLine(host_.StatusText()) << '\n';
        return true;
    }
    bool Take(const Step&, const steps::StatusHistory& history)
    {
        PrintStatusHistory(history.all);
        return true;
    }
    // Read lets this step through only ahead of the first `open`, so the add-in meets this bar
    // when it is opened. Nothing is printed here, as NoteChanges shows a bar that changed.
    bool Take(const Step&, const steps::BarWithoutHelp&)
    {
        *WorksheetBar() = host::WorksheetMenuBar(false);
        return true;
    }
    bool Take(const Step&, const steps::MenuBar&)
    {
        out_ << "Menu bar: " << BarText() << '\n';
        // Marking the bar as shown keeps NoteChanges from printing it a second time after this
        // step.
        shownBar_ = BarText();
        ShowBarInPage();
        return true;
    }

    // The first open loads the add-in and opens it; opening it again while
    // it is loaded runs its open hook again, and after it was unloaded loads
    // it anew.
    bool Take(const Step&, const steps::OpenAddin&)
    {
        // The transcript so far goes out first, since OpenAddin is given the other stream to write
        // to.
        out_.flush();
        if (host_.LoadedModule() != nullptr) {
            host_.Open();
            out_ << "Opened " << moduleName_ << " again.\n";
            return true;
        }
        if (!OpenAddin(host_, options_.addin, errors_))
            return Fail("the add-in cannot be opened");
        // Kept as a text of its own because NoteChanges still names the add-in after its module is
        // gone.
        moduleName_ = fs::path(host_.LoadedModule()->Path()).filename().string();
        // From here on alerts and the host's notes are part of the transcript.
        host_.observers.onAlert = [this](const host::Alert& alert) { ShowAlert(alert); };
        host_.observers.onDiagnostic = [this](const std::string& line) { out_ << "zantiq: " << line << '\n'; };
        out_ << "Loaded " << host_.LoadedModule()->Path() << " and opened it.\n";
        return true;
    }

    bool Take(const Step&, const steps::Call& call)
    {
        const host::Registration* registration = host_.FindRegistration(call.function);
        if (registration == nullptr)
            return Fail("no worksheet function is registered as " + call.function +
                        DidYouMean(call.function, RegisteredNames(host_, 1)));
        // Functions and commands share one table, in which macro type 2 marks the commands. The
        // `run` step makes the opposite test, so a name used with the wrong step gets a message
        // that names the right one.
        if (registration->macroType == 2)
            return Fail(call.function + " is a command (\"run " + call.function + "\" runs it)");
        std::vector<host::Value> arguments;
        std::string shown;
        for (const std::string& argument : call.arguments) {
            host::Value value;
            std::string error;
            // The position passed on counts from 1: with two arguments already read it is 3. The
            // transcript shows the argument as the script has it, not the path that Describe
            // found.
            if (!ParseArgument(Describe(argument, folder_), value, error, arguments.size() + 1))
                return Fail(error);
            arguments.push_back(std::move(value));
            shown += (shown.empty() ? "" : ", ") + argument;
        }
        out_ << "=" << call.function << "(" << shown << ")\n";
        out_ << FormatTable(host_.Call(call.function, arguments));
        return true;
    }

    bool Take(const Step&, const steps::OpenFile& open)
    {
        std::string file = open.file;
        if (!folder_.empty() && !fs::path(file).is_absolute()) {
            std::error_code status;
            fs::path beside = folder_ / file;
            // The working folder serves when it alone has the file. A file missing from both is
            // looked for beside the script, so that the message names it there.
            if (fs::exists(beside, status) || !fs::exists(file, status))
                file = beside.string();
        }
        host::Value cells;
        std::string error;
        if (!ReadCsvFile(file, cells, error, CsvReading::Document))
            return Fail(error);
        // A bare value is wrapped as a 1 by 1 array, so that it goes through the same loops and
        // size arithmetic as a table.
        if (!cells.IsArray())
            cells = host::Value::Array(1, 1, {cells});
        std::string name = DocumentNameOf(open.file);
        // Asked before OpenDocument, after which the name would be found in either case.
        bool reopened = host_.workbook.Find(name) != nullptr;
        host::Document* opened = OpenDocument(name);
        if (opened == nullptr)
            return false;
        host::Document& document = *opened;
        for (std::size_t r = 0; r < cells.rows; ++r)
            for (std::size_t c = 0; c < cells.columns; ++c)
                document.SetCell(r, c, cells.At(r, c));
        // An Area holds first and last indices counted from zero, so 31 rows end at 30. The narrow
        // types reach 65535 for rows and 255 for columns, the ends of a sheet of 65536 by 256.
        host::Area area{0, static_cast<std::uint16_t>(cells.rows - 1), 0, static_cast<std::uint8_t>(cells.columns - 1)};
        out_ << (reopened ? "Reopened " : "Opened ") << document.name << " (" << host::AreaText(area, true)
             << "), " << Selection() << " selected.\n";
        return true;
    }

    // Refuses a name that is in use, unlike the step that opens a file, which takes such a name as
    // a reopening.
    bool Take(const Step&, const steps::New& created)
    {
        if (host_.workbook.Find(created.document) != nullptr)
            return Fail(created.document + " is open already");
        host::Document* document = OpenDocument(created.document);
        if (document == nullptr)
            return false;
        out_ << "Opened a new document " << document->name << ", " << Selection() << " selected.\n";
        return true;
    }

    // The document `name` opened (a macro sheet with `macroSheet`); null
    // after setting the problem when the host refuses the name.
    host::Document* OpenDocument(const std::string& name, bool macroSheet = false)
    {
        // Only std::invalid_argument counts as a refused name; other exceptions pass through to
        // the caller.
        try {
            return macroSheet ? &host_.workbook.OpenMacroSheet(name) : &host_.workbook.Open(name);
        } catch (const std::invalid_argument& refusal) {
            Fail(refusal.what());
            return nullptr;
        }
    }

    bool Take(const Step&, const steps::Activate& activate)
    {
        if (!host_.workbook.Activate(activate.document))
            return Fail("no document " + activate.document + " is open");
        out_ << host_.workbook.Active()->name << " is active, " << Selection() << " selected.\n";
        return true;
    }

    // Selecting does not switch documents. The reference may name the active document, with
    // letters in either case, but another one is refused with a hint at the step that would
    // activate it.
    bool Take(const Step&, const steps::Select& select)
    {
        host::Document* document = host_.workbook.Active();
        if (document == nullptr)
            return Fail("no document is open to select in");
        const host::ParsedReference& reference = select.target.reference;
        const std::string& named = reference.documentName;
        if (!named.empty() && !host::SameTextIgnoringCase(named, document->name))
            return Fail("the selection is the active document's, and " + named + " is not active (\"activate " +
                        named + "\")");
        host_.workbook.Select(reference.areas);
        out_ << "Selected " << host::ReferenceText(reference.areas, true, document->name) << ".\n";
        return true;
    }

    bool Take(const Step&, const steps::Set& set)
    {
        host::Document* document = Target(set.target);
        if (document == nullptr)
            return false;
        // Tested before the first cell is written, so a refused step leaves the sheet as it was.
        if (document->isProtected)
            return Fail(document->name + " is protected (\"unprotect\" first)");
        const host::Area& area = set.target.reference.areas[0];
        for (std::size_t r = 0; r < area.Rows(); ++r)
            for (std::size_t c = 0; c < area.Columns(); ++c)
                document->SetCell(area.firstRow + r, area.firstColumn + c, set.values.At(r, c));
        out_ << "Typed into " << host::ReferenceText({area}, true, document->name) << ".\n";
        return true;
    }

    bool Take(const Step&, const steps::Protect& protect)
    {
        host::Document* document = host_.workbook.Active();
        if (document == nullptr)
            return Fail("no document is open");
        document->isProtected = true;
        document->password = protect.password;
        out_ << document->name << (protect.password.empty() ? " is protected.\n" : " is protected with a password.\n");
        return true;
    }

    bool Take(const Step&, const steps::Unprotect& unprotect)
    {
        host::Document* document = host_.workbook.Active();
        if (document == nullptr)
            return Fail("no document is open");
        const std::string& password = unprotect.password;
        // A password matters when the document is protected and has one. Unprotecting a document
        // that is not protected succeeds, whatever password is given.
        if (document->isProtected && !document->password.empty() && password != document->password)
            return Fail(document->name + " is protected with a password, and \"unprotect with password TEXT\" gives " +
                        (password.empty() ? "none" : "another"));
        document->isProtected = false;
        document->password.clear();
        out_ << document->name << " is no longer protected.\n";
        return true;
    }

    bool Take(const Step&, const steps::Run& run)
    {
        const host::Registration* registration = host_.FindRegistration(run.command);
        if (registration == nullptr)
            return Fail("no command is registered as " + run.command + DidYouMean(run.command, RegisteredNames(host_, 2)));
        if (registration->macroType != 2)
            return Fail(run.command + " is a worksheet function, not a command (\"call " + run.command +
                        " ARG...\" calls it)");
        // The call is passed as a function so that RunAndReport can put the same report around a
        // command run by name and one chosen from a menu.
        return RunAndReport(run.command, [&]() { return host_.RunCommand(run.command); });
    }

    // Runs the command `name` by `run`, with its outcome in the transcript:
    // what it showed, then its answer.
    template <typename Runner>
    bool RunAndReport(const std::string& name, Runner run)
    {
        out_ << "Running " << name << ".\n";
        // The host's refusals and the count of dialogs grow over the whole session, so their sizes
        // before the run tell which of them belong to this command.
        std::size_t refusalsBefore = host_.dialogRefusals.size();
        std::size_t actionsBefore = shownDialogs_;
        host::Value answer = run();
        // Boxes are written ahead of the answer, since they were shown while the command ran. Left
        // to NoteChanges, they would come after it.
        ShowMessageBoxes();
        out_ << name << " answered " << TypedText(answer) << ".\n";
        // A dialog action the host refused (typing where the box has no edit
        // box, an entry an integer box refuses) is a mistake of the script,
        // not a user's choice.
        if (host_.dialogRefusals.size() > refusalsBefore) {
            std::string problem = "the host refused the " + host_.dialogRefusals[refusalsBefore];
            // shownDialogs_ has grown if a dialog box took an action during this run, and the step
            // before it is the last one taken. Without the test the message could name a line that
            // belongs to an earlier command.
            if (shownDialogs_ > actionsBefore)
                problem += " (the dialog action of line " + std::to_string(queued_[shownDialogs_ - 1]->line) + ")";
            return Fail(problem);
        }
        return true;
    }

    // A chart of cells, written into the output folder (the script's unless
    // the options name another, created when missing), and shown in the
    // session's page.
    bool Take(const Step&, const steps::Plot& plot)
    {
        const PlotRequest& request = plot.request;
        std::string svg;
        std::string summary;
        std::string problem;
        if (!DrawPlot(request, host_.workbook, svg, summary, problem))
            return Fail("no chart: " + problem);
        fs::path folder = options_.output.empty() ? folder_ : fs::path(options_.output);
        // An absolute file stands as it is; so does any beside an empty folder.
        fs::path target = folder / request.file;
        // The status is not examined: when the folder could not be made, writing the file fails
        // and WriteChartFile gives the reason.
        std::error_code status;
        if (!target.parent_path().empty())
            fs::create_directories(target.parent_path(), status);
        if (!WriteChartFile(target.string(), svg, problem))
            return Fail(problem);
        out_ << "Chart " << (request.title.empty() ? request.file : '"' + request.title + '"') << " (" << summary
             << ") written to " << target.string() << ".\n";
        // The file is written by now and stays even if the page refuses the chart and the step
        // fails. A chart without a title goes by its file name.
        if (page_ && !page_->AddChart(request.title.empty() ? request.file : request.title, svg, problem))
            return Fail("the chart cannot go into the page: " + problem);
        return true;
    }

    bool Take(const Step&, const steps::Print& print)
    {
        host::Document* document = Target(print.target);
        if (document == nullptr)
            return false;
        const host::Area& area = print.target.reference.areas[0];
        out_ << host::ReferenceText({area}, true, document->name) << '\n';
        const host::Value cells = document->Range(area);
        std::string sheet = FormatSheet(cells, area, print.exact);
        // The page gets the cells as a table, so it is told the length of the text form before
        // that text is written. The call has to stay ahead of the output, and the length has to be
        // that of `sheet`.
        if (page_) {
            page_->AddSheet(document->name, area, cells, print.exact);
            page_->OmitText(sheet.size());
        }
        out_ << sheet;
        return true;
    }

    bool Take(const Step&, const steps::Save& save)
    {
        host::Document* document = host_.workbook.Find(save.document);
        if (document == nullptr)
            return Fail("no document " + save.document + " is open");
        std::optional<std::string> csv = DocumentCsv(*document);
        if (!csv)
            return Fail(document->name + " is empty: there is nothing to save");
        // The text is read back and compared with the document before the target is opened,
        // because opening it cuts an existing file to nothing. A sheet that CSV cannot carry
        // unchanged thus leaves the old file as it was.
        host::Value readBack;
        std::string error;
        if (!ParseCsv(*csv, document->name, readBack, error, CsvReading::Document))
            return Fail("saved as CSV, " + document->name + " could not be opened again: " + error);
        if (std::string difference = FirstDifference(*document, readBack); !difference.empty())
            return Fail("saved as CSV, " + document->name + " would not open again as it is: " + difference);
        const std::string& file = save.file;
        fs::path target = folder_ / file;
        std::ofstream saved(target, std::ios::binary | std::ios::trunc);
        // The flush pushes the buffered text out now, so that a full disk fails the step instead
        // of going unnoticed when the stream closes.
        if (!(saved << *csv) || !saved.flush())
            return Fail("cannot write " + target.string());
        std::size_t rows = readBack.IsArray() ? readBack.rows : 1;
        std::size_t columns = readBack.IsArray() ? readBack.columns : 1;
        host::Area area{0, static_cast<std::uint16_t>(rows - 1), 0, static_cast<std::uint8_t>(columns - 1)};
        out_ << "Saved " << document->name << " (" << host::AreaText(area, true) << ") as " << file << ".\n";
        return true;
    }

    // The expect steps on the host rather than on cells: each tells what it
    // checks and, when the host is otherwise, what it found.
    bool Take(const Step& step, const steps::ExpectMenuBar& expect)
    {
        // A missing bar counts as one without menus. The names are compared in order, so the right
        // menus in another order fail the check.
        const host::MenuBar* bar = WorksheetBar();
        std::size_t menus = bar != nullptr ? bar->menus.size() : 0;
        bool same = menus == expect.menus.size();
        for (std::size_t i = 0; same && i < menus; ++i)
            same = host::SameMenuName(bar->menus[i].name, expect.menus[i]);
        std::string expected;
        for (const std::string& name : expect.menus)
            expected += (expected.empty() ? "" : "  ") + name;
        return Checked(step, "the menu bar", same ? "" : "the menu bar holds " + BarText() + ", expected " + expected);
    }

    bool Take(const Step& step, const steps::ExpectMenu& expect)
    {
        const host::MenuBar* bar = WorksheetBar();
        // One search serves both forms of the step. The finding is filled when the bar is other
        // than the step wants, and left empty it tells Checked that all is well.
        bool holds = bar != nullptr && host::FindMenu(*bar, expect.menu);
        if (expect.present)
            return Checked(step, "the menu bar for " + expect.menu,
                           holds ? "" : "the menu bar holds no menu " + expect.menu + " (it holds " + BarText() + ")");
        return Checked(step, "the menu bar for no " + expect.menu,
                       holds ? "the menu bar holds a menu " + expect.menu + " (it holds " + BarText() + ")" : "");
    }

    bool Take(const Step& step, const steps::ExpectRegistered& expect)
    {
        std::size_t count = RegistrationsInUse();
        std::string finding;
        if (count != static_cast<std::size_t>(expect.count))
            finding = std::to_string(count) + (count == 1 ? " registration is" : " registrations are") +
                      " in use, expected " + std::to_string(expect.count);
        return Checked(step, "the registrations in use", finding);
    }

    bool Take(const Step& step, const steps::ExpectLoaded& expect)
    {
        bool loaded = host_.LoadedModule() != nullptr;
        std::string what = std::string("the add-in (") + (expect.loaded ? "loaded" : "unloaded") + ")";
        std::string finding = std::string("the add-in is ") + (loaded ? "loaded" : "not loaded");
        return Checked(step, what, loaded == expect.loaded ? "" : finding);
    }

    bool Take(const Step& step, const steps::ExpectAlert& expect)
    {
        const std::vector<host::Alert>& alerts = host_.Alerts();
        // The span looked at begins after the previous step of this kind, so `since` has to be
        // worked out before the line is replaced below. If three alerts were counted then and the
        // host still has three, none was shown since. Within the span just the last alert is
        // compared.
        std::string since = alertCheckLine_ == 0 ? "the start" : "line " + std::to_string(alertCheckLine_);
        std::string finding;
        if (alerts.size() <= checkedAlerts_)
            finding = "no alert was shown since " + since;
        else if (alerts.back().text != expect.text)
            finding = "the last alert since " + since + " was " + TypedText(host::Value::Text(alerts.back().text)) +
                      ", expected " + TypedText(host::Value::Text(expect.text));
        // The marks move on even when the check fails, so a later step does not judge the same
        // alert again.
        checkedAlerts_ = alerts.size();
        alertCheckLine_ = step.line;
        return Checked(step, "the last alert", finding);
    }

    bool Take(const Step& step, const steps::ExpectAddin& expect)
    {
        std::string finding;
        if (host_.LoadedModule() == nullptr) {
            finding = "no add-in is loaded";
        } else {
            host::Value name = host_.AddinManagerInfo(1);
            // An answer of another kind than text fails the check as well, and TypedText shows it
            // in the message. The comparison minds case.
            if (!(name.kind == host::Value::Kind::Text && name.text == expect.name))
                finding = "the add-in manager lists " + moduleName_ + " as " + TypedText(name) + ", expected " +
                          TypedText(host::Value::Text(expect.name));
        }
        return Checked(step, "the add-in manager's name", finding);
    }

    // An expect step on the host done: as expected when nothing was found
    // otherwise.  A failed check does not stop the script.
    bool Checked(const Step& step, const std::string& what, const std::string& finding)
    {
        // An empty finding is the sign of success, so a caller must give some text for a failure.
        // The result is true either way; Run turns the count of failures into its return code at
        // the end.
        ++checks_;
        if (finding.empty()) {
            out_ << "Checked " << what << ": as expected.\n";
            return true;
        }
        ++failedChecks_;
        out_ << "Checked " << what << ": not as expected.\n";
        out_.flush();
        errors_ << Printable(path_ + ':' + std::to_string(step.line) + ": " + finding) << '\n';
        return true;
    }

    bool Take(const Step& step, const steps::ExpectCells& expect)
    {
        host::Document* document = Target(expect.target);
        if (document == nullptr)
            return false;
        const host::Area& area = expect.target.reference.areas[0];
        std::string where = host::ReferenceText({area}, true, document->name);
        std::vector<std::string> differences;
        std::size_t differing = 0;
        for (std::size_t r = 0; r < area.Rows(); ++r) {
            for (std::size_t c = 0; c < area.Columns(); ++c) {
                const host::Value& cell = document->Cell(area.firstRow + r, area.firstColumn + c);
                const host::Value& expected = expect.values.At(r, c);
                if (Matches(cell, expected, expect.tolerance))
                    continue;
                // The count goes on past the limit while the texts stop at it: with twelve
                // differing cells ten are listed, and the error ends with "and 2 more".
                if (++differing > kListedDifferences)
                    continue;
                auto row = static_cast<std::uint16_t>(area.firstRow + r);
                auto column = static_cast<std::uint8_t>(area.firstColumn + c);
                host::Area one{row, row, column, column};
                differences.push_back(host::AreaText(one, true) + " holds " + TypedText(cell) + ", expected " +
                                      TypedText(expected));
            }
        }
        // Counted here and not through Checked, which reports a single finding, while this step
        // lists several.
        ++checks_;
        if (differing == 0) {
            out_ << "Checked " << where << ": as expected.\n";
            return true;
        }
        ++failedChecks_;
        out_ << "Checked " << where << ": " << differing << (differing == 1 ? " cell differs.\n" : " cells differ.\n");
        out_.flush();
        errors_ << Printable(path_ + ':' + std::to_string(step.line) + ": " + where + " differs:");
        for (const std::string& difference : differences)
            errors_ << "\n  " << Printable(difference);
        if (differing > differences.size())
            errors_ << "\n  and " << differing - differences.size() << " more";
        errors_ << '\n';
        return true;
    }

    // A formula macro on a macro sheet, which is opened when it is not open
    // yet; the active document and its selection stay.
    bool Take(const Step&, const steps::Macro& added)
    {
        host::Document* sheet = host_.workbook.Find(added.sheet);
        if (sheet != nullptr && !sheet->isMacroSheet)
            return Fail(sheet->name + " is open and is no macro sheet");
        if (sheet == nullptr) {
            // Opening the sheet moves the active document, so its name and selection are copied
            // beforehand and put back afterwards. When no document was open there is nothing to
            // put back.
            host::Document* active = host_.workbook.Active();
            std::string activeName = active != nullptr ? active->name : "";
            std::vector<host::Area> selection = host_.workbook.Selection();
            sheet = OpenDocument(added.sheet, true);
            if (sheet == nullptr)
                return false;
            if (!activeName.empty()) {
                host_.workbook.Activate(activeName);
                host_.workbook.Select(selection);
            }
            out_ << "Opened a new macro sheet " << sheet->name << ".\n";
        }
        try {
            // The transcript shows the name and formula as the sheet now holds them, taken from
            // the macro returned and not from the step.
            host::Macro& macro = sheet->AddFormulaMacro(added.name, added.formula);
            host::Area cell{macro.row, macro.row, 0, 0};
            out_ << "Macro " << sheet->name << '!' << macro.name << " in " << host::AreaText(cell, true) << ": "
                 << macro.formula << '\n';
        } catch (const std::exception& refusal) {
            return Fail(refusal.what());
        }
        return true;
    }

    bool Take(const Step&, const steps::Name& name)
    {
        host::Document* document = host_.workbook.Active();
        if (document == nullptr)
            return Fail("no document is open to define a name in");
        try {
            document->DefineName(name.name, name.definition);
        } catch (const std::invalid_argument& refusal) {
            return Fail(refusal.what());
        }
        out_ << "Defined " << name.name << " in " << document->name << " as " << name.definition << ".\n";
        return true;
    }

    // Each OK/Cancel alert takes the oldest answer left; with none the host
    // answers Cancel, which changes nothing.
    void ShowAlert(const host::Alert& alert)
    {
        // `ok` has three states: true and false come from the script, and no value means that no
        // answer was left. shownAnswers_ moves only for alerts of type 1, the ones with a choice,
        // so that it keeps pace with the answers the host uses up.
        std::optional<bool> ok;
        if (alert.type == 1 && shownAnswers_ < answers_.size())
            ok = As<steps::AnswerAlert>(*answers_[shownAnswers_++]).ok;
        if (page_)
            page_->AddAlert(alert, ok.value_or(false));
        out_ << "alert: " << alert.text << '\n';
        if (alert.type != 1)
            return;
        out_ << (!ok ? "Cancel (no answer was left).\n" : *ok ? "OK.\n" : "Cancel.\n");
    }

    // The status bar's texts since the last history, oldest first: all of
    // them, or the first and last few with the count between.
    void PrintStatusHistory(bool all)
    {
        // `history` refers to the host's own list, so clearing that list has to wait until the
        // last text is written.
        const std::vector<std::optional<std::string>>& history = host_.StatusHistory();
        std::size_t count = history.size();
        if (page_)
            page_->AddStatusHistory(history);
        out_ << "Status bar, " << count << (count == 1 ? " change" : " changes") << (count == 0 ? ".\n" : ":\n");
        // Seven texts are shown in full. Eight become the first three, "(2 more)" and the last
        // three. Shortening seven would save no line, as the count would take the place of one
        // text.
        bool shortened = !all && count > 2 * kStatusEnds + 1;
        for (std::size_t i = 0; i < count; ++i) {
            if (shortened && i == kStatusEnds)
                out_ << "  (" << count - 2 * kStatusEnds << " more)\n";
            if (shortened && i >= kStatusEnds && i < count - kStatusEnds)
                continue;
            out_ << "  " << StatusLine(history[i]) << '\n';
        }
        host_.ClearStatusHistory();
    }

    // The document a reference names, else the active one; null after
    // setting the problem.
    host::Document* Target(const StepReference& target)
    {
        // Sets the problem itself, so a caller that gets null just returns false.
        const std::string& named = target.reference.documentName;
        host::Document* document = named.empty() ? host_.workbook.Active() : host_.workbook.Find(named);
        if (document == nullptr)
            Fail(named.empty() ? "no document is open" : "no document " + named + " is open");
        return document;
    }

    std::string Selection() const
    {
        return host::ReferenceText(host_.workbook.Selection(), true);
    }

    // Runs as the host's observer, while the command that opened the box is still going. It moves
    // shownDialogs_, by which RunAndReport finds the line of a refused action, so it has to be
    // called once for each box.
    void ShowDialog(const std::string& drawing)
    {
        if (page_)
            page_->OmitText(drawing.size());
        out_ << drawing;
        if (!drawing.empty() && drawing.back() != '\n')
            out_ << '\n';
        // Each dialog box takes the oldest action left; with none the host cancels.
        if (shownDialogs_ >= queued_.size()) {
            out_ << "Cancel (no dialog action was left).\n";
            return;
        }
        const host::DialogAction& action = As<steps::Dialog>(*queued_[shownDialogs_++]).action;
        if (!action.ok) {
            out_ << "Cancel.\n";
            return;
        }
        out_ << "OK";
        for (std::size_t i = 0; i < action.entries.size(); ++i)
            out_ << (i == 0 ? " with row " : ", row ") << action.entries[i].first << " = "
                 << TypedText(host::Value::Text(action.entries[i].second));
        out_ << ".\n";
    }

    // Asked of the host at each use instead of being kept, since a command can change the bars.
    // The result can be null, which the callers that only show or check the bar allow for.
    host::MenuBar* WorksheetBar() { return host_.FindBar(host::kWorksheetMenuBar); }

    void ShowBarInPage()
    {
        if (page_ && WorksheetBar() != nullptr)
            page_->AddMenuBar(*WorksheetBar());
    }

    std::string BarText()
    {
        const host::MenuBar* bar = WorksheetBar();
        return bar != nullptr ? host::DrawMenuBar(*bar) : std::string("(none)");
    }

    // The menu of the worksheet bar named `name`; null after setting the
    // problem.
    const host::Menu* FindMenu(const std::string& name)
    {
        // The pointer returned leads into the host's own list of menus and holds until that list
        // changes, so a caller that runs a command has to copy what it needs first.
        const host::MenuBar* bar = WorksheetBar();
        std::optional<std::size_t> menu = bar != nullptr ? host::FindMenu(*bar, name) : std::nullopt;
        if (!menu) {
            Fail("the menu bar has no menu " + name + " (it holds " + BarText() + ")");
            return nullptr;
        }
        return &bar->menus[*menu];
    }

    bool Take(const Step&, const steps::Menu& shown)
    {
        const host::Menu* menu = FindMenu(shown.menu);
        if (menu == nullptr)
            return false;
        std::string drawing = host::DrawMenu(*menu);
        if (page_) {
            // FindMenu returned an element of this bar's vector, so its distance from data() is
            // the index of the menu.
            page_->AddMenu(*WorksheetBar(), static_cast<std::size_t>(menu - WorksheetBar()->menus.data()));
            page_->OmitText(drawing.size());
        }
        out_ << drawing;
        return true;
    }

    // A menu entry chosen: its status-bar text shown while it is
    // highlighted, then its command run as the host runs it.
    bool Take(const Step&, const steps::Choose& choose)
    {
        const host::Menu* menu = FindMenu(choose.menu);
        if (menu == nullptr)
            return false;
        // Menu, entry and command are checked in turn, each with its own message, before the page
        // or the transcript shows a choice. A step that is refused therefore leaves no half-made
        // choice behind.
        std::optional<std::size_t> index = host::FindEntry(*menu, choose.entry);
        std::string menuName = host::ShownName(menu->name);
        if (!index)
            return Fail("the menu " + menuName + " has no entry " + choose.entry);
        const host::MenuEntry& entry = menu->entries[*index];
        if (entry.IsSeparator())
            return Fail("a separator line of the menu " + menuName + " cannot be chosen");
        if (entry.macro.empty())
            return Fail(menuName + " > " + host::ShownName(entry.name) + " runs no command");
        // Copies: the command may change the menus while it runs.
        std::string chosen = menuName + " > " + host::ShownName(entry.name);
        std::string macro = entry.macro;
        if (page_)
            page_->AddMenu(*WorksheetBar(), static_cast<std::size_t>(menu - WorksheetBar()->menus.data()), *index);
        out_ << "Chose " << chosen << " (status bar: " << entry.statusText << ").\n";
        // The host is given the names from the script, not `menu` or `entry`, and looks them up
        // itself.
        auto run = [&]() { return host_.ChooseMenuEntry(choose.menu, choose.entry); };
        if (host_.FindRegistration(macro) != nullptr)
            return RunAndReport(macro, run);
        // The host says why it runs nothing.
        out_ << chosen << " answered " << TypedText(run()) << ".\n";
        return true;
    }

    // The add-in manager: add, remove or close the add-in, or the name it
    // lists for it.
    bool Take(const Step&, const steps::Addin& addin)
    {
        if (host_.LoadedModule() == nullptr)
            return Fail("no add-in is loaded (\"open\" loads it)");
        if (addin.action == ManagerAction::List) {
            host::Value name = host_.AddinManagerInfo(1);
            out_ << "The add-in manager lists " << moduleName_ << " as " << TypedText(name) << ".\n";
            return true;
        }
        // Ties an action to the words of the transcript, the hook whose answer is shown and the
        // host's method to call. An action without a row would print nothing and still return
        // true, so a new one needs its row here.
        struct Use {
            ManagerAction action;
            const char* doing;
            const char* hook;
            host::Value (host::Host::*call)();
        };
        const Use uses[] = {
            {ManagerAction::Add, "adding", "xlAutoAdd", &host::Host::AddAddin},
            {ManagerAction::Remove, "removing", "xlAutoRemove", &host::Host::RemoveAddin},
            {ManagerAction::Close, "closing", "xlAutoClose", &host::Host::CloseAddin},
        };
        for (const Use& use : uses) {
            if (use.action != addin.action)
                continue;
            out_ << "The add-in manager is " << use.doing << ' ' << moduleName_ << ".\n";
            host::Value answer = (host_.*use.call)();
            ShowMessageBoxes();
            out_ << use.hook << " answered " << TypedText(answer) << ".\n";
        }
        return true;
    }

    // Each message box shown so far and not yet in the transcript, with
    // the answer it took: the oldest queued, or, with none left, the host's
    // own (the button that changes nothing).
    void ShowMessageBoxes()
    {
        // Called after a command and again by NoteChanges. The counters remember which boxes are
        // already written, so the second call adds nothing.
        const std::vector<std::string>& texts = host_.messageBoxTexts;
        const std::vector<std::string>& captions = host_.messageBoxCaptions;
        // The answers used up are those queued less those left in the host: with three queued and
        // one left, two are taken. If none was written before, the first two new boxes are paired
        // with them and a third is shown as unanswered.
        std::size_t taken = boxAnswers_.size() - std::min(host_.answers.messageBoxAnswers.size(), boxAnswers_.size());
        for (; shownBoxes_ < texts.size(); ++shownBoxes_) {
            std::string caption = shownBoxes_ < captions.size() ? captions[shownBoxes_] : std::string();
            std::optional<bool> yes;
            if (shownBoxAnswers_ < taken)
                yes = As<steps::AnswerMessageBox>(*boxAnswers_[shownBoxAnswers_++]).button == kButtonYes;
            if (page_)
                page_->AddMessageBox(caption, texts[shownBoxes_], yes.value_or(false));
            out_ << "message box \"" << caption << "\": " << texts[shownBoxes_] << '\n';
            if (!yes)
                out_ << "No answer was left: the button that changes nothing (No of Yes and No).\n";
            else
                out_ << (*yes ? "Yes.\n" : "No.\n");
        }
    }

    // After each step: the message boxes it showed, the add-in's unload
    // and the menu bar when it changed.
    void NoteChanges()
    {
        ShowMessageBoxes();
        bool loaded = host_.LoadedModule() != nullptr;
        // Comparing with the state after the previous step gives one line when the add-in goes,
        // not one after each later step.
        if (wasLoaded_ && !loaded)
            out_ << "The host unloaded " << moduleName_ << ": none of its registrations is in use.\n";
        wasLoaded_ = loaded;
        std::string bar = BarText();
        // Bars are compared by their drawn text, so a change that the drawing does not show passes
        // without a line.
        if (bar != shownBar_) {
            out_ << "Menu bar: " << bar << '\n';
            ShowBarInPage();
        }
        shownBar_ = bar;
    }

    std::size_t RegistrationsInUse() const
    {
        // A registration counts once when the host accepted it and it is in use, however high its
        // use count is.
        std::size_t count = 0;
        for (const host::Registration& registration : host_.Registrations())
            count += registration.accepted && registration.useCount > 0 ? 1 : 0;
        return count;
    }

    std::string path_;
    ScriptOptions options_;
    std::ostream& out_;
    std::ostream& errors_;
    // Empty when the script's path has no folder part; names are then looked up in the working
    // folder.
    fs::path folder_;
    std::vector<Step> steps_;
    host::Host host_;
    std::vector<const Step*> queued_;  // the dialog steps run, oldest first
    std::size_t shownDialogs_ = 0;     // of them, those a dialog box took
    std::vector<const Step*> answers_; // the alert answers queued, oldest first
    std::size_t shownAnswers_ = 0;     // of them, those an alert took
    std::vector<const Step*> boxAnswers_;  // the message box answers queued, oldest first
    std::size_t shownBoxAnswers_ = 0;      // of them, those a message box took
    std::size_t shownBoxes_ = 0;           // the message boxes in the transcript
    std::vector<std::pair<const Step*, long>> breaks_;  // each break step with the check it presses before
    std::string moduleName_;               // the add-in's file name
    // The state NoteChanges found last, not the present one.
    bool wasLoaded_ = false;
    std::string shownBar_;                 // the menu bar as the transcript last showed it
    std::size_t checkedAlerts_ = 0;        // the alerts an expect alert step has looked at
    std::size_t alertCheckLine_ = 0;       // the line of the last one
    // The expect steps done so far, failed ones included.
    std::size_t checks_ = 0;
    std::size_t failedChecks_ = 0;
    // Set by Fail and read by Run when a Take returns false.
    std::string problem_;
    SessionPage* page_ = nullptr;  // the session as a web page, when asked
    bool read_ = false;
};

}  // namespace

// With a page wanted, the transcript goes through a PageTee that stands on the buffer of `out` and
// has the page beside it; errors go to their own stream alone. The page is written after a failed
// run too, as long as the script could be read.
int RunScript(const std::string& path, const ScriptOptions& options, std::ostream& out, std::ostream& errors)
{
    // The order of these three matters on the way out: `teed` is destroyed before the buffer it
    // writes to, and that buffer before the page. The Session, declared after them, goes first of
    // all.
    std::unique_ptr<SessionPage> page;
    std::unique_ptr<PageTee> tee;
    std::unique_ptr<std::ostream> teed;
    if (!options.html.empty()) {
        page = std::make_unique<SessionPage>("Zantiq session: " + fs::path(path).filename().string());
        tee = std::make_unique<PageTee>(out.rdbuf(), *page);
        teed = std::make_unique<std::ostream>(tee.get());
    }
    Session session(path, options, teed ? *teed : out, errors, page.get());
    int code = session.Run();
    if (options.trace)
        session.PrintTrace();
    // A script that did not read ran nothing to show.
    if (page && session.WasRead()) {
        // What is still buffered has to reach the page before the page is written.
        teed->flush();
        std::string why;
        // A page that cannot be written makes the result kScriptError, whatever code the script
        // itself earned.
        if (!page->Write(options.html, why)) {
            errors << "zantiq: " << Printable(why) << '\n';
            return kScriptError;
        }
        std::error_code status;
        // When no absolute path can be made, the name from the options is printed as given. The
        // line goes to `out` and not to `teed`, because the page is finished by now.
        fs::path where = fs::absolute(options.html, status);
        out << "The session as a web page: " << Printable((status ? fs::path(options.html) : where).string()) << '\n';
    }
    return code;
}

}  // namespace zantiq::cli
