#include "bundle/adjustsolve/DataSet.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "bundle/adjustsolve/LinkIndex.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjuststore/Model.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/VariableSet.h"

namespace opt {

namespace {

template <class Coll>
void rebuildClassMap(const Coll& coll, std::map<std::string, Coll>& byClass)
{
    byClass.clear();
    for (auto* p : coll) byClass[p->getClassName()].push_back(p);
}

template <class Map>
auto& findClass(Map& byClass, const std::string& className)
{
    const auto it = byClass.find(className);
    if (it == byClass.end()) OPT_THROW("Can't find collection of objects of type " + className);
    return it->second;
}

}  // namespace

DataSet::DataSet() = default;

DataSet::~DataSet() = default;

void DataSet::init(const bdl::VarColl& vars, const bdl::MdlColl& models)
{
    setVarColl(vars);
    setMdlColl(models);
    _updateColl.clear();
}

void DataSet::init(const bdl::VarColl& vars, const bdl::MdlColl& models, const bdl::VarColl& update)
{
    init(vars, models);
    _updateColl = update;
}

void DataSet::setVarColl(const bdl::VarColl& vars)
{
    if (&vars != &_varColl) _varColl = vars;
    rebuildClassMap(_varColl, _varByClass);
    invalidate();
}

void DataSet::setMdlColl(const bdl::MdlColl& models)
{
    if (&models != &_mdlColl) _mdlColl = models;
    rebuildClassMap(_mdlColl, _mdlByClass);
    invalidate();
}

bdl::VarColl& DataSet::getVarColl()
{
    invalidate();
    return _varColl;
}

bdl::MdlColl& DataSet::getMdlColl()
{
    invalidate();
    return _mdlColl;
}

const bdl::VarColl& DataSet::getVarColl(const std::string& className) const
{
    return findClass(_varByClass, className);
}

bdl::VarColl& DataSet::getVarColl(const std::string& className)
{
    return findClass(_varByClass, className);
}

const bdl::MdlColl& DataSet::getMdlColl(const std::string& className) const
{
    return findClass(_mdlByClass, className);
}

bdl::MdlColl& DataSet::getMdlColl(const std::string& className)
{
    return findClass(_mdlByClass, className);
}

void DataSet::getVarClassNames(std::set<std::string>& names) const
{
    names.clear();
    for (const auto& entry : _varByClass) names.insert(entry.first);
}

void DataSet::getMdlClassNames(std::set<std::string>& names) const
{
    names.clear();
    for (const auto& entry : _mdlByClass) names.insert(entry.first);
}

void DataSet::getObsClassNames(std::set<std::string>& names) const
{
    names.clear();
    for (const auto& entry : _mdlByClass)
        if (!entry.second.empty() &&
            dynamic_cast<const bdl::Observation*>(entry.second.front()) != nullptr)
            names.insert(entry.first);
}

void DataSet::updateVariables(const Vector& x)
{
    bdl::setEstimParams(_varColl, x);
    bdl::updateParams(_updateColl);
}

void DataSet::invalidate()
{
    _bIndexed = false;
    _pLinkIndex.reset();
    _blocks.clear();
    _blockValid.clear();
}

DataSet::BlockReuse::BlockReuse(const DataSet& dataSet) : _dataSet(dataSet)
{
    ++_dataSet._nReuseDepth;
}

DataSet::BlockReuse::~BlockReuse()
{
    if (--_dataSet._nReuseDepth == 0)
        std::fill(_dataSet._blockValid.begin(), _dataSet._blockValid.end(), 0);
}

void DataSet::getJacBloc(std::size_t link, const bdl::VariableSet* set, const bdl::Model* model,
                         Matrix& block) const
{
    if (_nReuseDepth == 0) {
        set->getJacBloc(model, block);
        return;
    }
    const LinkIndex& links = getLinkIndex();
    if (_blocks.size() != links.nbLinks()) {
        _blocks.assign(links.nbLinks(), Matrix());
        _blockValid.assign(links.nbLinks(), 0);
    }
    Matrix& cached = _blocks[link];
    if (_blockValid[link] && cached.getNbRow() == block.getNbRow() &&
        cached.getNbCol() == block.getNbCol()) {
        // A value copy into block's own buffer, as initMatrix makes it.
        const double* src = cached.data();
        std::copy(src, src + cached.size(), block.data());
        return;
    }
    set->getJacBloc(model, block);
    cached.initMatrix(block);
    _blockValid[link] = 1;
}

void DataSet::buildIndex() const
{
    if (_bIndexed) return;
    _varVector.assign(_varColl.begin(), _varColl.end());
    _mdlVector.assign(_mdlColl.begin(), _mdlColl.end());
    _pLinkIndex = std::make_unique<LinkIndex>(_varVector, _mdlVector);
    _mdlPointerOrder.resize(_mdlVector.size());
    std::iota(_mdlPointerOrder.begin(), _mdlPointerOrder.end(), 0u);
    std::stable_sort(_mdlPointerOrder.begin(), _mdlPointerOrder.end(),
                     [this](unsigned int a, unsigned int b) {
                         return std::less<const bdl::Model*>()(_mdlVector[a], _mdlVector[b]);
                     });
    _bIndexed = true;
}

const std::vector<bdl::VariableSet*>& DataSet::getVarVector() const
{
    buildIndex();
    return _varVector;
}

const std::vector<bdl::Model*>& DataSet::getMdlVector() const
{
    buildIndex();
    return _mdlVector;
}

const LinkIndex& DataSet::getLinkIndex() const
{
    buildIndex();
    return *_pLinkIndex;
}

const std::vector<unsigned int>& DataSet::getMdlPointerOrder() const
{
    buildIndex();
    return _mdlPointerOrder;
}

}  // namespace opt
