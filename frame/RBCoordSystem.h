#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "library/processing/math/MatrixTH.h"

class Vector;

namespace Rb {
class Stiffset;
}

// The frame in which measured points are given: the sensor's own (the
// sensor reference) or that of a reference rigid body detected with the
// probe. Transforms map the frame named first into the frame named second:
//   T   reference transform, the last one given by setTransform;
//   B   base change of the reference, built by moveRbBase;
//   S   sensor to reference, B T, applied by the conversions;
//   P   stylus to sensor.
// A transform applied to a point p is R p + t, to a direction d is R d.
// Server main thread only.
class RBCoordSystem {
public:
    // Sensor reference, enabled, an empty reference body.
    RBCoordSystem();
    // The flags and transforms are copied; the reference body is shared.
    RBCoordSystem(const RBCoordSystem& other) = default;
    RBCoordSystem& operator=(const RBCoordSystem& other) = default;
    ~RBCoordSystem();

    void enable(bool on) { _bEnabled = on; }
    bool enabled() const { return _bEnabled; }
    bool isSensorRefUsed() const { return _useSensorRef; }
    bool detectionRequired() const { return _bDetect && !_useSensorRef; }
    // The reference body has an id.
    bool isDefined() const;

    const Rb::Stiffset& getStiffset() const { return *_pRefStiffset; }
    boost::shared_ptr<Rb::Stiffset> getPStiffset() const { return _pRefStiffset; }
    const std::string& getRefId() const;

    // Back to the sensor reference: no detection, the body's id emptied (its
    // targets stay), B and S the identity; T and P stay.
    void useSensorRef();
    // A body of another id becomes the reference (copied into the held body),
    // with T, B and S the identity; a body of the reference id changes nothing.
    void setStiffset(const Rb::Stiffset& body);
    // New targets for the reference of the same id, the transforms kept;
    // another id is logged and changes nothing.
    void updateStiffset(const Rb::Stiffset& body);
    // Raises "isDefined() && !_useSensorRef" without a rigid-body reference.
    void detectIt(bool detect);

    // T = t; S = B T.
    void setTransform(const MatrixTH& t);
    // B = B m; S follows at the next setTransform.
    void moveRbBase(const MatrixTH& m);
    // B is exactly the identity.
    bool isRbRefReference() const;
    MatrixTH getSensorToRefTransf() const { return _sensorToRef; }
    MatrixTH getRefToSensorTransf() const;

    // Unchanged under the sensor reference or when not enabled.
    void sensorToRef(Vector& point) const;
    void sensorToRef(Vector& point, Vector& direction) const;
    void refToSensor(Vector& point) const;

    void setStylusToSensorTransform(const MatrixTH& p) { _stylusToSensor = p; }
    MatrixTH getStylusToSensorTransform() const { return _stylusToSensor; }
    // S P when enabled, P otherwise.
    MatrixTH getStylusToWorldTransform() const;

private:
    bool converts() const { return _bEnabled && !_useSensorRef; }

    bool _bEnabled = true;
    bool _useSensorRef = true;
    bool _bDetect = false;
    MatrixTH _transform;
    MatrixTH _base;
    MatrixTH _sensorToRef;
    MatrixTH _stylusToSensor;
    boost::shared_ptr<Rb::Stiffset> _pRefStiffset;
};
