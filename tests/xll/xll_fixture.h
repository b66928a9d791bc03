// The fixture of the tests that load the real module ZANTIQ.XLL into the
// stand-in host and call it as the spreadsheet would.
#pragma once

#include "host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zantiq::testing {

class XllTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        host.recordCalls = true;  // the tests read the callbacks made
        ASSERT_TRUE(host.Load(ZANTIQ_XLL_PATH, error)) << error;
        ASSERT_TRUE(host.Open());
        host.ClearAlerts();
        host.ClearCalls();
    }

    void TearDown() override
    {
        EXPECT_EQ(host.OutstandingValues(), 0u) << "values the host filled were not given back";
    }

    // The texts of the alerts shown since the last call, then forgotten.
    std::vector<std::string> TakeAlerts()
    {
        std::vector<std::string> texts;
        for (const host::Alert& alert : host.Alerts())
            texts.push_back(alert.text);
        host.ClearAlerts();
        return texts;
    }

    // An array value of numbers, row after row.
    static host::Value Matrix(std::size_t rows, std::size_t columns, const std::vector<double>& numbers)
    {
        std::vector<host::Value> cells;
        for (double number : numbers)
            cells.push_back(host::Value::Number(number));
        cells.resize(rows * columns);
        return host::Value::Array(rows, columns, std::move(cells));
    }

    host::Host host;
};

}  // namespace zantiq::testing
