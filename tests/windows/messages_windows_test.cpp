// The message table of ZANTIQ.XLL on Windows: a real string-table resource,
// read with LoadStringA, whose texts are those of the one list that the
// other platforms compile in.
#include "host_win32.h"
#include "platform.h"
#include "xll_fixture.h"

#include <cstring>
#include <iterator>

namespace zantiq::testing {
namespace {

struct SourceMessage {
    unsigned id;
    const char* text;
};

constexpr SourceMessage kSourceMessages[] = {
#define ZANTIQ_MESSAGE(id, text) {id, text},
#include "messages.inc"
#undef ZANTIQ_MESSAGE
};

// Room for the longest text: a counted string's 255 characters and a NUL.
constexpr int kBufferBytes = 256;

TEST_F(XllTest, EveryMessageLoadsFromTheStringTableWithItsLeadingBlank)
{
    win32::HMODULE module = GetModuleHandleA("ZANTIQ.XLL");
    ASSERT_NE(module, nullptr);
    // The messages are numbered from 0 without a gap.
    for (unsigned id = 0; id < std::size(kSourceMessages); ++id) {
        SCOPED_TRACE("message " + std::to_string(id));
        ASSERT_EQ(kSourceMessages[id].id, id);
        char buffer[kBufferBytes];
        int length = LoadStringA(module, id, buffer, sizeof buffer);
        ASSERT_GT(length, 1);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), kSourceMessages[id].text);
        EXPECT_EQ(buffer[0], ' ');
        EXPECT_EQ(buffer[length], '\0');
        // The platform layer's LoadString reads the same.
        char again[kBufferBytes];
        EXPECT_EQ(LoadString(module, id, again, sizeof again), length);
        EXPECT_STREQ(again, buffer);
    }
}

TEST_F(XllTest, AnIdentifierWithoutATextLoadsNothing)
{
    win32::HMODULE module = GetModuleHandleA("ZANTIQ.XLL");
    char buffer[kBufferBytes] = "unchanged";
    const unsigned pastTheLast = static_cast<unsigned>(std::size(kSourceMessages));
    EXPECT_EQ(LoadString(module, pastTheLast, buffer, sizeof buffer), 0);
    EXPECT_EQ(LoadString(module, 0, buffer, 0), 0) << "no room: nothing, not a pointer";
    EXPECT_EQ(LoadString(module, 0, nullptr, kBufferBytes), 0);
}

TEST_F(XllTest, ALoadedMessageIsCutToTheBuffer)
{
    win32::HMODULE module = GetModuleHandleA("ZANTIQ.XLL");
    char buffer[10];
    EXPECT_EQ(LoadString(module, 4, buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, " Referenc");
}

// The alert shows the loaded text with its length byte in place of the
// blank, and the help reference.
TEST_F(XllTest, AMessageReachesTheAlertWithItsLengthByte)
{
    host::Value answer = host.Call("Diagonalize", {Matrix(2, 3, {1, 2, 3, 4, 5, 6})});
    ASSERT_TRUE(answer.IsError());
    ASSERT_EQ(host.Alerts().size(), 1u);
    const host::Alert& alert = host.Alerts()[0];
    EXPECT_EQ(alert.text, "Symmetric matrix must be square");
    EXPECT_EQ(alert.lengthByte, 31u);
    EXPECT_EQ(alert.type, 3);
    EXPECT_EQ(alert.helpReference, "ZANTIQ.HLP!101");
    host.ClearAlerts();
}

}  // namespace
}  // namespace zantiq::testing
