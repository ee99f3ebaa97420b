#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/VarColl.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace opt {

class DataSet;
class SparseDiagBloc;
class SparseResiduals;

// Jacobian of a bundle kept as its non-zero blocks, one per (variable set,
// model) pair: rows are the model's equations, columns the set's estimated
// values. Walks visit the sets in increasing creation rank and, within a set,
// its models in increasing creation rank (bdl::Parameter::getCreationRank, so
// that no sum follows heap addresses); every product and list derived from
// it lays the sets out in that order (getVarColl), each with its estimated
// values as consecutive columns.
class SparseJacobian {
public:
    // "Invalid matrix size for VariableSet/Matrix pair", "Invalid matrix size
    // for Model/Matrix pair", "Can't insert pair (" ... ") already inserted".
    void insert(bdl::VariableSet* set, bdl::Model* model, const Matrix& block);
    bool find(const bdl::VariableSet* set, const bdl::Model* model) const;
    // "Can't find row " + set identity, "Can't find col " + model identity.
    // The reference stands until the Jacobian changes.
    const Matrix& getMatrix(const bdl::VariableSet* set, const bdl::Model* model) const;

    void getVarColl(bdl::VarColl& sets) const;
    // Distinct models in order of first appearance.
    void getMdlColl(bdl::MdlColl& models) const;
    unsigned int getNbColElements() const { return static_cast<unsigned int>(_sets.size()); }
    unsigned int getNbColValues() const;
    unsigned int getNbRowElements() const;
    unsigned int getNbRowValues() const;

    // The blocks of the listed sets that are present here.
    void extract(const bdl::VarColl& sets, SparseJacobian& out) const;
    void clear()
    {
        _sets.clear();
        _values.clear();
        _matrices.clear();
    }

    // Diagonal blocks of J^T J, one per set in walk order.
    void computeJtJDiag(SparseDiagBloc& out) const;

private:
    friend class SparseBundleSolver;
    friend struct JacobianFill;
    friend Vector operator*(const SparseJacobian& j, const SparseResiduals& r);
    friend Matrix operator*(const SparseJacobian& j1, const SparseJacobian& j2);
    friend void multiply(const SparseJacobian& j1, const SparseJacobian& j2, Matrix& out);
    friend void computeJacobian(const bdl::VarColl& sets, const bdl::MdlColl& models,
                                SparseJacobian& out);
    friend void computeJacobian(const DataSet& dataSet, SparseJacobian& out);

    // A model's block: rows x cols values, row-major, at offset in _values.
    struct Block {
        bdl::Model* first;
        std::size_t offset;
        unsigned int rows, cols;
    };
    using Blocks = std::vector<Block>;  // increasing model creation rank
    // Sets by increasing creation rank (bdl::CreationOrder).
    struct SetOrder {
        bool operator()(const bdl::VariableSet* a, const bdl::VariableSet* b) const;
    };
    using SetMap = std::map<bdl::VariableSet*, Blocks, SetOrder>;

    const double* values(const Block& b) const { return _values.data() + b.offset; }

    SetMap _sets;
    // The values of every block in one buffer.
    std::vector<double> _values;
    // The matrices getMatrix handed out; they stand until the Jacobian changes.
    mutable std::map<std::pair<const bdl::VariableSet*, const bdl::Model*>, Matrix> _matrices;
};

// J^T r: one segment per set of J; "Can't find " + identity when r lacks a
// model of J.
Vector operator*(const SparseJacobian& j, const SparseResiduals& r);
// J1^T J2, dense.
Matrix operator*(const SparseJacobian& j1, const SparseJacobian& j2);
// The same into out, whose buffer is kept when it has the size already.
void multiply(const SparseJacobian& j1, const SparseJacobian& j2, Matrix& out);

// Weighted blocks W B of every used model linked to every estimable set with
// estimated values; a set without such a model gets no entry.
void computeJacobian(const bdl::VarColl& sets, const bdl::MdlColl& models, SparseJacobian& out);
// The same over the data set's collections, with its link index.
void computeJacobian(const DataSet& dataSet, SparseJacobian& out);

}  // namespace opt
