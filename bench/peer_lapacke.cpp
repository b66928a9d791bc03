// LAPACKE's dsyevd (divide and conquer) and dsyevr (relatively robust
// representations), each with the eigenvectors, on the LAPACK the driver
// is linked to first: OpenBLAS's.
#include "peer_support.h"

#include <lapacke.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>

extern "C" char* openblas_get_config();
extern "C" void openblas_set_num_threads(int threads);

namespace zantiq::bench {
namespace {

// The file that answers the symbol `name` in this process, and the
// OpenBLAS build when it is OpenBLAS.
std::string Provider(const char* name)
{
    Dl_info info{};
    void* symbol = dlsym(RTLD_DEFAULT, name);
    if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fname == nullptr)
        return "not found";
    std::string file = info.dli_fname;
    if (file.find("openblas") != std::string::npos)
        file += std::string(" (") + openblas_get_config() + ", 1 thread)";
    return file;
}

class Symmetric : public PeerCall {
public:
    Symmetric(const Table& matrix, bool relative)
        : n_(static_cast<lapack_int>(matrix.rows)), original_(matrix.cells), work_(original_.size()),
          values_(matrix.rows), vectors_(relative ? original_.size() : 0), support_(2 * matrix.rows), relative_(relative)
    {
        note = Provider(relative ? "dsyevr_" : "dsyevd_");
    }
    // The matrix is symmetric, so its rows read as the columns LAPACK takes.
    void Prepare() override { std::copy(original_.begin(), original_.end(), work_.begin()); }
    void Call() override
    {
        if (!relative_) {
            status_ = LAPACKE_dsyevd(LAPACK_COL_MAJOR, 'V', 'U', n_, work_.data(), n_, values_.data());
            return;
        }
        lapack_int found = 0;
        status_ = LAPACKE_dsyevr(LAPACK_COL_MAJOR, 'V', 'A', 'U', n_, work_.data(), n_, 0.0, 0.0, 0, 0, 0.0, &found,
                                 values_.data(), vectors_.data(), n_, support_.data());
    }
    double Difference(const Table& ours) const override
    {
        if (status_ != 0)
            return INFINITY;
        const std::vector<double>& vectors = relative_ ? vectors_ : work_;
        return EigenDifference(ours, values_, [&](std::size_t i, std::size_t j) { return vectors[j * values_.size() + i]; });
    }

private:
    lapack_int n_;
    std::vector<double> original_, work_, values_, vectors_;
    std::vector<lapack_int> support_;
    bool relative_;
    lapack_int status_ = -1;
};

}  // namespace

void AddLapackePeers(std::vector<Peer>& peers)
{
    // One thread, as every contender runs.
    openblas_set_num_threads(1);
    peers.push_back({"Diagonalize", "LAPACKE_dsyevd", kEigenMeasure, 1e-12,
                     [](const std::vector<Table>& a, const Table&) { return std::make_unique<Symmetric>(a[0], false); }});
    peers.push_back({"Diagonalize", "LAPACKE_dsyevr", kEigenMeasure, 1e-12,
                     [](const std::vector<Table>& a, const Table&) { return std::make_unique<Symmetric>(a[0], true); }});
}

}  // namespace zantiq::bench
