/*
 * Stores a camera's two blocks of ten intrinsic values, supplies their analytic derivatives for
 * point observations and streams and tabulates them. Everything addresses a value as ten times the
 * light mode plus its place in the block, so the block order is shared by the accessors, the
 * Jacobian and the table. The estimation flags follow the same indexing and decide which Jacobian
 * columns exist.
 */
#include "bundle/adjuststore/Camera.h"

#include <cmath>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/ArchiveReader.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/LogTable.h"
#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/RigidTx.h"
#include "library/processing/math/MatrixTH.h"
#include "support/objstream/Engine.h"

namespace bdl {

namespace {

const unsigned int kBlock = 10;

ost::BaseObject* createCamera()
{
    return new Camera;
}

}  // namespace

const std::string Camera::fullyQualifiedName = "bdl::Camera";
// Derived from the string above, which must stay defined first, as statics of one unit are
// initialised in order.
const std::string Camera::className = detail::shortClassName(Camera::fullyQualifiedName);
// Shared by all cameras: setBoolAnaDer on one instance switches every other one too.
bool Camera::s_bAnaDer = true;
const ost::TypeManager::Registration Camera::registrationForbdlCamera("bdl::Camera", &createCamera);

Camera::Camera()
{
    // The values must exist before their flags are set; a new camera estimates only the first
    // light mode.
    setNbParams(2 * kBlock);
    setEstimFlags(vis::FirstLightMode);
}

Camera::~Camera() = default;

void Camera::setSensorId(const std::string& sensorId)
{
    _sSensorId = sensorId;
    // Comes after the assignment, so whoever is notified finds the new id.
    notifyKeyChanged();
}

Vector Camera::getParams(vis::LightMode mode) const
{
    return getParams()(static_cast<int>(kBlock) * mode, static_cast<int>(kBlock));
}

const double* Camera::getParamsData(vis::LightMode mode) const
{
    const Vector& all = getParams();
    // A mode of -1 would wrap to 4294967286 here and adding 10 would give 0, passing the size
    // test, so the sign is tested on its own.
    const unsigned int first = kBlock * static_cast<unsigned int>(mode);
    // Out of range: the same error as the copy above.
    if (static_cast<int>(mode) < 0 || first + kBlock > all.size()) getParams(mode);
    return all.data() + first;
}

void Camera::setParams(vis::LightMode mode, const Vector& params)
{
    if (params.size() != kBlock) BDL_THROW("Invalid vector size");
    Vector all;
    // Works on a copy of all twenty values, so the other mode's block is stored back unchanged.
    all.initVector(getParams());
    all(static_cast<int>(kBlock) * mode, params);
    Parameter::setParams(all);
}

Matrix Camera::getKMatrix(vis::LightMode mode) const
{
    // Only the first four values of the block enter; Af at 4 and the distortion terms are left
    // out.
    const Vector p = getParams(mode);
    Matrix k(3, 3, Matrix::ZERO);
    k[0][0] = p[0];
    k[0][2] = p[2];
    k[1][1] = p[1];
    k[1][2] = p[3];
    k[2][2] = 1.0;
    return k;
}

void Camera::setEstimFlags(vis::LightMode mode)
{
    // Clears both blocks first, so flags set earlier for the other mode do not survive.
    VariableSet::setEstimFlags(false);
    for (unsigned int i = 0; i < kBlock; ++i) setEstimFlag(kBlock * mode + i, true);
}

std::vector<bool> Camera::getEstimFlags(vis::LightMode mode) const
{
    // Checked up front because the iterator arithmetic below has no range check of its own.
    if (mode != vis::FirstLightMode && mode != vis::SecondLightMode)
        BDL_THROW("Invalid light mode");
    const std::vector<bool>& all = getEstimFlags();
    const auto first = all.begin() + kBlock * mode;
    return std::vector<bool>(first, first + kBlock);
}

bool Camera::isLinkedTo(const Parameter* p) const
{
    // The first test keeps a null p from matching a camera that has no transformation.
    return _pRigidTx && _pRigidTx == p;
}

bool Camera::checkEstimFlags(const Model* model) const
{
    const auto* obs = dynamic_cast<const Observation*>(model);
    if (!obs) return true;
    // For mode 1 the allowed range is 10 to 19, so a set flag 3 is refused. Models that are not
    // observations have passed above with any flags.
    const unsigned int first = kBlock * static_cast<unsigned int>(obs->getLightMode());
    const std::vector<bool>& flags = getEstimFlags();
    for (unsigned int i = 0; i < flags.size(); ++i)
        if (flags[i] && (i < first || i >= first + kBlock)) return false;
    return true;
}

bool Camera::computeAnaJacBloc(const Model* model, Matrix& jac) const
{
    const auto* obs = dynamic_cast<const ObsPoint3D*>(model);
    // False means that jac has not been touched: only point observations with method id 0 have a
    // formula here.
    if (!obs || obs->getMethodId() != 0) return false;
    euclidianPerspProjJac(obs, jac);
    return true;
}

void Camera::euclidianPerspProjJac(const ObsPoint3D* obs, Matrix& jac) const
{
    // The ten flags of the observation's own mode; an invalid mode raises before any link is
    // followed.
    const std::vector<bool> flags = getEstimFlags(obs->getLightMode());
    if (!obs->getObject3D()) BDL_THROW("Invalid Link from ObsPoint3D to Point3D");
    if (!obs->getFrameTx()) BDL_THROW("Invalid Link from ObsPoint3D to FrameTx");

    const Vector& uv = obs->getParams();
    const Vector pc = obs->getFrameTx()->getMatrixTH() * obs->getObject3D()->getParams();
    // Ideal normalised projection of the object point, free of distortion.
    const double xp = pc[0] / pc[2], yp = pc[1] / pc[2];

    const Vector c = obs->getCamParams();
    const double au = c[0], av = c[1], cu = c[2], cv = c[3], af = c[4];
    const double k1 = c[5], k2 = c[6], k3 = c[7], p1 = c[8], p2 = c[9];
    // Normalised measured position and its distortion.
    const double x = (uv[0] - cu) / au, y = (uv[1] - cv) / av;
    // The radial factor is a polynomial in r2, and dRadial is its derivative with respect to r2,
    // hence the factors 2x and 2y where it is used below.
    const double r2 = x * x + y * y, r4 = r2 * r2, r6 = r4 * r2;
    const double radial = k1 * r2 + k2 * r4 + k3 * r6;
    const double dRadial = k1 + 2.0 * k2 * r2 + 3.0 * k3 * r4;
    const double dx = radial * x + p1 * (r2 + 2.0 * x * x) + 2.0 * p2 * x * y + af * y;
    const double dy = radial * y + p2 * (r2 + 2.0 * y * y) + 2.0 * p1 * x * y;
    // Partial derivatives of the distortion (dx, dy) by the measured x and y; dxy, for instance,
    // is that of dx by y, which alone picks up af.
    const double dxx = radial + 2.0 * x * x * dRadial + 6.0 * p1 * x + 2.0 * p2 * y;
    const double dxy = 2.0 * x * y * dRadial + 2.0 * p1 * y + 2.0 * p2 * x + af;
    const double dyx = 2.0 * x * y * dRadial + 2.0 * p2 * x + 2.0 * p1 * y;
    const double dyy = radial + 2.0 * y * y * dRadial + 6.0 * p2 * y + 2.0 * p1 * x;

    // d(residual u, residual v) / d(value), in block order. The measured
    // position enters through x and y, hence the distortion terms in the
    // columns of the scales and of the principal point.
    const double cols[kBlock][2] = {
        {xp - dx + x * dxx, (av / au) * x * dyx},
        {(au / av) * y * dxy, yp - dy + y * dyy},
        {1.0 + dxx, (av / au) * dyx},
        {(au / av) * dxy, 1.0 + dyy},
        {-au * y, 0.0},
        {-au * x * r2, -av * y * r2},
        {-au * x * r4, -av * y * r4},
        {-au * x * r6, -av * y * r6},
        {-au * (r2 + 2.0 * x * x), -2.0 * av * x * y},
        {-2.0 * au * x * y, -av * (r2 + 2.0 * y * y)},
    };
    // Columns are packed: with only flags 0 and 2 set, Au fills column 0 and Cu column 1. The
    // caller must supply two rows and a column for each set flag.
    unsigned int col = 0;
    for (unsigned int k = 0; k < kBlock; ++k) {
        if (!flags[k]) continue;
        jac[0][col] = cols[k][0];
        jac[1][col] = cols[k][1];
        ++col;
    }
}

bool Camera::write(ost::Engine& engine) const
{
    VariableSet::write(engine);
    // read takes these fields back in the same order, after the base record.
    engine << static_cast<const ost::BaseObject*>(_pRigidTx) << _sSensorId;
    return true;
}

bool Camera::read(ost::Engine& engine)
{
    VariableSet::read(engine);
    // Under an ArchiveReader the linked object is owned by the reader until claimed; the camera
    // only keeps the pointer.
    readLink(engine, _pRigidTx);
    std::string sensorId;
    engine >> sensorId;
    // Goes through the setter so that the key change is notified on loading as well.
    setSensorId(sensorId);
    return true;
}

void logCameraData(const Container& container, log4cplus::Logger& logger, int level)
{
    container.checkAll();
    ParamsColl cameras;
    container.getParamsColl("Camera", cameras);

    // Table order of a block: Af (stored at 4) comes last.
    static const unsigned int order[kBlock] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 4};
    // Runs parallel to order: the last name, Af, pairs with stored index 4.
    static const char* const names[kBlock] = {"Au", "Av", "Cu", "Cv", "K1",
                                              "K2", "K3", "P1", "P2", "Af"};
    static const char* const modes[2] = {" IR", " Vis"};

    if (logger.isEnabledFor(level)) {
        // The cells must match the rows below in sequence and width: six leading cells, then
        // values, sigmas and flags, twenty of each.
        detail::TableLine head;
        head.cell("SensorId", 20).cell("CamId", 20).cell("Estimable", 10);
        head.cell("Nb Obs", 15).cell("Nb Not Usable", 15).cell("Nb Outlier", 15);
        for (const char* mode : modes)
            for (const char* name : names) head.cell(std::string(name) + mode, 15);
        for (const char* mode : modes)
            for (const char* name : names) head.cell("Sigma" + std::string(name) + mode, 15);
        for (const char* mode : modes)
            for (const char* name : names) head.cell(std::string(name) + "Estim" + mode, 12);
        detail::logLine(logger, level, head);
    }
    for (const Parameter* p : cameras) {
        if (!logger.isEnabledFor(level)) continue;
        const auto* camera = dynamic_cast<const Camera*>(p);
        if (!camera) continue;
        ParamsColl obs;
        container.getObservation(camera, obs);
        MdlColl models;
        toMdlColl(obs, models);

        const Vector& v = camera->getParams();
        const Matrix& cov = camera->getCovMatrix();
        detail::TableLine line;
        line.cell(camera->getSensorId(), 20).cell(camera->getId(), 20);
        line.cell(camera->getBoolEstimable(), 10);
        line.cell(static_cast<unsigned int>(models.size()), 15);
        // Flag 1 unset counts as not usable, flag 2 set as outlier; one observation can fall under
        // both.
        line.cell(countNbWithFlag(models, 1, false), 15);
        line.cell(countNbWithFlag(models, 2, true), 15);
        // With m = 1 the last cell of this group shows v[14], the second mode's Af.
        for (unsigned int m = 0; m < 2; ++m)
            for (const unsigned int k : order) line.cell(v[kBlock * m + k], 15);
        // Sigmas are square roots of the covariance diagonal, which is indexed by all twenty
        // values, whether estimated or not.
        for (unsigned int m = 0; m < 2; ++m)
            for (const unsigned int k : order)
                line.cell(std::sqrt(cov[kBlock * m + k][kBlock * m + k]), 15);
        for (unsigned int m = 0; m < 2; ++m)
            for (const unsigned int k : order) line.cell(camera->getEstimFlag(kBlock * m + k), 12);
        detail::logLine(logger, level, line);
    }
}

}  // namespace bdl
