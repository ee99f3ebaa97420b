#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "bundle/adjuststore/MdlColl.h"
#include "library/processing/math/Vector.h"

namespace opt {

class DataSet;
class SparseJacobian;

// One residual vector per model, kept in increasing model creation rank
// (bdl::Parameter::getCreationRank: sums do not follow heap addresses).
class SparseResiduals {
public:
    // "Invalid vector size for Model/Vector pair" unless v has the model's
    // number of values; "Can't insert " + identity + " already inserted".
    void insert(bdl::Model* model, const Vector& v);
    bool find(const bdl::Model* model) const;
    // "Can't find " + identity for an absent model. The reference stands
    // until the residuals change.
    const Vector& getVector(const bdl::Model* model) const;
    // The models in creation order.
    void getMdlColl(bdl::MdlColl& models) const;

    unsigned int getNbElements() const { return static_cast<unsigned int>(_entries.size()); }
    unsigned int getNbValues() const;
    // sqrt of the sum of the squared norms; 0 when empty.
    double getLength() const;
    void clear()
    {
        _entries.clear();
        _values.clear();
        _index.clear();
        _vectors.clear();
    }

private:
    friend class SparseBundleSolver;
    friend Vector operator*(const SparseJacobian& j, const SparseResiduals& r);
    friend void computeVecResiduals(const bdl::MdlColl& models, bool weighted,
                                    SparseResiduals& out);
    friend void computeVecResiduals(const DataSet& dataSet, bool weighted, SparseResiduals& out);

    // A model and where its values lie in _values.
    struct Entry {
        bdl::Model* first;
        std::size_t offset;
        unsigned int size;
    };
    // Replaces the entries by the residuals of the given models, already in
    // creation order; the values of an unchanged selection are rewritten in
    // place. A model given twice is refused. With weights, the weight
    // matrix of models[k] is read at weights[k] when not null.
    void fill(const std::vector<bdl::Model*>& models, bool weighted,
              const std::vector<const double*>* weights = nullptr);
    const Entry* lookup(const bdl::Model* model) const;
    const double* values(const Entry& e) const { return _values.data() + e.offset; }
    double* values(const Entry& e) { return _values.data() + e.offset; }

    std::vector<Entry> _entries;
    // The values of every entry in one buffer.
    std::vector<double> _values;
    // Open-addressing table of entry positions + 1 (0 = empty), built at the
    // first lookup after the models changed.
    mutable std::vector<std::uint32_t> _index;
    // The vectors getVector handed out, one per entry (empty until asked
    // for); they stand until the residuals change.
    mutable std::vector<Vector> _vectors;
};

// Residuals of the models used in the bundle (flag 0), weighted by W when
// asked, one entry per model.
void computeVecResiduals(const bdl::MdlColl& models, bool weighted, SparseResiduals& out);
// The same over the data set's model collection.
void computeVecResiduals(const DataSet& dataSet, bool weighted, SparseResiduals& out);

}  // namespace opt
