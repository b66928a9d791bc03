// The Windows test program.  Its standard output is switched to binary, so
// that the test list that ctest reads through Wine has no carriage returns.
//
// GoogleTest on Windows watches each thread that keeps per-thread values
// (as SCOPED_TRACE does) from a thread that it starts for it, and 32-bit
// Wine 8 may crash when the process ends while such a thread is still
// starting.  So the watcher of the main thread is started here, before the
// tests, and waited for until it runs: the program's TLS callback sees each
// thread attach once the system has set it up.
#include <gtest/gtest.h>

#include <atomic>

extern "C" {
__declspec(dllimport) int __cdecl _setmode(int fileDescriptor, int mode);
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
}

namespace {

constexpr int kStandardOutput = 1;
constexpr int kBinaryMode = 0x8000;  // _O_BINARY
constexpr unsigned long kDllThreadAttach = 2;
constexpr int kWatcherWaitMilliseconds = 10000;

std::atomic<int> AttachedThreads{0};

void __stdcall OnThreadEvent(void* /*module*/, unsigned long reason, void* /*reserved*/)
{
    if (reason == kDllThreadAttach)
        ++AttachedThreads;
}

using TlsCallback = void(__stdcall*)(void*, unsigned long, void*);
// The loader calls every callback in the .CRT$XL* sections, in the order of
// their names, between the run time's .CRT$XLA and .CRT$XLZ.
extern "C" __attribute__((section(".CRT$XLY"), used)) constinit const TlsCallback ZantiqThreadCallback = OnThreadEvent;

void StartTheTraceWatcher()
{
    int before = AttachedThreads.load();
    { SCOPED_TRACE("the main thread's per-thread values"); }
    for (int waited = 0; AttachedThreads.load() == before && waited < kWatcherWaitMilliseconds; ++waited)
        Sleep(1);
}

}  // namespace

int main(int argc, char** argv)
{
    _setmode(kStandardOutput, kBinaryMode);
    ::testing::InitGoogleTest(&argc, argv);
    StartTheTraceWatcher();
    return RUN_ALL_TESTS();
}
