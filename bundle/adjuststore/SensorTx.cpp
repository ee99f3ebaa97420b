/*
 * Holds the pose of a sensor, six values for rotation and translation, with an optional
 * temperature offset used when rigid transformations are evaluated. Flag 1 records whether that
 * offset has been given: getDeltaT throws without it, and the archive carries the number only when
 * it is on. The derivatives follow a point through the pose and then through the rigid
 * transformation, filling one column per estimated value.
 */
#include "bundle/adjuststore/SensorTx.h"

#include <typeinfo>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/LogTable.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/TxLogTable.h"
#include "library/processing/math/Euler.h"
#include "support/objstream/Engine.h"

namespace bdl {

namespace {

ost::BaseObject* createSensorTx()
{
    return new SensorTx;
}

}  // namespace

const std::string SensorTx::fullyQualifiedName = "bdl::SensorTx";
const std::string SensorTx::className = detail::shortClassName(SensorTx::fullyQualifiedName);
bool SensorTx::s_bAnaDer = true;
const ost::TypeManager::Registration SensorTx::registrationForbdlSensorTx("bdl::SensorTx",
                                                                          &createSensorTx);

SensorTx::SensorTx()
{
    setNbParams(6);
    addFlags(1);
    // Index 1 is the flag just appended, which relies on the base classes bringing exactly one.
    setFlag(1, false);
}

SensorTx::~SensorTx() = default;

void SensorTx::setDeltaT(double deltaT)
{
    _dDeltaT = deltaT;
    // The first call moves the process-wide count through the flag; a later change of the offset
    // alone does not.
    setFlag(1, true);
}

double SensorTx::getDeltaT() const
{
    if (!getFlag(1)) BDL_THROW("Set deltaT before use");
    return _dDeltaT;
}

void SensorTx::setSensorId(const std::string& sensorId)
{
    _sSensorId = sensorId;
    notifyKeyChanged();
}

std::string SensorTx::getIdentity() const
{
    // Pose 12 of sensor A gives "SensorTx ;12 ;A ;".
    return "SensorTx ;" + getId() + " ;" + _sSensorId + " ;";
}

bool SensorTx::computeAnaJacBloc(const Model* model, Matrix& jac) const
{
    // The usual model's exact class first: no cast through the hierarchy.
    const auto* obs = typeid(*model) == typeid(ObsPoint3D)
                          ? static_cast<const ObsPoint3D*>(model)
                          : dynamic_cast<const ObsPoint3D*>(model);
    if (!obs || obs->getMethodId() != 0) return false;
    euclidianPerspProjJac(obs, jac);
    return true;
}

void SensorTx::euclidianPerspProjJac(const ObsPoint3D* obs, Matrix& jac) const
{
    const ProjectionJac proj = projectionAt(obs, nullptr);
    // Declared here because rt may point into it: it has to live as long as rt is used.
    std::optional<MatrixTH> shifted;
    const double* rt = obs->getFrameTx()->rigidTH(shifted).data();  // 4 x 4: rotation rt[4 * i + j]
    const Vector& point = obs->getObject3D()->getParams();
    const Vector& p = getParams();

    double d[9];
    dRotdEuler(p.data(), point.data(), d);
    // rd = R d, the sums of the matrix product in its order.
    double rd[9];
    // The rigid rotation R acts after the pose, so the derivatives by the pose's angles have to be
    // turned by R to reach the camera frame.
    for (int i = 0; i < 3; ++i) {
        const double r0 = rt[4 * i], r1 = rt[4 * i + 1], r2 = rt[4 * i + 2];
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            s += r0 * d[j];
            s += r1 * d[3 + j];
            s += r2 * d[6 + j];
            rd[3 * i + j] = s;
        }
    }
    const double w = point[3];
    unsigned int col = 0;
    for (unsigned int k = 0; k < 6; ++k) {
        if (!getEstimFlag(k)) continue;
        // Angles take their column of rd. A translation value moves the camera-frame point along
        // column k - 3 of R, times the point's weight: k = 4 uses rt[1], rt[5] and rt[9].
        if (k < 3)
            proj.column(jac, col++, rd[k], rd[3 + k], rd[6 + k]);
        else
            proj.column(jac, col++, w * rt[k - 3], w * rt[4 + k - 3], w * rt[8 + k - 3]);
    }
}

bool SensorTx::write(ost::Engine& engine) const
{
    Transformation::write(engine);
    engine << _sSensorId;
    if (getFlag(1)) engine << _dDeltaT;
    return true;
}

bool SensorTx::read(ost::Engine& engine)
{
    Transformation::read(engine);
    std::string sensorId;
    engine >> sensorId;
    setSensorId(sensorId);
    // The base record has restored the flags by now, so flag 1 tells whether a number follows.
    // Reading one regardless would consume data that belongs to what comes next in the stream.
    if (getFlag(1)) {
        double deltaT = 0.0;
        engine >> deltaT;
        setDeltaT(deltaT);
    }
    return true;
}

void logSensorTxData(const Container& container, log4cplus::Logger& logger, int level)
{
    container.checkAll();
    ParamsColl poses;
    container.getParamsColl("SensorTx", poses);
    if (logger.isEnabledFor(level))
        detail::logTxHeader(logger, level, {{"SensorId", 20}, {"PoseId", 20}});
    for (const Parameter* p : poses) {
        // Tested before the search for observations, which is spared when the level is off.
        if (!logger.isEnabledFor(level)) continue;
        const auto* pose = dynamic_cast<const SensorTx*>(p);
        if (!pose) continue;
        ParamsColl obs;
        container.getObservation(pose, obs);
        detail::logTxLine(logger, level, {{pose->getSensorId(), 20}, {pose->getId(), 20}}, *pose,
                          obs);
    }
}

}  // namespace bdl
