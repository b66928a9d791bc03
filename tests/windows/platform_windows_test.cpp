// The add-in's platform layer on Windows, called as the add-in calls it:
// the real message box (answered by the host through its window hook), the
// formatter, the string calls and global memory.
#include "host.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zantiq::testing {
namespace {

constexpr const char* kExitQuestion = "Do you really want to remove the Add-In tools";

// A box that is never shown (no display: MessageBoxA answers -1 at once)
// is neither answered nor recorded, so it fails here.
TEST(PlatformWindows, MessageBoxIsShownAndAnsweredByTheHost)
{
    host::Host host;
    host.answers.messageBoxAnswers = {IDNO, IDYES};
    EXPECT_EQ(MessageBox(nullptr, kExitQuestion, "ZANTIQ.XLL", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, kExitQuestion, "ZANTIQ.XLL", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(host.messageBoxTexts, (std::vector<std::string>{kExitQuestion, kExitQuestion}));
    EXPECT_TRUE(host.answers.messageBoxAnswers.empty());
}

// With no answer queued the host answers No, or OK where OK is the only
// button, so that nothing waits.
TEST(PlatformWindows, UnqueuedMessageBoxesAnswerNoAndOk)
{
    host::Host host;
    EXPECT_EQ(MessageBox(nullptr, "Yes or no?", "ZANTIQ.XLL", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Just so you know", "Notice", MB_OK), IDOK);
    EXPECT_EQ(host.messageBoxTexts, (std::vector<std::string>{"Yes or no?", "Just so you know"}));
    EXPECT_EQ(host.messageBoxCaptions, (std::vector<std::string>{"ZANTIQ.XLL", "Notice"}));
}

TEST(PlatformWindows, FormatterWritesTheProgressText)
{
    struct Case {
        int iteration;
        const char* expected;
    };
    for (const Case& c : {Case{1, " Iteration: 1  Sum of Squares: "}, Case{32767, " Iteration: 32767  Sum of Squares: "},
                          Case{-4, " Iteration: -4  Sum of Squares: "}}) {
        char buffer[256];
        int written = wsprintf(buffer, " Iteration: %d  Sum of Squares: ", c.iteration);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(written, static_cast<int>(std::strlen(c.expected)));
    }
}

TEST(PlatformWindows, StringCallsCopyAppendAndMeasure)
{
    char buffer[80];
    EXPECT_EQ(lstrcpy(buffer, " Thank you for adding "), buffer);
    EXPECT_EQ(lstrcat(buffer, "ZANTIQ.XLL"), buffer);
    EXPECT_STREQ(buffer, " Thank you for adding ZANTIQ.XLL");
    EXPECT_EQ(lstrlen(buffer), 32);
    EXPECT_EQ(lstrlen(""), 0);
    EXPECT_EQ(lstrlen(nullptr), 0);
}

TEST(PlatformWindows, GlobalBlockIsZeroedLockedAndFreed)
{
    constexpr std::size_t kMenuBlockBytes = 85 * sizeof(XLOPER);  // the menu's cells
    HGLOBAL block = GlobalAlloc(GHND, kMenuBlockBytes);
    ASSERT_NE(block, nullptr);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (std::size_t i = 0; i < kMenuBlockBytes; ++i)
        ASSERT_EQ(bytes[i], 0u) << "byte " << i;
    std::memset(bytes, 0x5A, kMenuBlockBytes);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr) << "none on success";
}

}  // namespace
}  // namespace zantiq::testing
