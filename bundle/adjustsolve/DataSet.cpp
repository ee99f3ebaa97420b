/*
 * Groups variable sets and models by class name, and builds on demand the vectors, the link index
 * and the per-model and per-link arrays that a solver walks. Replacing a collection, or taking a
 * whole one by non-const reference, drops these derived data through invalidate; the next getter
 * that needs them calls buildIndex again. Jacobian blocks are kept only between the construction
 * and destruction of a BlockReuse, and they rest on the link index for their layout. The const
 * getters fill mutable members, so even read access can move the storage behind references or
 * pointers returned earlier.
 */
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

// Groups the pointers by class name in the order of the collection. A class gets an entry only
// through its first object, so no list is empty right after a rebuild.
template <class Coll>
void rebuildClassMap(const Coll& coll, std::map<std::string, Coll>& byClass)
{
    byClass.clear();
    for (auto* p : coll) byClass[p->getClassName()].push_back(p);
}

// Looks up with find, as operator[] would add an empty class for an unknown name. The const or
// non-const type of Map carries over to the returned list, so one template serves both kinds of
// getter.
template <class Map>
auto& findClass(Map& byClass, const std::string& className)
{
    const auto it = byClass.find(className);
    if (it == byClass.end()) OPT_THROW("Can't find collection of objects of type " + className);
    return it->second;
}

}  // namespace

DataSet::DataSet() = default;

// Defined here, where LinkIndex is a complete type, because the unique_ptr member needs its
// destructor.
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
    // The argument may be the member itself, after an edit in place; the copy is then skipped, but
    // the class map and the index must still be renewed.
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
    // Dropped before the reference is handed out, since later edits through it can't be noticed.
    // An index built while the caller still holds the reference won't follow further edits, so
    // fetch it again for each round of changes.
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
    // No invalidate here: the index is built from the whole collections, not from the class lists.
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
    // The first model decides for its whole class. The test for empty comes first because a caller
    // can empty a list through the non-const getMdlColl of a class.
    for (const auto& entry : _mdlByClass)
        if (!entry.second.empty() &&
            dynamic_cast<const bdl::Observation*>(entry.second.front()) != nullptr)
            names.insert(entry.first);
}

void DataSet::updateVariables(const Vector& x)
{
    // The order matters: the update collection derives its values from the estimated ones, which
    // must be written first. Blocks kept by a live BlockReuse would be stale after this call.
    bdl::setEstimParams(_varColl, x);
    bdl::updateParams(_updateColl);
}

void DataSet::invalidate()
{
    _bIndexed = false;
    _pLinkIndex.reset();
    _bModelRows = false;
    _blockOffset.clear();
    _blockValid.clear();
}

DataSet::BlockReuse::BlockReuse(const DataSet& dataSet) : _dataSet(dataSet)
{
    // Only the outermost of nested reuses resets anything; an inner one shares the blocks already
    // computed.
    if (_dataSet._nReuseDepth++ != 0) return;
    // The layout of the last reuse holds while no set or model changed shape.
    if (_dataSet._blockLayoutEpoch != bdl::Parameter::getShapeEpoch())
        _dataSet._blockOffset.clear();
    // The layout may outlive a reuse but the values may not, so each block is computed again at
    // its first request.
    std::fill(_dataSet._blockValid.begin(), _dataSet._blockValid.end(), 0);
}

DataSet::BlockReuse::~BlockReuse()
{
    --_dataSet._nReuseDepth;
}

void DataSet::getJacBloc(std::size_t link, const bdl::VariableSet* set, const bdl::Model* model,
                         Matrix& block) const
{
    // Without a reuse the set writes straight into the caller's block, and link is not read.
    if (_nReuseDepth == 0) {
        set->getJacBloc(model, block);
        return;
    }
    const double* values = getJacBlocValues(link, set, model, block.getNbRow(), block.getNbCol());
    std::copy(values, values + block.size(), block.data());
}

const double* DataSet::getJacBlocValues(std::size_t link, const bdl::VariableSet* set,
                                        const bdl::Model* model, unsigned int rows,
                                        unsigned int cols) const
{
    // linked: a link of the index whose size the layout holds, which needs
    // neither the link nor the size checked again.
    const auto compute = [&](bool linked = false) {
        // The set always receives a block of zeros with the requested size; the scratch matrix is
        // reallocated only when its shape changes.
        if (_scratch.getNbRow() != rows || _scratch.getNbCol() != cols)
            _scratch = Matrix(rows, cols, Matrix::ZERO);
        else  // a few values: zeroed where they are, without a library call
            std::fill_n(_scratch.data(), std::size_t(rows) * cols, 0.0);
        if (linked)
            set->getLinkedJacBloc(model, _scratch);
        else
            set->getJacBloc(model, _scratch);
    };
    if (_nReuseDepth == 0) {
        compute();
        return _scratch.data();
    }
    const LinkIndex& links = getLinkIndex();
    // An invalidated layout is empty and so never matches, even with no links, where one offset is
    // expected.
    if (_blockOffset.size() != links.nbLinks() + 1) {
        // Every link gets the size its set and model give it now; the values
        // of the bundle, and so these sizes, stay put while reuse lasts.
        _blockLayoutEpoch = bdl::Parameter::getShapeEpoch();
        _blockOffset.assign(links.nbLinks() + 1, 0);
        for (std::size_t j = 0; j < _varVector.size(); ++j) {
            const std::size_t n = _varVector[j]->getNbEstimParams();
            const auto range = links.modelsOf(j);
            std::size_t l = links.firstLink(j);
            // Sizes are stored one place ahead so that the running sum turns them into start
            // offsets: blocks of 12, 12 and 6 values give 0, 12, 24, 30, the last being the length
            // of the buffer.
            for (const unsigned int* i = range.first; i != range.second; ++i, ++l)
                _blockOffset[l + 1] = n * _mdlVector[*i]->getNbParams();
        }
        std::partial_sum(_blockOffset.begin(), _blockOffset.end(), _blockOffset.begin());
        _blockValues.resize(_blockOffset.back());
        _blockValid.assign(links.nbLinks(), 0);
    }
    const std::size_t size = std::size_t(rows) * cols;
    if (_blockOffset[link + 1] - _blockOffset[link] != size) {
        compute();  // a size the layout does not know: not kept
        return _scratch.data();
    }
    double* slot = _blockValues.data() + _blockOffset[link];
    if (!_blockValid[link]) {
        // Equal size does not prove equal shape, as 2 x 6 and 3 x 4 both hold 12 values; the
        // column count must also match before the shortcut for linked blocks is taken.
        compute(cols == set->getNbEstimParams());
        // A few values: copied without a library call.
        const double* from = _scratch.data();
        for (std::size_t k = 0; k < size; ++k) slot[k] = from[k];
        _blockValid[link] = 1;
    }
    return slot;
}

const DataSet::ModelRows& DataSet::readModelRows() const
{
    buildIndex();
    ModelRows& t = _modelRows;
    // Read before the models: a change while they are read moves it again.
    const std::uint64_t epoch = bdl::Parameter::getShapeEpoch();
    if (_bModelRows && epoch == _modelRowsEpoch) return t;
    const std::size_t n = _mdlVector.size();
    t.used.resize(n);
    t.rows.resize(n);
    t.weightAt.resize(n);
    t.weights.reserve(4 * n);  // image observations: 2 x 2 each
    std::size_t values = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bdl::Model* model = _mdlVector[i];
        const bool used = model->getBoolUsedInBundle();
        const unsigned int rows = model->getNbParams();
        t.used[i] = used ? 1 : 0;
        t.rows[i] = rows;
        const Matrix& w = model->getWeightMatrix();
        if (!used || w.getNbRow() != rows || w.getNbCol() != rows) {
            t.weightAt[i] = ModelRows::kNoWeights;
            continue;
        }
        const std::size_t count = std::size_t(rows) * rows;
        // Grows at least twofold to keep reallocations few: with 8 values held and 4 to add, the
        // size becomes 16. The surplus is cut after the loop.
        if (values + count > t.weights.size())
            t.weights.resize(std::max(2 * t.weights.size(), values + count));
        std::copy(w.data(), w.data() + count, t.weights.data() + values);
        t.weightAt[i] = values;
        values += count;
    }
    t.weights.resize(values);
    _bModelRows = true;
    _modelRowsEpoch = epoch;
    return t;
}

void DataSet::buildIndex() const
{
    if (_bIndexed) return;
    _varVector.assign(_varColl.begin(), _varColl.end());
    _mdlVector.assign(_mdlColl.begin(), _mdlColl.end());
    // The index is built from the two vectors, so both must be filled first.
    _pLinkIndex = std::make_unique<LinkIndex>(_varVector, _mdlVector);
    _mdlPointerOrder.resize(_mdlVector.size());
    std::iota(_mdlPointerOrder.begin(), _mdlPointerOrder.end(), 0u);
    const auto byRank = [this](unsigned int a, unsigned int b) {
        // Compares the models behind the indices, so creation ranks 5, 2, 9 give the order 1, 0,
        // 2. The stable sort keeps the entries of a model listed twice in list order.
        return bdl::CreationOrder()(_mdlVector[a], _mdlVector[b]);
    };
    // Models listed in creation order (the usual case) are only checked.
    if (!std::is_sorted(_mdlPointerOrder.begin(), _mdlPointerOrder.end(), byRank))
        std::stable_sort(_mdlPointerOrder.begin(), _mdlPointerOrder.end(), byRank);
    // Set last, so that an exception on the way leaves the index to be built again at the next
    // call.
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
