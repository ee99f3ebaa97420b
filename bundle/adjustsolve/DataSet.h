#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/VarColl.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace opt {

class LinkIndex;

// Working view of one adjustment: the variable sets to estimate, the models
// that constrain them, both grouped by class name, and the sets whose derived
// values follow every change of the estimated ones. Holds plain pointers; the
// objects belong to the caller's bundle container.
class DataSet {
public:
    DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;
    virtual ~DataSet();

    void init(const bdl::VarColl& vars, const bdl::MdlColl& models);
    void init(const bdl::VarColl& vars, const bdl::MdlColl& models, const bdl::VarColl& update);

    const bdl::VarColl& getVarColl() const { return _varColl; }
    const bdl::MdlColl& getMdlColl() const { return _mdlColl; }
    const bdl::VarColl& getUpdateVarColl() const { return _updateColl; }
    // A caller may change the lists through these; the link index then
    // follows at its next use.
    bdl::VarColl& getVarColl();
    bdl::MdlColl& getMdlColl();
    bdl::VarColl& getUpdateVarColl() { return _updateColl; }

    // The sets or models of one class; "Can't find collection of objects of
    // type " + name when there is none.
    const bdl::VarColl& getVarColl(const std::string& className) const;
    bdl::VarColl& getVarColl(const std::string& className);
    const bdl::MdlColl& getMdlColl(const std::string& className) const;
    bdl::MdlColl& getMdlColl(const std::string& className);

    void getVarClassNames(std::set<std::string>& names) const;
    void getMdlClassNames(std::set<std::string>& names) const;
    // Model classes whose first model is an observation.
    void getObsClassNames(std::set<std::string>& names) const;

    // Writes x into the estimated values of the variable sets, then refreshes
    // the update collection.
    void updateVariables(const Vector& x);

    // The collections as vectors (same order) and which model depends on
    // which set, built at first use after the collections changed; the links
    // between the bundle objects must not change meanwhile.
    const std::vector<bdl::VariableSet*>& getVarVector() const;
    const std::vector<bdl::Model*>& getMdlVector() const;
    const LinkIndex& getLinkIndex() const;
    // Indices of the model vector in increasing model creation rank, the
    // order of the sparse residuals (a model listed twice has adjacent
    // entries); the name is kept from when it was by pointer.
    const std::vector<unsigned int>& getMdlPointerOrder() const;

    // While one lives, the values of the bundle must not change: the
    // unweighted Jacobian block of every link is then computed once and
    // copied to every later request (the data filter and the Jacobian of a
    // solver ask for the same blocks at the same values).
    class BlockReuse {
    public:
        explicit BlockReuse(const DataSet& dataSet);
        BlockReuse(const BlockReuse&) = delete;
        BlockReuse& operator=(const BlockReuse&) = delete;
        ~BlockReuse();

    private:
        const DataSet& _dataSet;
    };

    // The set's getJacBloc for the model of a link of the link index into
    // block, which has the block's size already.
    void getJacBloc(std::size_t link, const bdl::VariableSet* set, const bdl::Model* model,
                    Matrix& block) const;
    // The same block, rows x cols row-major, read where it is kept; valid
    // until the next call on this data set.
    const double* getJacBlocValues(std::size_t link, const bdl::VariableSet* set,
                                   const bdl::Model* model, unsigned int rows,
                                   unsigned int cols) const;

    // What the Jacobian and the filter read of every model of the model
    // vector, copied in one pass in vector order (the models lie apart in
    // memory; the walks set by set then read these arrays): whether it is
    // used in the bundle, its equations and the values of the weight matrix
    // of each used model (rows x rows, row-major, at weightAt;
    // kNoWeights for an unused model or a weight matrix of another size).
    // Kept while no parameter's shape changes (bdl::Parameter::getShapeEpoch)
    // and the collections stay; valid until the next call.
    struct ModelRows {
        static constexpr std::size_t kNoWeights = ~std::size_t(0);
        std::vector<unsigned char> used;
        std::vector<unsigned int> rows;
        std::vector<std::size_t> weightAt;
        std::vector<double> weights;
    };
    const ModelRows& readModelRows() const;

protected:
    void setVarColl(const bdl::VarColl& vars);
    void setMdlColl(const bdl::MdlColl& models);

private:
    void invalidate();
    void buildIndex() const;

    bdl::MdlColl _mdlColl;
    bdl::VarColl _varColl;
    std::map<std::string, bdl::MdlColl> _mdlByClass;
    std::map<std::string, bdl::VarColl> _varByClass;
    bdl::VarColl _updateColl;

    mutable bool _bIndexed = false;
    mutable std::vector<bdl::VariableSet*> _varVector;
    mutable std::vector<bdl::Model*> _mdlVector;
    mutable std::unique_ptr<LinkIndex> _pLinkIndex;
    mutable std::vector<unsigned int> _mdlPointerOrder;
    // Blocks kept while a BlockReuse lives: one buffer, the links' blocks in
    // link order (set by set) at _blockOffset; laid out at the first request.
    mutable unsigned int _nReuseDepth = 0;
    mutable std::vector<double> _blockValues;
    mutable std::vector<std::size_t> _blockOffset;
    mutable std::vector<unsigned char> _blockValid;
    mutable std::uint64_t _blockLayoutEpoch = 0;
    mutable Matrix _scratch;
    mutable ModelRows _modelRows;
    mutable bool _bModelRows = false;
    mutable std::uint64_t _modelRowsEpoch = 0;
};

}  // namespace opt
