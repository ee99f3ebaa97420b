#pragma once

#include <string>

#include "bundle/adjuststore/Transformation.h"
#include "support/objstream/Persist.h"

namespace log4cplus {
class Logger;
}

namespace bdl {

class Container;

// Pose of a sensor for one acquisition (object frame to sensor frame), with
// the temperature offset of that acquisition once it is set (flag 1).
class SensorTx : public Transformation {
public:
    SensorTx();
    ~SensorTx() override;

    const std::string& getClassName() const override { return className; }
    const std::string& getFullyQualifiedName() const override { return fullyQualifiedName; }
    // Variable-set record, sensor id, then the offset when flag 1 is set.
    bool write(ost::Engine& engine) const override;
    bool read(ost::Engine& engine) override;

    void setDeltaT(double deltaT);
    double getDeltaT() const;
    bool getBoolInitDeltaT() const { return getFlag(1); }

    const std::string& getSensorId() const { return _sSensorId; }
    void setSensorId(const std::string& sensorId);
    // "SensorTx ;" pose id " ;" sensor id " ;".
    std::string getIdentity() const override;

    bool getBoolAnaDer() const override { return s_bAnaDer; }
    void setBoolAnaDer(bool value) override { s_bAnaDer = value; }

    static const std::string fullyQualifiedName;
    static const std::string className;
    static bool s_bAnaDer;
    static const ost::TypeManager::Registration registrationForbdlSensorTx;

protected:
    bool computeAnaJacBloc(const Model* model, Matrix& jac) const override;
    void euclidianPerspProjJac(const ObsPoint3D* obs, Matrix& jac) const;

private:
    std::string _sSensorId;
    double _dDeltaT = 0.0;
};

// Table of the container's sensor poses, one logger event per line.
void logSensorTxData(const Container& container, log4cplus::Logger& logger, int level);

}  // namespace bdl
