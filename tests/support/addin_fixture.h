// The fixture of the add-in's tests: the stand-in host with the add-in
// linked into the test program, started and opened, and the counting
// allocator behind the add-in's blocks.  At the end of every test no block
// may be live and every value the host filled must have been given back.
#pragma once

#include "bridge.h"
#include "host.h"
#include "fault_alloc.h"
#include "zantiq.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zantiq::testing {

// The exported entries of the linked add-in, by their export names.
host::ProcTable LinkedAddinProcs();

// The text of message `id` as the alert shows it (without its length byte).
std::string MessageText(int id);
// The text of message `id` with its %s fields filled in order.
std::string MessageWith(int id, std::initializer_list<std::string> fields);

// An FP argument the test owns, filled row after row: one block of exactly
// FpBytes(rows x columns) bytes, as the host passes it, so that a read past
// its last value is seen by the sanitizer.
class FpArgument {
public:
    FpArgument(WORD rows, WORD columns, std::initializer_list<double> values = {});
    FpArgument(WORD rows, WORD columns, const std::vector<double>& values);
    FP* get() { return reinterpret_cast<FP*>(storage_.get()); }
    double* values() { return FpValues(get()); }

private:
    std::unique_ptr<double[]> storage_;
};

// The cell at (row, column) of a result array.
const XLOPER& Cell(const XLOPER* result, unsigned row, unsigned column);
double Number(const XLOPER* result, unsigned row, unsigned column);

class AddinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts of the alerts shown since the last call, then forgotten.
    std::vector<std::string> TakeAlerts();

    // Expects exactly one alert, with message `id`.
    void ExpectOneMessage(int id);
    // Expects exactly one alert, with message `id` and these fields.
    void ExpectOneMessageWith(int id, std::initializer_list<std::string> fields);

    // Runs `call` with the n-th allocation failing, for n = 1, 2, ... until
    // no failure fires, once transient and once persistent.  Each failing
    // trial must show message 0 once, answer ErrorResult and leave no block
    // live; the last trial's answer is released.
    void ExpectCleanAllocationFailures(const std::function<XLOPER*()>& call);

    host::Host host;
};

}  // namespace zantiq::testing
