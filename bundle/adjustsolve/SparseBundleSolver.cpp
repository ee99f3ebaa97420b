#include "bundle/adjustsolve/SparseBundleSolver.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_set>
#include <vector>

#include "bundle/adjustsolve/BlockProducts.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/SparseResiduals.h"
#include "bundle/adjustsolve/SymmetricInverse.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/VariableSet.h"

namespace opt {

namespace {

using blocks::Pair;

typedef double Quad __attribute__((vector_size(32)));

// acc += y(:, k0..k1) w(k0..k1, :) on the upper triangle of the m x m acc
// (y m x inner, w inner x m, row-major). Tiles of 4 x (2 Lanes) elements stay
// in registers across the k range; every element adds y(a, k) w(k, i) in
// increasing k to its accumulator, zero elements of y skipped, so splitting
// the k range and the tiling do not change the numbers.
template <class Lane, unsigned int Width>
__attribute__((always_inline)) inline void schurTiles(const double* py, const double* pw,
                                                      unsigned int m, unsigned int inner,
                                                      unsigned int k0, unsigned int k1, double* acc,
                                                      const double* zeros)
{
    constexpr unsigned int kCols = 2 * Width;
    for (unsigned int a0 = 0; a0 < m; a0 += 4) {
        const double* y[4];
        for (unsigned int r = 0; r < 4; ++r)
            y[r] = a0 + r < m ? py + static_cast<std::size_t>(a0 + r) * inner : zeros;
        // Whole tiles start at the multiple of kCols columns that holds the
        // diagonal of this row block.
        unsigned int i0 = a0 - a0 % kCols;
        for (; i0 + kCols <= m; i0 += kCols) {
            Lane l[4], h[4];
            for (unsigned int r = 0; r < 4; ++r) {
                const double* src = acc + std::size_t(a0 + r < m ? a0 + r : a0) * m + i0;
                std::memcpy(&l[r], src, sizeof(Lane));
                std::memcpy(&h[r], src + Width, sizeof(Lane));
            }
            // Accumulators named one by one so that they stay in registers.
            Lane l0 = l[0], l1 = l[1], l2 = l[2], l3 = l[3], h0 = h[0], h1 = h[1], h2 = h[2],
                 h3 = h[3];
            const double* w = pw + std::size_t(k0) * m + i0;
            for (unsigned int k = k0; k < k1; ++k, w += m) {
                Lane w0, w1;
                std::memcpy(&w0, w, sizeof w0);
                std::memcpy(&w1, w + Width, sizeof w1);
                const double x0 = y[0][k], x1 = y[1][k], x2 = y[2][k], x3 = y[3][k];
                if (x0 != 0.0) {
                    l0 += x0 * w0;
                    h0 += x0 * w1;
                }
                if (x1 != 0.0) {
                    l1 += x1 * w0;
                    h1 += x1 * w1;
                }
                if (x2 != 0.0) {
                    l2 += x2 * w0;
                    h2 += x2 * w1;
                }
                if (x3 != 0.0) {
                    l3 += x3 * w0;
                    h3 += x3 * w1;
                }
            }
            l[0] = l0, l[1] = l1, l[2] = l2, l[3] = l3, h[0] = h0, h[1] = h1, h[2] = h2, h[3] = h3;
            for (unsigned int r = 0; r < 4 && a0 + r < m; ++r) {
                double* dst = acc + std::size_t(a0 + r) * m + i0;
                std::memcpy(dst, &l[r], sizeof(Lane));
                std::memcpy(dst + Width, &h[r], sizeof(Lane));
            }
        }
        // Columns past the last whole tile.
        for (unsigned int r = 0; r < 4 && a0 + r < m; ++r) {
            const unsigned int a = a0 + r;
            for (unsigned int i = std::max(i0, a); i < m; ++i) {
                double sum = acc[std::size_t(a) * m + i];
                for (unsigned int k = k0; k < k1; ++k) {
                    const double x = y[r][k];
                    if (x == 0.0) continue;
                    sum += x * pw[static_cast<std::size_t>(k) * m + i];
                }
                acc[std::size_t(a) * m + i] = sum;
            }
        }
    }
}

// Rows of w taken at a time: a slice of w and y stays in the cache while
// every tile passes over it.
constexpr unsigned int kSchurSlice = 128;

__attribute__((target("avx2"))) void schurAccumulateAvx2(const double* py, const double* pw,
                                                         unsigned int m, unsigned int inner,
                                                         double* acc, const double* zeros)
{
    for (unsigned int k0 = 0; k0 < inner; k0 += kSchurSlice)
        schurTiles<Quad, 4>(py, pw, m, inner, k0, std::min(inner, k0 + kSchurSlice), acc, zeros);
}

void schurAccumulate(const double* py, const double* pw, unsigned int m, unsigned int inner,
                     double* acc, const double* zeros)
{
    for (unsigned int k0 = 0; k0 < inner; k0 += kSchurSlice)
        schurTiles<Pair, 2>(py, pw, m, inner, k0, std::min(inner, k0 + kSchurSlice), acc, zeros);
}

// s = v - y w, y m x inner, w inner x m, v and s m x m, all row-major: each
// element is v minus the plain sum over k of y(a, k) w(k, i) in increasing k
// from 0.0; y w = W^T U^-1 W is symmetric, so the upper triangle is computed
// and mirrored.
void schurComplement(const double* pv, const double* py, const double* pw, unsigned int m,
                     unsigned int inner, double* ps)
{
    std::vector<double> acc(std::size_t(m) * m, 0.0);
    const std::vector<double> zeros(inner, 0.0);  // rows past the last one
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        schurAccumulateAvx2(py, pw, m, inner, acc.data(), zeros.data());
    else
        schurAccumulate(py, pw, m, inner, acc.data(), zeros.data());
    for (unsigned int a = 0; a < m; ++a)
        for (unsigned int i = a; i < m; ++i) {
            ps[std::size_t(a) * m + i] = pv[std::size_t(a) * m + i] - acc[std::size_t(a) * m + i];
            ps[std::size_t(i) * m + a] = ps[std::size_t(a) * m + i];
        }
}

// t = m^T, in t's buffer when it has the size already.
void transposeInto(const Matrix& m, Matrix& t)
{
    const unsigned int rows = m.getNbRow(), cols = m.getNbCol();
    if (t.getNbRow() != cols || t.getNbCol() != rows) t = Matrix(cols, rows, Matrix::NO_INIT);
    const double* pm = m.data();
    double* pt = t.data();
    // In tiles, so that both sides are read and written a cache line at a time.
    constexpr unsigned int kTile = 16;
    for (unsigned int i0 = 0; i0 < rows; i0 += kTile)
        for (unsigned int j0 = 0; j0 < cols; j0 += kTile)
            for (unsigned int i = i0; i < std::min(rows, i0 + kTile); ++i)
                for (unsigned int j = j0; j < std::min(cols, j0 + kTile); ++j)
                    pt[std::size_t(j) * rows + i] = pm[std::size_t(i) * cols + j];
}

}  // namespace

namespace {

unsigned int nbEstimableParams(const bdl::VarColl& sets)
{
    unsigned int n = 0;
    for (const bdl::VariableSet* set : sets)
        if (set->getBoolEstimable()) n += set->getNbEstimParams();
    return n;
}

double squaredLength(const Vector& v)
{
    return v.dot(v);
}

}  // namespace

SparseBundleSolver::SparseBundleSolver() : _pTrial(std::make_unique<SparseResiduals>()) {}

SparseBundleSolver::~SparseBundleSolver() = default;

void SparseBundleSolver::checkCostFunSet() const
{
    if (!_pCostFun) OPT_THROW("Set cost fun before use");
}

const bdl::VarColl& SparseBundleSolver::getMajorVarColl() const
{
    checkCostFunSet();
    return _majorVarColl;
}

bdl::VarColl& SparseBundleSolver::getMajorVarColl()
{
    checkCostFunSet();
    return _majorVarColl;
}

const bdl::VarColl& SparseBundleSolver::getMinorVarColl() const
{
    checkCostFunSet();
    return _minorVarColl;
}

bdl::VarColl& SparseBundleSolver::getMinorVarColl()
{
    checkCostFunSet();
    return _minorVarColl;
}

unsigned int SparseBundleSolver::getNbMajorVariables() const
{
    checkCostFunSet();
    return nbEstimableParams(_majorVarColl);
}

unsigned int SparseBundleSolver::getNbMinorVariables() const
{
    checkCostFunSet();
    return nbEstimableParams(_minorVarColl);
}

void SparseBundleSolver::initSolverData()
{
    LOG4CPLUS_INFO(g_AdjustSolveLogger, "Starting sparse solver initialisation...");
    const DataSet& dataSet = _pCostFun->getDataSet();

    bdl::VarColl objects;
    for (bdl::VariableSet* set : dataSet.getVarColl())
        if (dynamic_cast<const bdl::Object3D*>(set)) objects.push_back(set);

    std::set<std::string> classes;
    dataSet.getVarClassNames(classes);
    bdl::VarColl poses;
    if (classes.count("SensorTx")) poses = dataSet.getVarColl("SensorTx");
    if (classes.count("FrameTx")) {
        const bdl::VarColl& frames = dataSet.getVarColl("FrameTx");
        poses.insert(poses.begin(), frames.begin(), frames.end());
    }

    const unsigned int h = bdl::getNbEstimParams(objects);
    const unsigned int l = bdl::getNbEstimParams(poses);
    _majorVarColl.clear();
    if (h > l) {
        _majorVarColl = objects;
        LOG4CPLUS_INFO(g_AdjustSolveLogger, "Objects 3D used as major jacobian bloc");
    } else if (h != 0 || l != 0) {
        _majorVarColl = poses;
        LOG4CPLUS_INFO(g_AdjustSolveLogger, "Poses used as major jacobian bloc");
    } else {
        LOG4CPLUS_INFO(g_AdjustSolveLogger,
                       "No objects 3D nor poses found to build major jacobian bloc");
    }

    const std::unordered_set<const bdl::VariableSet*> major(_majorVarColl.begin(),
                                                            _majorVarColl.end());
    _minorVarColl = dataSet.getVarColl();
    _minorVarColl.remove_if([&](const bdl::VariableSet* set) { return major.count(set) != 0; });

    // A single minor set: the smallest non-empty major set joins it.
    if (_minorVarColl.size() == 1 && !_majorVarColl.empty()) {
        auto best = _majorVarColl.begin();
        unsigned int bestCount = (*best)->getNbEstimParams();
        if (bestCount == 0) bestCount = UINT_MAX;
        for (auto it = std::next(_majorVarColl.begin()); it != _majorVarColl.end(); ++it) {
            const unsigned int count = (*it)->getNbEstimParams();
            if (count != 0 && count < bestCount) {
                best = it;
                bestCount = count;
            }
        }
        _minorVarColl.push_back(*best);
        _majorVarColl.erase(best);
    }

    _dLambda = 0.001;
    LOG4CPLUS_INFO(g_AdjustSolveLogger, "End of sparse solver initialisation.");
}

void SparseBundleSolver::computeHessian()
{
    _majorJac.computeJtJDiag(_u);
    multiply(_minorJac, _minorJac, _v);
    multiply(_majorJac, _minorJac, _w);
}

void SparseBundleSolver::computeGradient(const SparseResiduals& residuals)
{
    _majorGrad = -(_majorJac * residuals);
    _minorGrad = -(_minorJac * residuals);
}

unsigned int SparseBundleSolver::computeMinorCov()
{
    _uInv = _u.svdInverse();
    transposeInto(_w, _wTransposed);
    multiply(_wTransposed, _uInv, _y);

    // S = V - Y W. Each element sums its products in increasing index into
    // a zero accumulator before the subtraction, as a dot product would,
    // skipping the zero elements of Y. Y W = W^T U^-1 W is symmetric: the
    // upper triangle is computed and mirrored.
    const unsigned int m = _v.getNbRow();
    const unsigned int inner = _y.getNbCol();
    Matrix s(m, m, Matrix::ZERO);
    if (m > 0) schurComplement(_v.data(), _y.data(), _w.data(), m, inner, s.data());

    _minorCov = Matrix(m, m, Matrix::ZERO);
    unsigned int rank = 0;
    bool ok = true;
    switch (getRankDeficiencyPolicy()) {
        case AUTO_RANK:
            ok = symmetricPseudoInverse(s, _minorCov, rank, -1.0, 0u);
            break;
        case FULL_RANK:
            ok = symmetricPseudoInverse(s, _minorCov, rank, 0.0, 0u);
            break;
        case RANK_DEFECT_6:
            ok = symmetricPseudoInverse(s, _minorCov, rank, 0.0, 6u);
            break;
        case RANK_DEFECT_7:
            ok = symmetricPseudoInverse(s, _minorCov, rank, 0.0, 7u);
            break;
        default:
            OPT_THROW("Invalid rankDeficiencyPolicy, can't process");
    }
    if (!ok) OPT_THROW("Svd decomp failed");
    return _uInv.getNbCol() + (m > 0 ? rank : 0);
}

void SparseBundleSolver::saveEstimParams(Vector& major, Vector& minor) const
{
    bdl::VarColl sets;
    _majorJac.getVarColl(sets);
    major = Vector(bdl::getNbEstimParams(sets), Vector::ZERO);
    bdl::getEstimParams(sets, major);
    _minorJac.getVarColl(sets);
    minor = Vector(bdl::getNbEstimParams(sets), Vector::ZERO);
    bdl::getEstimParams(sets, minor);
}

void SparseBundleSolver::restoreEstimParams(const Vector& major, const Vector& minor)
{
    bdl::VarColl sets;
    _majorJac.getVarColl(sets);
    bdl::setEstimParams(sets, major);
    _minorJac.getVarColl(sets);
    bdl::setEstimParams(sets, minor);
    bdl::updateParams(_pCostFun->getDataSet().getUpdateVarColl());
}

void SparseBundleSolver::updateEstimParams(const Vector& majorStep, const Vector& minorStep)
{
    bdl::VarColl sets;
    _majorJac.getVarColl(sets);
    Vector x(bdl::getNbEstimParams(sets), Vector::ZERO);
    bdl::getEstimParams(sets, x);
    x += majorStep;
    bdl::setEstimParams(sets, x);

    _minorJac.getVarColl(sets);
    x = Vector(bdl::getNbEstimParams(sets), Vector::ZERO);
    bdl::getEstimParams(sets, x);
    x += minorStep;
    bdl::setEstimParams(sets, x);

    bdl::updateParams(_pCostFun->getDataSet().getUpdateVarColl());
}

bool SparseBundleSolver::computeIteration(const SparseResiduals& residuals,
                                          const SparseJacobian& jacobian, double& stepNorm,
                                          double& gradNorm)
{
    LOG4CPLUS_TRACE(g_AdjustSolveLogger, "Entering current iteration processing...");
    jacobian.extract(_majorVarColl, _majorJac);
    jacobian.extract(_minorVarColl, _minorJac);
    computeHessian();
    computeGradient(residuals);

    LOG4CPLUS_TRACE(g_AdjustSolveLogger, "Entering internal Levenberg-Marquardt Loop...");
    bool accepted = false;
    const double oldNorm = residuals.getLength();
    const Vector uDiag = _u.getDiagVector();
    const Vector vDiag = _v.getDiagVector();
    Vector savedMajor, savedMinor;
    SparseResiduals& trial = *_pTrial;
    _trialState = TrialState::None;

    for (int i = 0; i < 10 && !accepted; ++i) {
        // The diagonals hold their undamped values times (1 + lambda).
        _u.setDiagVector(uDiag * (1.0 + _dLambda));
        _v.setDiagVector(vDiag * (1.0 + _dLambda));

        computeMinorCov();
        const Vector c = _minorGrad - _y * _majorGrad;
        _minorStep = _minorCov * c;
        _majorStep = _uInv * (_majorGrad - _w * _minorStep);
        stepNorm = std::sqrt(squaredLength(_majorStep) + squaredLength(_minorStep));

        // A step that is not finite is not tried: it counts as worse.
        double newNorm = HUGE_VAL;
        if (std::isfinite(stepNorm)) {
            saveEstimParams(savedMajor, savedMinor);
            updateEstimParams(_majorStep, _minorStep);
            _pCostFun->computeResiduals(trial);
            newNorm = trial.getLength();
        }

        _dLambda = newNorm < oldNorm ? _dLambda * 0.1 : _dLambda * 10.0;
        if (!std::isfinite(stepNorm)) {
            // nothing to undo
        } else if (newNorm > oldNorm || !std::isfinite(newNorm)) {
            restoreEstimParams(savedMajor, savedMinor);
        } else {
            accepted = true;  // an unchanged norm is accepted too
        }
        _trialState = accepted ? TrialState::Accepted : TrialState::Undone;
        LOG4CPLUS_TRACE(g_AdjustSolveLogger, "Iteration number "
                                                 << i << " Lambda = " << _dLambda
                                                 << ", old fun norm (with weights) " << oldNorm
                                                 << ", new fun norm (with weights) " << newNorm);
    }
    LOG4CPLUS_TRACE(g_AdjustSolveLogger, "End of internal Levenberg-Marquardt Loop");
    gradNorm = std::sqrt(squaredLength(_majorGrad) + squaredLength(_minorGrad));
    LOG4CPLUS_TRACE(g_AdjustSolveLogger, "End of iteration processing...");
    // The group Jacobians share their blocks with the working Jacobian, which
    // the next evaluation rewrites in place.
    _majorJac.clear();
    _minorJac.clear();
    return accepted;
}

bool SparseBundleSolver::takeIterationResiduals(SparseResiduals& residuals)
{
    const TrialState state = _trialState;
    _trialState = TrialState::None;
    if (state == TrialState::Accepted) {
        std::swap(residuals, *_pTrial);
        return true;
    }
    // Every trial undone: the parameters are back bit for bit.
    return state == TrialState::Undone;
}

unsigned int SparseBundleSolver::updateCov(const SparseJacobian& jacobian)
{
    jacobian.extract(_majorVarColl, _majorJac);
    jacobian.extract(_minorVarColl, _minorJac);
    computeHessian();
    const unsigned int rank = computeMinorCov();

    // The cost function's SEUW at the final values, computed by solve.
    const double s = getRunSEUWAfter();
    const double s2 = s * s;

    // Major covariance, diagonal blocks only: for the block k of the major
    // sets, C_k = U_k^-1 (I + W_k Cmin Y_k), W_k the rows of W and Y_k the
    // columns of Y of block k.
    bdl::VarColl sets;
    _majorJac.getVarColl(sets);
    const unsigned int m = _minorCov.getNbRow();
    // The rows of W Cmin for every block at once: the same sums as the
    // product of each block's rows.
    const Matrix wc = m > 0 ? Matrix(_w * _minorCov) : Matrix();
    unsigned int off = 0;
    unsigned int k = 0;
    const double* pwc = wc.data();
    const double* py = _y.data();
    const unsigned int ny = _y.getNbCol();
    std::vector<double> inner;
    for (bdl::VariableSet* set : sets) {
        const Matrix& uInv = _uInv.getBloc(k++);
        const unsigned int n = uInv.getNbRow();
        // inner = I + W_k Cmin Y_k, each element summed in increasing index.
        inner.assign(std::size_t(n) * n, 0.0);
        for (unsigned int r = 0; r < n; ++r)
            for (unsigned int c = 0; c < n; ++c) {
                double t = 0.0;
                if (m > 0) {
                    const double* a = pwc + std::size_t(off + r) * m;
                    for (unsigned int i = 0; i < m; ++i)
                        t += a[i] * py[std::size_t(i) * ny + off + c];
                }
                inner[std::size_t(r) * n + c] = t + (r == c ? 1.0 : 0.0);
            }
        Matrix cov(n, n, Matrix::NO_INIT);
        const double* pu = uInv.data();
        double* pc = cov.data();
        for (unsigned int r = 0; r < n; ++r)
            for (unsigned int c = 0; c < n; ++c) {
                double t = 0.0;
                for (unsigned int i = 0; i < n; ++i)
                    t += pu[r * n + i] * inner[std::size_t(i) * n + c];
                pc[r * n + c] = t * s2;
            }
        set->setEstimCov(cov);
        off += n;
    }

    _minorJac.getVarColl(sets);
    Matrix minor = _minorCov;
    minor *= s2;
    bdl::setEstimCov(sets, minor);
    _majorJac.clear();
    _minorJac.clear();
    return rank;
}

}  // namespace opt
