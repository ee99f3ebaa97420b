#pragma once

#include "bundle/adjuststore/Model.h"
#include "vision/sightkit/Serializer.h"

namespace bdl {

class Camera;
class FrameTx;
class Object3D;

// One measurement of a 3D object in a camera, through a frame transformation
// (object frame to camera frame), under a light mode. The links are not owned.
// An observation of objects of class X is of class "Obs" + X.
class Observation : public Model {
public:
    Observation();
    ~Observation() override;

    // Model record, then object, frame, camera and the light mode (int).
    bool write(ost::Engine& engine) const override;
    bool read(ost::Engine& engine) override;

    const Object3D* getObject3D() const { return _pObject3D; }
    // Refuses an object whose class does not match the observation's; null is
    // accepted.
    void setObject3D(const Object3D* object);
    const FrameTx* getFrameTx() const { return _pFrameTx; }
    void setFrameTx(const FrameTx* frame);
    const Camera* getCamera() const { return _pCamera; }
    void setCamera(const Camera* camera);
    vis::LightMode getLightMode() const { return _lightMode; }
    void setLightMode(vis::LightMode mode) { _lightMode = mode; }

    // The camera's ten values of the observation's light mode.
    Vector getCamParams() const;
    // The same values in place, without a copy.
    const double* getCamParamsData() const;

    void setBoolUsable(bool value) override;
    // Only on a usable observation.
    void setBoolOutlier(bool value);
    bool getBoolOutlier() const;

    bool isLinkedTo(const Parameter* p) const override;
    // Class, pose, camera, sensor and object identifiers, each followed by " ;".
    std::string getIdentity() const override;

private:
    const Object3D* _pObject3D = nullptr;
    const FrameTx* _pFrameTx = nullptr;
    const Camera* _pCamera = nullptr;
    vis::LightMode _lightMode = vis::FirstLightMode;
};

}  // namespace bdl
