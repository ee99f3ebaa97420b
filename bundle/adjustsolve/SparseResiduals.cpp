/*
 * Gathers the residual vectors of a bundle's models into one buffer of values, with a list of
 * entries sorted by creation rank that says where each model's values lie. The computeVecResiduals
 * functions select the used models, put them in that order and hand them to fill, which rewrites
 * the values in place when the selection has not changed and rebuilds everything otherwise.
 * Lookups go through a binary search or a hash table built on demand. That table and the vectors
 * handed out are caches over the entries, so a change to the entries or values must drop the ones
 * it makes stale.
 */
#include "bundle/adjustsolve/SparseResiduals.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjustsolve/WeightProduct.h"
#include "bundle/adjuststore/Model.h"

namespace opt {

namespace {

// The single order behind sorting, inserting and searching; the binary searches find a model only
// while all three agree.
bool modelLess(const bdl::Model* a, const bdl::Model* b)
{
    return bdl::CreationOrder()(a, b);
}

// The mask must be a power of two minus one, so that the result is a valid slot of the table.
std::size_t slotHash(const bdl::Model* model, std::size_t mask)
{
    const std::uint64_t h = (reinterpret_cast<std::uintptr_t>(model) >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 17) & mask;
}

}  // namespace

const SparseResiduals::Entry* SparseResiduals::lookup(const bdl::Model* model) const
{
    // The table stores positions plus one in 32 bits, so a list too long for that stays with the
    // binary search, as does a short one.
    if (_entries.size() < 16 || _entries.size() >= UINT32_MAX) {
        const auto it = std::lower_bound(
            _entries.begin(), _entries.end(), model,
            [](const Entry& e, const bdl::Model* m) { return modelLess(e.first, m); });
        if (it == _entries.end() || it->first != model) return nullptr;
        return &*it;
    }
    if (_index.empty()) {
        // Doubling keeps the size a power of two: 100 entries need at least 200 slots, so 32 grows
        // to 256. At least half the slots stay empty, which is what ends the probing loops.
        std::size_t slots = 32;
        while (slots < 2 * _entries.size()) slots *= 2;  // load at most 1/2
        _index.assign(slots, 0u);
        for (std::size_t k = 0; k < _entries.size(); ++k) {
            std::size_t h = slotHash(_entries[k].first, slots - 1);
            while (_index[h] != 0) h = (h + 1) & (slots - 1);
            _index[h] = static_cast<std::uint32_t>(k + 1);
        }
    }
    const std::size_t mask = _index.size() - 1;
    for (std::size_t h = slotHash(model, mask); _index[h] != 0; h = (h + 1) & mask) {
        const Entry& e = _entries[_index[h] - 1];
        if (e.first == model) return &e;
    }
    return nullptr;
}

// The entry goes to its sorted place but its values go to the end of the buffer, so offsets need
// not increase along the entries. Inserting a model of rank 5 with 2 values, then one of rank 3
// with 3 values, gives offsets 2 and 0 in entry order.
void SparseResiduals::insert(bdl::Model* model, const Vector& v)
{
    if (v.size() != model->getNbParams()) OPT_THROW("Invalid vector size for Model/Vector pair");
    const auto it =
        std::lower_bound(_entries.begin(), _entries.end(), model,
                         [](const Entry& e, const bdl::Model* m) { return modelLess(e.first, m); });
    if (it != _entries.end() && it->first == model)
        OPT_THROW("Can't insert " + model->getIdentity() + " already inserted");
    const std::size_t offset = _values.size();
    _values.insert(_values.end(), v.data(), v.data() + v.size());
    _entries.insert(it, Entry{model, offset, v.size()});
    // Entries after the new one have moved up by one, and both caches go by entry position.
    _index.clear();
    _vectors.clear();
}

bool SparseResiduals::find(const bdl::Model* model) const
{
    return lookup(model) != nullptr;
}

const Vector& SparseResiduals::getVector(const bdl::Model* model) const
{
    const Entry* e = lookup(model);
    if (!e) OPT_THROW("Can't find " + model->getIdentity());
    // All the slots are made at once, so filling another one later does not move a vector already
    // handed out.
    if (_vectors.size() != _entries.size()) _vectors.assign(_entries.size(), Vector());
    Vector& v = _vectors[static_cast<std::size_t>(e - _entries.data())];
    if (v.size() != e->size) v.initVector(values(*e), e->size);
    return v;
}

void SparseResiduals::getMdlColl(bdl::MdlColl& models) const
{
    models.clear();
    for (const Entry& e : _entries) models.push_back(e.first);
}

unsigned int SparseResiduals::getNbValues() const
{
    unsigned int n = 0;
    for (const Entry& e : _entries) n += e.size;
    return n;
}

// Entries (3, 4) and (12) give 25 + 144 = 169, hence 13.
double SparseResiduals::getLength() const
{
    // Each entry's squared norm summed from 0.0, then added in entry order.
    double s = 0.0;
    for (const Entry& e : _entries) {
        const double* v = values(e);
        double d = 0.0;
        for (unsigned int i = 0; i < e.size; ++i) d += v[i] * v[i];
        s += d;
    }
    return std::sqrt(s);
}

void SparseResiduals::fill(const std::vector<bdl::Model*>& models, bool weighted,
                           const std::vector<const double*>* weights)
{
    const auto weigh = [&](std::size_t k, const bdl::Model* model, double* v, unsigned int n) {
        const double* w = weights ? (*weights)[k] : nullptr;
        if (w)
            weightValues(w, v, n);
        else
            weightValues(model->getWeightMatrix(), v, n);
    };
    // The list comes sorted, so a model given twice stands next to itself and comparing neighbours
    // is enough.
    for (std::size_t k = 1; k < models.size(); ++k)
        if (models[k] == models[k - 1]) {
            clear();
            OPT_THROW("Can't insert " + models[k]->getIdentity() + " already inserted");
        }
    _vectors.clear();
    bool same = models.size() == _entries.size();
    for (std::size_t k = 0; same && k < models.size(); ++k) same = _entries[k].first == models[k];
    try {
        // The same models: each one's values are rewritten where they are,
        // unless its residual vector changed size.
        for (std::size_t k = 0; same && k < _entries.size(); ++k) {
            const Entry& e = _entries[k];
            const Vector& r = e.first->getResiduals();
            if (r.size() != e.size) {
                // Entries before this one may already hold new values; the rebuild below starts
                // from empty and replaces them all.
                same = false;
                break;
            }
            double* v = values(e);
            std::copy(r.data(), r.data() + r.size(), v);
            if (weighted) weigh(k, e.first, v, e.size);
        }
        // The hash table survives here, since the models and their positions are unchanged.
        if (same) return;
        _index.clear();
        _entries.clear();
        _values.clear();
        _entries.reserve(models.size());
        std::size_t count = 0;
        for (const bdl::Model* model : models) count += model->getNbParams();
        _values.reserve(count);
        for (std::size_t k = 0; k < models.size(); ++k) {
            bdl::Model* model = models[k];
            const Vector& r = model->getResiduals();
            const std::size_t offset = _values.size();
            _values.insert(_values.end(), r.data(), r.data() + r.size());
            _entries.push_back(Entry{model, offset, r.size()});
            if (weighted) weigh(k, model, values(_entries.back()), r.size());
        }
    } catch (...) {
        // Leaves the object empty rather than with some entries weighted and others not.
        clear();
        throw;
    }
}

void computeVecResiduals(const bdl::MdlColl& models, bool weighted, SparseResiduals& out)
{
    std::vector<bdl::Model*> used;
    for (bdl::Model* model : models)
        if (model->getBoolUsedInBundle()) used.push_back(model);
    std::stable_sort(used.begin(), used.end(), modelLess);
    out.fill(used, weighted);
}

void computeVecResiduals(const DataSet& dataSet, bool weighted, SparseResiduals& out)
{
    const std::vector<bdl::Model*>& models = dataSet.getMdlVector();
    // The models' flags and weights as the data set keeps them.
    const DataSet::ModelRows& t = dataSet.readModelRows();
    // Kept between calls: the lists are as long as the bundle.
    thread_local std::vector<bdl::Model*> used;
    thread_local std::vector<const double*> weights;
    used.clear();
    weights.clear();
    used.reserve(models.size());
    if (weighted) weights.reserve(models.size());
    // This order stands in for the sort of the other overload: fill does not sort, so the indices
    // must come in creation order.
    for (const unsigned int i : dataSet.getMdlPointerOrder()) {
        if (!t.used[i]) continue;
        used.push_back(models[i]);
        if (!weighted) continue;
        const std::size_t at = t.weightAt[i];
        // A null keeps weights in step with used, and makes fill ask the model itself for its
        // weight matrix.
        weights.push_back(at == DataSet::ModelRows::kNoWeights ? nullptr : t.weights.data() + at);
    }
    out.fill(used, weighted, weighted ? &weights : nullptr);
}

}  // namespace opt
