/*
 * Decides which models and variable sets take part in an adjustment. filterAllData flags outliers
 * against a robust threshold per observation class, then alternates filterModels and
 * filterVariables until neither changes anything, because a lost set takes its models away and
 * lost models can leave other sets undetermined. What the filter itself withdrew is kept in
 * _withdrawnModels, _withdrawnVars and _withdrawnOutliers; this separates it from what the caller
 * switched off, which the filter leaves alone. At the end of a solve retestWithdrawn tries to
 * bring back sets lost together with outliers, using a separate fit for each. setDataSet must be
 * called before filtering.
 */
#include "bundle/adjustsolve/DataFilter.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <set>

#include "bundle/adjustsolve/BlockProducts.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/LinkIndex.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjuststore/Model.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/VarColl.h"
#include "bundle/adjuststore/VariableSet.h"
#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/Matrix.h"

namespace opt {

namespace {

// sqrt(|r|^2 / n) of the unweighted residuals.
double modelRms(const bdl::Model* model)
{
    // Residuals (3, 4) give sqrt(25 / 2), about 3.54. No weights enter, so the outlier test works
    // in the units of the residuals.
    const Vector& r = model->getResiduals();
    return std::sqrt(r.dot(r) / model->getNbParams());
}

// Number of links filterVariables looks ahead when it prefetches models.
constexpr std::ptrdiff_t kAhead = 6;

// True when the symmetric n x n matrix a (row-major) is certainly of full
// rank in the sense of its singular values: its Cholesky factor L exists and
// 1 / (|A|_F |L^-1|_F^2), a lower bound of smin / smax, is far above the
// rank threshold (so far that no rounding of a decomposition can bring the
// ratio down to DBL_EPSILON). False says nothing.
bool clearlyFullRank(const double* a, unsigned int n)
{
    // Fixed stack arrays avoid allocation; larger matrices answer false and go to the singular
    // values in isFullRank.
    constexpr unsigned int kMax = 8;
    if (n == 0 || n > kMax) return false;
    double l[kMax][kMax] = {};
    double frob = 0.0;
    // Reads the whole square, while the factorisation below reads only the diagonal and lower
    // triangle, so the caller must have filled both triangles.
    for (unsigned int i = 0; i < n * n; ++i) frob += a[i] * a[i];
    for (unsigned int j = 0; j < n; ++j) {
        double d = a[j * n + j];
        for (unsigned int k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
        if (!(d > 0.0)) return false;  // also NaN
        l[j][j] = std::sqrt(d);
        for (unsigned int i = j + 1; i < n; ++i) {
            double s = a[i * n + j];
            for (unsigned int k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
            l[i][j] = s / l[j][j];
        }
    }
    // |L^-1|_F^2, column by column of the lower-triangular inverse.
    double inv = 0.0;
    for (unsigned int c = 0; c < n; ++c) {
        double x[kMax] = {};
        for (unsigned int i = c; i < n; ++i) {
            double s = i == c ? 1.0 : 0.0;
            for (unsigned int k = c; k < i; ++k) s -= l[i][k] * x[k];
            x[i] = s / l[i][i];
            inv += x[i] * x[i];
        }
    }
    // |A|_F is at least smax, and |L^-1|_F^2 is the trace of A^-1, hence at least 1 / smin. The 3
    // x 3 identity gives 1 / (1.732 * 3) = 0.19 and passes. diag(1, 1e-10) gives about 1e-10 and
    // fails here, yet isFullRank still accepts it through its singular values.
    const double bound = 1.0 / (std::sqrt(frob) * inv);
    return std::isfinite(bound) && bound > 1e-8;
}

// Used-in-bundle flags of the models and estimable flags of the sets: what
// the residuals and the Jacobian of a solver depend on besides the values.
std::vector<bool> selectionFlags(const DataSet& dataSet)
{
    // Models first, then sets, both in data set order: a position means the same object in each
    // vector, so two selections can be compared directly.
    std::vector<bool> flags;
    flags.reserve(dataSet.getMdlVector().size() + dataSet.getVarVector().size());
    for (const unsigned char used : dataSet.readModelRows().used) flags.push_back(used != 0);
    for (const bdl::VariableSet* set : dataSet.getVarVector())
        flags.push_back(set->getBoolEstimable());
    return flags;
}

// Whether the symmetric n x n matrix a (row-major) has full rank: no singular
// value at or below DBL_EPSILON times the largest.
bool isFullRank(const double* a, unsigned int n)
{
    // A well-conditioned matrix is of full rank whatever the decomposition's
    // rounding; only the others need their singular values.
    if (clearlyFullRank(a, n)) return true;
    Matrix am(n, n, Matrix::NO_INIT);
    std::copy(a, a + std::size_t(n) * n, am.data());
    Matrix u(n, n, Matrix::NO_INIT), v(n, n, Matrix::NO_INIT);
    Vector s(n, Vector::NO_INIT);
    if (!svd(am, u, s, v)) OPT_THROW("Svd computation for matrix jtj failed");
    unsigned int rank = 0;
    // Relies on svd returning the largest singular value first. An all-zero matrix skips the loop
    // and has rank 0, which also avoids dividing by zero.
    const double smax = s[0];
    if (smax != 0.0)
        for (unsigned int k = 0; k < n; ++k)
            if (s[k] / smax > DBL_EPSILON) ++rank;
    return rank >= n;
}

// A += B^T B over the models, B the set's unweighted block of each.
void addNormal(const bdl::VariableSet* set, const std::vector<bdl::Model*>& models,
               std::vector<double>& a)
{
    const unsigned int n = set->getNbEstimParams();
    // Clears earlier content, so the shared buffer _normal can be passed in without preparation.
    a.assign(std::size_t(n) * n, 0.0);
    Matrix block;
    for (const bdl::Model* model : models) {
        const unsigned int rows = model->getNbParams();
        block = Matrix(rows, n, Matrix::ZERO);
        set->getJacBloc(model, block);
        const double* pb = block.data();
        for (unsigned int r = 0; r < n; ++r)
            for (unsigned int c = 0; c < n; ++c)
                for (unsigned int k = 0; k < rows; ++k)
                    a[r * n + c] += pb[k * n + r] * pb[k * n + c];
    }
}

// |W r|^2 summed over the models at the current values.
double weightedSquares(const std::vector<bdl::Model*>& models)
{
    // With W = diag(2, 1) and r = (1, 3) the sum is 4 + 9 = 13. The full rows of W are used, so
    // correlated weights count too.
    double sum = 0.0;
    for (const bdl::Model* model : models) {
        const Vector& r = model->getResiduals();
        const Matrix& w = model->getWeightMatrix();
        const unsigned int rows = model->getNbParams();
        for (unsigned int i = 0; i < rows; ++i) {
            double wr = 0.0;
            for (unsigned int k = 0; k < rows; ++k) wr += w[i][k] * r[k];
            sum += wr * wr;
        }
    }
    return sum;
}

// The update collection is refreshed together with the set, so that parameters depending on it
// follow before residuals are read again.
void setValues(bdl::VariableSet* set, const Vector& x, const bdl::VarColl& update)
{
    set->setEstimParams(x);
    bdl::updateParams(update);
}

// Levenberg-Marquardt on the estimated values of one set alone, over the
// weighted residuals of the models, every other set held: the set's best fit
// to its own observations against the rest of the converged bundle.
void fitAlone(bdl::VariableSet* set, const std::vector<bdl::Model*>& models,
              const bdl::VarColl& update)
{
    // Works directly on the bundle: trial values are written into the set and the residuals read
    // back. On return the set holds the best values found, so a caller that may reject the fit has
    // to save the old ones first. The cost cannot rise, because only steps that lower it are
    // accepted.
    const unsigned int n = set->getNbEstimParams();
    Vector x;
    x.initVector(set->getEstimParams());
    double f = weightedSquares(models);
    double lambda = 1e-3;
    Matrix block, a(n, n, Matrix::NO_INIT), damped(n, n, Matrix::NO_INIT);
    Vector g(n, Vector::NO_INIT), step(n, Vector::NO_INIT), trial(n, Vector::NO_INIT);
    // A perfect fit, or an empty model list, has f = 0 and ends at once; this also keeps the
    // division by f in the gain valid.
    for (int it = 0; it < 100 && f > 0.0; ++it) {
        // a = sum (W B)^T (W B), g = -sum (W B)^T (W r)
        a.zeroed();
        g.zeroed();
        for (const bdl::Model* model : models) {
            const unsigned int rows = model->getNbParams();
            block = Matrix(rows, n, Matrix::ZERO);
            set->getJacBloc(model, block);
            const Matrix& w = model->getWeightMatrix();
            const Vector& r = model->getResiduals();
            for (unsigned int i = 0; i < rows; ++i) {
                std::vector<double> wb(n, 0.0);
                double wr = 0.0;
                for (unsigned int k = 0; k < rows; ++k) {
                    wr += w[i][k] * r[k];
                    for (unsigned int c = 0; c < n; ++c) wb[c] += w[i][k] * block[k][c];
                }
                for (unsigned int c = 0; c < n; ++c) {
                    g[c] -= wb[c] * wr;
                    for (unsigned int d = 0; d < n; ++d) a[c][d] += wb[c] * wb[d];
                }
            }
        }
        // a and g stay fixed during these tries, since x has not moved; only the damping changes,
        // by up to ten tries per linearisation.
        bool accepted = false;
        double gain = 0.0;
        for (int t = 0; t < 10 && !accepted; ++t) {
            // Copied afresh from a so that damping does not pile up over the tries: a diagonal of
            // 200 becomes 200.2 at lambda 1e-3 and 202 at 1e-2.
            damped.initMatrix(a);
            for (unsigned int c = 0; c < n; ++c) damped[c][c] = a[c][c] * (1.0 + lambda);
            // A failed solve counts as a rejected step: more damping, and no trial values written.
            if (!posDefSolve(damped, g, step)) {
                lambda *= 10.0;
                continue;
            }
            for (unsigned int c = 0; c < n; ++c) trial[c] = x[c] + step[c];
            setValues(set, trial, update);
            const double fNew = weightedSquares(models);
            // A cost that is not a number fails this comparison too, so such a step is rejected.
            if (fNew < f) {
                accepted = true;
                gain = (f - fNew) / f;
                f = fNew;
                x.initVector(trial);
                // lambda carries over to the next linearisation: success moves the method towards
                // Gauss-Newton, failure towards short, scaled gradient steps.
                lambda *= 0.1;
            } else {
                lambda *= 10.0;
            }
        }
        // The last trial may have been rejected and would still be in the bundle; this restores x
        // before the next Jacobian or the return.
        setValues(set, x, update);
        // Ends when ten tries bring no improvement or when the relative decrease falls below
        // 1e-12.
        if (!accepted || gain < 1e-12) break;
    }
}

}  // namespace

DataFilter::DataFilter() = default;

DataFilter::~DataFilter() = default;

// A copy refers to the same data set but keeps its own withdrawal records. Changes one filter
// makes to the flags of models and sets are therefore not recorded in the other.
DataFilter::DataFilter(const DataFilter&) = default;

DataFilter& DataFilter::operator=(const DataFilter&) = default;

// Starts a new selection history but keeps the withdrawals of objects that are also in the new
// data set. Without them, filterModels and filterVariables would take these objects for ones the
// caller switched off and would not bring them back. The data set is not owned and must outlive
// its use here. Passing null forgets everything.
void DataFilter::setDataSet(const DataSet* dataSet)
{
    _pDataSet = dataSet;
    _selections.clear();
    _nbReturns = 0;
    _bOutliersHeld = false;
    if (!dataSet) {
        _withdrawnModels.clear();
        _withdrawnVars.clear();
        _withdrawnOutliers.clear();
        return;
    }
    // A forgotten object may have been freed and its address reused.
    const std::unordered_set<const bdl::Model*> models(dataSet->getMdlColl().begin(),
                                                       dataSet->getMdlColl().end());
    for (auto it = _withdrawnModels.begin(); it != _withdrawnModels.end();)
        it = models.count(*it) ? std::next(it) : _withdrawnModels.erase(it);
    for (auto it = _withdrawnOutliers.begin(); it != _withdrawnOutliers.end();)
        it = models.count(*it) ? std::next(it) : _withdrawnOutliers.erase(it);
    const std::unordered_set<const bdl::VariableSet*> vars(dataSet->getVarColl().begin(),
                                                           dataSet->getVarColl().end());
    for (auto it = _withdrawnVars.begin(); it != _withdrawnVars.end();)
        it = vars.count(*it) ? std::next(it) : _withdrawnVars.erase(it);
}

const DataSet& DataFilter::getDataSet() const
{
    if (!_pDataSet) OPT_THROW("Set DataSet before use");
    return *_pDataSet;
}

// Returns true when the used models or estimable sets differ from those on entry, which means that
// residuals computed earlier no longer match the equations. Outlier flags are settled first,
// because the rank tests in filterVariables count only models in use.
bool DataFilter::filterAllData()
{
    const DataSet& dataSet = getDataSet();
    const std::vector<bool> before = selectionFlags(dataSet);
    // The first run also records the selection it started from, so a return to that one is
    // recognised.
    if (_selections.empty()) _selections.push_back(before);
    LOG4CPLUS_TRACE(g_AdjustSolveLogger, "Starting data filter...");
    if (_bDetectOutliers) {
        const double rms = bdl::computeRMS(dataSet.getMdlColl());
        unsigned int n = 0;
        // Outliers are judged only once the overall rms is below the limit, because residuals far
        // from the solution say little about single observations. Otherwise the present flags stay
        // and are merely counted for the log.
        if (rms < _dRmsOutliersThreshold && !_bOutliersHeld) {
            n = detectOutliers();
        } else {
            for (const bdl::Model* model : dataSet.getMdlColl())
                if (dynamic_cast<const bdl::Observation*>(model) && model->getFlag(2)) ++n;
        }
        LOG4CPLUS_INFO(g_AdjustSolveLogger,
                       "Outlier detection summary : rms " << rms << ", nb outliers " << n);
    }
    bool filtered = false;
    _bUseFlagsChanged = false;
    if (_bFilterData) {
        // Example: a point seen by too few models becomes not estimable, the next pass makes its
        // models unusable, and a pose that needed them may then fail its own rank test. A pass
        // with no change on either side ends the loop.
        for (;;) {
            const unsigned int models = filterModels();
            const unsigned int vars = filterVariables();
            if (models == 0 && vars == 0) break;
            filtered = true;
        }
        LOG4CPLUS_INFO(g_AdjustSolveLogger,
                       "Model and Variable filter summary : "
                           << bdl::countNbWithFlag(dataSet.getMdlColl(), 1, false)
                           << " models not usable, "
                           << bdl::countNbWithFlag(dataSet.getVarColl(), 0, false)
                           << " variables not estimable");
    }
    LOG4CPLUS_TRACE(g_AdjustSolveLogger, "End of data filter");
    // Without outlier detection only what the filter changed can move the
    // selection.
    if (!_bDetectOutliers && !filtered && !_bUseFlagsChanged) return false;
    const std::vector<bool> after = selectionFlags(dataSet);
    if (after == before) return false;
    // The counter rises only if the selection was seen before. Starting from A, the runs B, A, B
    // count 0, 1, 2; at the third the flags are held, and later runs skip detection. This stops a
    // solve from swinging between selections and restarting without end.
    if (std::find(_selections.begin(), _selections.end(), after) != _selections.end() &&
        ++_nbReturns == 2 && !_bOutliersHeld) {
        _bOutliersHeld = true;
        LOG4CPLUS_WARN(g_AdjustSolveLogger,
                       "Outlier flags held for the rest of the solve: the selection came back "
                       "to an earlier one twice");
    }
    _selections.push_back(after);
    return true;
}

unsigned int DataFilter::detectOutliers()
{
    std::set<std::string> names;
    // Classes are handled one by one, so residuals of different kinds and units do not share a
    // threshold.
    getDataSet().getObsClassNames(names);
    unsigned int total = 0;
    for (const std::string& name : names) total += detectOutliers(name);
    return total;
}

unsigned int DataFilter::detectOutliers(const std::string& className)
{
    const bdl::MdlColl& models = getDataSet().getMdlColl(className);
    std::vector<bdl::Observation*> usable;
    usable.reserve(models.size());
    for (bdl::Model* model : models) {
        auto* obs = dynamic_cast<bdl::Observation*>(model);
        if (!obs) OPT_THROW("Invalid obs coll, not all Observation");
        // Usable observations already flagged as outliers are included: they count in the median,
        // and the test below can clear their flag again.
        if (obs->getBoolUsable()) usable.push_back(obs);
    }

    double threshold = -1.0;
    if (!usable.empty()) {
        // Each residual is computed once; the threshold and the tests use the
        // same values.
        std::vector<double> rms(usable.size());
        for (std::size_t i = 0; i < usable.size(); ++i) rms[i] = modelRms(usable[i]);
        // Passed as a copy: rmsThreshold reorders its values, while rms[i] must still belong to
        // usable[i] in the loop below.
        threshold = rmsThreshold(rms);
        for (std::size_t i = 0; i < usable.size(); ++i) {
            const bool outlier = rms[i] > threshold;
            usable[i]->setBoolOutlier(outlier);
            if (outlier)
                LOG4CPLUS_TRACE(g_AdjustSolveLogger, usable[i]->getIdentity()
                                                         << " is an outlier with rms " << rms[i]);
        }
    }
    // Counts over the whole class, not just the usable ones; with none usable, no flag was touched
    // and the logged threshold stays -1.
    const unsigned int k = bdl::countNbWithFlag(models, 2, true);
    LOG4CPLUS_INFO(g_AdjustSolveLogger, className << " : " << usable.size()
                                                  << " usable observations, " << k
                                                  << " outliers with threshold " << threshold);
    return k;
}

// Gives the same limit as detectOutliers for the same models, flagged outliers included, or -1
// when none is usable.
double DataFilter::computeRmsThreshold(const bdl::MdlColl& models) const
{
    std::vector<double> rms;
    for (const bdl::Model* model : models)
        if (model->getBoolUsable()) rms.push_back(modelRms(model));
    return rmsThreshold(std::move(rms));
}

// Returns 2.5 * 1.4826 times the median. For 0.2, 0.4, 0.5, 0.9 and 6.0 the median is 0.5 and the
// threshold about 1.85, so only 6.0 lies above it. A few gross errors hardly move the median,
// whereas they would pull up a mean. An empty list gives -1, which no real threshold can be.
double DataFilter::rmsThreshold(std::vector<double> rms)
{
    const std::size_t n = rms.size();
    if (n == 0) return -1.0;
    // The floor(n/2) + 1 smallest values in ascending order.
    const std::size_t upper = n / 2;
    std::partial_sort(rms.begin(), rms.begin() + static_cast<std::ptrdiff_t>(upper) + 1, rms.end());
    // Both indexes coincide for odd n: n = 5 takes element 2 twice, while n = 4 averages elements
    // 2 and 1.
    const double median = 0.5 * (rms[upper] + rms[(n - 1) / 2]);
    double sigma = 1.4826 * median;
    // When at least half the residuals are zero the median is zero; the floor keeps the threshold
    // above zero, so exact fits are not flagged.
    if (sigma < DBL_EPSILON) sigma = DBL_EPSILON;
    return 2.5 * sigma;
}

// Makes a model usable exactly when it has at least one linked set and all its linked sets are
// estimable, and returns how many models changed. Models already unusable without a record in
// _withdrawnModels are skipped. Set flags are only read here; filterVariables changes them
// afterwards.
unsigned int DataFilter::filterModels()
{
    const DataSet& dataSet = getDataSet();
    const std::vector<bdl::VariableSet*>& sets = dataSet.getVarVector();
    const std::vector<bdl::Model*>& models = dataSet.getMdlVector();
    const LinkIndex& links = dataSet.getLinkIndex();

    unsigned int changes = 0;
    for (std::size_t i = 0; i < models.size(); ++i) {
        bdl::Model* model = models[i];
        const bool before = model->getBoolUsable();
        if (before) {
            // A usable model may still be recorded if it was switched on from outside; the stale
            // record would let the filter override a later decision of the caller.
            if (!_withdrawnModels.empty()) _withdrawnModels.erase(model);
            if (!_withdrawnOutliers.empty()) _withdrawnOutliers.erase(model);
        } else if (!_withdrawnModels.count(model)) {
            continue;  // made unusable by the caller
        }
        // The linked sets in collection order, up to the first one that is
        // not estimable.
        unsigned int counted = 0;
        bool obstacle = false;
        const auto range = links.setsOf(i);
        for (const unsigned int* j = range.first; j != range.second && !obstacle; ++j) {
            ++counted;
            if (!sets[*j]->getBoolEstimable()) obstacle = true;
        }
        const bool usable = counted > 0 && !obstacle;
        // Making an observation unusable clears its outlier flag: the filter
        // remembers it.
        const bool outlier = before && !usable && isOutlier(model);
        const bool used = model->getBoolUsedInBundle();
        model->setBoolUsable(usable);
        // Whether a model is used can change although its usable flag does not, so this is tracked
        // apart from the returned count; filterAllData needs it to avoid leaving early.
        if (model->getBoolUsedInBundle() != used) _bUseFlagsChanged = true;
        if (model->getBoolUsable() != before) {
            ++changes;
            if (usable) {
                _withdrawnModels.erase(model);
                _withdrawnOutliers.erase(model);
                LOG4CPLUS_TRACE(g_AdjustSolveLogger, model->getIdentity() << " is again used");
            } else {
                _withdrawnModels.insert(model);
                if (outlier) _withdrawnOutliers.insert(model);
                LOG4CPLUS_TRACE(g_AdjustSolveLogger, "Can't use " << model->getIdentity());
            }
        }
    }
    return changes;
}

// Tests for each set whether the used models linked to it determine all its estimated values, with
// the other sets held fixed, and returns how many sets changed. Sets the caller made not estimable
// are skipped. The model flags stay as they are during the pass, so one set's result does not
// affect the next; the consequences follow in the next filterModels.
unsigned int DataFilter::filterVariables()
{
    const DataSet& dataSet = getDataSet();
    const std::vector<bdl::VariableSet*>& sets = dataSet.getVarVector();
    const std::vector<bdl::Model*>& models = dataSet.getMdlVector();
    const LinkIndex& links = dataSet.getLinkIndex();
    // The models' flags and sizes read once, in model order.
    const DataSet::ModelRows& t = dataSet.readModelRows();

    unsigned int changes = 0;
    for (std::size_t j = 0; j < sets.size(); ++j) {
        bdl::VariableSet* set = sets[j];
        const unsigned int n = set->getNbEstimParams();
        // A set with nothing to estimate has no matrix to test and keeps its flag.
        if (n == 0) continue;
        const bool before = set->getBoolEstimable();
        if (before) {
            if (!_withdrawnVars.empty()) _withdrawnVars.erase(set);
        } else if (!_withdrawnVars.count(set)) {
            continue;  // made not estimable by the caller
        }

        // A = sum of B^T B over the used models linked to the set, in model
        // order (unweighted blocks).
        std::vector<double>& a = _normal;
        a.assign(std::size_t(n) * n, 0.0);
        double* pa = a.data();
        const auto range = links.modelsOf(j);
        for (const unsigned int* i = range.first; i != range.second; ++i) {
            // The models of a 3D point lie far apart: the next ones (whose
            // blocks are computed here) are asked for ahead.
            if (range.second - i > kAhead) blocks::prefetchObject(models[i[kAhead]]);
            if (!t.used[*i]) continue;
            const bdl::Model* model = models[*i];
            const unsigned int rows = t.rows[*i];
            // The block is addressed by its link number, the set's first link plus the position in
            // its range, so i must step through the range from its start. Values are row-major,
            // rows x n.
            const double* pb = dataSet.getJacBlocValues(
                links.firstLink(j) + static_cast<std::size_t>(i - range.first), set, model, rows,
                n);
            // The same sums as the upper-triangle loops below.
            if (rows == 2 && n == 3) {
                blocks::addAtB2<3, 3>(pb, pb, pa, 3);
                continue;
            }
            if (rows == 2 && n == 6) {
                blocks::addAtB2<6, 6>(pb, pb, pa, 6);
                continue;
            }
            // Upper triangle only: (r, c) and (c, r) add the same products.
            if (rows == 2) {  // image observations; the same sums as below
                const double* pb1 = pb + n;
                for (unsigned int r = 0; r < n; ++r)
                    for (unsigned int c = r; c < n; ++c) {
                        double s = 0.0;
                        s += pb[r] * pb[c];
                        s += pb1[r] * pb1[c];
                        pa[r * n + c] += s;
                    }
                continue;
            }
            for (unsigned int r = 0; r < n; ++r)
                for (unsigned int c = r; c < n; ++c) {
                    double s = 0.0;
                    for (unsigned int k = 0; k < rows; ++k) s += pb[k * n + r] * pb[k * n + c];
                    pa[r * n + c] += s;
                }
        }
        // isFullRank needs both triangles: the factorisation reads the lower one, the norm and the
        // singular values the whole matrix.
        for (unsigned int r = 0; r < n; ++r)
            for (unsigned int c = r + 1; c < n; ++c) pa[c * n + r] = pa[r * n + c];

        // Without used models the matrix is zero and the set fails. Three values seen by a single
        // two-row model give rank 2 at most and fail as well.
        const bool estimable = isFullRank(pa, n);

        set->setBoolEstimable(estimable);
        if (estimable != before) {
            ++changes;
            if (estimable) {
                _withdrawnVars.erase(set);
                LOG4CPLUS_TRACE(g_AdjustSolveLogger, set->getIdentity() << " again estimable");
            } else {
                _withdrawnVars.insert(set);
                LOG4CPLUS_TRACE(g_AdjustSolveLogger, "Can't estimate " << set->getIdentity());
            }
        }
    }
    return changes;
}

bool DataFilter::isOutlier(const bdl::Model* model)
{
    const auto* obs = dynamic_cast<const bdl::Observation*>(model);
    // The flag counts only on a usable observation; other kinds of model answer false.
    return obs && obs->getBoolUsable() && obs->getBoolOutlier();
}

// Looks, once a solve has ended, at sets the filter withdrew along with outliers. With readmit
// true a set may return through readmitWith; otherwise, or if that fails, its lost outliers get
// their flags back. Returns the number of observations used again, 0 meaning that no further run
// is needed. Sets go in collection order, and one brought back counts as estimable for those after
// it.
unsigned int DataFilter::retestWithdrawn(bool readmit)
{
    const DataSet& dataSet = getDataSet();
    // The solve ends here: the next one starts with a fresh record.
    _selections.clear();
    _nbReturns = 0;
    _bOutliersHeld = false;
    if (_withdrawnOutliers.empty()) return 0;
    const std::vector<bdl::VariableSet*>& sets = dataSet.getVarVector();
    const std::vector<bdl::Model*>& models = dataSet.getMdlVector();
    const LinkIndex& links = dataSet.getLinkIndex();

    unsigned int readmitted = 0;
    for (std::size_t j = 0; j < sets.size(); ++j) {
        bdl::VariableSet* set = sets[j];
        if (set->getBoolEstimable() || set->getNbEstimParams() == 0 || !_withdrawnVars.count(set))
            continue;
        // The observations withdrawn with the set, each once; those whose
        // other sets are estimable can be tested against the rest.
        std::vector<bdl::Model*> lostOutliers, testable;
        std::unordered_set<const bdl::Model*> seen;
        const auto range = links.modelsOf(j);
        for (const unsigned int* i = range.first; i != range.second; ++i) {
            bdl::Model* model = models[*i];
            // A model can be linked to the same set more than once; seen keeps it from being
            // collected and counted twice.
            if (!_withdrawnModels.count(model) || !seen.insert(model).second) continue;
            if (!dynamic_cast<bdl::Observation*>(model)) continue;
            if (_withdrawnOutliers.count(model)) lostOutliers.push_back(model);
            bool othersEstimable = true;
            const auto own = links.setsOf(*i);
            // Residuals that also depend on another lost set would say nothing reliable about this
            // one, so such observations are left out of the fit.
            for (const unsigned int* k = own.first; k != own.second; ++k)
                if (sets[*k] != set && !sets[*k]->getBoolEstimable()) othersEstimable = false;
            if (othersEstimable) testable.push_back(model);
        }
        if (lostOutliers.empty()) continue;  // lost for want of data, not as outliers

        if (readmit && _bDetectOutliers && !testable.empty()) {
            const unsigned int back = readmitWith(set, testable);
            if (back > 0) {
                readmitted += back;
                continue;
            }
        }
        for (bdl::Model* model : lostOutliers) {
            auto* obs = static_cast<bdl::Observation*>(model);
            // Usable again but flagged, and no longer on record: the next filterModels meets it as
            // a usable outlier and, if the set is still not estimable, withdraws and records it
            // anew. Usable is set first because the outlier flag only counts together with it.
            obs->setBoolUsable(true);
            obs->setBoolOutlier(true);
            _withdrawnModels.erase(model);
            _withdrawnOutliers.erase(model);
        }
        LOG4CPLUS_WARN(g_AdjustSolveLogger, "Can't estimate "
                                                << set->getIdentity() << ", " << lostOutliers.size()
                                                << " of its observations stay outliers");
    }
    return readmitted;
}

// Fits the set to the given observations and keeps the result only if those passing the outlier
// test determine the set by themselves. Returns their number, or 0 with values and flags as
// before. The models must be observations, as the cast below relies on it, and their other sets
// must be estimable.
unsigned int DataFilter::readmitWith(bdl::VariableSet* set, const std::vector<bdl::Model*>& models)
{
    const DataSet& dataSet = getDataSet();
    const bdl::VarColl& update = dataSet.getUpdateVarColl();
    Vector start;
    // Kept because fitAlone overwrites the set's values and a failed attempt has to undo that.
    start.initVector(set->getEstimParams());
    fitAlone(set, models, update);

    // The outlier test of detectOutliers, against the usable observations of
    // each class at the solution.
    std::map<std::string, double> thresholds;
    std::vector<bool> pass(models.size());
    std::vector<bdl::Model*> passing;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const std::string name = models[i]->getClassName();
        auto it = thresholds.find(name);
        // One threshold per class, computed at first need. The candidates are still unusable at
        // this point, so they do not influence the limit they are measured against.
        if (it == thresholds.end())
            it = thresholds.emplace(name, computeRmsThreshold(dataSet.getMdlColl(name))).first;
        // A negative threshold means the class has no usable observation to compare with, so the
        // candidate fails. A residual equal to the threshold passes, as in detectOutliers.
        pass[i] = it->second >= 0.0 && !(modelRms(models[i]) > it->second);
        if (pass[i]) passing.push_back(models[i]);
    }
    if (!passing.empty()) {
        addNormal(set, passing, _normal);
        // Passing is not enough: one two-row observation may fit perfectly and still leave a
        // three-value set undetermined.
        if (!isFullRank(_normal.data(), set->getNbEstimParams())) passing.clear();
    }
    if (passing.empty()) {
        setValues(set, start, update);
        return 0;
    }

    // From here the attempt counts as successful. The set and all candidates leave the withdrawal
    // records together, otherwise the filter would go on treating them as its own withdrawals.
    set->setBoolEstimable(true);
    _withdrawnVars.erase(set);
    for (std::size_t i = 0; i < models.size(); ++i) {
        auto* obs = static_cast<bdl::Observation*>(models[i]);
        obs->setBoolUsable(true);
        // Candidates that failed come back as usable outliers, so later detection can judge them
        // again; they are not part of the returned count.
        if (!pass[i]) obs->setBoolOutlier(true);
        _withdrawnModels.erase(obs);
        _withdrawnOutliers.erase(obs);
        LOG4CPLUS_TRACE(g_AdjustSolveLogger, obs->getIdentity() << " is again used");
    }
    LOG4CPLUS_INFO(g_AdjustSolveLogger, set->getIdentity() << " again estimable, " << passing.size()
                                                           << " observations used again");
    return static_cast<unsigned int>(passing.size());
}

}  // namespace opt
