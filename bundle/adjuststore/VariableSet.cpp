/*
 * Manages which values of a parameter are estimated, moves the estimated subset in and out of the
 * full values and covariance, and computes Jacobian blocks. The number of set flags is kept beside
 * the flags and fixes the size of the gathered vectors and blocks, so a change of flags updates it
 * and calls shapeChanged. A block comes from the class's analytic code when set and model both ask
 * for it, otherwise from forward differences, which shift the values in place and put them back.
 */
#include "bundle/adjuststore/VariableSet.h"

#include <cmath>
#include <limits>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Model.h"
#include "bundle/adjuststore/Observation.h"
#include "support/objstream/Engine.h"

namespace bdl {

namespace {

// Puts a perturbed set (and the frame that follows it) back as it was, also
// when a residual computation throws.
class PerturbationGuard {
public:
    PerturbationGuard(VariableSet& set, FrameTx* frame) : _set(set), _frame(frame)
    {
        // Private copies: the caches and values they come from change below.
        _estim.initVector(set.getEstimParams());
        // A null frame means that nothing follows the set; the frame part is then skipped here and
        // in the destructor.
        if (_frame) _frameParams.initVector(_frame->getParams());
    }
    PerturbationGuard(const PerturbationGuard&) = delete;
    PerturbationGuard& operator=(const PerturbationGuard&) = delete;
    ~PerturbationGuard()
    {
        try {
            _set.setEstimParams(_estim);
            // The frame gets its saved values back rather than a recomputation, so it ends as it
            // was even if it was not in step with the set before.
            if (_frame) _frame->setParams(_frameParams);
        } catch (...) {
            // Sizes are those read at construction: nothing can fail here.
        }
    }
    const Vector& original() const { return _estim; }

private:
    VariableSet& _set;
    Vector _estim;
    FrameTx* _frame;
    Vector _frameParams;
};

}  // namespace

VariableSet::VariableSet()
{
    // Adds the flag with index 0, read by getBoolEstimable; a new set starts as estimable.
    addFlags(1);
    setFlag(0, true);
}

VariableSet::~VariableSet() = default;

void VariableSet::setNbParams(const unsigned int& n)
{
    Parameter::setNbParams(n);
    // Flags already there keep their value and added ones start as true. Since shrinking can drop
    // set or cleared flags, the count is taken anew.
    _estimFlags.resize(n, true);
    _nNbEstimParams = 0;
    for (const bool flag : _estimFlags) _nNbEstimParams += flag ? 1 : 0;
    shapeChanged();
}

void VariableSet::throwBadEstimFlagIdx()
{
    BDL_THROW("Invalid estimFlag Idx");
}

void VariableSet::setEstimFlag(const unsigned int& idx, bool value)
{
    if (idx >= _estimFlags.size()) BDL_THROW("Invalid estimFlag Idx");
    // Without this test, setting a flag twice would count it twice.
    if (_estimFlags[idx] == value) return;
    _estimFlags[idx] = value;
    if (value)
        ++_nNbEstimParams;
    else
        --_nNbEstimParams;
    // Reached only when the flag really changed.
    shapeChanged();
}

void VariableSet::setEstimFlags(bool value)
{
    _estimFlags.assign(_estimFlags.size(), value);
    _nNbEstimParams = value ? getNbParams() : 0;
    shapeChanged();
}

void VariableSet::setEstimFlags(const std::vector<bool>& flags)
{
    // The flags must match the current number of values, so that number has to be set first.
    if (flags.size() != _estimFlags.size()) BDL_THROW("Invalid estimFlagVector size");
    _estimFlags = flags;
    _nNbEstimParams = 0;
    for (const bool flag : _estimFlags) _nNbEstimParams += flag ? 1 : 0;
    shapeChanged();
}

const Vector& VariableSet::getEstimParams() const
{
    // Reallocates only on a change of size. The result refers to the member cache, which the next
    // call overwrites; a caller that needs the values longer has to copy them, as
    // PerturbationGuard does.
    if (_estimParams.size() != _nNbEstimParams)
        _estimParams = Vector(_nNbEstimParams, Vector::NO_INIT);
    const Vector& params = getParams();
    double* out = _estimParams.data();
    unsigned int k = 0;
    for (unsigned int i = 0; i < _estimFlags.size(); ++i)
        if (_estimFlags[i]) out[k++] = params[i];
    return _estimParams;
}

void VariableSet::setEstimParams(const Vector& params)
{
    if (params.size() != _nNbEstimParams) BDL_THROW("Invalid EstimParams size");
    Vector all;
    // Starts from a copy of the current values, so the ones that are not estimated pass through
    // unchanged.
    all.initVector(getParams());
    unsigned int k = 0;
    for (unsigned int i = 0; i < _estimFlags.size(); ++i)
        if (_estimFlags[i]) all[i] = params[k++];
    // The virtual setter, so that a derived class also refreshes what it keeps beside the values,
    // such as the matrix of a Transformation.
    setParams(all);
}

const Matrix& VariableSet::getEstimCov() const
{
    if (_estimCov.getNbCol() != _nNbEstimParams || _estimCov.getNbRow() != _nNbEstimParams)
        _estimCov = Matrix(_nNbEstimParams, _nNbEstimParams, Matrix::NO_INIT);
    const Matrix& cov = getCovMatrix();
    double* out = _estimCov.data();
    unsigned int k = 0;
    for (unsigned int i = 0; i < _estimFlags.size(); ++i) {
        if (!_estimFlags[i]) continue;
        // Flags true, false, true give a 2 x 2 result filled in the order cov[0][0], cov[0][2],
        // cov[2][0], cov[2][2].
        for (unsigned int j = 0; j < _estimFlags.size(); ++j)
            if (_estimFlags[j]) out[k++] = cov[i][j];
    }
    return _estimCov;
}

void VariableSet::setEstimCov(const Matrix& cov)
{
    if (cov.getNbRow() != _nNbEstimParams || cov.getNbCol() != _nNbEstimParams)
        BDL_THROW("Invalid EstimCov size");
    Matrix all;
    // Rows and columns of values that are not estimated keep their present covariance.
    all.initMatrix(getCovMatrix());
    const double* in = cov.data();
    unsigned int k = 0;
    for (unsigned int i = 0; i < _estimFlags.size(); ++i) {
        if (!_estimFlags[i]) continue;
        double* row = all[i];
        for (unsigned int j = 0; j < _estimFlags.size(); ++j)
            if (_estimFlags[j]) row[j] = in[k++];
    }
    setCovMatrix(all);
}

void VariableSet::getJacBloc(const Model* model, Matrix& jac) const
{
    if (!model) BDL_THROW("Invalid model pointer");
    if (jac.getNbRow() != model->getNbParams() || jac.getNbCol() != _nNbEstimParams)
        BDL_THROW("Invalid Jacobian Bloc Matrix size");
    // A model that does not depend on this set has zero derivatives; the block is cleared because
    // the caller's matrix may hold old content.
    if (!model->isLinkedTo(this)) {
        jac.zeroed();
        return;
    }
    getLinkedJacBloc(model, jac);
}

void VariableSet::getLinkedJacBloc(const Model* model, Matrix& jac) const
{
    if (!checkEstimFlags(model)) BDL_THROW("Invalid EstimFlags to compute jacobian bloc");
    // Both sides must allow analytic derivatives; either one can force the numeric way.
    if (getBoolAnaDer() && model->getBoolAnaDer()) {
        // A missing analytic block raises an error instead of falling back to differences, so a
        // slower or less exact way is never taken unnoticed.
        if (!computeAnaJacBloc(model, jac))
            BDL_THROW("Analytic Jac not implemented for (" + getClassName() + ", " +
                      model->getClassName() + ") with MethodId " +
                      std::to_string(model->getMethodId()));
        return;
    }
    computeNumJacBloc(model, jac);
}

void VariableSet::updateParams()
{
    // Classes with derived values override this; calling it on any other set is an error.
    BDL_THROW("Not yet implemented");
}

bool VariableSet::computeAnaJacBloc(const Model*, Matrix&) const
{
    return false;
}

bool VariableSet::checkEstimFlags(const Model*) const
{
    return true;
}

void VariableSet::computeNumJacBloc(const Model* model, Matrix& jac) const
{
    // sqrt of the double epsilon, exactly 2^-26.
    const double h0 = std::sqrt(std::numeric_limits<double>::epsilon());

    // The unknowns are perturbed in place and put back: the set is held
    // non-const by its container, this operation is const only to its callers.
    auto& self = const_cast<VariableSet&>(*this);

    // A perturbed pose or rigid transformation reaches the residuals only
    // through the observation's frame, which has to follow it.
    FrameTx* frame = nullptr;
    const std::string& name = getClassName();
    if (name == "SensorTx" || name == "RigidTx") {
        // For a model that is not an Observation the frame stays null and only the set itself is
        // shifted.
        if (const auto* obs = dynamic_cast<const Observation*>(model))
            frame = const_cast<FrameTx*>(obs->getFrameTx());
    }
    // Must come before the frame is updated, since the guard saves the frame's values as they were
    // on entry.
    PerturbationGuard guard(self, frame);
    if (frame) frame->updateParams();

    Vector r0;
    // A copy, because the residuals read in the loop may come back through the same reference.
    r0.initVector(model->getResiduals());
    Vector x;
    x.initVector(guard.original());
    const unsigned int rows = r0.size();
    for (unsigned int i = 0; i < x.size(); ++i) {
        // The step is relative to the value: about 1.49e-5 for 1000. A zero value would give a
        // zero step and a division by zero, so h0 itself, about 1.49e-8, is used there.
        double h = std::fabs(x[i]) * h0;
        if (h == 0.0) h = h0;
        const double xi = x[i];
        x[i] = xi + h;
        self.setEstimParams(x);
        if (frame) frame->updateParams();
        const Vector& r1 = model->getResiduals();
        // Resets the local vector only; the next pass writes it to the set, so one unknown is
        // shifted at a time. After the last pass the guard restores the set.
        x[i] = xi;
        for (unsigned int r = 0; r < rows; ++r) jac[r][i] = (r1[r] - r0[r]) / h;
    }
}

bool VariableSet::write(ost::Engine& engine) const
{
    // The base record comes first, then the flag count and the flags; read must follow the same
    // order.
    Parameter::write(engine);
    engine << static_cast<unsigned int>(_estimFlags.size());
    for (const bool flag : _estimFlags) engine << flag;
    return true;
}

bool VariableSet::read(ost::Engine& engine)
{
    Parameter::read(engine);
    unsigned int count = 0;
    engine >> count;
    // Compared before the vector is allocated, so a damaged huge count raises here instead of
    // asking for memory.
    if (count != _estimFlags.size()) BDL_THROW("Invalid estimFlagVector size");
    std::vector<bool> flags(count);
    for (unsigned int i = 0; i < count; ++i) {
        bool flag = false;
        engine >> flag;
        flags[i] = flag;
    }
    // Goes through the setter so that the count of estimated values is rebuilt with the flags.
    setEstimFlags(flags);
    return true;
}

}  // namespace bdl
