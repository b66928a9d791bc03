// The test support itself: the counting allocator counts every allocation,
// fills new blocks, fails the n-th on request and finds a write over its
// guards; its blocks and the FpArgument blocks end exactly where their
// contents end, so that under the sanitizer a read one byte past either is
// reported.
#include "addin_fixture.h"

#include <gtest/gtest-spi.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zantiq::testing {
namespace {

using SupportTest = AddinTest;

bool AllBytesAre(const void* block, std::size_t bytes, unsigned char value)
{
    const auto* byte = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i) {
        if (byte[i] != value)
            return false;
    }
    return true;
}

TEST_F(SupportTest, CountingAllocatorCountsFillsAndFailsOnRequest)
{
    void* zeroed = bridge::RawAlloc(16, true);
    void* unzeroed = bridge::RawAlloc(3, false);
    ASSERT_NE(zeroed, nullptr);
    ASSERT_NE(unzeroed, nullptr);
    EXPECT_TRUE(AllBytesAre(zeroed, 16, 0));
    EXPECT_TRUE(AllBytesAre(unzeroed, 3, 0xA5)) << "junk, so that a value read before it is written shows";
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zeroed) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(AllocationCount(), 2);
    EXPECT_EQ(LiveBlocks(), 2);
    bridge::FreeBlock(unzeroed);
    bridge::FreeBlock(zeroed);
    EXPECT_EQ(AllocationCount(), 2) << "releases are not allocations";
    EXPECT_EQ(LiveBlocks(), 0);

    // The second from now fails, once.
    FailAllocation(2);
    void* first = bridge::RawAlloc(8, true);
    EXPECT_FALSE(AllocationFaultFired());
    EXPECT_EQ(bridge::RawAlloc(8, true), nullptr);
    EXPECT_TRUE(AllocationFaultFired());
    void* third = bridge::RawAlloc(8, true);
    EXPECT_NE(third, nullptr);
    // From the next on, for ever.
    FailAllocation(1, true);
    EXPECT_EQ(bridge::RawAlloc(8, true), nullptr);
    EXPECT_EQ(bridge::RawAlloc(8, true), nullptr);
    FailAllocation(0);
    EXPECT_EQ(AllocationCount(), 7) << "failed allocations count too";
    EXPECT_EQ(LiveBlocks(), 2);
    bridge::FreeBlock(third);
    bridge::FreeBlock(first);
}

TEST_F(SupportTest, WriteOverAGuardIsReportedAtRelease)
{
    if (SanitizerSeesOverruns())
        GTEST_SKIP() << "the sanitizer reports the write itself";
    auto* block = static_cast<unsigned char*>(bridge::RawAlloc(5, false));
    block[5] = 0;
    EXPECT_NONFATAL_FAILURE(bridge::FreeBlock(block), "a block was written past its end");
    block = static_cast<unsigned char*>(bridge::RawAlloc(5, false));
    block[-1] = 0;
    EXPECT_NONFATAL_FAILURE(bridge::FreeBlock(block), "a block's leading guard was overwritten");
}

// Without a reporter, as in the fuzz targets, the program stops with the
// guard's text.
TEST_F(SupportTest, WriteOverAGuardWithoutAReporterAborts)
{
    if (SanitizerSeesOverruns())
        GTEST_SKIP() << "the sanitizer reports the write itself";
    SetGuardReporter(nullptr);
    auto* block = static_cast<unsigned char*>(bridge::RawAlloc(5, false));
    const unsigned char guardByte = block[5];
    block[5] = guardByte ^ 1;
    EXPECT_DEATH(bridge::FreeBlock(block), "counting allocator: a block was written past its end");
    block[5] = guardByte;  // the guard whole again, for the release here
    bridge::FreeBlock(block);
}

// Reads through a volatile pointer, so that the read is made.
unsigned char ReadByte(const void* place)
{
    return *static_cast<const volatile unsigned char*>(place);
}

TEST_F(SupportTest, ReadJustPastAnAllocatedBlockIsReported)
{
    if (!SanitizerSeesOverruns())
        GTEST_SKIP() << "seen only by the sanitizer";
    for (std::size_t bytes : {1, 5, 8, 24}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        auto* block = static_cast<unsigned char*>(bridge::RawAlloc(bytes, false));
        EXPECT_EQ(ReadByte(block + bytes - 1), 0xA5) << "the last byte is the block's";
        EXPECT_DEATH(ReadByte(block + bytes), "AddressSanitizer");
        EXPECT_DEATH(ReadByte(block - 1), "AddressSanitizer");
        bridge::FreeBlock(block);
    }
}

TEST_F(SupportTest, ReadJustPastAnFpArgumentIsReported)
{
    FpArgument matrix(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(matrix.get()->rows, 2);
    EXPECT_EQ(matrix.get()->columns, 3);
    EXPECT_EQ(matrix.values()[5], 6.0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(matrix.get()) % alignof(double), 0u);
    if (!SanitizerSeesOverruns())
        GTEST_SKIP() << "seen only by the sanitizer";
    EXPECT_DEATH(ReadByte(matrix.values() + 6), "AddressSanitizer");
    // Five rows of no columns: the record's counts and nothing behind them.
    FpArgument empty(5, 0);
    EXPECT_DEATH(ReadByte(empty.values()), "AddressSanitizer");
}

}  // namespace
}  // namespace zantiq::testing
