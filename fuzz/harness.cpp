#include "harness.h"

#include "bridge.h"
#include "fault_alloc.h"
#include "host.h"
#include "zantiq.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zantiq::fuzz {

using testing::AllocationFaultFired;
using testing::FailAllocation;
using testing::InstallCountingAllocator;
using testing::LiveBlocks;

namespace {

// The message table is read up to this number; ids without a text stay empty.
constexpr int kMessageCount = 64;
constexpr const char* kHelpReference = "ZANTIQ.HLP!101";
constexpr int kErrorAlert = 3;

// The host with the add-in linked in, started and opened once for the whole
// run, and the texts of the message table.
struct Session {
    host::Host host;
    // Indexed by message number; an empty string marks a number without a text.
    std::string messages[kMessageCount];

    Session()
    {
        // The macro turns each line of entries.inc into a pair of name and address, such as
        // {"SMOOTHWEIGHTS", pointer}; the other fields are dropped.
        host.LoadLinked(host::MakeLinkedModule("/addins/ZANTIQ.XLL", {
#define ZANTIQ_ENTRY(entry, result, parameters, names) {#entry, reinterpret_cast<void*>(&entry)},
#include "entries.inc"
#undef ZANTIQ_ENTRY
        }));
        if (!host.Open()) {
            std::fprintf(stderr, "zantiq fuzz: the add-in did not open\n");
            std::abort();
        }
        host.recordCalls = false;
        // Alerts raised while opening belong to no call and are dropped.
        host.ClearAlerts();
        for (int id = 0; id < kMessageCount; ++id) {
            char buffer[256];
            int length = LoadString(nullptr, static_cast<UINT>(id), buffer, sizeof buffer);
            // The first character of the loaded text is skipped. LoadString returns 0 for a number
            // without a text, and the buffer is not read then.
            messages[id] = length > 0 ? std::string(buffer + 1) : std::string();
        }
        // Comes last, so that the count starts after the add-in has opened and the table is read.
        InstallCountingAllocator();
    }

    // The number of the message with this text, or -1.  A message with
    // %s fields matches a text that holds its other parts in order.
    int MessageId(const std::string& text) const
    {
        // The lowest number wins when several formats match. Empty entries are skipped, since they
        // would equal an empty alert text.
        for (int id = 0; id < kMessageCount; ++id) {
            if (!messages[id].empty() && Matches(messages[id], text))
                return id;
        }
        return -1;
    }

    // Compares the text before the first field, then finds each middle part in turn, then compares
    // the ending. For "a %s b %s c" and "a 1 b 2 c", the prefix "a " ends at 2, " b " is found at
    // 3 and moves the position to 6, and " c" closes the text. A field may be empty.
    static bool Matches(const std::string& format, const std::string& text)
    {
        std::size_t field = format.find("%s");
        if (field == std::string::npos)
            return format == text;
        if (text.compare(0, field, format, 0, field) != 0)
            return false;
        std::size_t at = field;
        std::size_t from = field + 2;
        while (true) {
            std::size_t next = format.find("%s", from);
            std::string part = format.substr(from, next == std::string::npos ? std::string::npos : next - from);
            // The size test keeps the ending from overlapping what is already matched: "a%sa" must
            // not match the single letter "a".
            if (next == std::string::npos)
                return text.size() >= at + part.size() && text.compare(text.size() - part.size(), part.size(), part) == 0;
            // Taking the leftmost occurrence leaves the most text for the parts still to come.
            std::size_t found = text.find(part, at);
            if (found == std::string::npos)
                return false;
            at = found + part.size();
            from = next + 2;
        }
    }
};

Session& TheSession()
{
    // Built on the first call and then kept, so the add-in opens once per process.
    static Session session;
    return session;
}

const char* FillName(unsigned char fill)
{
    // Only the two low bits of the byte choose the fill.
    switch (fill & 3) {
    case kFillZeros: return "zeros";
    case kFillRepeat: return "the values repeated";
    case kFillRamp: return "a ramp";
    default: return "noise";
    }
}

// Prints 17 significant digits, enough to read the same double back.
void PrintCell(const XLOPER& cell)
{
    WORD type = cell.xltype;
    if (type == xltypeNum)
        std::fprintf(stderr, "%.17g", cell.val.num);
    else if (type == xltypeErr)
        std::fprintf(stderr, "#err%u", static_cast<unsigned>(cell.val.err));
    else
        std::fprintf(stderr, "<type 0x%x>", static_cast<unsigned>(type));
}

}  // namespace

Call::Call(const char* function, const std::uint8_t* data, std::size_t size)
    : function_(function), data_(data), size_(size), reader_(data, size)
{
    // Opens the add-in before the plan is armed, so the planned failure cannot hit the opening.
    TheSession();
    // The plan is read before any argument, and Describe has to keep the same order to decode the
    // same values.
    plan_ = reader_.Plan();
}

// Does not free a result: an array that was never released stays live and fails the next call's
// check in Before.
Call::~Call() = default;

// Arguments after the first array are decoded with that first array at hand, which Describe
// repeats. The vector holds pointers, so references already returned stay valid when it grows.
FpArgument& Call::Fp(const char* name)
{
    arguments_.push_back({Kind::kFp, name});
    fps_.push_back(reader_.Fp(fps_.empty() ? nullptr : fps_.front().get()));
    return *fps_.back();
}

WORD Call::Word(const char* name)
{
    // Recorded in the order of reading, because Describe replays this list against the raw bytes.
    arguments_.push_back({Kind::kWord, name});
    return reader_.Word();
}

void Call::Before()
{
    Session& session = TheSession();
    session.host.ClearAlerts();
    if (LiveBlocks() != 0)
        Fail("%ld blocks were live before the call", LiveBlocks());
    // Armed as the last step before the entry runs, so that the count of allocations begins with
    // the function's own.
    FailAllocation(plan_.failing, plan_.persistent);
}

const XLOPER* Call::After(const Expected& expected)
{
    Session& session = TheSession();
    // Read before the plan is replaced by 0, which means no failure, so that the later checks and
    // XLAUTOFREE run without one.
    fired_ = AllocationFaultFired();
    FailAllocation(0, false);
    // Fills messages_, which the checks below and CheckCells rely on.
    CheckAlerts();

    if (result_ == nullptr)
        Fail("the answer is a null pointer");
    // Recognised by its address, since it is one shared object. Its content is checked as well,
    // because a function that wrote into it would spoil every later #N/A.
    if (result_ == &bridge::ErrorResult) {
        const XLOPER& error = bridge::ErrorResult;
        if (error.xltype != xltypeErr || error.val.err != xlerrNA)
            Fail("ErrorResult no longer holds #N/A (type 0x%x, code %u)", static_cast<unsigned>(error.xltype),
                 static_cast<unsigned>(error.val.err));
        // Accepts exactly the pair 0, then the function's own number, and only after a failure
        // that really happened. The size is tested before the elements are read.
        bool memoryThenOwn = expected.memoryThenOwn && fired_ && messages_.size() == 2 && messages_[0] == 0 &&
                             messages_[1] == expected.message;
        if (!memoryThenOwn) {
            if (messages_.size() != 1)
                Fail("#N/A after %zu messages instead of one", messages_.size());
            if (fired_ && messages_[0] != 0)
                Fail("an allocation failed, yet #N/A came with message %d instead of 0", messages_[0]);
            if (messages_[0] != 0 && messages_[0] != expected.message && messages_[0] != bridge::kMsgResultTooLarge)
                Fail("#N/A with message %d, neither 0, the capacity's nor the function's own %d", messages_[0],
                     expected.message);
        }
        if (LiveBlocks() != 0)
            Fail("#N/A with %ld blocks left live", LiveBlocks());
        if (session.host.OutstandingValues() != 0)
            Fail("#N/A with %zu host values outstanding", session.host.OutstandingValues());
        if (Showing())
            Show("passed");
        // Cleared only after Show, which still needs the pointer to print the answer.
        result_ = nullptr;
        return nullptr;
    }

    if (result_->xltype != (xltypeMulti | xlbitDLLFree))
        Fail("the answer is of type 0x%x, not an array marked for XLAUTOFREE (0x%x)",
             static_cast<unsigned>(result_->xltype), static_cast<unsigned>(xltypeMulti | xlbitDLLFree));
    // One block holds header and cells, so the cells start directly behind the header.
    if (result_->val.array.lparray != result_ + 1)
        Fail("the cells do not follow the header in its block");
    if (!expected.arrayAllowed)
        Fail("an array although %s", expected.whyNot.c_str());
    if (fired_ && !expected.naCellsAfterMemory)
        Fail("allocation %ld failed%s, yet the answer is an array", plan_.failing,
             plan_.persistent ? " (and every later one)" : "");
    if (result_->val.array.rows != expected.rows || result_->val.array.columns != expected.columns)
        Fail("an array of %u x %u instead of %zu x %zu", static_cast<unsigned>(result_->val.array.rows),
             static_cast<unsigned>(result_->val.array.columns), expected.rows, expected.columns);
    // Runs after the shape check, so the loops there cover the documented number of cells.
    CheckCells(expected);
    return result_;
}

void Call::CheckAlerts()
{
    messages_.clear();
    for (const host::Alert& alert : TheSession().host.Alerts()) {
        int id = TheSession().MessageId(alert.text);
        if (id < 0)
            Fail("an alert that is no numbered message: \"%s\"", alert.text.c_str());
        messages_.push_back(id);
        // The byte must equal the character count, so a text of 24 characters has to come with 24.
        if (alert.lengthByte != alert.text.size())
            Fail("message %d came with the length byte %u for %zu characters", id, alert.lengthByte,
                 alert.text.size());
        if (alert.type != kErrorAlert)
            Fail("message %d shown as alert type %d instead of %d", id, alert.type, kErrorAlert);
        if (alert.helpReference != kHelpReference)
            Fail("message %d shown with the help reference \"%s\"", id, alert.helpReference.c_str());
    }
}

void Call::CheckCells(const Expected& expected)
{
    std::size_t rows = result_->val.array.rows;
    std::size_t columns = result_->val.array.columns;
    std::size_t naCells = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const XLOPER& cell = Cell(r, c);
            if (cell.xltype == xltypeNum) {
                if (!std::isfinite(cell.val.num))
                    Fail("cell (%zu, %zu) holds %g, not a finite number", r, c, cell.val.num);
            } else if (cell.xltype == xltypeErr) {
                WORD code = cell.val.err;
                // #N/A counts as a failed work block only where the function may answer that way;
                // otherwise it must be extraErrorCell or it fails. The default 0xffff of that
                // field is no error code in use.
                if (code == xlerrNA && expected.naCellsAfterMemory)
                    ++naCells;
                else if (code != xlerrNum && code != expected.extraErrorCell)
                    Fail("cell (%zu, %zu) holds the error %u, which the function does not answer", r, c,
                         static_cast<unsigned>(code));
            } else {
                Fail("cell (%zu, %zu) is of type 0x%x", r, c, static_cast<unsigned>(cell.xltype));
            }
        }
    }
    if (naCells != 0 && !fired_)
        Fail("%zu cells hold #N/A although no allocation failed", naCells);
    if (fired_ && naCells == 0)
        Fail("allocation %ld failed, yet the array shows no #N/A cell", plan_.failing);
    // One message per failed cell: two #N/A cells need two messages, and an array without any
    // needs none.
    if (messages_.size() != naCells)
        Fail("an array with %zu messages and %zu #N/A cells of a failed allocation", messages_.size(), naCells);
    for (int id : messages_) {
        if (id != 0)
            Fail("an array with message %d", id);
    }
}

// Cells lie row by row, so in a 2 x 4 array (1, 2) is cell 1 * 4 + 2 = 6. The indexes are not
// checked, and the call is valid only between Run returning an array and Release.
const XLOPER& Call::Cell(std::size_t row, std::size_t column) const
{
    return result_->val.array.lparray[row * result_->val.array.columns + column];
}

// Points into the result block, so the pointer must not be used after Release.
const double* Call::Number(std::size_t row, std::size_t column) const
{
    const XLOPER& cell = Cell(row, column);
    return cell.xltype == xltypeNum ? &cell.val.num : nullptr;
}

void Call::Release()
{
    // Shown before the block is freed, because the report reads its cells.
    if (Showing())
        Show("passed");
    Session& session = TheSession();
    // Compared with the earlier count and not with zero, since an array with #N/A cells may
    // already have shown messages.
    std::size_t alerts = session.host.Alerts().size();
    XLAUTOFREE(result_);
    // Cleared at once, so that a report from the checks below does not read the freed block.
    result_ = nullptr;
    if (LiveBlocks() != 0)
        Fail("%ld blocks live after XLAUTOFREE", LiveBlocks());
    if (session.host.OutstandingValues() != 0)
        Fail("%zu host values outstanding after XLAUTOFREE", session.host.OutstandingValues());
    if (session.host.Alerts().size() != alerts)
        Fail("XLAUTOFREE showed a message");
}

void Call::Fail(const char* format, ...)
{
    std::fprintf(stderr, "\n==== zantiq fuzz: %s broke a rule: ", function_);
    va_list list;
    va_start(list, format);
    std::vfprintf(stderr, format, list);
    va_end(list);
    std::fprintf(stderr, "\n");
    Describe();
    std::fflush(stderr);
    std::abort();
}

bool Call::Showing()
{
    // The environment is read once; any value turns showing on, even an empty one.
    static const bool showing = std::getenv("ZANTIQ_FUZZ_SHOW") != nullptr;
    return showing;
}

void Call::Show(const char* verdict) const
{
    std::fprintf(stderr, "\n==== zantiq fuzz: %s %s\n", function_, verdict);
    Describe();
}

void Call::Describe() const
{
    // Decodes the raw bytes again, so the report shows the arguments as they were before the call,
    // whatever the function did to its own copies. Only arguments drawn so far are listed.
    Reader reader(data_, size_);
    AllocationPlan plan = reader.Plan();
    std::fprintf(stderr, "input (%zu bytes):\n", size_);
    if (plan.failing == 0)
        std::fprintf(stderr, "  no allocation fails\n");
    else
        std::fprintf(stderr, "  allocation %ld fails%s%s\n", plan.failing,
                     plan.persistent ? ", and every later one" : " alone", fired_ ? "" : " (it was not reached)");
    std::unique_ptr<FpArgument> first;
    for (const Argument& argument : arguments_) {
        if (argument.kind == Kind::kWord) {
            std::fprintf(stderr, "  %s = %u\n", argument.name, static_cast<unsigned>(reader.Word()));
            continue;
        }
        std::unique_ptr<FpArgument> fp = reader.Fp(first.get());
        std::fprintf(stderr, "  %s: %u x %u, %zu values given, then %s:", argument.name,
                     static_cast<unsigned>(fp->rows()), static_cast<unsigned>(fp->columns()), fp->explicitCount,
                     FillName(fp->fill));
        constexpr std::size_t kShown = 40;
        std::size_t shown = fp->cells() < kShown ? fp->cells() : kShown;
        for (std::size_t i = 0; i < shown; ++i) {
            // Marks the start of each row after the first: 2 x 3 cells print as 1 2 3; 4 5 6.
            if (fp->columns() != 0 && i % fp->columns() == 0 && i != 0)
                std::fprintf(stderr, ";");
            std::fprintf(stderr, " %.17g", fp->values()[i]);
        }
        if (fp->cells() > shown)
            std::fprintf(stderr, " ... (%zu more)", fp->cells() - shown);
        std::fprintf(stderr, "\n");
        // Moved only now, since the printing above still uses fp.
        if (!first)
            first = std::move(fp);
    }
    const std::vector<host::Alert>& alerts = TheSession().host.Alerts();
    std::fprintf(stderr, "messages shown: %zu\n", alerts.size());
    for (const host::Alert& alert : alerts)
        std::fprintf(stderr, "  \"%s\"\n", alert.text.c_str());
    if (result_ == &bridge::ErrorResult)
        std::fprintf(stderr, "answer: ErrorResult\n");
    // Also runs for answers that After has just rejected, so the cells are read only when the type
    // marks an array.
    if (result_ != nullptr && result_ != &bridge::ErrorResult && result_->xltype == (xltypeMulti | xlbitDLLFree)) {
        std::size_t rows = result_->val.array.rows;
        std::size_t columns = result_->val.array.columns;
        std::fprintf(stderr, "answer: %zu x %zu array:", rows, columns);
        constexpr std::size_t kShown = 40;
        std::size_t cells = rows * columns;
        std::size_t shown = cells < kShown ? cells : kShown;
        // With no columns there are no cells either, so the remainder by columns is never taken of
        // zero.
        for (std::size_t i = 0; i < shown; ++i) {
            std::fprintf(stderr, i != 0 && i % columns == 0 ? "; " : " ");
            PrintCell(result_->val.array.lparray[i]);
        }
        if (cells > shown)
            std::fprintf(stderr, " ... (%zu more)", cells - shown);
        std::fprintf(stderr, "\n");
    }
}

}  // namespace zantiq::fuzz
