/*
 * Runs the two-stage estimation of a 3D line and guards its results with a status. The linear pass
 * supplies starting parameters and a status for each observation; the non-linear pass refines both
 * through the cost function and the solver. The observations are overwritten on the way, so they
 * are input before the run and result after it. Each run consumes the InitDone state, and the
 * result getters throw unless the last run succeeded.
 */
#include "vision/sightkit/LineIntersectorCtrl.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>

#include "library/processing/math/LineUtils.h"
#include "library/processing/math/Sph.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

log4cplus::Logger g_lineIntersectorCtrlLogger =
    log4cplus::Logger::getInstance("SightKit.LineIntersector.Controller");
log4cplus::Logger g_lineIntersectorDetailsLogger =
    log4cplus::Logger::getInstance("SightKit.LineIntersector.Details");

// The text argument may be a chain of << operands, because the log4cplus macro inserts it into a
// stream. The chain is evaluated only when trace level is enabled, so it must have no side
// effects.
#define LIC_TRACE(text) LOG4CPLUS_TRACE(g_lineIntersectorCtrlLogger, text)

namespace {

const char* boolText(bool b)
{
    return b ? "TRUE" : "FALSE";
}

// The two angles have the same meaning as the first two spherical line parameters, which they
// replace when a direction is imposed.
Vector directionAngles(const Vector& dir)
{
    Vector angles(2);
    cartToSph(dir, angles);
    return angles;
}

}  // namespace

std::string toString(LIC_Status status)
{
    switch (status) {
        case LIC_InitNotDone:
            return "LIC_InitNotDone";
        case LIC_InitDone:
            return "LIC_InitDone";
        case LIC_NotEnoughtData:
            return "LIC_NotEnoughtData";
        case LIC_SimpleEstimationFailed:
            return "LIC_SimpleEstimationFailed";
        case LIC_RobustEstimationFailed:
            return "LIC_RobustEstimationFailed";
        case LIC_NonLinearEstimationFailed:
            return "LIC_NonLinearEstimationFailed";
        case LIC_EstimationSuccess:
            return "LIC_EstimationSuccess";
    }
    // Reached only by a value outside the enumerators, since each case returns.
    SIGHTKIT_THROW("Invalid LineIntersectorCtrl status enum value");
}

LineIntersectorCtrl::LineIntersectorCtrl()
    : _vLine3DInputDir(3), _vEstimParams(4), _mEstimCov(4, 4, Matrix::ZERO)
{
}

LineIntersectorCtrl::~LineIntersectorCtrl() = default;

void LineIntersectorCtrl::setLine2DDataColl(const std::vector<Line2DData>& coll)
{
    _line2DDataColl = coll;
    // Accepted from any state; results of an earlier run become unreadable at once because
    // checkSuccess() no longer passes.
    _status = LIC_InitDone;
}

// Data that have not been used yet stay ready, so the direction may be set before or after them.
// Once a run has taken place, a change of direction invalidates its results and the observations
// must be supplied again.
void LineIntersectorCtrl::afterDirectionChange()
{
    if (_status != LIC_InitDone) _status = LIC_InitNotDone;
}

void LineIntersectorCtrl::setLine3DInputDir(const Vector& dir)
{
    if (dir.getSize() != 3) SIGHTKIT_THROW("Invalid line3D input direction vector size");
    // A null vector has no direction angles.
    if (dir.length() == 0.0) SIGHTKIT_THROW("Invalid line3D input direction null vector");
    _vLine3DInputDir.initVector(dir);
    _bLine3DInputDirSet = true;
    afterDirectionChange();
}

void LineIntersectorCtrl::resetLine3DDirection()
{
    _bLine3DInputDirSet = false;
    afterDirectionChange();
}

const Vector& LineIntersectorCtrl::getLine3DInputDir() const
{
    if (!_bLine3DInputDirSet) SIGHTKIT_THROW("Set line3D input direction before use");
    return _vLine3DInputDir;
}

void LineIntersectorCtrl::checkSuccess() const
{
    if (_status != LIC_EstimationSuccess) SIGHTKIT_THROW("Call computeEstimation before use");
}

const Vector& LineIntersectorCtrl::getEstimParams() const
{
    checkSuccess();
    return _vEstimParams;
}

const Matrix& LineIntersectorCtrl::getEstimCov() const
{
    checkSuccess();
    return _mEstimCov;
}

const std::vector<Line2DData>& LineIntersectorCtrl::getLine2DDataColl() const
{
    checkSuccess();
    return _line2DDataColl;
}

double LineIntersectorCtrl::getRmsAfter() const
{
    checkSuccess();
    return computeRms(_line2DDataColl);
}

unsigned int LineIntersectorCtrl::getNbOutliers() const
{
    checkSuccess();
    return computeNbOutliers(_line2DDataColl);
}

void LineIntersectorCtrl::computeEstimation()
{
    // Every path through the passes leaves another status, so a second call without new
    // observations throws here.
    if (_status != LIC_InitDone)
        SIGHTKIT_THROW("Invalid controller status, call setLine2DDataColl before use");
    LIC_TRACE("Starting line intersection estimation...");
    LIC_TRACE("Nb input data : " << _line2DDataColl.size());
    if (_bLine3DInputDirSet) {
        LIC_TRACE("Line 3D Direction fixed (non linear pass only) : " << boolText(true));
        LIC_TRACE("Line 3D Direction params : " << _vLine3DInputDir << "\n");
    } else {
        LIC_TRACE("Line 3D Direction fixed (non linear pass only) : " << boolText(false) << "\n");
    }
    computeLinearPass();
    // Without a linear solution there are neither starting parameters nor statuses to refine.
    if (_status == LIC_EstimationSuccess) computeNonLinearPass();
    logDetails();
    LIC_TRACE("Estimation status : " << toString(_status));
    LIC_TRACE("End of line intersection estimation."
              << "\n");
}

// Builds one datum and one sensor per observation, in the same order, so index k means the same
// observation in the estimator, the robust controller and the collection.
void LineIntersectorCtrl::computeLinearPass()
{
    LIC_TRACE("Starting line intersection linear pass...");
    std::vector<Vector> data;
    std::vector<Matrix> sensors;
    for (const Line2DData& d : _line2DDataColl) {
        Vector datum(4);
        datum[0] = d.getU0();
        datum[1] = d.getV0();
        datum[2] = d.getU1();
        datum[3] = d.getV1();
        data.push_back(datum);
        sensors.push_back(d.getPt3DMatProj());
    }

    const unsigned int minData = _linearEstimator.getNbMinData();
    bool success = false;
    if (data.size() < minData) {
        _bRobustEstimation = false;
        _status = LIC_NotEnoughtData;
    } else {
        // The sensors go first: setDataColl() checks the data against their number.
        _linearEstimator.setSensors(sensors);
        _linearEstimator.setDataColl(data);
        // With a minimum of 2, one observation is too few, 2 or 3 take the plain estimate and 4 or
        // more the robust one.
        if (data.size() < 2 * minData) {
            _bRobustEstimation = false;
            success = _linearEstimator.estim();
            _status = success ? LIC_EstimationSuccess : LIC_SimpleEstimationFailed;
        } else {
            _bRobustEstimation = true;
            _robustCtrl.setEstimator(&_linearEstimator);
            success = _robustCtrl.robustEstimation();
            _status = success ? LIC_EstimationSuccess : LIC_RobustEstimationFailed;
        }
    }

    if (success) {
        const Vector& cart = _linearEstimator.getEstimParams();
        Vector params(4);
        cartToSphericalLineCoords(cart, params);
        if (_bLine3DInputDirSet) {
            // Orient the offsets like the planes of the imposed direction.
            Vector c(8), ref(8), refParams(4);
            sphericalToCartLineCoords(params, c);
            refParams(0, directionAngles(_vLine3DInputDir));
            sphericalToCartLineCoords(refParams, ref);
            // The offsets were computed with the estimated direction, but the next pass keeps them
            // while replacing the direction. If a plane's normal points the other way under the
            // imposed direction, its offset must change sign to describe the same side: with a dot
            // product of -0.9, an offset of 5 becomes -5.
            if (ref(0, 3).dot(c(0, 3)) < 0.0) params[2] = -params[2];
            if (ref(4, 3).dot(c(4, 3)) < 0.0) params[3] = -params[3];
        }
        _vEstimParams = params;

        Vector plucker(6);
        cartToPluckerLine3D(cart, plucker);
        for (unsigned int k = 0; k < _line2DDataColl.size(); ++k) {
            Line2DData& d = _line2DDataColl[k];
            d.computePt2DToProjDists(plucker);
            // The robust controller is asked only when it ran in this pass; otherwise its answer
            // would not concern these observations. Giving every observation a status makes the
            // cost function start from this inlier set instead of deciding its own.
            const bool outlier = _bRobustEstimation && _robustCtrl.isOutlier(k);
            d.setStatus(outlier ? Line2DData::Outlier : Line2DData::Inlier);
        }
    }

    LIC_TRACE("Linear estimation status : " << toString(_status));
    if (!_bRobustEstimation) {
        LIC_TRACE("Robust estimation used : " << boolText(false));
        if (success) {
            LIC_TRACE("Rms 2D : " << computeRms(_line2DDataColl));
            LIC_TRACE("Estimated Parameters : " << _vEstimParams);
        }
    } else {
        LIC_TRACE("Robust estimation used : " << boolText(true));
        if (success) {
            LIC_TRACE("Inlier Rms 2D : " << _robustCtrl.getInlierRms());
            LIC_TRACE("Number outliers found : " << _robustCtrl.getNbOutliers());
            LIC_TRACE("Estimated Parameters : " << _vEstimParams);
        }
    }
    LIC_TRACE("End of line intersection linear pass."
              << "\n");
}

void LineIntersectorCtrl::computeNonLinearPass()
{
    LIC_TRACE("Starting line intersection non linear pass...");
    // Failure is assumed until the solver ends without error, so an early exit cannot leave the
    // linear pass's success in place.
    _status = LIC_NonLinearEstimationFailed;
    _costFun.init(_line2DDataColl);

    Vector start;
    if (_bLine3DInputDirSet) {
        // The imposed angles overwrite the estimated ones before both the fixed and the free parts
        // are taken from this vector.
        _vEstimParams(0, directionAngles(_vLine3DInputDir));
        // False marks a fixed parameter: the solver sees only the two offsets, so its start,
        // solution and covariance have size 2.
        _costFun.setEstimFlags({false, false, true, true});
        _costFun.setFixedParams(_vEstimParams(0, 2));
        start = _vEstimParams(2, 2);
    } else {
        start = _vEstimParams;
    }
    _solver.setCostFun(&_costFun);
    _solver.setInitVecSol(start);
    _solver.solve();

    // Any end flag other than EndError counts as success.
    if (_solver.getEndFlag() != LMSolver::EndError) {
        _status = LIC_EstimationSuccess;
        Matrix cov(4, 4, Matrix::IDENTITY);
        if (_bLine3DInputDirSet) {
            _vEstimParams(2, _solver.getVecSol());
            // The 2 x 2 covariance of the offsets fills the lower right block. The imposed angles
            // keep the identity's 1 on the diagonal and 0 elsewhere, so their logged sigmas of 1
            // are not estimates.
            cov(2, 2, _solver.getCov());
        } else {
            _vEstimParams.initVector(_solver.getVecSol());
            cov = _solver.getCov();
        }
        _mEstimCov = cov;
        // The cost function worked on its own copy; taking it back makes the RMS and outlier count
        // describe the refined line rather than the linear one.
        _line2DDataColl = _costFun.getLine2DDataColl();

        LIC_TRACE("Non linear inliers rms 2D : " << computeRms(_line2DDataColl));
        LIC_TRACE(
            "Nb outliers found during non linear pass : " << computeNbOutliers(_line2DDataColl));
        LIC_TRACE("Estim params : " << _vEstimParams);
        Vector sigmas(4);
        for (int i = 0; i < 4; ++i) sigmas[i] = std::sqrt(_mEstimCov[i][i]);
        LIC_TRACE("Sigmas : " << sigmas);
    }
    LIC_TRACE("End of line intersection non linear pass."
              << "\n");
}

void LineIntersectorCtrl::logDetails() const
{
    std::string header;
    Line2DData::getStreamHeader(header);
    LIC_TRACE(header);
    // After a failed run this still prints the observations, with whatever distances and statuses
    // they hold.
    for (const Line2DData& d : _line2DDataColl) LIC_TRACE(d);
}

}  // namespace vis
