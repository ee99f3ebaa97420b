/*
 * Answers the sparse solver's questions about one DataSet: parameter lists become sets and models
 * once, in init, and each query then reads their present state. init has to run first, since the
 * queries go through checkInit, directly or by way of getNbVariables, and throw until it has.
 * Residuals and Jacobian are passed on to free functions over the data set, and no result is
 * cached here.
 */
#include "bundle/adjustsolve/SparseCFBundle.h"

#include <cmath>

#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjustsolve/SparseJacobian.h"
#include "bundle/adjustsolve/SparseResiduals.h"
#include "bundle/adjustsolve/WeightProduct.h"
#include "bundle/adjuststore/Model.h"
#include "bundle/adjuststore/VarColl.h"
#include "bundle/adjuststore/VariableSet.h"

namespace opt {

SparseCFBundle::SparseCFBundle() : _pDataSet(std::make_unique<DataSet>()) {}

// Defined here, where DataSet is complete: the header only forward-declares it, and unique_ptr
// needs the full type to delete it.
SparseCFBundle::~SparseCFBundle() = default;

void SparseCFBundle::init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
                          const bdl::ParamsColl& update)
{
    bdl::VarColl varColl, updateColl;
    bdl::MdlColl mdlColl;
    bdl::toVarColl(vars, varColl);
    bdl::toMdlColl(models, mdlColl);
    bdl::toVarColl(update, updateColl);
    _pDataSet->init(varColl, mdlColl, updateColl);
    // Set last, so that a first init that throws leaves the queries refusing to answer.
    _bInit = true;
}

void SparseCFBundle::init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models)
{
    bdl::VarColl varColl;
    bdl::MdlColl mdlColl;
    bdl::toVarColl(vars, varColl);
    bdl::toMdlColl(models, mdlColl);
    _pDataSet->init(varColl, mdlColl);
    _bInit = true;
}

void SparseCFBundle::checkInit() const
{
    if (!_bInit) OPT_THROW("Init cost function before use");
}

const DataSet& SparseCFBundle::getDataSet() const
{
    checkInit();
    return data();
}

unsigned int SparseCFBundle::getNbVariables() const
{
    checkInit();
    unsigned int n = 0;
    for (const bdl::VariableSet* set : data().getVarColl())
        if (set->getBoolEstimable()) n += set->getNbEstimParams();
    return n;
}

unsigned int SparseCFBundle::getNbEquations() const
{
    checkInit();
    return bdl::countNbEquationsUsedInBundle(data().getMdlColl());
}

double SparseCFBundle::getRMS() const
{
    checkInit();
    return bdl::computeRMS(data().getMdlColl());
}

double SparseCFBundle::getSEUW() const
{
    // The init check comes from getNbVariables, which is evaluated before computeSEUW is entered.
    return bdl::computeSEUW(data().getMdlColl(), getNbVariables());
}

void SparseCFBundle::getRMSAndSEUW(double& rms, double& seuw) const
{
    checkInit();
    // The stacked residual vectors of bdl::computeRMS and bdl::computeSEUW,
    // summed in the same order.
    unsigned int n = 0;
    double unweighted = 0.0, weighted = 0.0;
    Vector w;
    for (const bdl::Model* model : data().getMdlColl()) {
        if (!model->getBoolUsedInBundle()) continue;
        const Vector& r = model->getResiduals();
        w.initVector(r);
        weightVector(model->getWeightMatrix(), w);
        for (unsigned int k = 0; k < r.size(); ++k) unweighted += r[k] * r[k];
        for (unsigned int k = 0; k < w.size(); ++k) weighted += w[k] * w[k];
        n += model->getNbParams();
    }
    rms = n == 0 ? -1.0 : std::sqrt(unweighted / n);
    const unsigned int unknowns = getNbVariables();
    // The test also keeps the unsigned difference from wrapping. With 10 equations, 4 unknowns and
    // a weighted sum of 24 the result is sqrt(24 / 6) = 2; with 4 equations it is -1.
    seuw = n <= unknowns ? -1.0 : std::sqrt(weighted / (n - unknowns));
}

void SparseCFBundle::computeResiduals(SparseResiduals& out) const
{
    checkInit();
    computeVecResiduals(data(), true, out);
}

void SparseCFBundle::computeJacobian(SparseJacobian& out) const
{
    checkInit();
    // Qualified because the member of the same name hides the free function.
    opt::computeJacobian(data(), out);
}

}  // namespace opt
