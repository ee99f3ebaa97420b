/*
 * Moves points, directions and the stylus pose between frames through the one stored matrix S. A
 * body is chosen first with setStiffset, then setTransform rebuilds S from B and T, and the
 * conversions only read S. They therefore go on using the former S after moveRbBase, until
 * setTransform is called again.
 */
#include "frame/RBCoordSystem.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "bodies/stiffset/Stiffset.h"
#include "frame/BackboneLogger.h"
#include "library/processing/math/Vector.h"

namespace {

// R p + t of a rigid transform.
Vector transformedPoint(const MatrixTH& m, const Vector& p)
{
    return m.getMatrixRot() * p + m.getVectorPos();
}

}  // namespace

RBCoordSystem::RBCoordSystem() : _pRefStiffset(new Rb::Stiffset) {}

RBCoordSystem::~RBCoordSystem() = default;

bool RBCoordSystem::isDefined() const
{
    return !_pRefStiffset->getId().empty();
}

const std::string& RBCoordSystem::getRefId() const
{
    return _pRefStiffset->getId();
}

void RBCoordSystem::useSensorRef()
{
    _useSensorRef = true;
    _bDetect = false;
    // The emptied id makes isDefined false. It also lets setStiffset take the same body again,
    // which it would otherwise skip as already the reference.
    _pRefStiffset->setId("");
    _base.setIdentity();
    _sensorToRef.setIdentity();
}

void RBCoordSystem::setStiffset(const Rb::Stiffset& body)
{
    if (body.getId() == getRefId()) return;
    _useSensorRef = false;
    *_pRefStiffset = body;
    _transform.setIdentity();
    _base.setIdentity();
    _sensorToRef.setIdentity();
}

void RBCoordSystem::updateStiffset(const Rb::Stiffset& body)
{
    if (body.getId() != getRefId()) {
        LOG4CPLUS_ERROR(g_backboneLogger, "Cannot update Stiffset of id "
                                              << getRefId() << " with id " << body.getId());
        return;
    }
    _useSensorRef = false;
    *_pRefStiffset = body;
}

void RBCoordSystem::detectIt(bool detect)
{
    if (!isDefined() || _useSensorRef)
        BACKBONE_THROW("RBCoordSystem", "isDefined() && !_useSensorRef");
    _bDetect = detect;
}

void RBCoordSystem::setTransform(const MatrixTH& t)
{
    _transform = t;
    _sensorToRef = _base * _transform;
}

void RBCoordSystem::moveRbBase(const MatrixTH& m)
{
    // m goes on the right, so it acts on a point before the moves already made: starting from the
    // identity, m1 then m2 give B = m1 m2.
    _base = _base * m;
}

bool RBCoordSystem::isRbRefReference() const
{
    return _base.equals(MatrixTH(), 0.0) == 1;
}

MatrixTH RBCoordSystem::getRefToSensorTransf() const
{
    // Inverted at each call, so it follows S with no second matrix to keep in step.
    return _sensorToRef.inverse();
}

void RBCoordSystem::sensorToRef(Vector& point) const
{
    if (!converts()) return;
    point = transformedPoint(_sensorToRef, point);
}

void RBCoordSystem::sensorToRef(Vector& point, Vector& direction) const
{
    if (!converts()) return;
    point = transformedPoint(_sensorToRef, point);
    direction = _sensorToRef.getMatrixRot() * direction;
}

void RBCoordSystem::refToSensor(Vector& point) const
{
    if (!converts()) return;
    point = transformedPoint(getRefToSensorTransf(), point);
}

MatrixTH RBCoordSystem::getStylusToWorldTransform() const
{
    if (!_bEnabled) return _stylusToSensor;
    return _sensorToRef * _stylusToSensor;
}
