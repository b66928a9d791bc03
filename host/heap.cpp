// The process's heap kept for the add-in's calls.  Each worksheet function
// takes its work blocks and its result array (up to some hundred kilobytes)
// and gives them back before the next call; with the C library's own
// thresholds the top of the heap is handed back to the system after each
// call and faulted in again, page by page, on the next one, and blocks past
// 128 KiB are mapped and unmapped every time.  The host sets the thresholds
// once, so that the blocks stay with the process; a program that wants its
// first call to cost what a later one does faults in the heap's first pages
// at start (WarmHeap), which the command line's single calls do not need.
// The add-in's own discipline (every block released by its taker) is
// unchanged: what it gives back stays free in the heap.
#include "callbacks.h"
#include "host.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdlib>

namespace zantiq::host {

namespace {

#if defined(__GLIBC__)
// Blocks up to this size come from the heap rather than a mapping of their own.
constexpr int kMapThreshold = 16 << 20;
// Free space at the heap's top that stays with the process.
constexpr int kTrimThreshold = 64 << 20;
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void FaultIn(void* block, std::size_t bytes)
{
    // The whole pages inside the block, in one call where the kernel offers
    // it (Linux 5.14), else a write to each page.
    constexpr std::uintptr_t kPage = 4096;
    auto first = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
    if (end <= first)
        return;
    if (madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0)
        return;
    for (auto page = first; page < end; page += kPage)
        *reinterpret_cast<volatile unsigned char*>(page) = 0;
}
#endif

}  // namespace

void KeepHeap()
{
#if defined(__GLIBC__)
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, kMapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        return true;
    }();
    (void)kept;
#endif
}

void WarmHeap([[maybe_unused]] std::size_t bytes)
{
    KeepHeap();
#if defined(__GLIBC__)
    static bool warmed = false;
    if (warmed || bytes == 0 || bytes >= static_cast<std::size_t>(kMapThreshold))
        return;
    warmed = true;
    // Taken below the mapping threshold, so from the heap, and given back
    // to its top, which stays below the trim threshold.
    void* warm = std::malloc(bytes);
    if (warm != nullptr) {
        FaultIn(warm, bytes);
        std::free(warm);
    }
#endif
}

}  // namespace zantiq::host
