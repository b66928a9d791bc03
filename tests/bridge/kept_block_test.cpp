// The heap's methods behind RawAlloc and FreeBlock (the counting allocator
// taken out): a request of at most kKeptBlockBytes gets the kept block
// while it is free, zero-filled on request, and the heap's blocks serve the
// rest; under the sanitizer an access past the request or after the
// release is still reported.
#include "addin_fixture.h"

#include <cstring>

namespace zantiq::testing {
namespace {

using namespace zantiq::bridge;

class KeptBlockTest : public AddinTest {
protected:
    void SetUp() override
    {
        AddinTest::SetUp();
        RemoveCountingAllocator();
    }
    void TearDown() override
    {
        InstallCountingAllocator();
        AddinTest::TearDown();
    }
};

TEST_F(KeptBlockTest, SmallRequestsTakeTheKeptBlockWhileItIsFree)
{
    auto* kept = static_cast<unsigned char*>(AllocBlock(32));
    ASSERT_EQ(kept, KeptBlockStart()) << "free at the start of a test";
    std::memset(kept, 0x5A, 32);
    FreeBlock(kept);

    // Taken again, zero-filled as AllocBlock promises.
    auto* again = static_cast<unsigned char*>(AllocBlock(kKeptBlockBytes));
    ASSERT_EQ(again, KeptBlockStart());
    for (std::size_t i = 0; i < kKeptBlockBytes; ++i)
        EXPECT_EQ(again[i], 0) << "byte " << i;
    // While it is in use a small request goes to the heap.
    void* second = AllocBlock(8);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, KeptBlockStart());
    FreeBlock(again);
    // A larger request never takes it.
    auto* large = static_cast<unsigned char*>(AllocBlock(kKeptBlockBytes + 1));
    ASSERT_NE(large, nullptr);
    EXPECT_NE(large, KeptBlockStart());
    large[kKeptBlockBytes] = 1;
    FreeBlock(large);
    FreeBlock(second);

    // An empty request and an unzeroed one are small requests too.
    void* empty = RawAlloc(0, false);
    EXPECT_EQ(empty, KeptBlockStart());
    FreeBlock(empty);
    void* unzeroed = RawAlloc(16, false);
    EXPECT_EQ(unzeroed, KeptBlockStart());
    FreeBlock(unzeroed);
}

// The methods put in while the kept block is out leave it out; a request
// while other methods are in use reaches them, the kept block or not.
TEST_F(KeptBlockTest, ChangingTheMethodsKeepsTheBlockInUse)
{
    void* kept = RawAlloc(32, false);
    ASSERT_EQ(kept, KeptBlockStart());
    SetAllocMethods(nullptr);
    void* second = RawAlloc(32, false);
    EXPECT_NE(second, KeptBlockStart()) << "still in use";
    FreeBlock(second);
    FreeBlock(kept);

    InstallCountingAllocator();
    const long before = AllocationCount();
    void* counted = RawAlloc(32, false);
    EXPECT_NE(counted, KeptBlockStart());
    EXPECT_EQ(AllocationCount(), before + 1) << "the counting methods saw the request";
    FreeBlock(counted);
    EXPECT_EQ(LiveBlocks(), 0);
    RemoveCountingAllocator();

    void* again = RawAlloc(32, false);
    EXPECT_EQ(again, KeptBlockStart()) << "free once more with the heap's methods back";
    FreeBlock(again);
}

TEST_F(KeptBlockTest, ResultArrayInTheKeptBlockIsReleasedByTheHostsHook)
{
    XLOPER* result = NewResultArray(1, 1, xltypeNum);
    ASSERT_NE(result, nullptr);
    ASSERT_LE(2 * sizeof(XLOPER), kKeptBlockBytes) << "header and cell fit";
    EXPECT_EQ(result, KeptBlockStart());
    EXPECT_EQ(result->val.array.lparray[0].xltype, xltypeNum);
    XLAUTOFREE(result);
    void* next = AllocBlock(8);
    EXPECT_EQ(next, KeptBlockStart()) << "free again after the hook";
    FreeBlock(next);
}

// Reads through a volatile pointer, so that the read is made.
unsigned char ReadByte(const void* place)
{
    return *static_cast<const volatile unsigned char*>(place);
}

TEST_F(KeptBlockTest, AccessPastTheRequestOrAfterTheReleaseIsReported)
{
    if (!SanitizerSeesOverruns())
        GTEST_SKIP() << "seen only by the sanitizer";
    auto* block = static_cast<unsigned char*>(AllocBlock(20));
    ASSERT_EQ(block, KeptBlockStart());
    EXPECT_EQ(ReadByte(block + 19), 0);
    EXPECT_DEATH(ReadByte(block + 20), "AddressSanitizer");
    FreeBlock(block);
    EXPECT_DEATH(ReadByte(block), "AddressSanitizer");
}

}  // namespace
}  // namespace zantiq::testing
