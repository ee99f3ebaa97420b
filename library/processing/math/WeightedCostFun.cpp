/*
 * Puts weights and fixed parameters around a cost function whose solver handles only the estimated
 * parameters. Each evaluation merges the estimated and fixed values into the full parameter
 * vector, calls the problem's own computation, and scales row i of the result by weight i. Call
 * initCostFun first, then setEstimFlags if some parameters are fixed, then setFixedParams, because
 * each step sets the sizes that the next one checks. Evaluations return references to members,
 * which later evaluations overwrite.
 */
#include "library/processing/math/WeightedCostFun.h"

#include <algorithm>
#include <cmath>

#include "library/processing/math/MathError.h"

WeightedCostFun::WeightedCostFun() = default;

WeightedCostFun::~WeightedCostFun() = default;

void WeightedCostFun::initCostFun(const unsigned int& nbEquations, const unsigned int& nbVariables)
{
    CostFun::initCostFun(nbEquations, nbVariables);
    _nbTotVariables = nbVariables;
    _estimFlags.assign(nbVariables, true);
    _vWeights = Vector(nbEquations);
    for (unsigned int i = 0; i < nbEquations; ++i) _vWeights[i] = 1.0;
    _vWeightedResiduals = Vector(nbEquations);
    _mWeightedJac = Matrix(nbEquations, nbVariables);
}

void WeightedCostFun::setEstimFlags(const std::vector<bool>& flags)
{
    if (flags.size() != _nbTotVariables) MATH_THROW("Invalid estim flag vector size");
    _estimFlags = flags;
    const auto n = static_cast<unsigned int>(std::count(flags.begin(), flags.end(), true));
    // The row count has to be read before the matrix is replaced. The new column count is what
    // getAllParams and getAllParamsCov later take as the number of estimated parameters.
    const unsigned int m = _mJacValue.getNbRow();
    _mJacValue = Matrix(m, n);
    _mWeightedJac = Matrix(m, n);
    if (_nbTotVariables > n) {
        // Values set earlier may belong to other parameters, so they are refused until
        // setFixedParams is called again, even if the number of fixed parameters is unchanged.
        _bFixedParamsSet = false;
    } else {
        // With nothing fixed there is nothing to supply, so evaluations may go ahead at once.
        _bFixedParamsSet = true;
        _vFixedParams = Vector();
    }
}

unsigned int WeightedCostFun::getNbTotVariables() const
{
    checkInit();
    return _nbTotVariables;
}

unsigned int WeightedCostFun::getNbFixedVariables() const
{
    return getNbTotVariables() - getNbVariables();
}

const Vector& WeightedCostFun::getWeights() const
{
    checkInit();
    return _vWeights;
}

void WeightedCostFun::setWeights(const Vector& weights)
{
    checkInit();
    if (weights.size() != getNbEquations()) MATH_THROW("Invalid weights vector size");
    // Weights multiply residuals, not their squares: a weight of 2 counts fourfold in a sum of
    // squares, and 0 drops the equation. Results already computed are not updated.
    _vWeights = weights;
}

const std::vector<bool>& WeightedCostFun::getEstimFlags() const
{
    checkInit();
    return _estimFlags;
}

bool WeightedCostFun::getEstimFlag(unsigned int i) const
{
    // Before initCostFun the flag list is empty, so any index raises here without a call to
    // checkInit.
    if (i >= _estimFlags.size()) MATH_THROW("Invalid estim flag idx");
    return _estimFlags[i];
}

void WeightedCostFun::setFixedParams(const Vector& fixedParams)
{
    if (fixedParams.size() != getNbFixedVariables()) MATH_THROW("Invalid fixed Vector size");
    _vFixedParams = fixedParams;
    _bFixedParamsSet = true;
}

const Vector& WeightedCostFun::getFixedParams() const
{
    if (!_bFixedParamsSet) MATH_THROW("Call setFixedParams before use");
    return _vFixedParams;
}

// The output must already hold all parameters; it is not resized. Two cursors advance separately
// through the inputs: flags {true, false, true} with estimated (7, 9) and fixed (5) give (7, 5,
// 9).
void WeightedCostFun::getAllParams(const Vector& estimated, Vector& all) const
{
    if (all.size() != _nbTotVariables) MATH_THROW("Invalid params vector size");
    if (estimated.size() != _mJacValue.getNbCol()) MATH_THROW("Invalid estim params vector size");
    if (!_bFixedParamsSet) MATH_THROW("Init fixed params before use");
    double* out = all.data();
    unsigned int e = 0;
    unsigned int f = 0;
    for (unsigned int i = 0; i < _nbTotVariables; ++i)
        out[i] = _estimFlags[i] ? estimated[e++] : _vFixedParams[f++];
}

void WeightedCostFun::getAllParamsCov(const Matrix& estimCov, Matrix& allCov) const
{
    const unsigned int total = _nbTotVariables;
    const unsigned int n = _mJacValue.getNbCol();
    if (allCov.getNbRow() != total || allCov.getNbCol() != total)
        MATH_THROW("Invalid covariance matrix size");
    if (estimCov.getNbRow() != n || estimCov.getNbCol() != n)
        MATH_THROW("Invalid estimated parameters covariance matrix size");
    // Position of each parameter among the estimated ones.
    std::vector<unsigned int> pos(total, 0);
    // Fixed parameters keep position 0, which is not read because the loops below test the flags
    // first.
    for (unsigned int i = 0, e = 0; i < total; ++i)
        if (_estimFlags[i]) pos[i] = e++;
    // Clearing first is what gives fixed parameters their zero rows and columns, as the loops
    // write only estimated pairs.
    allCov.zeroed();
    double* out = allCov.data();
    const double* in = estimCov.data();
    for (unsigned int i = 0; i < total; ++i) {
        if (!_estimFlags[i]) continue;
        // Both matrices are indexed row by row. With flags {true, false, true}, pos is {0, 0, 1},
        // so for i = 2 and j = 0 out[6] receives in[2].
        for (unsigned int j = 0; j < total; ++j)
            if (_estimFlags[j]) out[i * total + j] = in[pos[i] * n + pos[j]];
    }
}

const Vector& WeightedCostFun::getNonWeightedResiduals(const Vector& x)
{
    checkInit();
    checkParamSize(x);
    Vector all(_nbTotVariables);
    getAllParams(x, all);
    // Entries that computeFunValue leaves alone or adds to start from zero, not from the previous
    // evaluation.
    _vFunValue.zeroed();
    computeFunValue(all);
    return _vFunValue;
}

const Vector& WeightedCostFun::getFunValue(const Vector& x)
{
    const Vector& r = getNonWeightedResiduals(x);
    const unsigned int m = r.size();
    const Vector& w = _vWeights;
    // A separate vector receives the products, so _vFunValue keeps the unweighted residuals.
    double* out = _vWeightedResiduals.data();
    for (unsigned int i = 0; i < m; ++i) out[i] = w[i] * r[i];
    return _vWeightedResiduals;
}

const Matrix& WeightedCostFun::getJacValue(const Vector& x)
{
    checkInit();
    checkParamSize(x);
    Vector all(_nbTotVariables);
    // This runs for numerical derivatives too, so unset fixed parameters raise in either mode.
    getAllParams(x, all);
    if (getBoolAnaDer()) {
        _mJacValue.zeroed();
        computeAnaJacValue(all);
        const int m = _mJacValue.getRow();
        const int n = _mJacValue.getCol();
        const double* jac = static_cast<const Matrix&>(_mJacValue).data();
        const Vector& w = _vWeights;
        double* out = _mWeightedJac.data();
        // A weight belongs to an equation, so it scales a whole row across the estimated columns.
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) out[i * n + j] = w[i] * jac[i * n + j];
    } else {
        // Differences of the weighted residuals: already weighted.
        computeNumJacValue(x);
        // In this mode _mJacValue itself holds weighted derivatives, whereas the analytic branch
        // leaves it unweighted.
        _mWeightedJac = _mJacValue;
    }
    return _mWeightedJac;
}

double WeightedCostFun::computeRMS(const Vector& x)
{
    const Vector& r = getNonWeightedResiduals(x);
    // Weights have no influence here: residuals (3, 4) give sqrt(25 / 2), about 3.54, whatever
    // their weights. The function is evaluated anew, which overwrites _vFunValue but not
    // _vWeightedResiduals.
    return std::sqrt(r.dot(r) / getNbEquations());
}
