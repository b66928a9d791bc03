// What every fuzz target shares: the stand-in host with the add-in linked
// in and opened, the decoding of the fuzzer's bytes into arguments, one
// call of a worksheet function under the chosen allocation failure, and the
// checks that hold for every answer:
//
//   - ErrorResult (still #N/A) after exactly one message, the function's
//     own or message 0, with no block live; message 0 when an allocation
//     failed (CUBICSPLINES: message 0 then its own when a work block failed);
//   - or, only when the arguments meet the function's rules and no
//     allocation failed, one block of the documented shape marked for
//     XLAUTOFREE, every cell a finite number, #NUM! (a number that would not
//     be finite) or one of the function's documented error cells, with no
//     message (CALCSPLINE: one message 0 for each #N/A cell of a failed
//     work block);
//   - every alert a numbered message of the table, shown as an error alert
//     with the help reference, its length byte right;
//   - after XLAUTOFREE no block live and no host value outstanding.
//
// A broken rule is printed with the decoded input, and the process aborts,
// so that libFuzzer keeps the input as a crash.
#pragma once

#include "fuzz_input.h"
#include "xlcall.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zantiq::fuzz {

// The documented answer of one call, worked out from its arguments.
struct Expected {
    int message = 0;                  // the function's own message
    bool arrayAllowed = false;        // the arguments meet every rule of an array answer
    std::string whyNot;               // otherwise: the rule they break
    std::size_t rows = 0;             // the documented shape
    std::size_t columns = 0;
    bool memoryThenOwn = false;       // a failed work block shows message 0, then the own one
    bool naCellsAfterMemory = false;  // a cell whose work block failed is #N/A after message 0
    WORD extraErrorCell = 0xffff;     // one more error code a cell may hold (CALCSPLINE's #VALUE!)
};

class Call {
public:
    // Starts the call of `function` on the fuzzer's bytes; reads the
    // allocation plan.
    Call(const char* function, const std::uint8_t* data, std::size_t size);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The next argument, recorded by name for the report.
    FpArgument& Fp(const char* name);
    WORD Word(const char* name);

    // Calls `entry` under the allocation plan and checks the answer against
    // `expected` and the rules above.  Returns the checked array for the
    // target's own checks (then Release it), or none for ErrorResult.
    template <typename Entry>
    const XLOPER* Run(const Expected& expected, Entry entry)
    {
        Before();
        result_ = entry();
        return After(expected);
    }

    // Hands the array to XLAUTOFREE and checks that nothing is left.
    void Release();

    // Prints what was wrong with the input and the answer, and aborts.
    [[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The cell at (row, column) of the checked array.
    const XLOPER& Cell(std::size_t row, std::size_t column) const;
    // Its number, or none when it is an error cell.
    const double* Number(std::size_t row, std::size_t column) const;
    bool allocationFailed() const { return fired_; }

private:
    enum class Kind { kFp, kWord };
    struct Argument {
        Kind kind;
        const char* name;
    };

    void Before();
    const XLOPER* After(const Expected& expected);
    void CheckAlerts();
    void CheckCells(const Expected& expected);
    void Describe() const;
    // With ZANTIQ_FUZZ_SHOW set, every input and its answer are printed.
    static bool Showing();
    void Show(const char* verdict) const;

    const char* function_;
    const std::uint8_t* data_;
    std::size_t size_;
    Reader reader_;
    AllocationPlan plan_;
    std::vector<Argument> arguments_;
    std::vector<std::unique_ptr<FpArgument>> fps_;
    XLOPER* result_ = nullptr;
    bool fired_ = false;
    std::vector<int> messages_;  // the message numbers of the alerts shown
};

}  // namespace zantiq::fuzz
