// Eigen's symmetric eigen-solver, its storage taken once.
#include "peer_support.h"

#include <Eigen/Eigenvalues>

namespace zantiq::bench {
namespace {

// The solver is built for the matrix's size up front, so its storage is in place before Call runs.
class SelfAdjoint : public PeerCall {
public:
    // Table cells lie row by row, hence the RowMajor map; matrix_ takes its own copy in Eigen's
    // default column order. Both dimensions come from `rows`, so the table must be square.
    explicit SelfAdjoint(const Table& matrix)
        : matrix_(Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
              matrix.cells.data(), static_cast<Eigen::Index>(matrix.rows), static_cast<Eigen::Index>(matrix.rows))),
          solver_(static_cast<Eigen::Index>(matrix.rows))
    {
    }
    // Leaves matrix_ unchanged, so repeated calls need no Prepare.
    void Call() override { solver_.compute(matrix_, Eigen::ComputeEigenvectors); }
    double Difference(const Table& ours) const override
    {
        // Valid only after Call, which fills the solver's results. Vector j is column j, the
        // (entry, vector) order EigenDifference asks for.
        const auto& values = solver_.eigenvalues();
        const auto& vectors = solver_.eigenvectors();
        return EigenDifference(ours, std::vector<double>(values.data(), values.data() + values.size()),
                               [&](std::size_t i, std::size_t j) {
                                   return vectors(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
                               });
    }

private:
    Eigen::MatrixXd matrix_;
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver_;
};

}  // namespace

void AddEigenPeers(std::vector<Peer>& peers)
{
    peers.push_back({"Diagonalize", "Eigen SelfAdjointEigenSolver", kEigenMeasure,
                     1e-12, [](const std::vector<Table>& a, const Table&) { return std::make_unique<SelfAdjoint>(a[0]); }});
}

}  // namespace zantiq::bench
