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

#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/SparseResiduals.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/VariableSet.h"
#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MathError.h"

namespace opt {

namespace {

typedef double Pair __attribute__((vector_size(16)));

inline Pair load(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(double* p, Pair v)
{
    std::memcpy(p, &v, sizeof v);
}

typedef double Quad __attribute__((vector_size(32)));

// schurComplement below on 4 x 8 tiles of 256-bit registers: the same
// products and sums for every element, for processors with AVX2.
__attribute__((target("avx2"))) void schurComplementAvx2(const double* pv, const double* py,
                                                          const double* pw, unsigned int m,
                                                          unsigned int inner, double* ps)
{
    const std::vector<double> zeros(inner, 0.0);  // rows past the last one
    for (unsigned int a0 = 0; a0 < m; a0 += 4) {
        const double* y[4];
        for (unsigned int r = 0; r < 4; ++r)
            y[r] = a0 + r < m ? py + static_cast<std::size_t>(a0 + r) * inner : zeros.data();
        // Whole tiles start at the first multiple of 8 columns that reaches
        // the diagonal of this row block.
        unsigned int i0 = a0 - a0 % 8;
        for (; i0 + 8 <= m; i0 += 8) {
            Quad l0 = {0.0, 0.0, 0.0, 0.0}, h0 = l0, l1 = l0, h1 = l0, l2 = l0, h2 = l0, l3 = l0,
                 h3 = l0;
            const double* w = pw + i0;
            for (unsigned int k = 0; k < inner; ++k, w += m) {
                Quad w0, w1;
                std::memcpy(&w0, w, sizeof w0);
                std::memcpy(&w1, w + 4, sizeof w1);
                const double x0 = y[0][k], x1 = y[1][k], x2 = y[2][k], x3 = y[3][k];
                if (x0 != 0.0) {
                    l0 += Quad{x0, x0, x0, x0} * w0;
                    h0 += Quad{x0, x0, x0, x0} * w1;
                }
                if (x1 != 0.0) {
                    l1 += Quad{x1, x1, x1, x1} * w0;
                    h1 += Quad{x1, x1, x1, x1} * w1;
                }
                if (x2 != 0.0) {
                    l2 += Quad{x2, x2, x2, x2} * w0;
                    h2 += Quad{x2, x2, x2, x2} * w1;
                }
                if (x3 != 0.0) {
                    l3 += Quad{x3, x3, x3, x3} * w0;
                    h3 += Quad{x3, x3, x3, x3} * w1;
                }
            }
            const Quad l[4] = {l0, l1, l2, l3}, h[4] = {h0, h1, h2, h3};
            for (unsigned int r = 0; r < 4 && a0 + r < m; ++r) {
                double acc[8];
                std::memcpy(acc, &l[r], sizeof l[r]);
                std::memcpy(acc + 4, &h[r], sizeof h[r]);
                const unsigned int a = a0 + r;
                for (unsigned int c = 0; c < 8; ++c) {
                    const unsigned int i = i0 + c;
                    if (i < a) continue;
                    ps[a * m + i] = pv[a * m + i] - acc[c];
                    ps[i * m + a] = ps[a * m + i];
                }
            }
        }
        // Columns past the last whole tile.
        for (unsigned int r = 0; r < 4 && a0 + r < m; ++r) {
            const unsigned int a = a0 + r;
            for (unsigned int i = std::max(i0, a); i < m; ++i) {
                double acc = 0.0;
                for (unsigned int k = 0; k < inner; ++k) {
                    const double x = y[r][k];
                    if (x == 0.0) continue;
                    acc += x * pw[static_cast<std::size_t>(k) * m + i];
                }
                ps[a * m + i] = pv[a * m + i] - acc;
                ps[i * m + a] = ps[a * m + i];
            }
        }
    }
}

// s = v - y w for the upper triangle (mirrored), y m x inner, w inner x m, v
// and s m x m, all row-major. Tiles of 4 x 4 elements are held in registers
// across the whole inner loop; each element is the plain sum over k of
// y(a, k) w(k, i) in increasing k from 0.0, zero elements of y skipped, so
// the tiling does not change the numbers.
void schurComplement(const double* pv, const double* py, const double* pw, unsigned int m,
                     unsigned int inner, double* ps)
{
    const std::vector<double> zeros(inner, 0.0);  // rows past the last one
    for (unsigned int a0 = 0; a0 < m; a0 += 4) {
        const double* y[4];
        for (unsigned int r = 0; r < 4; ++r)
            y[r] = a0 + r < m ? py + static_cast<std::size_t>(a0 + r) * inner : zeros.data();
        unsigned int i0 = a0;
        for (; i0 + 4 <= m; i0 += 4) {
            // Accumulators named one by one so that they stay in registers.
            Pair l0 = {0.0, 0.0}, h0 = l0, l1 = l0, h1 = l0, l2 = l0, h2 = l0, l3 = l0, h3 = l0;
            const double* w = pw + i0;
            for (unsigned int k = 0; k < inner; ++k, w += m) {
                const Pair w0 = load(w), w1 = load(w + 2);
                const double x0 = y[0][k], x1 = y[1][k], x2 = y[2][k], x3 = y[3][k];
                if (x0 != 0.0) {
                    l0 += Pair{x0, x0} * w0;
                    h0 += Pair{x0, x0} * w1;
                }
                if (x1 != 0.0) {
                    l1 += Pair{x1, x1} * w0;
                    h1 += Pair{x1, x1} * w1;
                }
                if (x2 != 0.0) {
                    l2 += Pair{x2, x2} * w0;
                    h2 += Pair{x2, x2} * w1;
                }
                if (x3 != 0.0) {
                    l3 += Pair{x3, x3} * w0;
                    h3 += Pair{x3, x3} * w1;
                }
            }
            const Pair l[4] = {l0, l1, l2, l3}, h[4] = {h0, h1, h2, h3};
            for (unsigned int r = 0; r < 4 && a0 + r < m; ++r) {
                double acc[4];
                store(acc, l[r]);
                store(acc + 2, h[r]);
                const unsigned int a = a0 + r;
                for (unsigned int c = 0; c < 4; ++c) {
                    const unsigned int i = i0 + c;
                    if (i < a) continue;
                    ps[a * m + i] = pv[a * m + i] - acc[c];
                    ps[i * m + a] = ps[a * m + i];
                }
            }
        }
        // Columns past the last whole tile.
        for (unsigned int r = 0; r < 4 && a0 + r < m; ++r) {
            const unsigned int a = a0 + r;
            for (unsigned int i = std::max(i0, a); i < m; ++i) {
                double acc = 0.0;
                for (unsigned int k = 0; k < inner; ++k) {
                    const double x = y[r][k];
                    if (x == 0.0) continue;
                    acc += x * pw[static_cast<std::size_t>(k) * m + i];
                }
                ps[a * m + i] = pv[a * m + i] - acc;
                ps[i * m + a] = ps[a * m + i];
            }
        }
    }
}

// Pseudo-inverse of the symmetric s (upper triangle mirrored already) as
// svdInverse gives it: the singular values of s are its absolute eigenvalues,
// cut by the ratio form (ratio >= 0 or -1 for DBL_EPSILON, count 0) or by the
// count form (the count smallest dropped); rank = the number kept. The
// eigen-decomposition does a third of the SVD's work and no U and V apart.
bool symmetricPseudoInverse(const Matrix& s, Matrix& inv, unsigned int& rank, double ratio,
                            unsigned int count)
{
    const unsigned int m = s.getNbRow();
    if (count > m) MATH_THROW("Invalid nbThresholdedValues, value greater than vector s size");
    if (m == 0) {
        rank = 0;
        return true;
    }
    Vector w(m, Vector::ZERO);
    Matrix z(m, m, Matrix::ZERO);
    if (!eigenValuesVectors(s, w, z)) return false;
    // Singular values in decreasing order, with the eigenvalue each comes from.
    std::vector<unsigned int> order(m);
    for (unsigned int k = 0; k < m; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) {
        return std::fabs(w[a]) > std::fabs(w[b]);
    });
    Vector sv(m, Vector::NO_INIT);
    for (unsigned int k = 0; k < m; ++k) sv[k] = std::fabs(w[order[k]]);
    double cond = 0.0;
    if (count > 0 || ratio == 0.0)
        singularValuesThreshold(sv, rank, cond, count);
    else
        singularValuesThreshold(sv, rank, cond, ratio);
    // inv = sum over kept k of z_k z_k^T / lambda_k, upper triangle mirrored.
    const double* pz = z.data();
    std::vector<unsigned int> kept;
    for (unsigned int k = 0; k < m; ++k)
        if (sv[k] != 0.0) kept.push_back(order[k]);
    const unsigned int r = static_cast<unsigned int>(kept.size());
    std::vector<double> zk(std::size_t(m) * r), zd(std::size_t(m) * r);
    for (unsigned int i = 0; i < m; ++i)
        for (unsigned int c = 0; c < r; ++c) {
            const double v = pz[std::size_t(i) * m + kept[c]];
            zk[std::size_t(i) * r + c] = v;
            zd[std::size_t(i) * r + c] = v / w[kept[c]];
        }
    double* pi = inv.data();
    for (unsigned int i = 0; i < m; ++i)
        for (unsigned int j = i; j < m; ++j) {
            double t = 0.0;
            const double* a = zd.data() + std::size_t(i) * r;
            const double* b = zk.data() + std::size_t(j) * r;
            for (unsigned int c = 0; c < r; ++c) t += a[c] * b[c];
            pi[std::size_t(i) * m + j] = t;
            pi[std::size_t(j) * m + i] = t;
        }
    return true;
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
    _v = _minorJac * _minorJac;
    _w = _majorJac * _minorJac;
}

void SparseBundleSolver::computeGradient(const SparseResiduals& residuals)
{
    _majorGrad = -(_majorJac * residuals);
    _minorGrad = -(_minorJac * residuals);
}

unsigned int SparseBundleSolver::computeMinorCov()
{
    _uInv = _u.svdInverse();
    _wTransposed = _w.transpose();
    _y = _wTransposed * _uInv;

    // S = V - Y W. Each element sums its products in increasing index into
    // a zero accumulator before the subtraction, as a dot product would,
    // skipping the zero elements of Y. Y W = W^T U^-1 W is symmetric: the
    // upper triangle is computed and mirrored.
    const unsigned int m = _v.getNbRow();
    const unsigned int inner = _y.getNbCol();
    Matrix s(m, m, Matrix::ZERO);
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (m > 0 && avx2)
        schurComplementAvx2(_v.data(), _y.data(), _w.data(), m, inner, s.data());
    else if (m > 0)
        schurComplement(_v.data(), _y.data(), _w.data(), m, inner, s.data());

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
    for (bdl::VariableSet* set : sets) {
        const Matrix& uInv = _uInv.getBloc(k++);
        const unsigned int n = uInv.getNbRow();
        Matrix cov;
        if (m > 0) {
            const Matrix wk = wc(off, 0u, n, m);
            const Matrix yk = _y(0u, off, m, n);
            Matrix inner = wk * yk;
            for (unsigned int d = 0; d < n; ++d) inner[d][d] += 1.0;
            cov = uInv * inner;
        } else {
            cov = uInv * Matrix(n, n, Matrix::IDENTITY);
        }
        cov *= s2;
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
