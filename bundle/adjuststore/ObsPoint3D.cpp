/*
 * Compares a measured image position with the projection of its 3D point through the linked frame
 * and camera, and prints the observations of a container as a table. Residuals are recomputed on
 * each request into one vector held by the observation, so a reference obtained earlier shows the
 * new values after the next request. Camera, object and frame must be linked before residuals or
 * the projection are asked for.
 */
#include "bundle/adjuststore/ObsPoint3D.h"

#include <cmath>

#include <boost/lexical_cast.hpp>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/LogTable.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/SensorTx.h"
#include "vision/sightkit/Point3DProj.h"
#include "vision/sightkit/SightKitError.h"

namespace bdl {

namespace {

ost::BaseObject* createObsPoint3D()
{
    return new ObsPoint3D;
}

}  // namespace

const std::string ObsPoint3D::fullyQualifiedName = "bdl::ObsPoint3D";
const std::string ObsPoint3D::className = detail::shortClassName(ObsPoint3D::fullyQualifiedName);
bool ObsPoint3D::_bAnaDer = true;
const ost::TypeManager::Registration ObsPoint3D::registrationForbdlObsPoint3D("bdl::ObsPoint3D",
                                                                              &createObsPoint3D);

ObsPoint3D::ObsPoint3D()
{
    // The values are u and v; the residual computation rejects another size.
    setNbParams(2);
}

ObsPoint3D::~ObsPoint3D() = default;

bool ObsPoint3D::write(ost::Engine& engine) const
{
    return Observation::write(engine);
}

bool ObsPoint3D::read(ost::Engine& engine)
{
    return Observation::read(engine);
}

const Vector& ObsPoint3D::getResiduals() const
{
    // Method 0 is the one with a residual formula, so another id throws instead of returning stale
    // values.
    if (getMethodId() != 0) BDL_THROW("Invalid method type for residuals computation");
    computeEuclidianPerspProjResiduals();
    return _residuals;
}

void ObsPoint3D::computeEuclidianPerspProjResiduals() const
{
    if (!getCamera()) BDL_THROW("Invalid Camera to Observation link");
    if (!getObject3D()) BDL_THROW("Invalid Object3D to Observation link");
    if (!getFrameTx()) BDL_THROW("Invalid FrameTx to Observation link");
    const Vector& obs = getParams();
    const Vector& pt = getObject3D()->getParams();
    // The measurement and the result are passed below as bare pointers without a length, so their
    // sizes have to be checked here. The point hands over its own size.
    if (_residuals.size() != 2 || obs.size() != 2) SIGHTKIT_THROW("Invalid vector size");
    const double* cam = getCamParamsData();
    // Results go to a local array first, so an exception from the projection leaves the stored
    // residuals as they were.
    double r[2];
    vis::euclidianPerspProjPoint3DResiduals(obs.data(), pt.data(), pt.getSize(),
                                            getFrameTx()->getMatrixTH().data(), cam, r);
    double* out = _residuals.data();
    out[0] = r[0];
    out[1] = r[1];
}

// Gives the projection alone: the measurement is not read and the stored residuals do not change.
void ObsPoint3D::computeEuclidianPerspProjModel(Vector& out) const
{
    if (!getCamera()) BDL_THROW("Invalid Camera to Observation link");
    if (!getObject3D()) BDL_THROW("Invalid Object3D to Observation link");
    if (!getFrameTx()) BDL_THROW("Invalid FrameTx to Observation link");
    vis::euclidianPerspProjPoint3D(getObject3D()->getParams(), getFrameTx()->getMatrixTH(),
                                   getCamParams(), out);
}

void logObsData(const Container& container, log4cplus::Logger& logger, int level)
{
    // Runs before the loop, which follows the camera, object, frame and sensor links without null
    // tests.
    container.checkAll();
    ParamsColl all;
    container.getObservationColl(all);

    if (logger.isEnabledFor(level)) {
        detail::TableLine head;
        // Widths and order must match the cells of the rows below, or the columns no longer line
        // up.
        head.cell("Pose Id", 20).cell("Cam Id", 20).cell("Sensor Id", 20);
        head.cell("Object3D ClassName", 20).cell("Object3D Id", 30).cell("LightMode", 10);
        head.cell("Usable", 10).cell("Outlier", 10);
        for (const char* name : {"U", "V", "SigmaU", "SigmaV", "ResX", "ResY", "Res"})
            head.cell(name, 15);
        detail::logLine(logger, level, head);
    }
    for (const Parameter* p : all) {
        const auto* obs = dynamic_cast<const ObsPoint3D*>(p);
        // Observations of other classes get no row.
        if (!obs) continue;
        const Camera* camera = obs->getCamera();
        const Object3D* object = obs->getObject3D();
        const Vector cam = obs->getCamParams();
        // Residuals are requested only if the first two camera values and the point's homogeneous
        // coordinate are nonzero; otherwise the three residual cells read "NotDef".
        const bool defined = cam[0] != 0.0 && cam[1] != 0.0 && object->getParams()[3] != 0.0;
        std::string resX = "NotDef", resY = "NotDef", res = "NotDef";
        if (defined) {
            const Vector& r = obs->getResiduals();
            resX = boost::lexical_cast<std::string>(r[0]);
            resY = boost::lexical_cast<std::string>(r[1]);
            // Length of the residual vector in the image: 3 and 4 give 5.
            res = boost::lexical_cast<std::string>(r.length());
        }
        if (!logger.isEnabledFor(level)) continue;

        const bool usable = obs->getBoolUsable();
        const Vector& v = obs->getParams();
        const Matrix& cov = obs->getCovMatrix();
        detail::TableLine line;
        line.cell(obs->getFrameTx()->getSensorTx()->getId(), 20).cell(camera->getId(), 20);
        line.cell(camera->getSensorId(), 20).cell(object->getClassName(), 20);
        line.cell(object->getId(), 30);
        // Any mode other than SecondLightMode is printed as "IR".
        line.cell(obs->getLightMode() == vis::SecondLightMode ? "Visible" : "IR", 10);
        // The outlier flag (2) is shown just for usable observations: "1" or "0" there, "NotDef"
        // for the rest.
        line.cell(usable, 10).cell(usable ? (obs->getFlag(2) ? "1" : "0") : "NotDef", 10);
        line.cell(v[0], 15).cell(v[1], 15);
        // The diagonal holds variances, so 0.04 is printed as a sigma of 0.2.
        line.cell(std::sqrt(cov[0][0]), 15).cell(std::sqrt(cov[1][1]), 15);
        line.cell(resX, 15).cell(resY, 15).cell(res, 15);
        detail::logLine(logger, level, line);
    }
}

}  // namespace bdl
