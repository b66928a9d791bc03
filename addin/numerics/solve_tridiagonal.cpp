// SolveTridiagonal: Gaussian elimination without pivoting of the spline's
// tridiagonal system, one forward pass and one back substitution (the Thomas
// algorithm; Burden and Faires, Numerical Analysis, Algorithm 6.7).  The
// same steps serve doubles and wide numbers.
#include "numerics.h"

namespace zantiq::numerics {

namespace {

template <typename Number>
void Solve(Number* system, WORD k, Number* solution)
{
    if (k == 0)
        return;
    for (WORD r = 1; r < k; ++r) {
        const Number* row = system + static_cast<std::size_t>(r) * 4;
        Number* next = system + static_cast<std::size_t>(r + 1) * 4;
        Number f = next[kSysLower] / row[kSysDiagonal];
        if (MagnitudeAbove(f, kNegligibleMultiplier)) {
            next[kSysDiagonal] = next[kSysDiagonal] - f * row[kSysUpper];
            next[kSysRight] = next[kSysRight] - f * row[kSysRight];
        }
    }
    const Number* last = system + static_cast<std::size_t>(k) * 4;
    solution[k] = last[kSysRight] / last[kSysDiagonal];
    for (WORD r = static_cast<WORD>(k - 1); r >= 1; --r) {
        const Number* row = system + static_cast<std::size_t>(r) * 4;
        solution[r] = (row[kSysRight] - row[kSysUpper] * solution[r + 1]) / row[kSysDiagonal];
    }
}

}  // namespace

void SolveTridiagonal(double* system, WORD k, double* solution)
{
    Solve(system, k, solution);
}

void SolveTridiagonal(WideNumber* system, WORD k, WideNumber* solution)
{
    Solve(system, k, solution);
}

}  // namespace zantiq::numerics
