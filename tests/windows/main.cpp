// The Windows test program.  Its standard output is switched to binary, so
// that the test list that ctest reads through Wine has no carriage returns.
#include <gtest/gtest.h>

extern "C" __declspec(dllimport) int __cdecl _setmode(int fileDescriptor, int mode);

namespace {

constexpr int kStandardOutput = 1;
constexpr int kBinaryMode = 0x8000;  // _O_BINARY

}  // namespace

int main(int argc, char** argv)
{
    _setmode(kStandardOutput, kBinaryMode);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
