/*
 * Opens the add-in inside a simulated host before each test and checks afterwards that no block is
 * live and no host value is outstanding. SetUp loads the linked entries, opens the add-in, clears
 * what the open left in the records and only then installs the counting allocator. The message
 * helpers compare the host's alerts with the program's own string resources. The allocation helper
 * repeats a call and lets one request after another fail until none is left to fail.
 */
#include "addin_fixture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zantiq::testing {

host::ProcTable LinkedAddinProcs()
{
    // The list of entries is included with a macro that turns each item into its name and address,
    // so the table follows the list without being kept by hand. The macro must be defined before
    // the include.
    return {
#define ZANTIQ_ENTRY(entry, result, parameters, names) {#entry, reinterpret_cast<void*>(&entry)},
#include "entries.inc"
#undef ZANTIQ_ENTRY
    };
}

std::string MessageText(int id)
{
    // Room for a format of fields too, up to an alert's 255 characters.
    char buffer[256];
    int length = LoadString(nullptr, static_cast<UINT>(id), buffer, sizeof buffer);
    // The stored text carries a length byte in front, which is skipped. A message that cannot be
    // loaded gives an empty string.
    return length > 0 ? std::string(buffer + 1) : std::string();
}

FpArgument::FpArgument(WORD rows, WORD columns, std::initializer_list<double> values)
    : FpArgument(rows, columns, std::vector<double>(values))
{
}

FpArgument::FpArgument(WORD rows, WORD columns, const std::vector<double>& values)
{
    // One factor is widened first, because two WORD values multiplied as int can overflow.
    std::size_t cells = static_cast<std::size_t>(rows) * columns;
    // Exactly the record's bytes, so that a read past its last value is an
    // overrun that the sanitizer reports.
    static_assert(offsetof(FP, array) % sizeof(double) == 0 && alignof(double) >= alignof(FP));
    // make_unique sets the doubles to zero, so cells without a given value read as 0. The division
    // has no remainder because the assertion above puts the values at a multiple of a double's
    // size.
    storage_ = std::make_unique<double[]>(FpBytes(cells) / sizeof(double));
    get()->rows = rows;
    get()->columns = columns;
    // Copies no more than the cells hold and no more than was given, whichever is less.
    std::copy_n(values.begin(), std::min(values.size(), cells), this->values());
}

const XLOPER& Cell(const XLOPER* result, unsigned row, unsigned column)
{
    // Cells lie row after row: with 3 columns, row 1 and column 2 are at 1 x 3 + 2 = 5. The result
    // must be an array, and the position must lie within it.
    return result->val.array.lparray[row * result->val.array.columns + column];
}

double Number(const XLOPER* result, unsigned row, unsigned column)
{
    const XLOPER& cell = Cell(result, row, column);
    EXPECT_EQ(cell.xltype, xltypeNum) << "cell (" << row << ", " << column << ")";
    return cell.val.num;
}

void AddinTest::SetUp()
{
    host.recordCalls = true;  // the tests read the callbacks made
    host.LoadLinked(host::MakeLinkedModule("/addins/ZANTIQ.XLL", LinkedAddinProcs()));
    ASSERT_TRUE(host.Open());
    EXPECT_EQ(host.OutstandingValues(), 0u);
    host.ClearAlerts();
    host.ClearCalls();
    // Comes after the open, so a test's failure count starts with its own allocations. A block
    // released through this allocator must also have come from it, because the release reads a
    // header in front of the block.
    InstallCountingAllocator();
    // A guard found overwritten fails the test that released the block.
    SetGuardReporter([](const char* text) { ADD_FAILURE() << text; });
}

void AddinTest::TearDown()
{
    EXPECT_EQ(LiveBlocks(), 0) << "blocks of the add-in were not released";
    EXPECT_EQ(host.OutstandingValues(), 0u) << "values the host filled were not given back";
    RemoveCountingAllocator();
    SetGuardReporter(nullptr);
}

std::vector<std::string> AddinTest::TakeAlerts()
{
    std::vector<std::string> texts;
    for (const host::Alert& alert : host.Alerts())
        texts.push_back(alert.text);
    host.ClearAlerts();
    return texts;
}

void AddinTest::ExpectOneMessage(int id)
{
    // Comparing with a list of one text checks the number of alerts along with the wording.
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{MessageText(id)});
}

std::string MessageWith(int id, std::initializer_list<std::string> fields)
{
    std::string text = MessageText(id);
    std::size_t at = 0;
    for (const std::string& field : fields) {
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, field);
        // Continues behind the inserted text, so a %s inside a field is not taken for the next
        // place to fill.
        at += field.size();
    }
    return text;
}

void AddinTest::ExpectOneMessageWith(int id, std::initializer_list<std::string> fields)
{
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{MessageWith(id, fields)});
}

void AddinTest::ExpectCleanAllocationFailures(const std::function<XLOPER*()>& call)
{
    for (bool persistent : {false, true}) {
        for (long n = 1;; ++n) {
            host.ClearAlerts();
            FailAllocation(n, persistent);
            XLOPER* result = call();
            // Must be read before the fault is turned off, which clears the flag.
            bool fired = AllocationFaultFired();
            FailAllocation(0);
            // A call with 3 allocations fails for n = 1 to 3 and runs clean for n = 4. That result
            // is a real one and is released here before the blocks are counted.
            if (!fired) {
                EXPECT_NE(result, &bridge::ErrorResult) << "no failure, yet no result";
                EXPECT_TRUE(host.Alerts().empty());
                XLAUTOFREE(result);
                EXPECT_EQ(LiveBlocks(), 0);
                break;
            }
            SCOPED_TRACE("allocation " + std::to_string(n) + (persistent ? " and later" : " alone") +
                         " failing");
            // Compared by address: a failing call must answer with the one static error value,
            // which needs no block of its own.
            EXPECT_EQ(result, &bridge::ErrorResult);
            ExpectOneMessage(bridge::kMsgOutOfMemory);
            EXPECT_EQ(LiveBlocks(), 0);
            ASSERT_LT(n, 1000) << "the loop does not end";
        }
    }
}

}  // namespace zantiq::testing
