// The choice of the vector path: a limit narrows it, lifting it gives the
// processor's widest back.
#include "vector_paths.h"

namespace zantiq::testing {
namespace {

using numerics::VectorPath;

TEST(VectorPathTest, LimitNarrowsThePathAndLiftingItRestoresTheWidest)
{
    const VectorPath widest = numerics::WidestVectorPath();
    EXPECT_EQ(numerics::ActiveVectorPath(), widest);
    for (VectorPath limit : {VectorPath::kPlain, VectorPath::kAvx2}) {
        numerics::LimitVectorPath(limit);
        EXPECT_EQ(numerics::ActiveVectorPath(), widest < limit ? widest : limit) << VectorPathName(limit);
    }
    numerics::LimitVectorPath(VectorPath::kAvx512);
    EXPECT_EQ(numerics::ActiveVectorPath(), widest);
    ::testing::Test::RecordProperty("widest_vector_path", VectorPathName(widest));
}

}  // namespace
}  // namespace zantiq::testing
