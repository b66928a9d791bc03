// The choice of the vector path: the processor's widest, found once from
// its feature bits together with the system's support for the wider
// registers, or narrower when limited.  With the GNU C library they are read
// from the record it made at start (a feature "active" is the processor's
// and enabled by the system); elsewhere GCC's run-time support reads them.
// The library's record spares the module GCC's detection, which runs as a
// constructor when the module is loaded and asks the processor (cpuid) a
// dozen times: each question leaves a virtual machine, and that was the
// largest single part of a short command's start-up.
#include "numerics.h"

// The library's header is C (it returns _Bool), which GCC's C++ accepts and
// clang's does not: the fuzz targets' clang builds take GCC's way.
#if defined(ZANTIQ_WIDE_VECTORS) && defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define ZANTIQ_FEATURES_FROM_GLIBC 1
#endif

namespace zantiq::numerics {

namespace {

VectorPath DetectWidest()
{
#if defined(ZANTIQ_FEATURES_FROM_GLIBC)
    if (CPU_FEATURE_ACTIVE(AVX512F))
        return VectorPath::kAvx512;
    if (CPU_FEATURE_ACTIVE(AVX2))
        return VectorPath::kAvx2;
#elif defined(ZANTIQ_WIDE_VECTORS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return VectorPath::kAvx512;
    if (__builtin_cpu_supports("avx2"))
        return VectorPath::kAvx2;
#endif
    return VectorPath::kPlain;
}

VectorPath Limit = VectorPath::kAvx512;

}  // namespace

VectorPath WidestVectorPath()
{
    static const VectorPath widest = DetectWidest();
    return widest;
}

VectorPath ActiveVectorPath()
{
    VectorPath widest = WidestVectorPath();
    return widest < Limit ? widest : Limit;
}

void LimitVectorPath(VectorPath widest)
{
    Limit = widest;
}

}  // namespace zantiq::numerics
