/*
 * Keeps the identifier, values, covariance and flags of a parameter and signals their changes in
 * two ways. A new identifier is told to the observer of that one parameter, while a change of
 * flags, covariance or size moves a process-wide count. Flags are held in a vector and, for the
 * first 64, again in one integer that is updated with it. Sizes are set by setNbParams and
 * addFlags, and the other setters accept only data of that size.
 */
#include "bundle/adjuststore/Parameter.h"

#include <atomic>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "support/objstream/Engine.h"

namespace bdl {

namespace {

std::atomic<std::uint64_t> g_nextCreationRank{0};
std::atomic<std::uint64_t> g_shapeEpoch{0};

}  // namespace

// Relaxed order is enough: fetch_add alone gives each object a different rank, and no other data
// is published with it.
Parameter::Parameter() : _creationRank(g_nextCreationRank.fetch_add(1, std::memory_order_relaxed))
{
}

Parameter::~Parameter() = default;

std::uint64_t Parameter::getShapeEpoch()
{
    return g_shapeEpoch.load(std::memory_order_acquire);
}

void Parameter::shapeChanged()
{
    g_shapeEpoch.fetch_add(1, std::memory_order_acq_rel);
}

void Parameter::setId(const std::string& id)
{
    _sId = id;
    notifyKeyChanged();
}

void Parameter::setParams(const Vector& params)
{
    // The size test keeps the number of values fixed, so the process-wide count need not move
    // here.
    if (params.size() != getNbParams()) BDL_THROW_NOLOG("Invalid vector size");
    _params = params;
}

void Parameter::setCovMatrix(const Matrix& cov)
{
    if (cov.getNbRow() != _covMatrix.getNbRow() || cov.getNbCol() != _covMatrix.getNbCol())
        BDL_THROW_NOLOG("Invalid matrix size");
    _covMatrix = cov;
    shapeChanged();
}

void Parameter::throwBadFlagIdx()
{
    BDL_THROW("Invalid flag idx");
}

void Parameter::setFlag(const unsigned int& idx, bool value)
{
    if (idx >= _flags.size()) BDL_THROW("Invalid flag idx");
    // Rewriting the same value leaves the count alone, so copies taken elsewhere stay current.
    if (_flags[idx] != value) shapeChanged();
    _flags[idx] = value;
    // Flags from index 64 on live only in the vector; shifting a 64-bit value that far would be
    // undefined.
    if (idx < kFlagBits) {
        const std::uint64_t bit = std::uint64_t(1) << idx;
        _flagBits = value ? (_flagBits | bit) : (_flagBits & ~bit);
    }
}

void Parameter::setFlags(const std::vector<bool>& flags)
{
    if (flags.size() != _flags.size()) BDL_THROW("Invalid flag vector size");
    _flags = flags;
    syncFlagBits();
}

// Rebuilds from zero so that no bit of an earlier set survives: flags {true, false, true} give
// _nbFlags 3 and _flagBits 5.
void Parameter::syncFlagBits()
{
    _nbFlags = static_cast<unsigned int>(_flags.size());
    _flagBits = 0;
    for (unsigned int i = 0; i < _nbFlags && i < kFlagBits; ++i)
        if (_flags[i]) _flagBits |= std::uint64_t(1) << i;
    shapeChanged();
}

bool Parameter::isLinkedTo(const Parameter*) const
{
    return false;
}

std::string Parameter::getIdentity() const
{
    return getClassName() + " ;" + getId() + " ;";
}

void Parameter::addFlags(const unsigned int& count)
{
    _flags.insert(_flags.end(), count, false);
    syncFlagBits();
}

void Parameter::setNbParams(const unsigned int& n)
{
    // Earlier values and covariance are dropped, even when n stays the same.
    _params = Vector(n, Vector::ZERO);
    _covMatrix = Matrix(n, n, Matrix::IDENTITY);
    shapeChanged();
}

void Parameter::notifyKeyChanged() const
{
    if (_pObserver) _pObserver->keyChanged(*this);
}

bool Parameter::write(ost::Engine& engine) const
{
    engine << _sId << _params << _covMatrix << static_cast<unsigned int>(_flags.size());
    for (const bool flag : _flags) engine << flag;
    return true;
}

bool Parameter::read(ost::Engine& engine)
{
    std::string id;
    engine >> id;
    // Each field is set as soon as it is read, so a throw at a later field leaves the earlier ones
    // replaced.
    setId(id);
    Vector params;
    engine >> params;
    setParams(params);
    Matrix cov;
    engine >> cov;
    setCovMatrix(cov);
    // The count is checked before the flags are read: a damaged count cannot
    // make the reader run over the stream.
    unsigned int count = 0;
    engine >> count;
    if (count != _flags.size()) BDL_THROW("Invalid flag vector size");
    std::vector<bool> flags(count);
    for (unsigned int i = 0; i < count; ++i) {
        bool flag = false;
        engine >> flag;
        flags[i] = flag;
    }
    setFlags(flags);
    return true;
}

}  // namespace bdl
