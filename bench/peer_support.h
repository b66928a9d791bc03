// The C and C++ libraries a user could link instead of the add-in, each
// call set up on the same inputs as ours, checked against our answer and
// then timed beside ours by zantiq_compare.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zantiq::bench {

// Numbers in row order: an argument as the add-in takes it, or an answer
// as it gives it (an error cell as NaN).
struct Table {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<double> cells;
    double At(std::size_t row, std::size_t column) const { return cells[row * columns + column]; }
};

// One peer's call on one case's inputs.
class PeerCall {
public:
    virtual ~PeerCall() = default;
    // Before every call, not timed: inputs the call overwrites set again.
    virtual void Prepare() {}
    virtual void Call() = 0;
    // The largest difference between the last call's answer and ours, in
    // the measure its peer states.
    virtual double Difference(const Table& ours) const = 0;
    // What the call ran on or stopped at, when there is more to say than
    // the peer's name (the sweeps of a Jacobi solver, the library mapped).
    std::string note;
};

struct Peer {
    // Our contender: a worksheet function, or two joined by "+".
    const char* function;
    const char* name;
    // The measure of Difference, and the most it may be for the peer to be timed.
    const char* measure;
    double tolerance;
    // The call on our arguments, beside our answer on them.
    std::function<std::unique_ptr<PeerCall>(const std::vector<Table>& arguments, const Table& ours)> make;
};

// How an eigen solver's answer is set beside ours.
constexpr const char* kEigenMeasure = "largest difference of an eigenvalue or eigenvector entry";

// The peers of each library the driver was built with.
void AddGslPeers(std::vector<Peer>& peers);
void AddEigenPeers(std::vector<Peer>& peers);
void AddLapackePeers(std::vector<Peer>& peers);

// Diagonalize's answer (the eigenvectors in columns, the eigenvalues in
// descending order in the last row) beside a peer's eigenpairs in any
// order, `vector(i, j)` the i-th entry of the j-th: the largest difference
// of a value or of a vector's entry, each vector taken with our sign.
double EigenDifference(const Table& ours, const std::vector<double>& values,
                       const std::function<double(std::size_t, std::size_t)>& vector);

// The difference of a spline's values from CubicSplines' coefficients
// (a, b, c, d of each interval in t = x - knot), where a peer's spline
// gives `value`, `slope` and `curvature` (the second derivative): at each
// knot and the middle of each interval, the largest difference of the
// value, the slope or half the curvature from ours.
double SplineDifference(const Table& knots, const Table& ours, const std::function<double(double)>& value,
                        const std::function<double(double)>& slope, const std::function<double(double)>& curvature);

}  // namespace zantiq::bench
