/*
 * Composes the object-to-camera matrix of one pose and camera from the linked rigid and sensor
 * transformations, and gives image observations its analytic derivative. The setters replace a
 * link and call notifyKeyChanged; the product itself is formed in updateParams, which needs the
 * rigid and sensor links set beforehand. The logging function walks a container's frames and
 * prints one row for each.
 */
#include "bundle/adjuststore/FrameTx.h"

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/ArchiveReader.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/LogTable.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "bundle/adjuststore/TxLogTable.h"
#include "library/processing/math/Euler.h"
#include "support/objstream/Engine.h"

namespace bdl {

namespace {

ost::BaseObject* createFrameTx()
{
    return new FrameTx;
}

}  // namespace

const std::string FrameTx::fullyQualifiedName = "bdl::FrameTx";
// Must stay below fullyQualifiedName, since statics in one file are initialised in order of
// definition. "bdl::FrameTx" gives "FrameTx".
const std::string FrameTx::className = detail::shortClassName(FrameTx::fullyQualifiedName);
bool FrameTx::s_bAnaDer = true;
const ost::TypeManager::Registration FrameTx::registrationForbdlFrameTx("bdl::FrameTx",
                                                                        &createFrameTx);

FrameTx::FrameTx()
{
    // Values 0 to 2 are the Euler angles and 3 to 5 the translation, the layout the Jacobian below
    // relies on.
    setNbParams(6);
}

FrameTx::~FrameTx() = default;

void FrameTx::setCamera(const Camera* camera)
{
    _pCamera = camera;
    notifyKeyChanged();
}

void FrameTx::setRigidTx(const RigidTx* rigidTx)
{
    _pRigidTx = rigidTx;
    notifyKeyChanged();
}

void FrameTx::setSensorTx(const SensorTx* sensorTx)
{
    _pSensorTx = sensorTx;
    notifyKeyChanged();
}

MatrixTH FrameTx::getRigidTH() const
{
    std::optional<MatrixTH> shifted;
    return rigidTH(shifted);
}

// The result refers either to the matrix held by the rigid transformation or to the one placed in
// shifted, so the caller must keep shifted alive as long as it uses the reference.
const MatrixTH& FrameTx::rigidTH(std::optional<MatrixTH>& shifted) const
{
    if (!_pSensorTx) BDL_THROW("Invalid link from FrameTx to SensorTx");
    if (!_pRigidTx) BDL_THROW("Invalid link from FrameTx to RigidTx");
    if (!_pSensorTx->getBoolInitDeltaT()) return _pRigidTx->getMatrixTH();
    shifted.emplace(_pRigidTx->getMatrixTH(_pSensorTx->getDeltaT()));
    return *shifted;
}

void FrameTx::updateParams()
{
    if (!_pRigidTx) BDL_THROW("Invalid rigidTx link");
    if (!_pSensorTx) BDL_THROW("Invalid sensorTx link");
    std::optional<MatrixTH> shifted;
    // The order of the factors matters: a point goes through the pose first and then through the
    // camera's rigid part.
    setMatrixTH(MatrixTH(rigidTH(shifted) * _pSensorTx->getMatrixTH()));
}

bool FrameTx::isLinkedTo(const Parameter* p) const
{
    // Without this test a null p would compare equal to a link that is not set yet.
    if (!p) return false;
    if (p == _pSensorTx || p == _pRigidTx || p == _pCamera) return true;
    return _pCamera && _pCamera->isLinkedTo(p);
}

// The rigid link is not needed here. Pose "P1", camera "C2" and sensor "S3" give "FrameTx ;P1 ;C2
// ;S3 ;".
std::string FrameTx::getIdentity() const
{
    if (!_pCamera) BDL_THROW("Invalid link from FrameTx to Camera");
    if (!_pSensorTx) BDL_THROW("Invalid link from FrameTx to SensorTx");
    return "FrameTx ;" + _pSensorTx->getId() + " ;" + _pCamera->getId() + " ;" +
           _pCamera->getSensorId() + " ;";
}

bool FrameTx::computeAnaJacBloc(const Model* model, Matrix& jac) const
{
    const auto* obs = dynamic_cast<const ObsPoint3D*>(model);
    // On false jac has not been touched.
    if (!obs || obs->getMethodId() != 0) return false;
    euclidianPerspProjJac(obs, jac);
    return true;
}

void FrameTx::euclidianPerspProjJac(const ObsPoint3D* obs, Matrix& jac) const
{
    const ProjectionJac proj = projectionAt(obs, &getMatrixTH());
    const Vector& point = obs->getObject3D()->getParams();
    Matrix d(3, 3, Matrix::ZERO);
    // Column k of d is the derivative of the rotated point with respect to angle k.
    dRotdEuler(getParams()(0, 3), point(0, 3), d);
    const double w = point[3];
    unsigned int col = 0;
    for (unsigned int k = 0; k < 6; ++k) {
        // Fixed values get no column, so columns are packed: with only values 0, 2 and 5
        // estimated, they land in columns 0, 1 and 2.
        if (!getEstimFlag(k)) continue;
        if (k < 3)
            proj.column(jac, col++, d[0][k], d[1][k], d[2][k]);
        else
            proj.column(jac, col++, k == 3 ? w : 0.0, k == 4 ? w : 0.0, k == 5 ? w : 0.0);
    }
}

bool FrameTx::write(ost::Engine& engine) const
{
    // read takes the base record and the links in this same order; change both together or stored
    // data no longer matches.
    Transformation::write(engine);
    engine << static_cast<const ost::BaseObject*>(_pCamera)
           << static_cast<const ost::BaseObject*>(_pRigidTx)
           << static_cast<const ost::BaseObject*>(_pSensorTx);
    return true;
}

bool FrameTx::read(ost::Engine& engine)
{
    Transformation::read(engine);
    readLink(engine, _pCamera);
    readLink(engine, _pRigidTx);
    readLink(engine, _pSensorTx);
    return true;
}

void logFrameTxData(const Container& container, log4cplus::Logger& logger, int level)
{
    // Comes first because the rows below use the sensor and camera links without testing them.
    container.checkAll();
    ParamsColl frames;
    container.getParamsColl("FrameTx", frames);
    if (logger.isEnabledFor(level))
        detail::logTxHeader(logger, level, {{"PoseId", 20}, {"CamId", 20}, {"SensorId", 20}});
    for (const Parameter* p : frames) {
        if (!logger.isEnabledFor(level)) continue;
        const auto* frame = dynamic_cast<const FrameTx*>(p);
        if (!frame) continue;
        ParamsColl obs;
        container.getObservation(frame, obs);
        detail::logTxLine(logger, level,
                          {{frame->getSensorTx()->getId(), 20},
                           {frame->getCamera()->getId(), 20},
                           {frame->getCamera()->getSensorId(), 20}},
                          *frame, obs);
    }
}

}  // namespace bdl
