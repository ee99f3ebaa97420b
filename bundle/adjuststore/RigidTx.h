#pragma once

#include <string>
#include <vector>

#include "bundle/adjuststore/Transformation.h"
#include "support/objstream/Persist.h"

namespace log4cplus {
class Logger;
}

namespace bdl {

class Camera;
class Container;

// Placement of a camera in its sensor (sensor frame to camera frame), with a
// temperature model: 24 values, the six base values p_i then per base value
// the coefficients (c2, c1, c0) at 6 + 3 i. At temperature offset t the
// effective value is p_i (c2 t^2 + c1 t + c0). The matrix of the base class
// holds the base values.
class RigidTx : public Transformation {
public:
    enum EstimMode { RigidParams = 0, TemperatureParams = 1 };

    RigidTx();
    ~RigidTx() override;

    const std::string& getClassName() const override { return className; }
    const std::string& getFullyQualifiedName() const override { return fullyQualifiedName; }
    bool write(ost::Engine& engine) const override;
    bool read(ost::Engine& engine) override;

    using Transformation::getEstimFlags;
    using Transformation::getMatrixTH;
    using Transformation::getParams;
    using Transformation::setEstimFlags;
    using Transformation::setParams;

    // Mode 0: values 0 to 5; mode 1: values 6 to 23; other modes: empty.
    Vector getParams(EstimMode mode) const;
    void setParams(EstimMode mode, const Vector& params);
    void setEstimFlags(EstimMode mode);
    // Matrix of the effective values at temperature offset t.
    MatrixTH getMatrixTH(double t) const;

    bool isLinkedTo(const Parameter* p) const override;
    const Camera* getCamera() const { return _pCamera; }
    void setCamera(const Camera* camera) { _pCamera = camera; }
    const std::string& getSensorId() const { return _sSensorId; }
    void setSensorId(const std::string& sensorId);

    bool getBoolAnaDer() const override { return s_bAnaDer; }
    void setBoolAnaDer(bool value) override { s_bAnaDer = value; }

    static const std::string fullyQualifiedName;
    static const std::string className;
    static bool s_bAnaDer;
    static const ost::TypeManager::Registration registrationForbdlRigidTx;

protected:
    std::vector<bool> getEstimFlags(EstimMode mode) const;
    // Base values and temperature coefficients are never estimated together.
    bool checkEstimFlags(const Model* model) const override;
    bool computeAnaJacBloc(const Model* model, Matrix& jac) const override;
    void euclidianPerspProjJac(const ObsPoint3D* obs, Matrix& jac) const;

private:
    const Camera* _pCamera = nullptr;
    std::string _sSensorId;
};

// Table of the container's rigid transformations, one logger event per line.
void logRigidTxData(const Container& container, log4cplus::Logger& logger, int level);

}  // namespace bdl
