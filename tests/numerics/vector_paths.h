// Runs a check once on every vector path this machine has, the plain loops
// first, with the path's name in the trace; the limit is lifted after.
#pragma once

#include "numerics.h"

#include <gtest/gtest.h>

namespace zantiq::testing {

inline const char* VectorPathName(numerics::VectorPath path)
{
    switch (path) {
    case numerics::VectorPath::kPlain:
        return "plain";
    case numerics::VectorPath::kAvx2:
        return "AVX2";
    case numerics::VectorPath::kAvx512:
        return "AVX-512";
    }
    return "?";
}

template <typename Check>
void OnEveryVectorPath(Check check)
{
    using numerics::VectorPath;
    for (VectorPath path : {VectorPath::kPlain, VectorPath::kAvx2, VectorPath::kAvx512}) {
        if (path > numerics::WidestVectorPath())
            break;
        numerics::LimitVectorPath(path);
        SCOPED_TRACE(VectorPathName(path));
        check();
    }
    numerics::LimitVectorPath(VectorPath::kAvx512);
}

}  // namespace zantiq::testing
