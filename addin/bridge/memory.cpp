// Working memory: every block of the add-in comes from RawAlloc and goes
// back through FreeBlock.  The allocator behind them can be replaced, which
// is how tests count blocks and make chosen allocations fail.
#include "bridge.h"

#include <cstdlib>

namespace zantiq::bridge {

namespace {

void* HeapAllocate(std::size_t bytes, bool zeroFill)
{
    return zeroFill ? std::calloc(1, bytes) : std::malloc(bytes);
}

void HeapRelease(void* block)
{
    std::free(block);
}

constexpr AllocMethods kHeapMethods = {HeapAllocate, HeapRelease};
const AllocMethods* Methods = &kHeapMethods;

}  // namespace

void SetAllocMethods(const AllocMethods* methods)
{
    Methods = methods != nullptr ? methods : &kHeapMethods;
}

void* RawAlloc(std::size_t bytes, bool zeroFill)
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

void FreeBlock(void* block)
{
    // The heap's release reports no failure, so message 1 never arises here.
    if (block != nullptr)
        Methods->release(block);
}

}  // namespace zantiq::bridge
