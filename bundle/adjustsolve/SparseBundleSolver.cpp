#include "bundle/adjustsolve/SparseBundleSolver.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <unordered_set>
#include <vector>

#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjustsolve/SchurComplement.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/SparseResiduals.h"
#include "bundle/adjustsolve/SymmetricInverse.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/VariableSet.h"

namespace opt {

namespace {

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
