/*
 * Stores one location result as plain values: six pose numbers in a fixed order, flags, an RMS and
 * a map from target id to status. Setters and getters may be called in any order, because an unset
 * pose reads as zeros and an unset status as TgtStatusNone. Changes to the map's entries go
 * through the helpers of KeptNodes.h.
 */
#include "bodies/stiffset/RBEval.h"

#include <typeinfo>

#include "library/processing/math/KeptNodes.h"

namespace Rb {

RBEval::RBEval() = default;

RBEval::RBEval(const std::string&) {}

RBEval::RBEval(const RBEval& other) = default;

RBEval::RBEval(RBEval&& other) noexcept = default;

RBEval& RBEval::operator=(const RBEval& other)
{
    if (this == &other) return *this;
    _vPose = other._vPose;
    _dRms = other._dRms;
    _bSolValid = other._bSolValid;
    _bPoseValid = other._bPoseValid;
    _bOccultation = other._bOccultation;
    keptAssign(_mTgtStatus, other._mTgtStatus);
    return *this;
}

RBEval::~RBEval() = default;

std::string RBEval::getClassName() const
{
    // The virtual destructor makes the class polymorphic, so typeid names the object's dynamic
    // type, even through a base reference.
    return typeid(*this).name();
}

void RBEval::setPose(double a, double b, double c, double x, double y, double z)
{
    _vPose = {a, b, c, x, y, z};
}

void RBEval::getPose(double& a, double& b, double& c, double& x, double& y, double& z) const
{
    a = _vPose[0];
    b = _vPose[1];
    c = _vPose[2];
    x = _vPose[3];
    y = _vPose[4];
    z = _vPose[5];
}

void RBEval::setTgtStatus(unsigned int targetId, RbTgtStatus status)
{
    keptPut(_mTgtStatus, targetId, status);
}

RBEval::RbTgtStatus RBEval::getTgtStatus(unsigned int targetId) const
{
    const auto it = _mTgtStatus.find(targetId);
    return it == _mTgtStatus.end() ? TgtStatusNone : it->second;
}

unsigned int RBEval::getTgtCount() const
{
    return static_cast<unsigned int>(_mTgtStatus.size());
}

void RBEval::clearTgtStatus()
{
    keptClear(_mTgtStatus);
}

}  // namespace Rb
