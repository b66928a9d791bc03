// The scratch arena and the host-call wrapper: the arena's arithmetic with
// the real record size, the four constructors, and the reset after every
// host call whatever its code.
#include "addin_fixture.h"

namespace zantiq::testing {
namespace {

using namespace zantiq::bridge;

class ScratchTest : public AddinTest {
protected:
    void SetUp() override
    {
        AddinTest::SetUp();
        ScratchReset();
    }
    void TearDown() override
    {
        ScratchReset();
        AddinTest::TearDown();
    }

    // Fills the arena until `used` bytes are in use.
    static void Occupy(std::size_t used)
    {
        ScratchReset();
        ASSERT_NE(ScratchAlloc(used), nullptr);
        ASSERT_EQ(ScratchInUse(), used);
    }
};

TEST_F(ScratchTest, ValueThatEndsExactlyAtTheEndFits)
{
    Occupy(kScratchBytes - sizeof(XLOPER));
    XLOPER* value = ScratchNumber(1.5);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(static_cast<const void*>(value),
              static_cast<const unsigned char*>(ScratchStart()) + kScratchBytes - sizeof(XLOPER));
    EXPECT_EQ(ScratchInUse(), kScratchBytes);
}

TEST_F(ScratchTest, ValueThatWouldPassTheEndIsRefusedAndTheCountStays)
{
    const std::size_t used = kScratchBytes - sizeof(XLOPER) + 2;
    Occupy(used);
    EXPECT_EQ(ScratchNumber(1.5), nullptr);
    EXPECT_EQ(ScratchString(nullptr), nullptr) << "the text is not touched when there is no room";
    EXPECT_EQ(ScratchInUse(), used);
    // Requests far beyond the arena never wrap round to a place in it.
    EXPECT_EQ(ScratchAlloc(static_cast<std::size_t>(-1)), nullptr);
    EXPECT_EQ(ScratchAlloc(65535), nullptr);
    EXPECT_EQ(ScratchInUse(), used);
}

TEST_F(ScratchTest, OffsetsStayEven)
{
    const auto* start = static_cast<const unsigned char*>(ScratchStart());
    void* first = ScratchAlloc(7);
    void* second = ScratchAlloc(4);
    EXPECT_EQ(first, start);
    EXPECT_EQ(second, start + 8);
    EXPECT_EQ(ScratchInUse(), 12u);
}

TEST_F(ScratchTest, ConstructorsSetTypeAndValue)
{
    struct BoolCase {
        short flag;
        WORD expected;
    };
    for (BoolCase c : {BoolCase{5, 1}, BoolCase{-1, 1}, BoolCase{0, 0}}) {
        XLOPER* value = ScratchBool(c.flag);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->xltype, xltypeBool);
        EXPECT_EQ(value->val.xbool, c.expected) << "flag " << c.flag;
    }
    XLOPER* number = ScratchNumber(-2.25);
    EXPECT_EQ(number->xltype, xltypeNum);
    EXPECT_EQ(number->val.num, -2.25);
    XLOPER* integer = ScratchInt(-32768);
    EXPECT_EQ(integer->xltype, xltypeInt);
    EXPECT_EQ(integer->val.w, -32768);
}

TEST_F(ScratchTest, StringWritesTheLengthInPlaceAndCopiesNothing)
{
    char help[] = " Help";
    XLOPER* value = ScratchString(help);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->xltype, xltypeStr);
    EXPECT_EQ(value->val.str, help);
    EXPECT_EQ(help[0], 4);

    // The length is the low byte of the character count.
    std::string long_text(1 + 300, 'x');
    XLOPER* longValue = ScratchString(long_text.data());
    ASSERT_NE(longValue, nullptr);
    EXPECT_EQ(static_cast<unsigned char>(long_text[0]), 300 % 256);
}

TEST_F(ScratchTest, EveryHostCallEmptiesTheArena)
{
    const auto* start = static_cast<const unsigned char*>(ScratchStart());
    // xlCoerce is malformed here: its type mask is a number, not an integer.
    for (int function : {xlGetName /* succeeds */, 9999 /* unknown */, xlCoerce /* malformed */}) {
        XLOPER* argument = ScratchNumber(1);
        ASSERT_NE(argument, nullptr);
        XLOPER result{};
        int code = function == xlGetName ? HostCall(function, &result, {})
                                         : HostCall(function, nullptr, {argument, ScratchNumber(2048)});
        EXPECT_EQ(ScratchInUse(), 0u) << "function " << function << " answered " << code;
        EXPECT_EQ(static_cast<const void*>(ScratchNumber(2)), start);
        if (function == xlGetName)
            HostCall(xlFree, nullptr, {&result});
    }
    EXPECT_EQ(host.Calls().at(2).code, xlretInvXlfn);
    EXPECT_EQ(host.Calls().at(3).code, xlretInvXloper);
}

TEST_F(ScratchTest, HostCallPassesTheArgumentsInOrder)
{
    char text[] = " Bad news";
    HostCall(xlcAlert, nullptr, {ScratchString(text), ScratchNumber(3), &MessageHelpRef});
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_EQ(host.Alerts()[0].text, "Bad news");
    EXPECT_EQ(host.Alerts()[0].type, 3);
    EXPECT_EQ(host.Alerts()[0].helpReference, "ZANTIQ.HLP!101");
    EXPECT_EQ(host.Calls().back().count, 3);
}

// A failure shown while a call's arguments are being built: the message's
// alert is a host call, yet the values made before it keep their places and
// the values made after it take new ones.
TEST_F(ScratchTest, MessageWhileBuildingArgumentsKeepsTheArguments)
{
    char text[] = " Title";
    XLOPER* first = ScratchString(text);
    XLOPER* second = ScratchNumber(3);
    ASSERT_NE(second, nullptr);
    const std::size_t used = ScratchInUse();

    FailAllocation(1);
    EXPECT_EQ(AllocBlock(64), nullptr);
    FailAllocation(0);
    ExpectOneMessage(kMsgOutOfMemory);
    EXPECT_EQ(ScratchInUse(), used);

    XLOPER* third = ScratchNumber(2);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    HostCall(xlcAlert, nullptr, {first, second, &MessageHelpRef});
    ASSERT_EQ(host.Alerts().size(), 1u);
    EXPECT_EQ(host.Alerts()[0].text, "Title");
    EXPECT_EQ(host.Alerts()[0].type, 3) << "the second argument was overwritten";
    EXPECT_EQ(ScratchInUse(), 0u);
}

}  // namespace
}  // namespace zantiq::testing
