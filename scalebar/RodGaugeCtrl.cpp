/*
 * Runs the calibration as a chain of four steps over the stored observations, each building on
 * what the previous one left in the shared transform, estimators and observation statuses. Camera
 * parameters must be set first, and the observations are undistorted at the start of each run. A
 * step that rejects an observation changes its status, so later collection and the equation counts
 * skip it. The transform, estimated cameras and covariance can be read only while the result flag
 * says success; new cameras and added or cleared observations withdraw it.
 */
#include "scalebar/RodGaugeCtrl.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/LMedS.h"
#include "library/processing/math/MatrixR.h"
#include "scalebar/CFRodGauge.h"
#include "scalebar/RodGaugeError.h"
#include "vision/sightkit/LMFundamental.h"
#include "vision/sightkit/NLMFundamental.h"

namespace sbc {

namespace {

void info(const std::string& message)
{
    LOG4CPLUS_INFO(g_rodGaugeLogger, message);
}

void warn(const std::string& message)
{
    LOG4CPLUS_WARN(g_rodGaugeLogger, message);
}

double rms(const Vector& r)
{
    // An empty vector gives NaN instead of a perfect-looking 0. The RMS getters do not check the
    // result flag, so this is what they return before a minimisation has filled the residuals.
    if (r.size() == 0) return std::nan("");
    return std::sqrt(r.dot(r) / r.size());
}

// Euler angles then translation of a rigid transform.
Vector sixValues(const MatrixTH& tx)
{
    const Euler e = tx.getEuler();
    const Vector t = tx.getVectorPos();
    Vector v(6);
    v[0] = e.getRoulis();
    v[1] = e.getTangage();
    v[2] = e.getLacet();
    for (int i = 0; i < 3; ++i) v[3 + i] = t[i];
    return v;
}

}  // namespace

RodGaugeCtrl::RodGaugeCtrl()
    : _cam0(new Vector), _cam1(new Vector), _obs(new ScaleBarObsColl)
{
    resetParts();
}

RodGaugeCtrl::RodGaugeCtrl(RodGaugeCtrl&& other) noexcept = default;

// Defaulted here and not in the header, because destroying the unique_ptr members needs the full
// types that the header only forward-declares.
RodGaugeCtrl::~RodGaugeCtrl() = default;

void RodGaugeCtrl::resetParts()
{
    _rigidTx.reset(new MatrixTH);
    _cov.reset(new Matrix);
    _lmFund.reset(new vis::LMFundamental);
    _nlmFund.reset(new vis::NLMFundamental);
    _solver.reset(new LMMinPack);
    _costFun.reset(new CFRodGauge);
    _epiBefore.reset(new Vector);
    _epiAfter.reset(new Vector);
    _metricBefore.reset(new Vector);
    _metricAfter.reset(new Vector);
}

void RodGaugeCtrl::setCamParams(const Vector& cam0, const Vector& cam1)
{
    // Both sizes are checked before either camera is stored, so a refused call leaves the previous
    // pair in place.
    if (cam0.size() != 10 || cam1.size() != 10)
        RODGAUGE_THROW("Invalid camera parameters vector size");
    *_cam0 = cam0;
    *_cam1 = cam1;
    _camParamsSet = true;
    _resultFlag = NotEstimated;
}

void RodGaugeCtrl::addScaleBarObs(const boost::shared_ptr<ScaleBarObs>& obs)
{
    (*_obs)[obs->getScaleBarPairId()].push_back(obs);
    _resultFlag = NotEstimated;
}

void RodGaugeCtrl::clearObs(const std::string& scaleBarId)
{
    // Only the bar id is compared, so the groups of all point pairs on that bar go. erase returns
    // the next valid iterator, hence no increment in that branch.
    for (auto it = _obs->begin(); it != _obs->end();)
        it = it->first._scaleBarId == scaleBarId ? _obs->erase(it) : std::next(it);
    _resultFlag = NotEstimated;
}

void RodGaugeCtrl::clearAllObs()
{
    _obs->clear();
    _resultFlag = NotEstimated;
}

void RodGaugeCtrl::clearAll()
{
    // The camera parameters and their flag survive, including optical centres refined by an
    // earlier run, so a new run needs only new observations.
    _obs->clear();
    resetParts();
    _resultFlag = NotEstimated;
}

void RodGaugeCtrl::checkEstimated() const
{
    if (_resultFlag != EstimSucceeded) RODGAUGE_THROW("Call estimRigidTx before use");
}

const MatrixTH& RodGaugeCtrl::getEstimRigidTx() const
{
    checkEstimated();
    return *_rigidTx;
}

const Vector& RodGaugeCtrl::getEstimCamParams0() const
{
    checkEstimated();
    if (!_estimOpticalCenters)
        RODGAUGE_THROW("Optical centers not estimated, can't get estim cam params");
    return *_cam0;
}

const Vector& RodGaugeCtrl::getEstimCamParams1() const
{
    checkEstimated();
    if (!_estimOpticalCenters)
        RODGAUGE_THROW("Optical centers not estimated, can't get estim cam params");
    return *_cam1;
}

const Matrix& RodGaugeCtrl::getCovMatrix() const
{
    checkEstimated();
    return *_cov;
}

double RodGaugeCtrl::getGlobalNonLinearSeuw() const
{
    checkEstimated();
    return _seuw;
}

double RodGaugeCtrl::getEpipolarRMSBefore() const { return rms(*_epiBefore); }
double RodGaugeCtrl::getEpipolarRMSAfter() const { return rms(*_epiAfter); }
double RodGaugeCtrl::getMetricRMSBefore() const { return rms(*_metricBefore); }
double RodGaugeCtrl::getMetricRMSAfter() const { return rms(*_metricAfter); }

unsigned int RodGaugeCtrl::getNbMetricEquations() const
{
    return countNbObsByStatus(*_obs, ScaleBarObs::Inlier);
}

unsigned int RodGaugeCtrl::getNbEpipolarEquations() const
{
    // Each inlier has two points seen in two images, hence four epipolar equations against one
    // metric: 25 inliers give 100 and 25.
    return 4 * getNbMetricEquations();
}

void RodGaugeCtrl::getEpipolarObsColl(std::vector<Vector>& list0,
                                      std::vector<Vector>& list1) const
{
    for (const auto& entry : *_obs)
        for (const auto& o : entry.second) {
            if (o->getObsStatus() != ScaleBarObs::Inlier) continue;
            list0.push_back(o->getUnDistPt2D0Img0());
            list0.push_back(o->getUnDistPt2D1Img0());
            list1.push_back(o->getUnDistPt2D0Img1());
            list1.push_back(o->getUnDistPt2D1Img1());
        }
}

bool RodGaugeCtrl::estimRigidTx()
{
    if (!_camParamsSet) RODGAUGE_THROW("Set camera parameters before use");
    info("Starting ScaleBar Calibration\n");
    // getEpipolarObsColl reads the undistorted points, so they must be computed before the first
    // step.
    unDistObs(*_cam0, *_cam1, *_obs);
    // The order is fixed by the data: the robust step marks outliers and gives a starting matrix,
    // the refinement turns it into a transform, the norm step scales its translation, and the last
    // step minimises from there. The first step to fail sets its own flag and ends the run.
    const struct {
        const char* name;
        bool (RodGaugeCtrl::*step)();
        ResultFlag failure;
    } steps[] = {
        {"Robust Fundamental matrix estimation", &RodGaugeCtrl::computeRobustMFundamental,
         RobustFMFailed},
        {"Non linear Fundamental matrix estimation", &RodGaugeCtrl::computeNonLinearMFundamental,
         NonLinearFMFailed},
        {"Robust Tx Norm estimation", &RodGaugeCtrl::computeTxNorm, TxNormFailed},
        {"Non linear RigidTx estimation", &RodGaugeCtrl::nonLinearSolve, NonLinearTxFailed},
    };
    for (const auto& s : steps) {
        info(s.name);
        if (!(this->*s.step)()) {
            _resultFlag = s.failure;
            warn(std::string(s.name) + " Failed");
            return false;
        }
    }
    info("ScaleBar Calibration Successful");
    _resultFlag = EstimSucceeded;
    return true;
}

bool RodGaugeCtrl::computeRobustMFundamental()
{
    std::vector<Vector> list0, list1;
    getEpipolarObsColl(list0, list1);
    _lmFund->setObsColl(list0, list1);
    LMedS lmeds;
    lmeds.setEstimator(_lmFund.get());
    if (!lmeds.robustEstimation()) return false;
    // k follows the order in which getEpipolarObsColl filled the lists, two entries per inlier:
    // the third inlier owns entries 4 and 5. One bad entry rejects the whole observation. k must
    // not advance for observations that were already skipped, or the entries would be charged to
    // the wrong ones.
    unsigned int k = 0;
    for (auto& entry : *_obs)
        for (auto& o : entry.second) {
            if (o->getObsStatus() != ScaleBarObs::Inlier) continue;
            if (lmeds.isOutlier(k) || lmeds.isOutlier(k + 1))
                o->setObsStatus(ScaleBarObs::FMOutlier);
            k += 2;
        }
    return true;
}

bool RodGaugeCtrl::computeNonLinearMFundamental()
{
    std::vector<Vector> list0, list1;
    getEpipolarObsColl(list0, list1);
    _nlmFund->setObsColl(list0, list1);
    // The refinement starts from the robust estimate, so computeRobustMFundamental must have run
    // on the same _lmFund.
    _nlmFund->setInitParams(_lmFund->getEstimParams());
    if (!_nlmFund->estim()) return false;
    return _nlmFund->getRigidTx(*_cam0, *_cam1, *_rigidTx);
}

bool RodGaugeCtrl::computeTxNorm()
{
    info("RigidTx norm estimation");
    const Vector t = sixValues(*_rigidTx);
    double scaleSum = 0.0;
    unsigned int groups = 0;
    for (auto& entry : *_obs) {
        std::vector<double> measured, real;
        std::vector<ScaleBarObs*> suppliers;
        for (auto& o : entry.second) {
            // Runs before the metric status and 3D points are read, with the translation not yet
            // scaled; comparing these lengths with the known ones yields the missing factor.
            o->computeMetricResiduals(*_cam0, *_cam1, t);
            if (o->getObsStatus() != ScaleBarObs::Inlier ||
                o->getMetricStatus() != ScaleBarObs::Done)
                continue;
            measured.push_back((o->getPt3D0() - o->getPt3D1()).length());
            real.push_back(o->getRealDist());
            suppliers.push_back(o.get());
        }
        if (measured.empty()) continue;
        LScaleDist scale;
        scale.setDistColl(measured, real);
        LMedS lmeds;
        lmeds.setEstimator(&scale);
        // A failure here leaves the translation unscaled, but outlier marks already set on earlier
        // groups remain.
        if (!lmeds.robustEstimation()) return false;
        scaleSum += scale.getScale();
        for (unsigned int k = 0; k < suppliers.size(); ++k)
            if (lmeds.isOutlier(k)) suppliers[k]->setObsStatus(ScaleBarObs::TxOutlier);
        ++groups;
    }
    if (groups == 0) return false;
    // Groups count equally, whatever their number of observations: scales of 1198 and 1202
    // multiply the translation by 1200. The check above keeps the divisor from being zero.
    _rigidTx->setVectorPos(_rigidTx->getVectorPos() * (scaleSum / groups));
    return true;
}

bool RodGaugeCtrl::nonLinearSolve()
{
    info("Entering minimisation proccess");
    const Vector t = sixValues(*_rigidTx);
    Vector init(10);
    for (int i = 0; i < 6; ++i) init[i] = t[i];
    init[6] = (*_cam0)[2];
    init[7] = (*_cam0)[3];
    init[8] = (*_cam1)[2];
    init[9] = (*_cam1)[3];
    _costFun->init(*_cam0, *_cam1, _obs.get());
    _costFun->setBoolEstimOpticalCenters(_estimOpticalCenters);
    _solver->setCostFun(_costFun.get());
    // With fixed optical centres only the six transform values are unknowns; otherwise the four
    // centre coordinates follow them.
    _solver->setInitVecSol(_estimOpticalCenters ? init : init(0u, 6u));
    // The residuals before must be taken from the starting values, and always from the full
    // ten-value vector, even when the solver gets six.
    _costFun->getEpipolarResiduals(init, *_epiBefore);
    _costFun->getMetricResiduals(init, *_metricBefore);
    _solver->solve();
    const Vector s = _solver->getVecSol();
    Vector angles(3);
    for (int i = 0; i < 3; ++i) angles[i] = s[i];
    _rigidTx->setMatrixRot(Euler(angles));
    _rigidTx->setVectorPos(s(3u, 3u));
    // The solution has entries 6 to 9 only when the centres were unknowns. They overwrite the
    // stored cameras, so another run starts from them.
    if (_estimOpticalCenters) {
        (*_cam0)[2] = s[6];
        (*_cam0)[3] = s[7];
        (*_cam1)[2] = s[8];
        (*_cam1)[3] = s[9];
    }
    // The covariance is scaled by the squared value: 0.5 multiplies it by 0.25.
    _seuw = _solver->getSEUWAfter();
    *_cov = _solver->getCov() * (_seuw * _seuw);
    // Rebuilt to ten values, since the solution may have six; the centres come from the cameras,
    // which are up to date by now.
    Vector after(10);
    for (int i = 0; i < 6; ++i) after[i] = s[i];
    after[6] = (*_cam0)[2];
    after[7] = (*_cam0)[3];
    after[8] = (*_cam1)[2];
    after[9] = (*_cam1)[3];
    _costFun->getEpipolarResiduals(after, *_epiAfter);
    _costFun->getMetricResiduals(after, *_metricAfter);
    return true;
}

}  // namespace sbc
