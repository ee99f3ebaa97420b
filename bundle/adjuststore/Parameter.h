#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "support/objstream/Persist.h"

namespace bdl {

class Container;
class Parameter;

// Told after an identifier or a link of a held parameter changed, so that the
// holder's look-up tables follow.
class ParameterObserver {
public:
    virtual void keyChanged(const Parameter& parameter) = 0;

protected:
    ~ParameterObserver() = default;
};

// Anything that takes part in a bundle: unknowns and equations alike. Holds an
// identifier, n values with their n x n covariance and boolean flags known by
// index (each class of the hierarchy appends its own).
class Parameter : public ost::BaseObject {
public:
    Parameter();
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;
    ~Parameter() override;

    const std::string& getClassName() const override = 0;
    const std::string& getFullyQualifiedName() const override = 0;
    // Archive record: identifier, values, covariance, flags.
    bool write(ost::Engine& engine) const override = 0;
    bool read(ost::Engine& engine) override = 0;

    const std::string& getId() const { return _sId; }
    void setId(const std::string& id);

    unsigned int getNbParams() const { return _params.size(); }
    const Vector& getParams() const { return _params; }
    virtual void setParams(const Vector& params);
    const Matrix& getCovMatrix() const { return _covMatrix; }
    virtual void setCovMatrix(const Matrix& cov);

    unsigned int getNbFlags() const { return _nbFlags; }
    const std::vector<bool>& getFlags() const { return _flags; }
    // Inline: asked for on every model and set of every evaluation.
    bool getFlag(const unsigned int& idx) const
    {
        if (idx >= _nbFlags) throwBadFlagIdx();
        return idx < kFlagBits ? ((_flagBits >> idx) & 1u) != 0 : _flags[idx];
    }
    void setFlag(const unsigned int& idx, bool value);
    void setFlags(const std::vector<bool>& flags);

    // Whether this parameter depends on p.
    virtual bool isLinkedTo(const Parameter* p) const;
    // Class name and identifier, each followed by " ;".
    virtual std::string getIdentity() const;
    // Place of this parameter among all those created so far in the process:
    // a key that orders parameters the same way whatever their addresses.
    std::uint64_t getCreationRank() const { return _creationRank; }
    // A process-wide count that moves whenever the flags or the number of
    // values of any parameter, or any covariance, change: copies of those
    // taken at one count still hold while it stays.
    static std::uint64_t getShapeEpoch();

protected:
    void addFlags(const unsigned int& count);
    // n zero values, n x n identity covariance.
    virtual void setNbParams(const unsigned int& n);
    // To be called by every setter of an identifier or link used in look-ups.
    void notifyKeyChanged() const;
    // To be called by every setter of what getShapeEpoch covers.
    static void shapeChanged();

private:
    friend class Container;

    [[noreturn]] static void throwBadFlagIdx();
    void syncFlagBits();

    // The count and the first kFlagBits flags again, inside the object, so
    // that a flag is read without going to the vector's storage.
    static constexpr unsigned int kFlagBits = 64;
    std::uint64_t _flagBits = 0;
    std::uint64_t _creationRank;
    unsigned int _nbFlags = 0;
    std::string _sId;
    Vector _params;
    Matrix _covMatrix;
    std::vector<bool> _flags;
    ParameterObserver* _pObserver = nullptr;
};

// Orders parameters by creation rank, for lists and look-ups whose order must
// not follow heap addresses.
struct CreationOrder {
    bool operator()(const Parameter* a, const Parameter* b) const
    {
        return a->getCreationRank() < b->getCreationRank();
    }
};

}  // namespace bdl
