/*
 * Holds the configuration side of a two-camera detector and passes settings, camera data and
 * sensor data on to the correction objects. The constructor creates one temperature and one
 * residual correction per camera and a single stereo correction, which the setters then fill and
 * the accessors share with their callers. The exposure regulators are references to the caller's
 * objects, so resetting the shutters here changes them for their owner too. Several virtual
 * operations do nothing here but trace, and setCamData goes through two of the virtual ones, so an
 * override also sees the data of a camera being set.
 */
#include "detection/DetectionFrame.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/make_shared.hpp>
#include <sstream>

#include "acquisition/grabmaster/GrabParams.h"
#include "correction/residual_mesh/ResidualCorrection.h"
#include "correction/temperature/CorrectTemperatureUV.h"
#include "correction/temperature/CorrectTemperatureXYZ.h"
#include "detection/AnalyzerLogger.h"
#include "detection/CameraAdaptation.h"
#include "detection/VolumeChecker.h"
#include "library/processing/math/Vector.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/RBEditSettings.h"
#include "targets/detection/TargetFilter.h"

namespace {

// Copies count values starting at first, or the whole array by default. The caller must keep first
// + count within N, since the copy reads through a raw pointer.
template <std::size_t N>
Vector dfVector(const boost::array<double, N>& values, std::size_t first = 0, std::size_t count = N)
{
    Vector v(static_cast<int>(count));
    const double* from = values.data() + first;
    for (std::size_t i = 0; i < count; ++i) v[static_cast<int>(i)] = from[i];
    return v;
}

}  // namespace

DetectionFrame::DetectionFrame(VolumeChecker& volumeChecker, CameraAdaptation& camAdaptation0,
                               CameraAdaptation& camAdaptation1, bool multiThread)
    : _volumeChecker(volumeChecker),
      _camAdaptation0(camAdaptation0),
      _camAdaptation1(camAdaptation1),
      _bMultiThread(multiThread)
{
    ANALYZER_TRACE("DetectionFrame::DetectionFrame(...,multiThread= " << multiThread << ")");
    // The target filters in _tf are not created here, so their pointers start out null.
    for (int c = 0; c < 2; ++c) {
        _tcUV[c] = boost::make_shared<ttool::CorrectTemperatureUV>();
        _rc[c] = boost::make_shared<rc::ResidualCorrection>();
    }
    _tcXYZ = boost::make_shared<ttool::CorrectTemperatureXYZ>();
}

DetectionFrame::~DetectionFrame() = default;

void DetectionFrame::checkCamIdx(CamIdx camId)
{
    if (camId != CamIdx0 && camId != CamIdx1) ANALYZER_THROW("Bad CamIdx");
}

std::bitset<4> DetectionFrame::rbStatusOf(const std::string& rbId) const
{
    // Uses find rather than operator[], which would insert an entry and is not available on a
    // const map.
    const auto found = _rbStatus.find(rbId);
    return found == _rbStatus.end() ? std::bitset<4>() : found->second;
}

// Hands out a modifiable regulator from a const method, which works because the members are
// references. It tests the index itself instead of calling checkCamIdx, so that its message can
// carry the bad value.
CameraAdaptation& DetectionFrame::getCameraParamsAdjust(CamIdx camId) const
{
    ANALYZER_TRACE("DetectionFrame::getCameraParamsAdjust(" << camId << ")");
    if (camId != CamIdx0 && camId != CamIdx1) {
        std::ostringstream m;
        m << "DetectionFrame::getCameraParamsAdjust Bad CamIdx " << camId;
        ANALYZER_THROW(m.str());
    }
    return camId == CamIdx0 ? _camAdaptation0 : _camAdaptation1;
}

void DetectionFrame::setParams(RBEditSettings& settings)
{
    ANALYZER_TRACE("DetectionFrame::setParams(RBEditSettings)");
    _dConfusedTargetsThreshold = settings._dConfusedTargetsThreshold;
}

void DetectionFrame::setParams(Detector3DSettings&)
{
    ANALYZER_TRACE("DetectionFrame::setParams(Detector3DSettings)");
}

void DetectionFrame::setParams(Detector2DSettings& settings)
{
    ANALYZER_TRACE("DetectionFrame::setParams(Detector2DSettings)");
    // One setting drives both cameras, which keeps their flags equal as rcEnabled requires.
    rcEnable(settings._bCorrectResiduals);
}

void DetectionFrame::setParams(CameraProcessingSettings& settings)
{
    ANALYZER_TRACE("DetectionFrame::setParams(CameraProcessingSettings)");
    // Only stores the choice, which regulateShutter reports; the regulators themselves are not
    // touched.
    _bRegulateShutter = settings._bAdaptativeShutter;
}

void DetectionFrame::setMaxTargetAngle(const unsigned short& degrees)
{
    ANALYZER_TRACE("DetectionFrame::setMaxTargetAngle(" << degrees << ")");
}

void DetectionFrame::setCamData(CamIdx camId, const CamData& data)
{
    ANALYZER_TRACE("DetectionFrame::setCamData(camId= " << camId << ",...)");
    // Checked before anything is written, so a bad index leaves all the corrections as they were.
    checkCamIdx(camId);
    const CamData::Params corr = data.getUserROICamCorr();
    // The 15 correction values are split in two: indices 0 to 9 become the camera parameters and
    // 10 to 14 the inverse ones.
    const Vector camParams = dfVector(corr, 0, 10);
    const Vector invParams = dfVector(corr, 10, 5);
    tcDefine(camId, data.getCCDTemperatureCorr());
    const VideoCamCfg cfg = data.getVideoCfg();
    const double x0 = cfg.getROIXStart(), y0 = cfg.getROIYStart();
    // The same image origin goes to all three corrections of this camera. If one were left out, it
    // would work with an outdated origin after a change of the region.
    _tcUV[camId]->setROIOrigin(x0, y0);
    // The stereo correction serves both cameras and tells them apart by the names "0" and "1", not
    // by an array index.
    const std::string name = camId == CamIdx0 ? "0" : "1";
    _tcXYZ->setROIOrigin(name, x0, y0);
    _tcXYZ->setCameraParams(name, camParams, invParams);
    _rc[camId]->setROIOrigin(x0, y0);
    f2dDefine(camId, data.getROIFilter());
}

void DetectionFrame::setSensor(const SensorDesc& sensor)
{
    ANALYZER_TRACE("DetectionFrame::setSensor(...)");
    Vector model = dfVector(sensor.getTemperature3DModel());
    // Tested before the two temperatures are written in, since they would give an empty model a
    // length. A model of length 0 is not applied and the one set earlier stays; the stereo
    // parameters are set in either case.
    if (model.length() > 0) {
        model[0] = sensor.getUserTxCamTemperature(CamIdx0);
        model[1] = sensor.getUserTxCamTemperature(CamIdx1);
        _tcXYZ->setModelParams(model);
    }
    _tcXYZ->setStereoParams(dfVector(sensor.getUserTx()));
}

void DetectionFrame::checkData(const SensorDesc& sensor)
{
    ANALYZER_TRACE("DetectionFrame::checkData(...)");
    for (CamIdx c : {CamIdx0, CamIdx1}) {
        // A camera without residual parameters has nothing to compare and is passed over.
        if (!_rc[c]->areParamsDefined()) continue;
        const SensorDesc::GuidPair guid = sensor.getCamGuid(c);
        if (!_rc[c]->checkCamGuids(guid.get<0>(), guid.get<1>())) {
            // A mismatch drops this camera's parameters and is logged, not thrown, so the other
            // camera is still checked. checkResiduals will then report the gap if both corrections
            // are enabled.
            _rc[c]->cleanParams();
            LOG4CPLUS_ERROR(g_analyzerLogger,
                            "Residual Files for Camera " << c << " not consistent with sensor !");
        }
    }
}

void DetectionFrame::tcEnable(bool on)
{
    // Switches the two image corrections and the stereo one together. Enabling a single camera
    // through getTC would make tcEnabled throw.
    ANALYZER_TRACE("DetectionFrame::tcEnable(" << on << ")");
    _tcUV[0]->enable(on);
    _tcUV[1]->enable(on);
    _tcXYZ->enable(on);
}

bool DetectionFrame::tcEnabled() const
{
    ANALYZER_TRACE("DetectionFrame::tcEnabled()");
    // Compares the two cameras only; the flag of the stereo correction is not looked at.
    if (_tcUV[0]->isEnabled() != _tcUV[1]->isEnabled())
        ANALYZER_THROW("Imcompatibility between Temp Comp flags");
    return _tcUV[0]->isEnabled();
}

void DetectionFrame::tcDefine(CamIdx camId, boost::array<double, 10> model)
{
    ANALYZER_TRACE("DetectionFrame::tcDefine(camId= " << camId << ",...)");
    checkCamIdx(camId);
    _tcUV[camId]->setParams(dfVector(model));
}

void DetectionFrame::rcEnable(bool on)
{
    ANALYZER_TRACE("DetectionFrame::rcEnable(" << on << ")");
    _rc[0]->enable(on);
    _rc[1]->enable(on);
}

bool DetectionFrame::rcEnabled() const
{
    ANALYZER_TRACE("DetectionFrame::rcEnabled()");
    // One answer is given for both cameras, so differing flags are refused rather than reported as
    // either value.
    if (_rc[0]->isEnabled() != _rc[1]->isEnabled())
        ANALYZER_THROW("Imcompatibility between Residual Comp flags");
    return _rc[0]->isEnabled();
}

void DetectionFrame::rcClean()
{
    ANALYZER_TRACE("DetectionFrame::rcClean()");
    _rc[0]->cleanParams();
    _rc[1]->cleanParams();
}

void DetectionFrame::rcDefine(CamIdx camId)
{
    ANALYZER_TRACE("DetectionFrame::rcDefine(" << camId << ")");
}

void DetectionFrame::f2dDefine(CamIdx camId, boost::array<double, 5>)
{
    ANALYZER_TRACE("DetectionFrame::f2dDefine(" << camId << ",...)");
}

void DetectionFrame::initAllIsSet()
{
    ANALYZER_TRACE("DetectionFrame::initAllIsSet()");
}

const CameraAdaptation& DetectionFrame::getCamAdapt(CamIdx camId) const
{
    ANALYZER_TRACE("DetectionFrame::getCamAdapt(" << camId << ")");
    checkCamIdx(camId);
    // The read-only counterpart of getCameraParamsAdjust, returning the same regulator.
    return camId == CamIdx0 ? _camAdaptation0 : _camAdaptation1;
}

boost::shared_ptr<ttool::CorrectTemperatureUV> DetectionFrame::getTC(CamIdx camId) const
{
    ANALYZER_TRACE("DetectionFrame::getTC(" << camId << ")");
    checkCamIdx(camId);
    return _tcUV[camId];
}

boost::shared_ptr<rc::ResidualCorrection> DetectionFrame::getRC(CamIdx camId) const
{
    ANALYZER_TRACE("DetectionFrame::getRC(" << camId << ")");
    checkCamIdx(camId);
    return _rc[camId];
}

boost::shared_ptr<tgt::TargetFilter> DetectionFrame::getTF(CamIdx camId) const
{
    ANALYZER_TRACE("DetectionFrame::getTF(" << camId << ")");
    checkCamIdx(camId);
    // The pointer is shared and may be null as long as no filter has been assigned for this
    // camera.
    return _tf[camId];
}

void DetectionFrame::setSearchList(TargetSearchList targets)
{
    ANALYZER_TRACE("DetectionFrame::setSearchList(vTargets)");
    // The map was taken by value, so it can be moved in; it replaces the former list instead of
    // adding to it.
    _tgtSearchList = std::move(targets);
}

void DetectionFrame::clearRbSearchList()
{
    ANALYZER_TRACE("DetectionFrame::clearRbSearchList()");
}

void DetectionFrame::clearTgtSearchList()
{
    ANALYZER_TRACE("DetectionFrame::clearTgtSearchList()");
    _tgtSearchList.clear();
}

const DetectionFrame::DetectedTargets& DetectionFrame::getDetectedTargets() const
{
    ANALYZER_TRACE("DetectionFrame::getDetectedTargets()");
    return _detectedTargets;
}

const DetectionFrame::RbDetectedTargets& DetectionFrame::getRbDetectedTargets()
{
    ANALYZER_TRACE("DetectionFrame::getRbDetectedTargets()");
    return _rbDetectedTargets;
}

// Writes each camera's default shutter into the grab parameters, then makes it the regulator's
// current one.
void DetectionFrame::setDefaultShutter(grabMaster::GrabParams& gp)
{
    ANALYZER_TRACE("DetectionFrame::setDefaultShutter(...)");
    const unsigned short default0 = _camAdaptation0.getShutterDefault();
    const unsigned short default1 = _camAdaptation1.getShutterDefault();
    gp.camVideoCfg(su::Camera0).setShutter(default0);
    gp.camVideoCfg(su::Camera1).setShutter(default1);
    // Evaluated before initShutter moves the regulators to their defaults, so that it reflects the
    // state before the reset. One camera is enough: if camera 0 has reached its default and camera
    // 1 has not, the flag is true.
    _bShouldShutterChange =
        !(_camAdaptation0.isShutterReached(default0) && _camAdaptation1.isShutterReached(default1));
    // initShutter throws on a shutter out of its range; by then the grab parameters and the flag
    // have already been changed.
    _camAdaptation0.initShutter(default0);
    _camAdaptation1.initShutter(default1);
    LOG4CPLUS_DEBUG(g_analyzerLogger, "Shutters set back to default");
}

void DetectionFrame::setResiduals(CamIdx camId, const std::string&, const std::string&)
{
    ANALYZER_TRACE("DetectionFrame::setResiduals(camId= " << camId << ",...)");
}

bool DetectionFrame::checkResiduals() const
{
    ANALYZER_TRACE("DetectionFrame::checkResiduals()");
    const bool defined0 = _rc[0]->areParamsDefined(), defined1 = _rc[1]->areParamsDefined();
    const bool enabled0 = _rc[0]->isEnabled(), enabled1 = _rc[1]->isEnabled();
    LOG4CPLUS_INFO(g_analyzerLogger,
                   "checkResiduals 0 : " << (defined0 ? "Defined" : "Not Defined") << " - "
                                         << (enabled0 ? "Enabled" : "Not Enabled")
                                         << " and 1 : " << (defined1 ? "Defined" : "Not Defined")
                                         << " - " << (enabled1 ? "Enabled" : "Not Enabled"));
    // Fails only when both corrections are enabled and at least one camera lacks parameters. With
    // camera 0 defined and camera 1 not, the result is false while both are enabled and true once
    // either is disabled.
    return (defined0 && defined1) || !(enabled0 && enabled1);
}
