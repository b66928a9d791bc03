// Working memory: every block of the add-in comes from RawAlloc and goes
// back through FreeBlock.  The allocator behind them can be replaced, which
// is how tests count blocks and make chosen allocations fail.
#include "bridge.h"

#include <cstdlib>
#include <cstring>

#if defined(ZANTIQ_BRIDGE_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace zantiq::bridge {

namespace kept {
alignas(std::max_align_t) unsigned char block[kKeptBlockBytes];
unsigned char state = 0;
}  // namespace kept

namespace {

// The kept block: one small block in the module's own storage, handed to a
// small request whenever it is free.  A routine that takes and releases a
// few doubles for every value it computes (CALCSPLINE's work block) then
// gets the same block back each time, without a trip through the heap;
// being no heap block, it is never left behind when the module is
// unloaded.  Under the address sanitizer the part of it that was not asked
// for, and all of it while free, is poisoned, so that an access past a
// request or after a release is still reported.  Its storage and its state
// are kept::block and kept::state, declared in bridge.h for the in-line
// path of RawAlloc and FreeBlock.
unsigned char* const KeptBlock = kept::block;

void MarkUsable([[maybe_unused]] std::size_t bytes)
{
#if defined(ZANTIQ_BRIDGE_ASAN)
    __asan_poison_memory_region(KeptBlock, kKeptBlockBytes);
    __asan_unpoison_memory_region(KeptBlock, bytes);
#endif
}

void MarkReleased()
{
#if defined(ZANTIQ_BRIDGE_ASAN)
    __asan_poison_memory_region(KeptBlock, kKeptBlockBytes);
#endif
}

void* HeapAllocate(std::size_t bytes, bool zeroFill)
{
    if (bytes <= kKeptBlockBytes && (kept::state & kept::kTaken) == 0) {
        kept::state |= kept::kTaken;
        MarkUsable(bytes);
        if (zeroFill) {
#if defined(ZANTIQ_BRIDGE_ASAN)
            std::memset(KeptBlock, 0, bytes);
#else
            // All of it: a constant size is a few stores in line, where a
            // count known only at run time is a call of the C library.
            std::memset(KeptBlock, 0, kKeptBlockBytes);
#endif
        }
        return KeptBlock;
    }
    return zeroFill ? std::calloc(1, bytes) : std::malloc(bytes);
}

void HeapRelease(void* block)
{
    if (block == KeptBlock) {
        kept::state &= static_cast<unsigned char>(~kept::kTaken);
        MarkReleased();
        return;
    }
    std::free(block);
}

constexpr AllocMethods kHeapMethods = {HeapAllocate, HeapRelease};
const AllocMethods* Methods = &kHeapMethods;

}  // namespace

void SetAllocMethods(const AllocMethods* methods)
{
    Methods = methods != nullptr ? methods : &kHeapMethods;
    kept::state = static_cast<unsigned char>((kept::state & kept::kTaken) | (Methods == &kHeapMethods ? 0 : kept::kOtherMethods));
}

const void* KeptBlockStart()
{
    return KeptBlock;
}

void* MethodsAllocate(std::size_t bytes, bool zeroFill)
{
    return Methods->allocate(bytes == 0 ? 1 : bytes, zeroFill);
}

void* AllocBlock(std::size_t bytes)
{
    void* block = RawAlloc(bytes, true);
    if (block == nullptr)
        ShowMessage(kMsgOutOfMemory);
    return block;
}

void MethodsRelease(void* block)
{
    // The heap's release reports no failure, so message 1 never arises here.
    if (block != nullptr)
        Methods->release(block);
}

}  // namespace zantiq::bridge
