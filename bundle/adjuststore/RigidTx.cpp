/*
 * Models the placement of a camera in its sensor as six base values scaled by temperature, and
 * differentiates the image projection with respect to all 24 stored values. The vector is split at
 * index 6, and the overloads taking a mode work on one side of that split. The Jacobian chains
 * three factors: effective values by stored values, camera-frame point by effective values, and
 * projection by that point. The temperature offset comes from the observation's pose, so one
 * transformation can have different effective values in different observations.
 */
#include "bundle/adjuststore/RigidTx.h"

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/ArchiveReader.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/LogTable.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/SensorTx.h"
#include "bundle/adjuststore/TxLogTable.h"
#include "library/processing/math/Euler.h"
#include "support/objstream/Engine.h"
#include "vision/sightkit/TempComp.h"

namespace bdl {

namespace {

const unsigned int kBase = 6;
const unsigned int kCoefficients = 18;

ost::BaseObject* createRigidTx()
{
    return new RigidTx;
}

}  // namespace

const std::string RigidTx::fullyQualifiedName = "bdl::RigidTx";
const std::string RigidTx::className = detail::shortClassName(RigidTx::fullyQualifiedName);
bool RigidTx::s_bAnaDer = true;
const ost::TypeManager::Registration RigidTx::registrationForbdlRigidTx("bdl::RigidTx",
                                                                        &createRigidTx);

RigidTx::RigidTx()
{
    setNbParams(kBase + kCoefficients);
    // Only the base values start as estimated; the coefficients start fixed, a choice that
    // checkEstimFlags accepts.
    Transformation::setEstimFlags(false);
    for (unsigned int i = 0; i < kBase; ++i) setEstimFlag(i, true);
    // Neutral temperature model: (c2, c1, c0) = (0, 0, 1) for every value.
    Vector coefficients(kCoefficients, Vector::ZERO);
    // Indices 2, 5, up to 17 here are values 8, 11, up to 23 of the full vector, the c0 of each
    // triple.
    for (unsigned int i = 2; i < kCoefficients; i += 3) coefficients[i] = 1.0;
    setParams(TemperatureParams, coefficients);
}

RigidTx::~RigidTx() = default;

void RigidTx::setSensorId(const std::string& sensorId)
{
    _sSensorId = sensorId;
    notifyKeyChanged();
}

Vector RigidTx::getParams(EstimMode mode) const
{
    switch (mode) {
        case RigidParams:
            return getParams()(0, static_cast<int>(kBase));
        case TemperatureParams:
            return getParams()(static_cast<int>(kBase), static_cast<int>(kCoefficients));
    }
    return Vector();
}

void RigidTx::setParams(EstimMode mode, const Vector& params)
{
    Vector all;
    // Starts from the full vector, so the part not named by the mode keeps its values. A mode
    // outside the enum stores everything unchanged.
    all.initVector(getParams());
    if (mode == RigidParams) {
        if (params.size() != kBase) BDL_THROW("Invalid Vector size");
        all(0, params);
    } else if (mode == TemperatureParams) {
        if (params.size() != kCoefficients) BDL_THROW("Invalid Vector size");
        all(static_cast<int>(kBase), params);
    }
    setParams(all);
}

void RigidTx::setEstimFlags(EstimMode mode)
{
    // Clearing everything first keeps the two groups from being on together, whatever was
    // estimated before.
    Transformation::setEstimFlags(false);
    if (mode == RigidParams)
        for (unsigned int i = 0; i < kBase; ++i) setEstimFlag(i, true);
    else if (mode == TemperatureParams)
        for (unsigned int i = kBase; i < kBase + kCoefficients; ++i) setEstimFlag(i, true);
}

std::vector<bool> RigidTx::getEstimFlags(EstimMode mode) const
{
    const std::vector<bool>& all = getEstimFlags();
    if (mode == RigidParams) return std::vector<bool>(all.begin(), all.begin() + kBase);
    if (mode == TemperatureParams) return std::vector<bool>(all.begin() + kBase, all.end());
    return std::vector<bool>();
}

MatrixTH RigidTx::getMatrixTH(double t) const
{
    MatrixTH m;
    // Computed anew for each call; the matrix held by the base class is left as it is.
    vis::computeRigidTx(getParams(), t, m);
    return m;
}

bool RigidTx::isLinkedTo(const Parameter* p) const
{
    // The first test keeps a null p from matching a camera that is not set.
    return _pCamera && _pCamera == p;
}

bool RigidTx::checkEstimFlags(const Model*) const
{
    const std::vector<bool>& flags = getEstimFlags();
    bool base = false, coefficients = false;
    for (unsigned int i = 0; i < flags.size(); ++i) {
        if (!flags[i]) continue;
        if (i < kBase)
            base = true;
        else
            coefficients = true;
    }
    // A base value and its temperature factor appear only as a product, so they cannot be told
    // apart when both are free: base 2 with factor 1 gives the same effective value as base 1 with
    // factor 2.
    return !(base && coefficients);
}

bool RigidTx::computeAnaJacBloc(const Model* model, Matrix& jac) const
{
    const auto* obs = dynamic_cast<const ObsPoint3D*>(model);
    if (!obs || obs->getMethodId() != 0) return false;
    euclidianPerspProjJac(obs, jac);
    return true;
}

void RigidTx::euclidianPerspProjJac(const ObsPoint3D* obs, Matrix& jac) const
{
    const ProjectionJac proj = projectionAt(obs, nullptr);
    const SensorTx* pose = obs->getFrameTx()->getSensorTx();
    if (!pose) BDL_THROW("Invalid Link from FrameTx to SensorTx");

    // The point in the sensor frame (homogeneous weight in ps[3]).
    const Vector ps = pose->getMatrixTH() * obs->getObject3D()->getParams();
    const Vector& p = getParams();

    // T = d(effective values) / d(values), 6 x 24; the rotation derivative is
    // taken at the effective angles, those that build the frame's matrix.
    Matrix t(kBase, kBase + kCoefficients, Matrix::ZERO);
    Vector angles(3, Vector::NO_INIT);
    // Asked before getDeltaT, which throws when no offset has been set.
    if (pose->getBoolInitDeltaT()) {
        const double dt = pose->getDeltaT();
        vis::computeTCompJac(p, dt, t);
        // The diagonal of T is the factor c2 t^2 + c1 t + c0, so this product is the effective
        // angle. For p_i = 0.1 and coefficients (0, 0.01, 1) at offset 10, the factor is 1.1 and
        // the angle 0.11.
        for (unsigned int i = 0; i < 3; ++i) angles[i] = p[i] * t[i][i];
    } else {
        // Without an offset the effective values are the base values: T is the identity followed
        // by zeros, and the column of an estimated coefficient comes out as zero.
        for (unsigned int i = 0; i < kBase; ++i) t[i][i] = 1.0;
        for (unsigned int i = 0; i < 3; ++i) angles[i] = p[i];
    }
    // A = d(camera-frame point) / d(effective values) = [D(angles, Ps), w I].
    Matrix d(3, 3, Matrix::ZERO);
    dRotdEuler(angles, ps(0, 3), d);
    Matrix a(3u, kBase, Matrix::ZERO);
    a(0, 0, d);
    // A step in translation moves the point by that step times its weight, hence ps[3] on the
    // diagonal.
    for (unsigned int i = 0; i < 3; ++i) a[i][3 + i] = ps[3];
    // b is 3 x 24, one column per stored value. For index 7, the c1 of value 0, it is column 0 of
    // A times p_0 t.
    const Matrix b = a * t;

    unsigned int col = 0;
    const std::vector<bool>& flags = getEstimFlags();
    for (unsigned int k = 0; k < flags.size(); ++k) {
        if (!flags[k]) continue;
        // col moves only for estimated values, so jac stays packed: with the coefficients alone
        // estimated, value 6 goes to column 0.
        proj.column(jac, col++, b[0][k], b[1][k], b[2][k]);
    }
}

bool RigidTx::write(ost::Engine& engine) const
{
    Transformation::write(engine);
    engine << static_cast<const ost::BaseObject*>(_pCamera) << _sSensorId;
    return true;
}

bool RigidTx::read(ost::Engine& engine)
{
    Transformation::read(engine);
    // The fields come back in the order write puts them out; the two methods have to change
    // together.
    readLink(engine, _pCamera);
    std::string sensorId;
    engine >> sensorId;
    setSensorId(sensorId);
    return true;
}

void logRigidTxData(const Container& container, log4cplus::Logger& logger, int level)
{
    container.checkAll();
    ParamsColl rigids;
    container.getParamsColl("RigidTx", rigids);
    if (logger.isEnabledFor(level))
        detail::logTxHeader(logger, level, {{"SensorId", 20}, {"CamId", 20}});
    for (const Parameter* p : rigids) {
        if (!logger.isEnabledFor(level)) continue;
        const auto* rigid = dynamic_cast<const RigidTx*>(p);
        if (!rigid) continue;
        const Camera* camera = rigid->getCamera();
        ParamsColl obs;
        // Observations are gathered through the camera, and both printed identifiers are the
        // camera's; _sSensorId is not used here.
        container.getObservation(camera, obs);
        detail::logTxLine(logger, level, {{camera->getSensorId(), 20}, {camera->getId(), 20}},
                          *rigid, obs);
    }
}

}  // namespace bdl
