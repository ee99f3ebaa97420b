#pragma once

#include <cstddef>
#include <vector>

namespace bdl {
class Model;
class VariableSet;
}  // namespace bdl

namespace opt {

// Which models depend on which variable sets (Parameter::isLinkedTo), for a
// list of sets and a list of models given as vectors (positions are indices).
// An image observation depends only on its camera, its 3D object, its frame
// transformation and what those link to, so its candidates are looked up by
// pointer instead of being tested against every set: building the index costs
// O(sets + models). Every candidate is still confirmed by isLinkedTo; a model
// of another structure is tested against every set.
class LinkIndex {
public:
    LinkIndex() = default;
    LinkIndex(const std::vector<bdl::VariableSet*>& sets, const std::vector<bdl::Model*>& models);

    // Indices of the sets that model i is linked to, increasing.
    std::pair<const unsigned int*, const unsigned int*> setsOf(std::size_t model) const
    {
        return {_setIdx.data() + _setBegin[model], _setIdx.data() + _setBegin[model + 1]};
    }
    // Indices of the models linked to set j, increasing.
    std::pair<const unsigned int*, const unsigned int*> modelsOf(std::size_t set) const
    {
        return {_mdlIdx.data() + _mdlBegin[set], _mdlIdx.data() + _mdlBegin[set + 1]};
    }
    // Every link (set j, model i) has a position: that of i in the list of
    // modelsOf(j) counted over all sets, from firstLink(j) on.
    std::size_t firstLink(std::size_t set) const { return _mdlBegin[set]; }
    std::size_t nbLinks() const { return _mdlIdx.size(); }
    unsigned int modelAt(std::size_t link) const { return _mdlIdx[link]; }
    // The links of set j in increasing model-pointer order (equal pointers by
    // increasing model index).
    std::pair<const std::size_t*, const std::size_t*> linksInPointerOrder(std::size_t set) const
    {
        return {_linkByPtr.data() + _mdlBegin[set], _linkByPtr.data() + _mdlBegin[set + 1]};
    }
    // The same by increasing model creation rank (equal models by increasing
    // model index): an order that does not follow heap addresses.
    std::pair<const std::size_t*, const std::size_t*> linksInCreationOrder(std::size_t set) const
    {
        return {_linkByRank.data() + _mdlBegin[set], _linkByRank.data() + _mdlBegin[set + 1]};
    }

private:
    // Compressed rows: the entries of row k are idx[begin[k]] .. idx[begin[k + 1] - 1].
    std::vector<std::size_t> _setBegin{0};
    std::vector<unsigned int> _setIdx;
    std::vector<std::size_t> _mdlBegin{0};
    std::vector<unsigned int> _mdlIdx;
    std::vector<std::size_t> _linkByPtr;
    std::vector<std::size_t> _linkByRank;
};

}  // namespace opt
