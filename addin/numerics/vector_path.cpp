// The choice of the vector path: the processor's widest, found once from
// its feature bits (which GCC's run-time support reads together with the
// system's support for the wider registers), or narrower when limited.
#include "numerics.h"

namespace zantiq::numerics {

namespace {

VectorPath DetectWidest()
{
#ifdef ZANTIQ_WIDE_VECTORS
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
