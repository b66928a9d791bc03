// The host's calling convention at the module's boundary, as a 32-bit host
// calls across it: the arguments pushed as 4-byte words, the last first,
// and the callee taking them off the stack itself (__stdcall).  A routine
// of another convention leaves the stack pointer off by the bytes of its
// arguments, which the host would not notice until its stack ran wrong.
// x64 has a single convention, so there is nothing to check there.
#include "host_win32.h"
#include "xll_fixture.h"
#include "zantiq.h"

#if defined(__i386__)

#include <cstdint>
#include <type_traits>
#include <vector>

namespace zantiq::testing {
namespace {

struct Outcome {
    std::uint32_t eax;     // the answer: an int or a pointer
    std::uint32_t popped;  // bytes that the callee took off the stack
};

// Calls `procedure` with `count` words of `words` pushed, the last first,
// `skew` bytes below a 16-byte boundary, so that the callee meets every
// alignment a 32-bit host may call with (4 bytes is all it promises).
// The stack pointer is measured just before the call and just after it,
// and put back in any case.
Outcome CallAsTheHost(void* procedure, const std::uint32_t* words, std::uint32_t count, std::uint32_t skew)
{
    std::uint32_t eax = skew;
    std::uint32_t ecx = count;
    asm volatile(
        "movl %%esp, %%esi\n\t"  // esi and edi survive the call in either convention
        "andl $-16, %%esp\n\t"
        "subl %%eax, %%esp\n\t"
        "jecxz 2f\n"
        "1:\n\t"
        "pushl -4(%%ebx,%%ecx,4)\n\t"
        "loop 1b\n"
        "2:\n\t"
        "movl %%esp, %%edi\n\t"
        "call *%%edx\n\t"
        "movl %%esp, %%ecx\n\t"
        "subl %%edi, %%ecx\n\t"
        "movl %%esi, %%esp\n\t"
        : "+a"(eax), "+c"(ecx), "+d"(procedure)
        : "b"(words)
        : "esi", "edi", "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)",
          "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    return {eax, ecx};
}

// What each entry is called with: the module's handle for its instance, a
// one-cell array for an FP, null for other pointers, 1 for an integer.
struct Inputs {
    HINSTANCE instance;
    FP* cell;
};

template <typename T>
std::uint32_t ArgumentWord(const Inputs& inputs)
{
    static_assert((std::is_pointer_v<T> || std::is_integral_v<T>) && sizeof(T) <= 4,
                  "every argument of an entry is pushed as one 4-byte word");
    if constexpr (std::is_same_v<T, HINSTANCE>)
        return reinterpret_cast<std::uintptr_t>(inputs.instance);
    else if constexpr (std::is_same_v<T, FP*>)
        return reinterpret_cast<std::uintptr_t>(inputs.cell);
    else if constexpr (std::is_pointer_v<T>)
        return 0;
    else
        return 1;
}

struct EntryCase {
    const char* name;
    std::vector<std::uint32_t> (*arguments)(const Inputs& inputs);
    bool answersValue;  // an XLOPER*, to be handed back when the add-in releases it
};

// The case of an entry, from the type of its declaration alone: the test
// program does not link the add-in, it calls the module.
template <typename Result, typename... Parameters>
EntryCase MakeCase(const char* name, Result (HOSTAPI*)(Parameters...))
{
    static_assert(!std::is_floating_point_v<Result>, "a floating answer would come back on the x87 stack");
    return {name,
            []([[maybe_unused]] const Inputs& inputs) {
                return std::vector<std::uint32_t>{ArgumentWord<Parameters>(inputs)...};
            },
            std::is_same_v<Result, XLOPER*>};
}

const std::vector<EntryCase> kEntries = {
#define ZANTIQ_ENTRY(entry, result, parameters, names) MakeCase(#entry, static_cast<decltype(&entry)>(nullptr)),
#include "entries.inc"
#undef ZANTIQ_ENTRY
};

constexpr std::uint32_t kSkews[] = {0, 4, 8, 12};

// Every entry of the one list, each of its answers handed back to the
// release hook as the host does; the hook's own calls are checked too.
TEST_F(XllTest, EveryEntryTakesItsArgumentsOffTheStackAsTheHostCallsIt)
{
    win32::HMODULE module = GetModuleHandleA("ZANTIQ.XLL");
    ASSERT_NE(module, nullptr);
    void* release = GetProcAddress(module, "xlAutoFree");
    ASSERT_NE(release, nullptr);
    FP cell{1, 1, {2.0}};
    const Inputs inputs{module, &cell};
    ASSERT_FALSE(kEntries.empty());
    for (const EntryCase& entry : kEntries) {
        SCOPED_TRACE(entry.name);
        void* procedure = GetProcAddress(module, entry.name);
        ASSERT_NE(procedure, nullptr);
        std::vector<std::uint32_t> words = entry.arguments(inputs);
        for (std::uint32_t skew : kSkews) {
            SCOPED_TRACE("stack skew " + std::to_string(skew));
            Outcome outcome = CallAsTheHost(procedure, words.data(), static_cast<std::uint32_t>(words.size()), skew);
            EXPECT_EQ(outcome.popped, 4 * words.size());
            auto* answer = reinterpret_cast<XLOPER*>(outcome.eax);
            if (entry.answersValue && answer != nullptr && (answer->xltype & xlbitDLLFree) != 0) {
                std::uint32_t handedBack = outcome.eax;
                EXPECT_EQ(CallAsTheHost(release, &handedBack, 1, skew).popped, 4u);
            }
        }
    }
    EXPECT_EQ(cell.array[0], 2.0) << "an entry wrote into its argument";
    host.ClearAlerts();
}

// The worksheet function of one cell answers its eigenvector and
// eigenvalue: the words arrive where the entry reads them.
TEST_F(XllTest, AnEntryCalledAsTheHostCallsItReadsItsArguments)
{
    win32::HMODULE module = GetModuleHandleA("ZANTIQ.XLL");
    FP cell{1, 1, {5.0}};
    std::uint32_t word = reinterpret_cast<std::uintptr_t>(&cell);
    for (std::uint32_t skew : kSkews) {
        Outcome outcome = CallAsTheHost(GetProcAddress(module, "Diagonalize"), &word, 1, skew);
        ASSERT_EQ(outcome.popped, 4u);
        auto* answer = reinterpret_cast<XLOPER*>(outcome.eax);
        ASSERT_NE(answer, nullptr);
        ASSERT_EQ(answer->xltype & ~xlbitDLLFree, xltypeMulti);
        ASSERT_EQ(answer->val.array.rows, 2u);
        ASSERT_EQ(answer->val.array.columns, 1u);
        EXPECT_EQ(answer->val.array.lparray[1].val.num, 5.0);
        std::uint32_t handedBack = outcome.eax;
        CallAsTheHost(GetProcAddress(module, "xlAutoFree"), &handedBack, 1, skew);
    }
}

// The stand-in XLCALL32.DLL's Excel4v, which the add-in calls as
// Excel4v@16, takes its four arguments off the stack as well.
TEST_F(XllTest, TheCallbackTakesItsArgumentsOffTheStack)
{
    void* excel4v = GetProcAddress(GetModuleHandleA("XLCALL32.DLL"), "Excel4v");
    ASSERT_NE(excel4v, nullptr);
    XLOPER name{};
    std::uint32_t words[] = {static_cast<std::uint32_t>(xlGetName), reinterpret_cast<std::uintptr_t>(&name), 0, 0};
    Outcome outcome = CallAsTheHost(excel4v, words, 4, 4);
    EXPECT_EQ(outcome.popped, 16u);
    ASSERT_EQ(static_cast<int>(outcome.eax), xlretSuccess);
    EXPECT_EQ(name.xltype & ~xlbitXLFree, xltypeStr);
    XLOPER* freed[] = {&name};
    std::uint32_t freeWords[] = {static_cast<std::uint32_t>(xlFree), 0, 1, reinterpret_cast<std::uintptr_t>(freed)};
    outcome = CallAsTheHost(excel4v, freeWords, 4, 8);
    EXPECT_EQ(outcome.popped, 16u);
    EXPECT_EQ(static_cast<int>(outcome.eax), xlretSuccess);
}

}  // namespace
}  // namespace zantiq::testing

#endif  // __i386__
