// Doubles side by side in one register of a vector path, over GCC's vector
// types: every operation on a Vector<Width> is the double operation lane by
// lane, rounded as the plain one (no multiply and add is fused: the add-in
// is built with -ffp-contract=off), so a kernel written once over them gives
// the same bits at every width.  A kernel is a template over its width,
// inlined into one small wrapper per instruction set (`target` attribute),
// where these become that set's moves and arithmetic; the plain path takes
// Width 2, SSE2's registers.  A double in an operation with a vector is
// taken in every lane (a broadcast); Vector<Width>{} is all zeros.  No
// vector crosses a call by value: the kernel templates are compiled for the
// plain target, where the wider registers' calling convention does not
// exist.
#pragma once

#include <cstddef>

namespace zantiq::numerics {

template <int Width>
struct LaneTypes {
    typedef double Vector __attribute__((vector_size(Width * sizeof(double))));
};
template <int Width>
using Vector = typename LaneTypes<Width>::Vector;

// The Width doubles from `at` on, at any alignment, into `into`: a copy of
// their bytes, which every compiler makes one unaligned move (a vector
// type's own alignment is that of the whole vector, and one compiler drops
// a lowered alignment on a template's vector type).
template <int Width>
[[gnu::always_inline]] inline void LoadLanes(Vector<Width>& into, const double* at)
{
    __builtin_memcpy(&into, at, sizeof into);
}

// `v` into the Width doubles from `to` on, at any alignment.
template <int Width>
[[gnu::always_inline]] inline void StoreLanes(double* to, const Vector<Width>& v)
{
    __builtin_memcpy(to, &v, sizeof v);
}

// The first `count` lanes of v (count at most Width) into `to` on, nothing
// past them written.
template <int Width>
[[gnu::always_inline]] inline void StoreFirstLanes(double* to, const Vector<Width>& v, std::size_t count)
{
    if (count == Width) {
        StoreLanes<Width>(to, v);
        return;
    }
    double lanes[Width];
    StoreLanes<Width>(lanes, v);
    for (std::size_t lane = 0; lane < count; ++lane)
        to[lane] = lanes[lane];
}

}  // namespace zantiq::numerics
