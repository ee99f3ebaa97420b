/*
 * Finds a starting pose for a stereo sensor by rebuilding as many known points as possible in the
 * camera-0 frame and fitting the known coordinates onto them. computePose empties the shared point
 * map, lets the stereo and then the mono step add to it by object id, and passes it to the final
 * fit. A point seen by both cameras is triangulated, while points with a single observation go
 * through the depth estimator, one camera at a time. The sensor transformation must exist
 * beforehand, since it is only filled here.
 */
#include "bundle/adjustpilot/LResection.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <sstream>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/LDepthEstimator.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/LMedS.h"
#include "library/processing/math/Random.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/Intersection.h"
#include "vision/sightkit/PixelAndUnit.h"

namespace bctrl {

namespace {

// Upper limit on the sample for the depth estimator, whose matrices grow quickly with the number
// of points.
constexpr unsigned int kMaxMonoPoints = 10;

// Observation in unit coordinates of its camera: undistorted, then divided by
// the focal factors.
Vector unitPoint(const bdl::Observation& obs)
{
    const Vector cam = obs.getCamParams();
    Vector p = obs.getParams();
    double u = p[0], v = p[1];
    // Distortion is removed while the values are still pixels; only then are they scaled to unit
    // coordinates.
    vis::unDisto(cam, u, v);
    vis::pixelToUnit(cam, u, v);
    Vector out(2);
    out[0] = u;
    out[1] = v;
    return out;
}

Vector first3(const Vector& v)
{
    // Drops the last entry of a four-value point without dividing by it, so that entry has to be
    // 1.
    return v(0, 3);
}

void logTrace(const std::string& text)
{
    if (g_AdjustPilotLogger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL))
        g_AdjustPilotLogger.forcedLog(log4cplus::TRACE_LOG_LEVEL, text);
}

}  // namespace

LResection::LResection()
{
    _bestFit.setBoolEstimScale(false);
}

LResection::~LResection() = default;

void LResection::setParallaxThreshold(double threshold)
{
    // Zero is accepted, but as the gap must be strictly smaller, no stereo point passes then.
    if (threshold < 0.0) BCTRL_THROW("Invalid parallax threshold, should be >= 0");
    _dParallaxThreshold = threshold;
}

bool LResection::computePose(bdl::Container& container)
{
    _points.clear();
    computeStereoPoints(container);
    computeMonoPoints(container);
    return estimSensorPose(container);
}

void LResection::computeStereoPoints(const bdl::Container& container)
{
    const bdl::RigidTx* rigid = container.getRigidTx("1", "0");
    // Triangulation needs both cameras and their relative placement; otherwise this step adds
    // nothing and the mono step has to supply the points.
    if (container.countNbCamera("0") == 2 && rigid) {
        const Vector g = rigid->getParams(bdl::RigidTx::RigidParams);
        bdl::ParamsColl objects;
        container.getParamsColl("Point3D", objects);
        for (const bdl::Parameter* object : objects) {
            const std::string& id = object->getId();
            const bdl::Observation* o0 = container.getObservation("0", "0", "0", "Point3D", id);
            const bdl::Observation* o1 = container.getObservation("0", "1", "0", "Point3D", id);
            if (!o0 || !o1) continue;
            Vector x(3), gap(3);
            if (!vis::intersect(x, unitPoint(*o0), unitPoint(*o1), g, &gap)) continue;
            // A wide gap between the rays points to a mismatch or a bad measurement. Such an
            // object still has two observations, so the mono step does not pick it up either.
            if (gap.length() < _dParallaxThreshold) _points.emplace(id, x);
        }
    }
    std::ostringstream text;
    text << "Nb stereo data for resection : " << _points.size();
    logTrace(text.str());
}

void LResection::computeMonoPoints(const bdl::Container& container)
{
    std::vector<std::string> ids[2];
    std::vector<Vector> pt2D[2], pt3D[2];
    bdl::ParamsColl objects, observations;
    container.getParamsColl("Point3D", objects);
    for (const bdl::Parameter* p : objects) {
        const auto* object = static_cast<const bdl::Object3D*>(p);
        container.getObservation(object, observations);
        // Leaves out unobserved objects and those seen twice, which belong to the stereo step.
        if (observations.size() != 1) continue;
        const auto* obs = static_cast<const bdl::Observation*>(observations.front());
        const int group = obs->getCamera() && obs->getCamera()->getId() == "0" ? 0 : 1;
        ids[group].push_back(object->getId());
        pt2D[group].push_back(unitPoint(*obs));
        pt3D[group].push_back(first3(object->getParams()));
    }
    // The cameras are handled in separate calls because the estimator does not accept a sample
    // that mixes them.
    monoResection(ids[0], pt2D[0], pt3D[0], nullptr);
    const bdl::RigidTx* rigid = container.getRigidTx("1", "0");
    // Without the rigid transformation, points of the second camera cannot be expressed in the
    // camera-0 frame and are left out.
    if (rigid) {
        const MatrixTH m = rigid->getMatrixTH();
        monoResection(ids[1], pt2D[1], pt3D[1], &m);
    }
}

void LResection::monoResection(const std::vector<std::string>& ids, const std::vector<Vector>& pt2D,
                               const std::vector<Vector>& pt3D, const MatrixTH* rigidTx)
{
    LDepthEstimator estimator;
    const char* label = "0";
    if (rigidTx) {
        label = "1";
        estimator.setRigidTx(*rigidTx);
    }

    // At most kMaxMonoPoints distinct points, in order of first drawing.
    const unsigned int n = static_cast<unsigned int>(ids.size());
    std::vector<unsigned int> sample;
    if (n > kMaxMonoPoints) {
        std::vector<bool> taken(n, false);
        while (sample.size() < kMaxMonoPoints) {
            const unsigned int i = ::rand(0u, n);
            // Drawing again on a repeat keeps the points distinct; the loop ends because n is
            // larger than the number wanted.
            if (taken[i]) continue;
            taken[i] = true;
            sample.push_back(i);
        }
    } else {
        for (unsigned int i = 0; i < n; ++i) sample.push_back(i);
    }
    const unsigned int m = static_cast<unsigned int>(sample.size());
    if (m < estimator.getNbMinData()) return;

    std::vector<Vector> s2D, s3D;
    for (unsigned int i : sample) {
        s2D.push_back(pt2D[i]);
        s3D.push_back(pt3D[i]);
    }
    // All flags are equal within one call, which meets the estimator's rule on unmixed samples.
    estimator.setDataColl(s2D, s3D, std::vector<bool>(m, rigidTx != nullptr));

    std::vector<bool> outliers(m, false);
    bool ok;
    // Least median of squares copes with just under half the data being wrong, so it is used only
    // from twice the minimum on. With a minimum of 4, 8 to 10 points are treated robustly and 4 to
    // 7 are all used as they are.
    if (_bRobust && m >= 2 * estimator.getNbMinData()) {
        LMedS lmeds;
        lmeds.setEstimator(&estimator);
        ok = lmeds.robustEstimation();
        if (ok)
            for (unsigned int i = 0; i < m; ++i) outliers[i] = lmeds.isOutlier(i);
    } else {
        ok = estimator.estim();
    }
    if (!ok) return;

    const std::vector<Vector>& camPoints = estimator.getCamPoints3DColl();
    unsigned int inlier = 0;
    // The camera points cover the inliers only, in sample order, so they need their own counter.
    // If entry 2 is the first outlier, camPoints[2] belongs to sample[3].
    for (unsigned int i = 0; i < m && inlier < camPoints.size(); ++i) {
        if (outliers[i]) continue;
        _points.emplace(ids[sample[i]], camPoints[inlier++]);
    }
    std::ostringstream text;
    text << "Nb mono data for camera " << label << " resection : " << inlier;
    logTrace(text.str());
}

bool LResection::estimSensorPose(bdl::Container& container)
{
    const unsigned int n = static_cast<unsigned int>(_points.size());
    if (n < _bestFit.getNbMinData()) return false;
    std::vector<Vector> sensorPoints, knownPoints;
    // One walk over the map fills both lists, so equal positions refer to the same object.
    for (const auto& entry : _points) {
        sensorPoints.push_back(entry.second);
        knownPoints.push_back(first3(container.getObject3D("Point3D", entry.first)->getParams()));
    }
    // Known points first, sensor points second: the fitted transformation leads from the object
    // frame to the sensor frame.
    _bestFit.setPoints3DColl(knownPoints, sensorPoints);
    bool ok;
    if (_bRobust && n >= 2 * _bestFit.getNbMinData()) {
        LMedS lmeds;
        lmeds.setEstimator(&_bestFit);
        ok = lmeds.robustEstimation();
    } else {
        ok = _bestFit.estim();
    }
    bdl::SensorTx* pose = container.getSensorTx("0", "0");
    // A failed fit leaves the existing sensor pose untouched.
    if (!ok || !pose) return false;
    pose->setMatrixTH(_bestFit.getEstimMatrixTH());
    return true;
}

}  // namespace bctrl
