/*
 * Links a dense least-squares solver to a bundle: estimated values come in as the vector x,
 * weighted residuals and their Jacobian go out. Apart from computeAnaJacValue, which relies on
 * getJacValue having done it, the functions taking x first write it into the data set, so that
 * results belong to that x. The data filter runs inside getJacValue, and a changed selection is
 * remembered until equationsChanged is asked. init must come first, since it sizes the buffers and
 * gives the filter its data set.
 */
#include "bundle/adjustsolve/CFBundle.h"

#include "bundle/adjustsolve/DataFilter.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/LinkIndex.h"
#include "bundle/adjustsolve/WeightProduct.h"
#include "bundle/adjuststore/Model.h"
#include "bundle/adjuststore/VarColl.h"
#include "bundle/adjuststore/VariableSet.h"

namespace opt {

CFBundle::CFBundle()
    : _pDataSet(std::make_unique<DataSet>()), _pDataFilter(std::make_unique<DataFilter>())
{
}

CFBundle::~CFBundle()
{
    // The filter holds a plain pointer to the data set, so it is released first.
    _pDataFilter.reset();
    _pDataSet.reset();
}

void CFBundle::init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
                    const bdl::ParamsColl& update)
{
    bdl::VarColl varColl, updateColl;
    bdl::MdlColl mdlColl;
    bdl::toVarColl(vars, varColl);
    bdl::toMdlColl(models, mdlColl);
    bdl::toVarColl(update, updateColl);
    // Sizes first: a refused size (no equation) leaves the cost function as
    // it was.
    initCostFun(bdl::countNbEquations(mdlColl), bdl::getNbEstimParams(varColl));
    _pDataSet->init(varColl, mdlColl, updateColl);
    _pDataFilter->setDataSet(_pDataSet.get());
    _bEquationsChanged = false;
}

void CFBundle::init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models)
{
    bdl::VarColl varColl;
    bdl::MdlColl mdlColl;
    bdl::toVarColl(vars, varColl);
    bdl::toMdlColl(models, mdlColl);
    initCostFun(bdl::countNbEquations(mdlColl), bdl::getNbEstimParams(varColl));
    _pDataSet->init(varColl, mdlColl);
    _pDataFilter->setDataSet(_pDataSet.get());
    _bEquationsChanged = false;
}

void CFBundle::computeFunValue(const Vector& x)
{
    _pDataSet->updateVariables(x);
    bdl::computeFullVecResiduals(getDataSet().getMdlColl(), true, _vFunValue);
}

const Matrix& CFBundle::getJacValue(const Vector& x)
{
    _pDataSet->updateVariables(x);
    // The filter and the analytic Jacobian ask for the same blocks.
    const DataSet::BlockReuse reuse(*_pDataSet);
    // Only set here, not overwritten: a later filter run without changes must not hide a change
    // the solver has not asked about yet.
    if (_pDataFilter->filterAllData()) _bEquationsChanged = true;
    if (getBoolAnaDer()) {
        // computeAnaJacValue writes only the blocks of linked models in use; the remaining entries
        // have to be zero beforehand.
        _mJacValue.zeroed();
        computeAnaJacValue(x);
    } else {
        computeNumJacValue(x);
    }
    return _mJacValue;
}

bool CFBundle::equationsChanged()
{
    // Reading clears the flag, so one change is reported once.
    const bool changed = _bEquationsChanged;
    _bEquationsChanged = false;
    return changed;
}

bool CFBundle::reviseEquations(Vector& x, bool resumable)
{
    _pDataSet->updateVariables(x);
    // On 0 the vector x stays as it was, although the retest may still have put outlier flags
    // back.
    if (_pDataFilter->retestWithdrawn(resumable) == 0) return false;
    bdl::getEstimParams(_pDataSet->getVarColl(), x);
    return true;
}

void CFBundle::computeAnaJacValue(const Vector&)
{
    const DataSet& data = *_pDataSet;
    const std::vector<bdl::VariableSet*>& sets = data.getVarVector();
    const std::vector<bdl::Model*>& models = data.getMdlVector();
    const LinkIndex& links = data.getLinkIndex();

    std::vector<unsigned int> rowOffset(models.size());
    unsigned int r = 0;
    for (std::size_t i = 0; i < models.size(); ++i) {
        // Unused models keep their rows, so offsets do not move when the filter changes the
        // selection: models of 2, 3 and 2 rows start at 0, 2 and 5.
        rowOffset[i] = r;
        r += models[i]->getNbParams();
    }

    const unsigned int nbCols = _mJacValue.getNbCol();
    double* jac = _mJacValue.data();
    Matrix block;
    unsigned int c = 0;
    for (std::size_t j = 0; j < sets.size(); ++j) {
        const bdl::VariableSet* set = sets[j];
        const unsigned int n = set->getNbEstimParams();
        const auto range = links.modelsOf(j);
        for (const unsigned int* i = range.first; i != range.second; ++i) {
            const bdl::Model* model = models[*i];
            if (!model->getBoolUsedInBundle()) continue;
            const unsigned int rows = model->getNbParams();
            block = Matrix(rows, n, Matrix::ZERO);
            data.getJacBloc(links.firstLink(j) + static_cast<std::size_t>(i - range.first), set,
                            model, block);
            // The residuals are W r, so the block must become W B to be their derivative.
            weightMatrix(model->getWeightMatrix(), block);
            const double* pb = block.data();
            for (unsigned int k = 0; k < rows; ++k)
                for (unsigned int l = 0; l < n; ++l)
                    jac[(rowOffset[*i] + k) * nbCols + c + l] = pb[k * n + l];
        }
        // Advances even if the set's models were all skipped; its columns then stay zero and later
        // sets keep their place in x.
        c += n;
    }
}

double CFBundle::computeRMS(const Vector& x)
{
    _pDataSet->updateVariables(x);
    return bdl::computeRMS(getDataSet().getMdlColl());
}

double CFBundle::computeSEUW(const Vector& x)
{
    _pDataSet->updateVariables(x);
    return bdl::computeSEUW(getDataSet().getMdlColl(), getNbVariables());
}

}  // namespace opt
