#pragma once

#include <optional>
#include <string>

#include "bundle/adjuststore/Transformation.h"
#include "support/objstream/Persist.h"

namespace log4cplus {
class Logger;
}

namespace bdl {

class Camera;
class Container;
class RigidTx;
class SensorTx;

// Transformation of one (pose, camera) pair: object frame to camera frame,
// the camera's rigid transformation at the pose's temperature offset composed
// with the pose. Links are not owned; updateParams brings it in step with them.
class FrameTx : public Transformation {
public:
    FrameTx();
    ~FrameTx() override;

    const std::string& getClassName() const override { return className; }
    const std::string& getFullyQualifiedName() const override { return fullyQualifiedName; }
    // Variable-set record, then the camera, rigid and sensor transformation links.
    bool write(ost::Engine& engine) const override;
    bool read(ost::Engine& engine) override;

    const Camera* getCamera() const { return _pCamera; }
    void setCamera(const Camera* camera);
    const RigidTx* getRigidTx() const { return _pRigidTx; }
    void setRigidTx(const RigidTx* rigidTx);
    const SensorTx* getSensorTx() const { return _pSensorTx; }
    void setSensorTx(const SensorTx* sensorTx);

    // Rigid transformation of the camera at the pose's offset (the base matrix
    // while the offset is unset).
    MatrixTH getRigidTH() const;
    // The same without a copy: the base matrix where the rigid transformation
    // keeps it, or the one at the offset made in shifted.
    const MatrixTH& rigidTH(std::optional<MatrixTH>& shifted) const;
    // Frame = rigid at the pose's offset x pose.
    void updateParams() override;

    bool isLinkedTo(const Parameter* p) const override;
    // "FrameTx ;" pose id " ;" camera id " ;" camera sensor id " ;".
    std::string getIdentity() const override;

    bool getBoolAnaDer() const override { return s_bAnaDer; }
    void setBoolAnaDer(bool value) override { s_bAnaDer = value; }

    static const std::string fullyQualifiedName;
    static const std::string className;
    static bool s_bAnaDer;
    static const ost::TypeManager::Registration registrationForbdlFrameTx;

protected:
    bool computeAnaJacBloc(const Model* model, Matrix& jac) const override;
    void euclidianPerspProjJac(const ObsPoint3D* obs, Matrix& jac) const;

private:
    const Camera* _pCamera = nullptr;
    const RigidTx* _pRigidTx = nullptr;
    const SensorTx* _pSensorTx = nullptr;
};

// Table of the container's frame transformations, one logger event per line.
void logFrameTxData(const Container& container, log4cplus::Logger& logger, int level);

}  // namespace bdl
