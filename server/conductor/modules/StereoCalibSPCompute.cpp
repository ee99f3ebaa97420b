// The computation of the stereo calibration: estimation of the rigid
// transform between the cameras, its quality check, the calibration volume
// of the measured points and the mean calibration temperatures.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <iomanip>
#include <limits>
#include <sstream>

#include "detection/PointSetShape.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/mishap/Error.h"
#include "scalebar/CFRodGauge.h"
#include "scalebar/RodGaugeCtrl.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/ScaleBarObs.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/modules/StereoCalibSP.h"
#include "vision/sightkit/Point3DProj.h"

namespace {

// The lowest finite double marks a missing temperature; numeric_limits::min() would not do, being
// the smallest positive value. The mark is tested by exact equality, so it has to be stored and
// passed on unchanged.
const double kNoMeanTemperature = -std::numeric_limits<double>::max();

[[noreturn]] void raiseResult(int line, const char* text)
{
    throw Error(line, __FILE__, text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

// Title in 40 columns, then the nine values in 10 columns each.
void logShape(const char* title, const Vector& values)
{
    log4cplus::Logger status = log4cplus::Logger::getInstance(sbc::kCalibStatusName);
    // Returning here spares the formatting when the status logger is not at INFO.
    if (!status.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    std::ostringstream line;
    line << std::left << std::setw(40) << title;
    // A vector shorter than nine values is logged as far as it goes. The width applies to one
    // insertion, so it is set again for each value.
    for (unsigned int i = 0; i < 9 && i < values.size(); ++i)
        line << std::left << std::setw(10) << values[i];
    LOG4CPLUS_INFO(status, line.str());
}

}  // namespace

void StereoCalibSP::estimateOpticalCenters(bool estimate)
{
    // Results estimated under the previous setting no longer count: the result getters raise until
    // compute succeeds again.
    _bComputed = false;
    _scCtrl.getCalibCtrl().setBoolEstimOpticalCenters(estimate);
}

bool StereoCalibSP::getEstimOpticalCentersStatus() const
{
    return _scCtrl.getCalibCtrl().getBoolEstimOpticalCenters();
}

void StereoCalibSP::setWeights(double epipolarWeight, double metricWeight)
{
    _scCtrl.getCalibCtrl().getCostFun().setWeights(epipolarWeight, metricWeight);
}

void StereoCalibSP::setThresholds(double epipolarThreshold, double metricThreshold)
{
    // isValid reads both limits when it is called, so new limits apply to an existing result
    // without another compute.
    _dEpipolarThreshold = epipolarThreshold;
    _dMetricThreshold = metricThreshold;
}

bool StereoCalibSP::compute()
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::compute ");
    _bShutterChanged = false;
    MatrixTH central;
    // Built from the factory transform, so the calibration volume below is expressed in the head's
    // factory central reference, not in the user one.
    vis::cam0ToCentralRef(MatrixTH(_aFactoryTx[0], _aFactoryTx[1], _aFactoryTx[2], _aFactoryTx[3],
                                   _aFactoryTx[4], _aFactoryTx[5]),
                          central);
    bool result = false;
    // A failed estimation is logged and reported as false rather than thrown. The volume
    // computation further down lies outside this block, so its errors do reach the caller.
    try {
        result = _scCtrl.estimRigidTx();
        _bComputed = result;
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(g_conductorLogger, e.what());
        result = false;
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "Unknown error in sbcCompute()");
        result = false;
    }
    if (!result) return false;

    std::vector<Vector> points;
    const sbc::ScaleBarObsColl coll = _scCtrl.getCalibCtrl().getScaleBarObsColl();
    for (const auto& entry : coll)
        for (const auto& obs : entry.second) {
            // Observations the estimation did not keep as inliers must not stretch the volume.
            // Each inlier adds both ends of its bar, so 5 inliers give 10 points.
            if (obs->getObsStatus() != sbc::ScaleBarObs::Inlier) continue;
            for (const Vector* p : {&obs->getPt3D0(), &obs->getPt3D1()}) {
                Vector q(3);
                // Rotation rows plus the translation column, that is, the point taken with an
                // implied fourth coordinate of 1.
                for (int r = 0; r < 3; ++r)
                    q[r] = central[r][0] * (*p)[0] + central[r][1] * (*p)[1] +
                           central[r][2] * (*p)[2] + central[r][3];
                points.push_back(q);
            }
        }
    // Entry 9 holds the volume and doubles as the mark for a box not known yet. A nonzero value,
    // given through setCalibVolume or left by an earlier compute, keeps all ten entries as they
    // are.
    if (_aCalibVolume[9] == 0.0) {
        Vector inertia, box;
        inertiaEllipsoid(points, inertia);
        logShape("Inertia Ellipsoid ", inertia);
        // Scaled from the inertia ellipsoid.
        Vector dimension = inertia;
        dimensionEllipsoid(points, _dDimensionFactor, dimension);
        logShape("Dimension Ellipsoid ", dimension);
        // The factor is 4/3 pi times 1e-9, so the three dimensions count as semi-axes: 1000 by
        // 1000 by 1000 gives about 4.19.
        _aCalibVolume[9] = dimension[0] * dimension[1] * dimension[2] * 4.188790204786391e-9;
        boundingBox(points, box);
        logShape("Bounding Box ", box);
        for (int i = 0; i < 9; ++i) _aCalibVolume[i] = box[i];
    }
    return true;
}

bool StereoCalibSP::isValid() const
{
    // Both getters raise without a successful computation, so false means a poor result and not a
    // missing one.
    const double epipolar = getEpipolarRMS(), metric = getMetricRMS();
    // Both comparisons are strict: with the default limits of 0.01, an RMS of exactly 0.01 is
    // refused, and so is a NaN.
    const bool valid = epipolar < _dEpipolarThreshold && metric < _dMetricThreshold;
    LOG4CPLUS_INFO(g_conductorLogger, "Stereo Calib result : epipolar RMS ( "
                                          << epipolar << " ) metricRMS( " << metric << " )");
    return valid;
}

void StereoCalibSP::checkComputed(const char* message) const
{
    // The line reported is the one of this helper for every getter, so the message has to tell
    // which result was asked for.
    if (!_bComputed) raiseResult(__LINE__, message);
}

void StereoCalibSP::getComputedRigidTransfo(Vector& transfo) const
{
    checkComputed("rigid transformation not estimated");
    transfo = _scCtrl.getEstimRigidTx();
}

void StereoCalibSP::getComputedOpticalCenter0(double& u, double& v) const
{
    checkComputed("optical center not estimated");
    const Vector& p = _scCtrl.getEstimCamParams0();
    // Entries 2 and 3 of the camera parameters are the optical center; the same layout holds for
    // camera 1.
    u = p[2];
    v = p[3];
}

void StereoCalibSP::getComputedOpticalCenter1(double& u, double& v) const
{
    checkComputed("optical center not estimated");
    const Vector& p = _scCtrl.getEstimCamParams1();
    u = p[2];
    v = p[3];
}

double StereoCalibSP::getEpipolarRMS() const
{
    checkComputed("calibration results not computed");
    return _scCtrl.getCalibCtrl().getEpipolarRMSAfter();
}

double StereoCalibSP::getMetricRMS() const
{
    checkComputed("calibration results not computed");
    return _scCtrl.getCalibCtrl().getMetricRMSAfter();
}

double StereoCalibSP::meanTemperature(const std::vector<double>& sums) const
{
    checkComputed("calibration results not computed");
    // Index 255 stands for all bars together, so this raises when no bar has a measure.
    if (getNbMeasures(255) == 0) raiseResult(__LINE__, "no measure done");
    double sum = 0.0;
    int k = 0;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        // sums and _vNbMeasures run in parallel, one entry per bar. The count test also keeps the
        // division below from dividing by zero.
        if (sums[i] != kNoMeanTemperature && _vNbMeasures[i] > 0) {
            // Each bar weighs the same whatever its number of measures: sums of 100 over 5 and 44
            // over 2 give 20 and 22, hence 21, where pooling all measures would give 20.6.
            sum += sums[i] / _vNbMeasures[i];
            ++k;
        } else {
            LOG4CPLUS_WARN(g_conductorLogger, "No temperature for SB " << i);
        }
    }
    if (k > 0) return sum / k;
    LOG4CPLUS_WARN(g_conductorLogger, "No temperature known for Sensor calibration");
    // Callers have to test for this mark before using the value as a temperature.
    return kNoMeanTemperature;
}

double StereoCalibSP::getTemperature0() const
{
    return meanTemperature(_vTemperatureSum0);
}

double StereoCalibSP::getTemperature1() const
{
    return meanTemperature(_vTemperatureSum1);
}
