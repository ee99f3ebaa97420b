/*
 * Drives a calibration session from images to a stereo transform. After init sets the cameras and
 * initEval3D the approximate transform, each pose goes through target detection, pairing with
 * sub-pixel refinement, and a 3D plausibility check, and the accepted observations are handed to
 * the controller, which does the estimation. The localizers, the pairing and the controller share
 * camera data held here, so replacing one of them means configuring it again. _state guards the
 * order of calls: 0 refuses pairing, 1 allows it, and 2 also opens the results.
 */
#include "scalebar/RodGaugeServer.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <iomanip>
#include <mutex>
#include <sstream>

#include "library/processing/math/Euler.h"
#include "platform/lensmodel/DistoCorrection.h"
#include "scalebar/CalibReport.h"
#include "scalebar/RodGaugeCtrl.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/ScaleBarObs.h"
#include "scalebar/ScaleBarPairing.h"
#include "targets/detection/AlsmSPD.h"
#include "targets/detection/Target.h"
#include "targets/detection/TargetFilter.h"
#include "vision/drawing/TargetPattern.h"
#include "vision/sightkit/EpipolarGeometry.h"

namespace sbc {

namespace {

void rodGaugeServerInfo(const std::string& message)
{
    LOG4CPLUS_INFO(g_rodGaugeLogger, message);
}

void error(const std::string& message)
{
    LOG4CPLUS_ERROR(g_rodGaugeLogger, message);
}

// The pattern of the ALSM detector, made once per process on first use and
// only read afterwards.
IKernel* alsmPattern()
{
    // The static keeps ownership for the life of the process, so both localizers can be given the
    // same raw pointer.
    static std::once_flag once;
    static std::unique_ptr<IKernel> kernel;
    std::call_once(once, [] { kernel.reset(drw::getCircularTargetPattern(17, 2.5f, 5.0)); });
    return kernel.get();
}

Vector pt2DVector(const Pt2D& p)
{
    Vector v(2);
    v[0] = p.u;
    v[1] = p.v;
    return v;
}

// Index of the first target whose undistorted position equals p.
int findTarget(const std::vector<Tgt2D>& targets, const Vector& p)
{
    // The match is an exact comparison of doubles, without tolerance, so p must be an unmodified
    // copy of a target's undistorted position.
    for (size_t i = 0; i < targets.size(); ++i)
        if (pt2DVector(targets[i].getUndistoPos()) == p) return static_cast<int>(i);
    return -1;
}

}  // namespace

RodGaugeServer::RodGaugeServer()
    : _estimRigidTx(6),
      _usedScaleBars(new std::set<const ScaleBar*>),
      _sbPairing(new ScaleBarPairing),
      _calibCtrl(new RodGaugeCtrl)
{
    _sbPairing->setDistLineError(2.5);
    initTargetLocalizer();
}

RodGaugeServer::~RodGaugeServer() = default;

void RodGaugeServer::initTargetLocalizer()
{
    for (Tgt2DLocalizer& loc : _tgtLoc) {
        loc.setIntensityThreshold(_binLabelIntensityThreshold);
        loc.setAspectRatio(0.6);
        loc.setBlackWhiteRatio(0.4);
        loc.setAreaThreshold(4, 300);
        loc.setNbMaxBlobs(_nbBlobsMaxPerImage);
    }
    // Has an effect only if _spMode is not already GaussSubPixel, which is why init and clearAll
    // set NoSubPixel before coming here.
    setSubPixelDetector(tgt::GaussSubPixel);
}

void RodGaugeServer::setNbBlobsMaxPerImage(unsigned int nb)
{
    _nbBlobsMaxPerImage = nb;
    for (Tgt2DLocalizer& loc : _tgtLoc) loc.setNbMaxBlobs(nb);
}

void RodGaugeServer::setDistoCorrection(const smd::DistoCorrection* disto)
{
    // Null is refused, so a correction once set can be replaced but not removed here. The object
    // is not owned and must outlive its use by init and findScaleBar; the camera parameters take
    // it into account at the next init.
    if (!disto) RODGAUGE_THROW("invalid disto correction pointer in function 'setDistoCorrection'");
    _distoCorrection = disto;
}

void RodGaugeServer::setBinLabelIntensityThreshold(double threshold)
{
    // Written as a negation so that NaN is refused as well.
    if (!(threshold > 0.0)) RODGAUGE_THROW("bin label intensity threshold must be greater than 0");
    // Stored as well as passed on, because initTargetLocalizer applies the stored value again on
    // each reset.
    _binLabelIntensityThreshold = threshold;
    for (Tgt2DLocalizer& loc : _tgtLoc) loc.setIntensityThreshold(threshold);
}

void RodGaugeServer::setSubPixelDetector(tgt::SubPixelMode mode)
{
    // Nothing is applied again for the current mode. Code that needs the settings rewritten must
    // first put _spMode to NoSubPixel.
    if (mode == _spMode) return;
    // A bad mode is refused before it is recorded, so that every such call raises.
    if (mode < tgt::GaussSubPixel || mode > tgt::TanhDistSubPixel)
        RODGAUGE_THROW("Invalid subpixel detector type");
    _spMode = mode;
    for (Tgt2DLocalizer& loc : _tgtLoc) {
        loc.setSubPixelMode(mode);
        if (mode == tgt::GaussSubPixel) {
            loc.setBlurringFactor(1.2);
            loc.setRMSThreshold(40.0);
            loc.setStdThreshold(0.1);
        } else if (mode == tgt::AlsmSubPixel) {
            loc.setBlurringFactor(3.0);
            loc.setRMSThreshold(40.0);
            loc.setStdThreshold(0.1);
            // The mode must be set before this, as the cast looks at the detector then in place; a
            // detector of another type gives null and gets no pattern.
            auto* alsm = dynamic_cast<tgt::AlsmSPD*>(loc.getSubPixelDetector());
            if (alsm) alsm->setPattern(alsmPattern(), 5.0, 0.0, 255.0);
        }
    }
}

void RodGaugeServer::setTemperatureCorrection(boost::shared_ptr<ttool::CorrectTemperatureUV> c0,
                                              boost::shared_ptr<ttool::CorrectTemperatureUV> c1)
{
    // The correctors are kept here for the status report and also given to the localizers, which
    // apply them; both copies have to change together.
    _tempCorr0 = c0;
    _tempCorr1 = c1;
    _tgtLoc[0].setTemperatureCorrector(c0);
    _tgtLoc[1].setTemperatureCorrector(c1);
}

void RodGaugeServer::setResidualCorrection(boost::shared_ptr<rc::ResidualCorrection> c0,
                                           boost::shared_ptr<rc::ResidualCorrection> c1)
{
    _resCorr0 = c0;
    _resCorr1 = c1;
    _tgtLoc[0].setResidualCorrector(c0);
    _tgtLoc[1].setResidualCorrector(c1);
}

void RodGaugeServer::init(const Vector& cam0, const Vector& cam1)
{
    rodGaugeServerInfo("Initializing scaleBar calibration algorithm");
    clearAll();
    // Unlike clearAll, init does not restore the earlier mode: it ends with GaussSubPixel, so
    // another choice must be made after init.
    _spMode = tgt::NoSubPixel;
    _estimRigidTx = Vector(6);
    _usedScaleBars.reset(new std::set<const ScaleBar*>);
    _sbPairing.reset(new ScaleBarPairing);
    _calibCtrl.reset(new RodGaugeCtrl);
    _state = 0;
    _volumeLimits = false;
    // The pairing was just replaced, so the tolerance set in the constructor has to be set again.
    _sbPairing->setDistLineError(2.5);
    initTargetLocalizer();
    _tgtLoc[0].setCamParams(cam0);
    _tgtLoc[1].setCamParams(cam1);
    // With a defined correction, the optical centres are passed to it first and the working
    // parameters are then read back from it. Those, and not the arguments, go to the controller
    // and the 3D checks.
    if (_distoCorrection && _distoCorrection->isParamDefined()) {
        _distoCorrection->setCuAndCv(cam0[2], cam0[3], 0);
        _distoCorrection->setCuAndCv(cam1[2], cam1[3], 1);
        _camParams0 = _distoCorrection->getCam0Params();
        _camParams1 = _distoCorrection->getCam1Params();
    } else {
        _camParams0 = cam0;
        _camParams1 = cam1;
    }
    _calibCtrl->setCamParams(_camParams0, _camParams1);
    {
        std::ostringstream os;
        os << "Parameters for camera 0 : " << _camParams0 << "\n";
        rodGaugeServerInfo(os.str());
    }
    {
        std::ostringstream os;
        os << "Parameters for camera 1 : " << _camParams1 << "\n";
        rodGaugeServerInfo(os.str());
    }
    initComputeData();
    _sbPairing->setCamParams(cam0, cam1);
}

void RodGaugeServer::initEval3D(const Vector& stereoParams, double zMin, double zMax,
                                bool useLimits)
{
    // Checked before anything is stored, so a refused call keeps the previous set-up.
    if (stereoParams.size() != 6) RODGAUGE_THROW_ERROR("Bad StereoParams vector size !");
    _stereoParams = stereoParams;
    // Same transform as _stereoParams in matrix form: filter3DScaleBar uses this one for the
    // fundamental matrix and the vector for triangulation, so the two must change together.
    _rigidTx = MatrixTH(stereoParams[0], stereoParams[1], stereoParams[2], stereoParams[3],
                        stereoParams[4], stereoParams[5]);
    _zMin = zMin;
    _zMax = zMax;
    _volumeLimits = useLimits;
    {
        std::ostringstream os;
        os << "Parameters for RigidTx : " << _stereoParams << "\n";
        rodGaugeServerInfo(os.str());
    }
    {
        std::ostringstream os;
        os << "Parameters for 3D limits : from " << zMin << " to " << zMax << "\n";
        rodGaugeServerInfo(os.str());
    }
    // init replaces the pairing and switches the depth limits off, so this method has to be called
    // after it, and again after each new init.
    _sbPairing->setCam0ToCam1RigidTx(stereoParams);
}

void RodGaugeServer::clearAll()
{
    _calibCtrl->clearAll();
    _usedScaleBars->clear();
    _sbPairing.reset(new ScaleBarPairing);
    // The mode is saved and reset so that the localizers are fully configured again, then
    // restored. If it was GaussSubPixel, the second call returns at once because the default
    // already set it.
    const tgt::SubPixelMode mode = _spMode;
    _spMode = tgt::NoSubPixel;
    initTargetLocalizer();
    if (mode != tgt::NoSubPixel) setSubPixelDetector(mode);
    _state = 1;
}

void RodGaugeServer::initComputeData()
{
    // Starts a new collection with the same cameras, pairing and detection settings; leaving state
    // 2 makes the result getters throw again.
    _calibCtrl->clearAllObs();
    _usedScaleBars->clear();
    _state = 1;
}

void RodGaugeServer::findTargets(IImage* image, unsigned char camera, std::vector<Tgt2D>& targets,
                                 bool& dazzled, tgt::TargetFilter* filter)
{
    Tgt2DLocalizer& loc = _tgtLoc[camera == 0 ? 0 : 1];
    loc.setImage(image);
    loc.doRoughDetection(targets);
    dazzled = loc.isDazzled();
    // findScaleBar repeats these four corrections in the same order after refining a target, so a
    // change here belongs there too.
    for (Tgt2D& t : targets) {
        loc.doTemperatureCompensation(t);
        loc.doWarpMesh(t);
        loc.undisto(t);
        loc.toUnit(t);
    }
    if (!filter) return;
    std::vector<tgt::Target> list(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        list[i].setIdentity(std::to_string(i));
        const Pt2D& p = targets[i].getResCorPos();
        list[i].setMainFeature(Ipp::Point<double>(p.u, p.v));
    }
    filter->filter(list);
    std::vector<unsigned int> removed;
    filter->getFilteredTgtIdxColl(removed);
    // Sorted, without duplicates and erased from the highest index down, so that no removal shifts
    // an index still to come: 4, 1, 4 becomes 1, 4, and target 4 goes before target 1. Lowest
    // first, index 4 would hit the former target 5.
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        if (*it < targets.size()) targets.erase(targets.begin() + *it);
}

bool RodGaugeServer::findScaleBar(const ScaleBar* scaleBar, const std::string& poseId,
                                  std::vector<Tgt2D>& targets0, std::vector<Tgt2D>& targets1,
                                  std::vector<std::string>& ids0, std::vector<std::string>& ids1,
                                  ObsVect& observations)
{
    if (_state == 0) RODGAUGE_THROW("Set camera parameters before use");
    // The caller sizes the id vectors to match the targets; ids are written by target index and
    // are blank for targets not on the bar.
    if (ids0.size() != targets0.size() || ids1.size() != targets1.size())
        RODGAUGE_THROW("Invalid valid target id vector size");
    _sbPairing->setScaleBar(scaleBar);
    const bool found = _sbPairing->findScaleBar(targets0, targets1);
    std::fill(ids0.begin(), ids0.end(), std::string());
    std::fill(ids1.begin(), ids1.end(), std::string());
    if (!found) return false;
    // The set keeps the raw pointer and is handed to the status report, so the bar must live at
    // least until the set is cleared.
    _usedScaleBars->insert(scaleBar);
    observations = _sbPairing->getScaleBarObs();
    bool refined = true;
    for (const auto& obs : observations) {
        obs->setPoseId(poseId);
        const ScaleBarPairId& id = obs->getScaleBarPairId();
        const int i00 = findTarget(targets0, obs->getPt2D0Img0());
        const int i10 = findTarget(targets0, obs->getPt2D1Img0());
        const int i01 = findTarget(targets1, obs->getPt2D0Img1());
        const int i11 = findTarget(targets1, obs->getPt2D1Img1());
        // One unmatched point, or one failed refinement below, makes the whole call return false.
        // The loop still goes on, and observations stays filled, so the return value must be
        // checked before using it.
        if (i00 < 0 || i10 < 0 || i01 < 0 || i11 < 0) {
            refined = false;
            continue;
        }
        ids0[i00] = id._ptId0;
        ids0[i10] = id._ptId1;
        ids1[i01] = id._ptId0;
        ids1[i11] = id._ptId1;
        Tgt2D* t[4] = {&targets0[i00], &targets0[i10], &targets1[i01], &targets1[i11]};
        // Entries 0 and 1 belong to camera 0, 2 and 3 to camera 1, in the order set2DPoints
        // receives them. Refinement moves the raw position, so the corrections that depend on it
        // are run again.
        for (int k = 0; k < 4; ++k) {
            Tgt2DLocalizer& loc = _tgtLoc[k < 2 ? 0 : 1];
            if (loc.doSubPixelLocalization(*t[k])) {
                loc.doTemperatureCompensation(*t[k]);
                loc.doWarpMesh(*t[k]);
                loc.undisto(*t[k]);
                loc.toUnit(*t[k]);
            } else {
                refined = false;
            }
        }
        obs->set2DPoints(pt2DVector(t[0]->getResCorPos()), pt2DVector(t[1]->getResCorPos()),
                         pt2DVector(t[2]->getResCorPos()), pt2DVector(t[3]->getResCorPos()));
        // The 2D points were just replaced, so the undistorted ones are computed again from them.
        obs->computeUnDistPts(_camParams0, _camParams1, _stereoParams, _distoCorrection);
    }
    if (!refined) {
        std::fill(ids0.begin(), ids0.end(), std::string());
        std::fill(ids1.begin(), ids1.end(), std::string());
        return false;
    }
    return true;
}

bool RodGaugeServer::filter3DScaleBar(ObsVect& observations)
{
    bool ok = !observations.empty();
    if (!ok) return false;
    Matrix fund(3, 3);
    // Depends only on the cameras and the transform from initEval3D, so one matrix serves all
    // observations of the call.
    vis::rigidTxToMatFund(_camParams0, _camParams1, _rigidTx, fund);
    const Matrix fundT = fund.transpose();
    for (const auto& obs : observations) {
        // The first bad observation ends the check and rejects the whole set; those after it are
        // not triangulated or given residuals.
        if (!ok) break;
        obs->setBoolUnDistPtsComputed();
        obs->triangul(_camParams0, _camParams1, _stereoParams);
        if (obs->getPt3DStatus() != ScaleBarObs::Done) {
            error("SB not triangulated");
            ok = false;
            continue;
        }
        obs->computeMetricResiduals(_camParams0, _camParams1, _stereoParams);
        obs->computeEpipolarResiduals(fund, fundT);
        if (obs->getMetricStatus() != ScaleBarObs::Done ||
            obs->getEpipolarStatus() != ScaleBarObs::Done) {
            error("Bad Epipolar or Metric status");
            ok = false;
            continue;
        }
        // Both ends of the bar must lie within the limits, bounds included: with 500 to 2000,
        // depths 500 and 2000 pass, while 500 and 2001 fail.
        if (_volumeLimits) {
            const double z0 = obs->getPt3D0()[2], z1 = obs->getPt3D1()[2];
            if (z0 < _zMin || z0 > _zMax || z1 < _zMin || z1 > _zMax) {
                std::ostringstream os;
                os << "Bad SB position Z " << z0 << " " << z1;
                error(os.str());
                ok = false;
            }
        }
    }
    return ok;
}

void RodGaugeServer::addScaleBarObs(const ObsVect& observations)
{
    // The controller shares these objects, so outlier marks made during estimation also show in
    // the caller's observations.
    for (const auto& obs : observations) _calibCtrl->addScaleBarObs(obs);
}

bool RodGaugeServer::estimRigidTx()
{
    const bool ok = _calibCtrl->estimRigidTx();
    if (ok) {
        const MatrixTH& tx = _calibCtrl->getEstimRigidTx();
        const Euler e = tx.getEuler();
        const Vector t = tx.getVectorPos();
        _estimRigidTx[0] = e.getRoulis();
        _estimRigidTx[1] = e.getTangage();
        _estimRigidTx[2] = e.getLacet();
        for (int i = 0; i < 3; ++i) _estimRigidTx[3 + i] = t[i];
        _state = 2;
    }
    // Both reports are written after a failed estimation too, but not when the controller throws,
    // as it does without camera parameters.
    logData();
    logCalibStatus();
    return ok;
}

void RodGaugeServer::checkEstimated() const
{
    if (_state != 2) RODGAUGE_THROW("Call estimRigidTx before use");
}

const Vector& RodGaugeServer::getEstimRigidTx() const
{
    checkEstimated();
    return _estimRigidTx;
}

const Vector& RodGaugeServer::getEstimCamParams0() const
{
    checkEstimated();
    // The controller makes its own check and also throws when the optical centres were not part of
    // the estimation.
    return _calibCtrl->getEstimCamParams0();
}

const Vector& RodGaugeServer::getEstimCamParams1() const
{
    checkEstimated();
    return _calibCtrl->getEstimCamParams1();
}

void RodGaugeServer::logData() const
{
    logCalibData(*_calibCtrl);
}

void RodGaugeServer::logCalibStatus() const
{
    // Apart from the shared correctors, the struct holds plain pointers into this object and is
    // meant only for the call below.
    CalibStatusInputs in;
    in.ctrl = _calibCtrl.get();
    in.usedScaleBars = _usedScaleBars.get();
    in.camParams0 = &_camParams0;
    in.camParams1 = &_camParams1;
    in.stereoParams = &_stereoParams;
    in.tgtLoc0 = &_tgtLoc[0];
    in.subPixelMode = _spMode;
    in.tempCorr0 = _tempCorr0;
    in.tempCorr1 = _tempCorr1;
    in.resCorr0 = _resCorr0;
    in.resCorr1 = _resCorr1;
    // The sbc:: is needed: a plain name would resolve to this member function, which takes no
    // argument.
    sbc::logCalibStatus(in);
}

}  // namespace sbc
