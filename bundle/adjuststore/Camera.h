#pragma once

#include <string>
#include <vector>

#include "bundle/adjuststore/VariableSet.h"
#include "support/objstream/Persist.h"
#include "vision/sightkit/Serializer.h"

namespace log4cplus {
class Logger;
}

namespace bdl {

class Container;
class ObsPoint3D;
class RigidTx;

// Intrinsic parameters of one camera of a sensor: 20 values, the block of
// light mode m at 10 m .. 10 m + 9 in the order Au, Av, Cu, Cv, Af, K1, K2,
// K3, P1, P2. The rigid transformation placing it in its sensor is linked,
// not owned.
class Camera : public VariableSet {
public:
    Camera();
    ~Camera() override;

    const std::string& getClassName() const override { return className; }
    const std::string& getFullyQualifiedName() const override { return fullyQualifiedName; }
    bool write(ost::Engine& engine) const override;
    bool read(ost::Engine& engine) override;

    using VariableSet::getEstimFlags;
    using VariableSet::getParams;
    using VariableSet::setEstimFlags;
    using VariableSet::setParams;

    // The ten values of one light mode.
    Vector getParams(vis::LightMode mode) const;
    // The same ten values in place (valid until the values change).
    const double* getParamsData(vis::LightMode mode) const;
    void setParams(vis::LightMode mode, const Vector& params);
    // ((Au, 0, Cu), (0, Av, Cv), (0, 0, 1)) of one light mode.
    Matrix getKMatrix(vis::LightMode mode) const;
    // Exactly the ten values of one light mode estimated.
    void setEstimFlags(vis::LightMode mode);

    bool isLinkedTo(const Parameter* p) const override;
    const RigidTx* getRigidTx() const { return _pRigidTx; }
    void setRigidTx(const RigidTx* rigidTx) { _pRigidTx = rigidTx; }
    const std::string& getSensorId() const { return _sSensorId; }
    void setSensorId(const std::string& sensorId);

    bool getBoolAnaDer() const override { return s_bAnaDer; }
    void setBoolAnaDer(bool value) override { s_bAnaDer = value; }

    static const std::string fullyQualifiedName;
    static const std::string className;
    static bool s_bAnaDer;
    static const ost::TypeManager::Registration registrationForbdlCamera;

protected:
    std::vector<bool> getEstimFlags(vis::LightMode mode) const;
    // Only values of the observation's light mode may be estimated.
    bool checkEstimFlags(const Model* model) const override;
    bool computeAnaJacBloc(const Model* model, Matrix& jac) const override;
    void euclidianPerspProjJac(const ObsPoint3D* obs, Matrix& jac) const;

private:
    const RigidTx* _pRigidTx = nullptr;
    std::string _sSensorId;
};

// Table of the container's cameras, one logger event per line.
void logCameraData(const Container& container, log4cplus::Logger& logger, int level);

}  // namespace bdl
