// GSL's counterparts: the Jacobi method, its symmetric eigen-solver, the
// natural cubic spline (its set-up, and its evaluation with and without an
// accelerator) and the linear least-squares fit.
#include "peer_support.h"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace zantiq::bench {
namespace {

// The owners of GSL's blocks.
struct MatrixFree { void operator()(gsl_matrix* m) const { gsl_matrix_free(m); } };
struct VectorFree { void operator()(gsl_vector* v) const { gsl_vector_free(v); } };
using Matrix = std::unique_ptr<gsl_matrix, MatrixFree>;
using Vector = std::unique_ptr<gsl_vector, VectorFree>;

// Copies the cells in one run, which works because gsl_matrix_alloc lays rows end to end without
// padding, in the same row order as Table. The cells must number rows x columns; squareness is
// left to the caller.
Matrix SquareMatrix(const Table& table)
{
    Matrix matrix(gsl_matrix_alloc(table.rows, table.columns));
    std::copy(table.cells.begin(), table.cells.end(), matrix->data);
    return matrix;
}

// Reads the values as consecutive doubles, which holds for vectors from gsl_vector_alloc (stride
// 1) but not for a strided view. Eigenvector j is column j, and the pairs may come in any order,
// since EigenDifference sorts them.
double EigenDifferenceOf(const Table& ours, const gsl_vector* values, const gsl_matrix* vectors)
{
    std::vector<double> copied(values->data, values->data + values->size);
    return EigenDifference(ours, copied, [&](std::size_t i, std::size_t j) { return gsl_matrix_get(vectors, i, j); });
}

// gsl_eigen_jacobi works on its argument, which each call copies back in.
class Jacobi : public PeerCall {
public:
    // Needs our answer as well as the matrix, because the constructor itself solves repeatedly to
    // settle sweeps_. If six sweeps still differ by more than kAgreement and seven do not, sweeps_
    // stays 7 for each later Call and the note reads "7 sweeps".
    Jacobi(const Table& matrix, const Table& ours)
        : original_(SquareMatrix(matrix)), work_(gsl_matrix_alloc(matrix.rows, matrix.rows)),
          values_(gsl_vector_alloc(matrix.rows)), vectors_(gsl_matrix_alloc(matrix.rows, matrix.rows))
    {
        // The same method, stopped at the first sweep count whose answer
        // agrees with ours.
        for (sweeps_ = 1; sweeps_ < 100; ++sweeps_) {
            // The trial before has overwritten work_. Without this copy a trial would carry on
            // from a partly diagonalized matrix, and the count found would be too small for a call
            // that starts afresh.
            Prepare();
            Call();
            if (Difference(ours) <= kAgreement)
                break;
        }
        // When no count up to 99 agrees, the loop leaves sweeps_ at 100, and later calls use that
        // limit.
        note = std::to_string(sweeps_) + " sweeps";
    }
    void Prepare() override { gsl_matrix_memcpy(work_.get(), original_.get()); }
    void Call() override
    {
        // Receives GSL's count of rotations, which the call requires but nothing here uses.
        unsigned int done = 0;
        gsl_eigen_jacobi(work_.get(), values_.get(), vectors_.get(), sweeps_, &done);
    }
    double Difference(const Table& ours) const override { return EigenDifferenceOf(ours, values_.get(), vectors_.get()); }
    // Serves both as the stopping rule of the constructor's search and as the tolerance given to
    // the peer list, so a sweep count accepted here also meets the peer's tolerance. Changing it
    // changes how much work the timed Jacobi call does.
    static constexpr double kAgreement = 1e-12;

private:
    // original_ is only read after construction; work_ is the copy each solve destroys.
    Matrix original_, work_;
    Vector values_;
    Matrix vectors_;
    unsigned int sweeps_ = 1;
};

// Same division as Jacobi: the solver destroys its input, so Prepare restores work_ outside the
// timed Call. The workspace is allocated once for the matrix's size and freed by the destructor.
class SymmetricEigen : public PeerCall {
public:
    explicit SymmetricEigen(const Table& matrix)
        : original_(SquareMatrix(matrix)), work_(gsl_matrix_alloc(matrix.rows, matrix.rows)),
          values_(gsl_vector_alloc(matrix.rows)), vectors_(gsl_matrix_alloc(matrix.rows, matrix.rows)),
          workspace_(gsl_eigen_symmv_alloc(matrix.rows))
    {
    }
    ~SymmetricEigen() override { gsl_eigen_symmv_free(workspace_); }
    void Prepare() override { gsl_matrix_memcpy(work_.get(), original_.get()); }
    void Call() override { gsl_eigen_symmv(work_.get(), values_.get(), vectors_.get(), workspace_); }
    double Difference(const Table& ours) const override { return EigenDifferenceOf(ours, values_.get(), vectors_.get()); }

private:
    Matrix original_, work_;
    Vector values_;
    Matrix vectors_;
    gsl_eigen_symmv_workspace* workspace_;
};

// The natural cubic spline through the knots: set up at each call.
class SplineSetUp : public PeerCall {
public:
    SplineSetUp(const Table& knots, const Table& heights)
        : knots_(knots), heights_(heights.cells), spline_(gsl_interp_alloc(gsl_interp_cspline, knots.cells.size()))
    {
    }
    ~SplineSetUp() override { gsl_interp_free(spline_); }
    // The size passed must equal the one given to gsl_interp_alloc, so there must be as many
    // heights as knots. GSL's interp object does not keep the two arrays, which is why each
    // evaluation passes them again.
    void Call() override { gsl_interp_init(spline_, knots_.cells.data(), heights_.data(), heights_.size()); }
    double Difference(const Table& ours) const override
    {
        // Call must have run first, since the evaluations use the coefficients it computes. The
        // null accelerator makes each lookup a plain binary search, and this path is not the timed
        // one.
        const double* x = knots_.cells.data();
        const double* y = heights_.data();
        return SplineDifference(
            knots_, ours, [&](double at) { return gsl_interp_eval(spline_, x, y, at, nullptr); },
            [&](double at) { return gsl_interp_eval_deriv(spline_, x, y, at, nullptr); },
            [&](double at) { return gsl_interp_eval_deriv2(spline_, x, y, at, nullptr); });
    }

protected:
    // Copies, so the object does not depend on the tables it was made from. SplineValues reads
    // them directly.
    Table knots_;
    std::vector<double> heights_;
    gsl_interp* spline_;
};

// The spline's values at every x, its set-up done before (`setUp` false)
// or at each call; an accelerator (the last interval found, tried first)
// started afresh at each call, or none.
class SplineValues : public SplineSetUp {
public:
    // The two flags choose the variant: a null accelerator_ stands for "none", and `setUp` decides
    // whether Call repeats the spline's set-up.
    SplineValues(const Table& knots, const Table& heights, const Table& x, bool accelerated, bool setUp)
        : SplineSetUp(knots, heights), x_(x.cells), values_(x.cells.size()),
          accelerator_(accelerated ? gsl_interp_accel_alloc() : nullptr), setUp_(setUp)
    {
        // The base constructor only allocates the spline, so with `setUp` false this is its one
        // initialization. The name is qualified because a bare Call() would run this class's
        // version and evaluate every x as well.
        SplineSetUp::Call();
    }
    ~SplineValues() override
    {
        if (accelerator_ != nullptr)
            gsl_interp_accel_free(accelerator_);
    }
    void Call() override
    {
        if (setUp_)
            SplineSetUp::Call();
        // Forgets the interval where the previous call ended, so that each timed call starts from
        // the same state.
        if (accelerator_ != nullptr)
            gsl_interp_accel_reset(accelerator_);
        for (std::size_t i = 0; i < x_.size(); ++i)
            values_[i] = gsl_interp_eval(spline_, knots_.cells.data(), heights_.data(), x_[i], accelerator_);
    }
    double Difference(const Table& ours) const override
    {
        // Infinity exceeds any finite tolerance, so an answer of another size counts as
        // disagreement.
        if (ours.cells.size() != values_.size())
            return INFINITY;
        double largest = 0.0;
        for (std::size_t i = 0; i < values_.size(); ++i)
            largest = std::max(largest, std::fabs(ours.cells[i] - values_[i]));
        return std::isnan(largest) ? INFINITY : largest;
    }

private:
    std::vector<double> x_, values_;
    gsl_interp_accel* accelerator_;
    bool setUp_;
};

// The heights of the knots: column a of CubicSplines' coefficients, and
// the last interval's cubic at its end.
Table Heights(const Table& knots, const Table& coefficients)
{
    // n intervals have n + 1 knots, so the heights are one more than the coefficient rows.
    Table heights{coefficients.rows + 1, 1, {}};
    for (std::size_t i = 0; i < coefficients.rows; ++i)
        heights.cells.push_back(coefficients.At(i, 0));
    const std::size_t last = coefficients.rows - 1;
    const double h = knots.cells[last + 1] - knots.cells[last];
    // Horner's form of a + bh + ch^2 + dh^3 over the last interval's width. With a = 1, b = 2, c =
    // 0, d = 0.5 and h = 2 the brackets give 1, then 4, and the height is 9.
    heights.cells.push_back(coefficients.At(last, 0) +
                            h * (coefficients.At(last, 1) + h * (coefficients.At(last, 2) + h * coefficients.At(last, 3))));
    return heights;
}

// The polynomial's terms as the columns of the design matrix, built once;
// the fit is timed (its SVD on a workspace taken once).
class LinearFit : public PeerCall {
public:
    // An order of 2 gives three terms. `x` and `y` must have the same number of cells, as the rows
    // of the design matrix pair with the entries of y_.
    LinearFit(const Table& x, const Table& y, std::size_t order)
        : terms_(order + 1), design_(gsl_matrix_alloc(x.cells.size(), terms_)), y_(gsl_vector_alloc(y.cells.size())),
          coefficients_(gsl_vector_alloc(terms_)), covariance_(gsl_matrix_alloc(terms_, terms_)),
          workspace_(gsl_multifit_linear_alloc(x.cells.size(), terms_))
    {
        for (std::size_t i = 0; i < x.cells.size(); ++i) {
            double power = 1.0;
            // The power is multiplied up after each column, so x = 3 with three terms fills the
            // row 1, 3, 9.
            for (std::size_t j = 0; j < terms_; ++j, power *= x.cells[i])
                gsl_matrix_set(design_.get(), i, j, power);
            gsl_vector_set(y_.get(), i, y.cells[i]);
        }
    }
    ~LinearFit() override { gsl_multifit_linear_free(workspace_); }
    void Call() override
    {
        // Required by GSL for the sum of squares, and dropped. The design matrix and y_ are inputs
        // only, so no Prepare is needed between calls.
        double chisq = 0.0;
        gsl_multifit_linear(design_.get(), y_.get(), coefficients_.get(), covariance_.get(), &chisq, workspace_);
    }
    // Our coefficients (column 3 from the top) beside GSL's, relative to
    // the largest of them.
    double Difference(const Table& ours) const override
    {
        // Extra rows below the coefficients are accepted; only the first terms_ rows are compared.
        if (ours.columns != 3 || ours.rows < terms_)
            return INFINITY;
        double largest = 0.0, scale = 0.0;
        for (std::size_t j = 0; j < terms_; ++j) {
            largest = std::max(largest, std::fabs(ours.At(j, 2) - gsl_vector_get(coefficients_.get(), j)));
            scale = std::max(scale, std::fabs(gsl_vector_get(coefficients_.get(), j)));
        }
        // One scale serves all the coefficients: for 100 and 0.5, an error of 1e-6 in the second
        // counts as 1e-8. If both answers are all zeros this is 0/0, which the next line turns
        // into infinity.
        const double relative = largest / scale;
        return std::isnan(relative) ? INFINITY : relative;
    }

private:
    // Must stay declared before the members below, whose initializers read it: members are
    // initialized in order of declaration.
    std::size_t terms_;
    Matrix design_;
    Vector y_, coefficients_;
    Matrix covariance_;
    gsl_multifit_linear_workspace* workspace_;
};

constexpr const char* kSplineMeasure = "largest difference of a value, slope or half curvature at the knots and midpoints";
constexpr const char* kValueMeasure = "largest difference of a value";

}  // namespace

// Only registers the peers: each lambda builds its call, with the GSL allocations, when `make` is
// invoked. The handler setting applies to GSL in the whole process.
void AddGslPeers(std::vector<Peer>& peers)
{
    // GSL's answer to a failure is its handler's abort; each call here
    // reports through its return value, which the agreement check reads.
    gsl_set_error_handler_off();
    peers.push_back({"Diagonalize", "gsl_eigen_jacobi", kEigenMeasure, Jacobi::kAgreement,
                     [](const std::vector<Table>& a, const Table& ours) { return std::make_unique<Jacobi>(a[0], ours); }});
    peers.push_back({"Diagonalize", "gsl_eigen_symmv", kEigenMeasure, Jacobi::kAgreement,
                     [](const std::vector<Table>& a, const Table&) { return std::make_unique<SymmetricEigen>(a[0]); }});
    peers.push_back({"CubicSplines", "gsl_interp_init (cspline)", kSplineMeasure, 1e-12,
                     [](const std::vector<Table>& a, const Table&) { return std::make_unique<SplineSetUp>(a[0], a[1]); }});
    peers.push_back({"CalcSpline", "gsl_interp_eval, accelerator", kValueMeasure, 1e-12,
                     [](const std::vector<Table>& a, const Table&) {
                         // CalcSpline is given coefficients (a[1]), while GSL starts from heights,
                         // so these are recovered first. The temporary table may die here, as the
                         // spline copies its cells.
                         return std::make_unique<SplineValues>(a[0], Heights(a[0], a[1]), a[2], true, false);
                     }});
    peers.push_back({"CalcSpline", "gsl_interp_eval, no accelerator", kValueMeasure, 1e-12,
                     [](const std::vector<Table>& a, const Table&) {
                         return std::make_unique<SplineValues>(a[0], Heights(a[0], a[1]), a[2], false, false);
                     }});
    peers.push_back({"CubicSplines+CalcSpline", "gsl_interp_init + eval, accelerator", kValueMeasure, 1e-12,
                     [](const std::vector<Table>& a, const Table&) {
                         // Here a[1] already holds the heights, and the final `true` puts the
                         // set-up inside the timed call.
                         return std::make_unique<SplineValues>(a[0], a[1], a[2], true, true);
                     }});
    peers.push_back({"PolyCurvefit", "gsl_multifit_linear", "largest difference of a coefficient, relative to the largest",
                     1e-7, [](const std::vector<Table>& a, const Table&) {
                         // The order is the first cell of a[2], cut to an integer; `at` throws if
                         // that table is empty.
                         return std::make_unique<LinearFit>(a[0], a[1], static_cast<std::size_t>(a[2].cells.at(0)));
                     }});
}

}  // namespace zantiq::bench
