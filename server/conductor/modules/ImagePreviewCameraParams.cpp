/*
 * Computes the preview's camera settings and writes them into the grabber's default streaming
 * parameters. getInitialParams records the gains, shutters and frame rate that setInitialParams
 * later writes back, so it comes first. readVisible then fills the per-camera limits and derives
 * the common visible shutter, which setVisibleParams applies. For adaptation, the result of
 * greyLevelMean feeds adaptShutterAndGain, the new shutters go into _camParams and afterAdaptation
 * derives the next common value; it takes effect only when setVisibleParams runs again.
 */
#include "server/conductor/modules/ImagePreviewCameraParams.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>

#include "acquisition/grabmaster/GrabMaster.h"
#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/IEEE1394Camera.h"
#include "cameras/ImageSample.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "devices/gearhub/GearHub.h"
#include "sensor/CamData.h"
#include "sensor/SensorDataCoder.h"
#include "server/conductor/OACtrl.h"
#include "platform/pixops/IImage.h"
#include "server/conductor/ConductorNames.h"
#include "platform/mishap/Error.h"
#include "settings/ImagePreviewSettings.h"

namespace oapm {

void ImagePreviewCameraParams::init(const ImagePreviewSettings& settings)
{
    _dGreyLevelMean = static_cast<double>(settings._nGreyLevelMean);
    _dGreyLevelTolerance = static_cast<double>(settings._nGreyLevelTolerance);
}

// Both outputs get the current values first, so each early return leaves them valid. The band is
// open at both ends: with target 150 and tolerance 10, a mean of 140 is adapted and 140.5 is not.
// The gain limits only feed the trace.
void ImagePreviewCameraParams::adaptShutterAndGain(
    double dGreyLevelMean, unsigned short usShutter, unsigned short usShutterTimeBase,
    double dShutterOffset, unsigned short usShutterMax, unsigned short usShutterMin, long usGain,
    long usGainMax, long usGainMin, unsigned short& usNewShutter, long& usNewGain) const
{
    LOG4CPLUS_TRACE(g_conductorLogger,
                    "adaptShutterAndGain mean " << dGreyLevelMean << " shutter " << usShutter
                                                << " time base " << usShutterTimeBase << " offset "
                                                << dShutterOffset << " limits " << usShutterMin
                                                << ".." << usShutterMax << " gain " << usGain
                                                << " limits " << usGainMin << ".." << usGainMax);
    usNewGain = usGain;
    usNewShutter = usShutter;
    // A black image has mean 0, which would divide by zero below; taken as 1, it asks for target
    // times the exposure, which the upper limit can then cut down.
    const double m = dGreyLevelMean == 0.0 ? 1.0 : dGreyLevelMean;
    if (_dGreyLevelMean - _dGreyLevelTolerance < m && m < _dGreyLevelMean + _dGreyLevelTolerance)
        return;
    if (usShutterTimeBase == 0) {
        LOG4CPLUS_ERROR(g_conductorLogger, "adaptShutterAndGain: shutter time base is 0");
        return;
    }
    const unsigned long e = static_cast<unsigned long>(usShutter) * usShutterTimeBase;
    // Brightness is taken as proportional to exposure plus offset, so that sum is scaled by target
    // over mean and the offset removed again. Shutter 500 at time base 20 is 10000 us; with offset
    // 100, mean 75 and target 150 it becomes 10100 * 2 - 100 = 20100 us, and 20100 / 20 + 0.5
    // truncates to 1005.
    double x = std::trunc(((static_cast<double>(e) + dShutterOffset) * (_dGreyLevelMean / m) -
                           dShutterOffset) /
                              usShutterTimeBase +
                          0.5);
    // Limits first, in double: no wrapped-around 16-bit value.
    if (std::isnan(x) || x < usShutterMin) x = usShutterMin;
    if (x > usShutterMax) x = usShutterMax;
    usNewShutter = static_cast<unsigned short>(x);
}

// A time base of 20 us gives 64000 / 20 = 3200 units, returned if the camera allows more. The
// quotient is at most 64000, so it fits 16 bits.
std::uint16_t ImagePreviewCameraParams::shutterMax(std::uint16_t timeBase, unsigned long cameraMax)
{
    if (timeBase != 0) {
        const unsigned long q = 64000u / timeBase;
        if (q < cameraMax) return static_cast<std::uint16_t>(q);
    }
    return static_cast<std::uint16_t>(cameraMax);
}

// Needs the limits and time bases of both cameras, so readVisible calls it last. One shutter
// serves both cameras, gains stay per camera, and other video types change nothing.
void ImagePreviewCameraParams::computeVisible(int videoType)
{
    if (videoType == Bcam1394) {
        _uiShutterVisible =
            std::min(_camParams[0].usShutterMax, _camParams[1].usShutterMax) >> 1;
        for (CamPreviewParams& c : _camParams) c.lGainVisible = (c.lGainMin + c.lGainMax) / 2;
    } else if (videoType == FlyCapture) {
        // A shared shutter number means equal exposure only if the time bases agree. At 20 us it
        // is 100000 / 20 = 5000 units; with differing or zero time bases the previous shutter
        // stays, though the gains still go to their maximum.
        const std::uint16_t tb = _camParams[0].usShutterTimeBase;
        if (tb != _camParams[1].usShutterTimeBase)
            LOG4CPLUS_ERROR(g_conductorLogger, "Camera shutter time bases are different");
        else if (tb == 0)
            LOG4CPLUS_ERROR(g_conductorLogger, "Camera shutter time bases are 0");
        else
            _uiShutterVisible = static_cast<std::uint32_t>(100000.0 / tb);
        for (CamPreviewParams& c : _camParams) c.lGainVisible = c.lGainMax;
    }
}

// Expects the adapted shutters of both cameras in usShutter. The smaller one is halved, as
// computeVisible does with the maxima: 1005 and 900 give 450. For FlyCapture the shutter from
// computeVisible stays.
void ImagePreviewCameraParams::afterAdaptation(int videoType)
{
    if (videoType == Bcam1394)
        _uiShutterVisible = std::min(_camParams[0].usShutter, _camParams[1].usShutter) >> 1;
}

namespace {

const su::StereoCamId kCams[2] = {su::Camera0, su::Camera1};

// The local shared_ptr ends with the return, so the reference is good only while another owner
// keeps the grabber alive; use it within one call and don't store it.
grabMaster::GrabMaster& grabberOf(const GearHub& hub)
{
    const boost::shared_ptr<grabMaster::GrabMaster> g = hub.getVideoGrabber();
    if (!g)
        throw Error(__LINE__, "ImagePreview", "no video grabber", &g_conductorLogger,
                    log4cplus::ERROR_LOG_LEVEL);
    return *g;
}

bool usableStrobe(const IEEE1394Camera& cam)
{
    return cam.getNbStrobeOutputPorts() > 0 &&
           cam.isStrobeOutputFeatureSupported(cam.getStrobeOutputPortId(0));
}

bool bothStrobes(grabMaster::GrabMaster& g)
{
    return usableStrobe(g.cam(su::Camera0)) && usableStrobe(g.cam(su::Camera1));
}

bool bothFrameRates(grabMaster::GrabMaster& g)
{
    return g.cam(su::Camera0).isFrameRateFeatureAvailable() &&
           g.cam(su::Camera1).isFrameRateFeatureAvailable();
}

// Camera 1 runs at its own frame rate unless it follows a trigger (in the
// head, camera 0's strobe): what the streaming set asks, else what it does.
bool cameraOneFreeRuns(const grabMaster::GrabParams& params, grabMaster::GrabMaster& g)
{
    const grabMaster::CamVideoCfg& cfg = params.camVideoCfg(su::Camera1);
    if (!cfg.isTrigStatusIgnored()) return cfg.getTrigStatus() == grabMaster::CamVideoCfg::TS_FreeRun;
    return !g.cam(su::Camera1).isTriggerTurnedOn();
}

}  // namespace

// Reads the live cameras, so it must run before setVisibleParams turns the frame rate off;
// afterwards the enabled test could fail and the rate to restore would be lost.
void ImagePreviewCameraParams::getInitialParams(const GearHub& hub,
                                                const OmbrelDetection& detection)
{
    grabMaster::GrabMaster& g = grabberOf(hub);
    for (int k = 0; k < 2; ++k)
        _camParams[k].lDefaultGain = static_cast<std::int32_t>(g.cam(kCams[k]).getDefaultGain());
    for (int k = 0; k < 2; ++k)
        _camParams[k].usDefaultShutter =
            detection.getCamAdapt(static_cast<CamIdx>(k)).getShutterDefault();
    const IEEE1394Camera& c0 = g.cam(su::Camera0);
    const IEEE1394Camera& c1 = g.cam(su::Camera1);
    // The rate counts as known only if both cameras have the feature and have it switched on.
    // Otherwise _dInitialFrameRate keeps its old value and this flag stops setInitialParams from
    // using it.
    _bFrameRateUnavailable =
        !(c0.isFrameRateFeatureAvailable() && c0.isFrameRateFeatureEnabled() &&
          c1.isFrameRateFeatureAvailable() && c1.isFrameRateFeatureEnabled());
    if (!_bFrameRateUnavailable) _dInitialFrameRate = c0.getFrameRate();
}

void ImagePreviewCameraParams::readVisible(const GearHub& hub)
{
    grabMaster::GrabMaster& g = grabberOf(hub);
    for (int k = 0; k < 2; ++k) {
        const IEEE1394Camera& cam = g.cam(kCams[k]);
        CamPreviewParams& c = _camParams[k];
        c.lGainMax = static_cast<std::int32_t>(cam.getGainMax(gs_default));
        c.lGainMin = static_cast<std::int32_t>(cam.getGainMin(gs_default));
        c.usShutter = static_cast<std::uint16_t>(cam.getShutter());
        c.usShutterTimeBase = toMicroseconds(cam.getShutterTimeBase());
        c.usShutterMax = shutterMax(c.usShutterTimeBase, cam.getShutterMax());
        c.usShutterMin = static_cast<std::uint16_t>(cam.getShutterMin());
        _dShutterOffset[k] = cam.getShutterOffset();
    }
    computeVisible(static_cast<int>(hub.getVideoType()));
}

// Edits a local copy and hands it back at the end, so an exception on the way leaves the streaming
// defaults as they were. Without readVisible before it, shutter and gains would still be zero.
void ImagePreviewCameraParams::setVisibleParams(GearHub& hub, bool autoExposure) const
{
    grabMaster::GrabMaster& g = grabberOf(hub);
    grabMaster::GrabParams params = g.getDefaultStreamingParams();
    LOG4CPLUS_TRACE(g_conductorLogger, "setVisibleParams Shutter "
                                           << _uiShutterVisible << " Gain 0 "
                                           << _camParams[0].lGainVisible << " Gain 1 "
                                           << _camParams[1].lGainVisible);
    // With its frame rate off a free-running camera takes the long shutter
    // and slows its frames to it. Camera 1 on its trigger follows camera 0;
    // running at its own rate, it would refuse the shutter, so it goes
    // without its rate too (both then expose at the shutter's pace).
    if (bothFrameRates(g)) {
        const bool both = cameraOneFreeRuns(params, g);
        for (su::StereoCamId id : {su::Camera0, su::Camera1}) {
            if (id == su::Camera1 && !both) break;
            params.camVideoCfg(id).enableFrameRate(false);
            params.camVideoCfg(id).ignoreFrameRate();
        }
    }
    for (int k = 0; k < 2; ++k) {
        grabMaster::CamVideoCfg& cfg = params.camVideoCfg(kCams[k]);
        cfg.considerCfgReachedAfterFixedNbIter(true);
        cfg.setShutter(_uiShutterVisible);
    }
    for (int k = 0; k < 2; ++k) {
        if (autoExposure)
            params.camVideoCfg(kCams[k]).enableAutoExposure(true);
        else
            params.camVideoCfg(kCams[k]).setGain(_camParams[k].lGainVisible);
    }
    if (autoExposure)
        for (int k = 0; k < 2; ++k) params.camVideoCfg(kCams[k]).ignoreGain();
    if (hub.getVideoType() == VDTFlyCap && bothStrobes(g))
        for (int k = 0; k < 2; ++k) params.camVideoCfg(kCams[k]).setStrobeDuration(0, 10);
    // setInitialParams sets 0.4 and true for these two; they belong to the mode and have to be
    // switched together with the shutters.
    g.setImgSyncCriterionMaxDateInterval(2.0);
    g.syncImgsOnTimeShutterSubtracted(false);
    g.setDefaultStreamingParams(params);
}

// autoExposure must be the value given to setVisibleParams: with false, an automatic exposure
// switched on there would stay on. The values written are those getInitialParams stored.
void ImagePreviewCameraParams::setInitialParams(GearHub& hub, bool autoExposure) const
{
    LOG4CPLUS_TRACE(g_conductorLogger, "setInitialParams Shutter 0 "
                                           << _camParams[0].usDefaultShutter << " Shutter 1 "
                                           << _camParams[1].usDefaultShutter << " Gain 0 "
                                           << _camParams[0].lDefaultGain << " Gain 1 "
                                           << _camParams[1].lDefaultGain);
    grabMaster::GrabMaster& g = grabberOf(hub);
    grabMaster::GrabParams params = g.getDefaultStreamingParams();
    if (autoExposure)
        for (int k = 0; k < 2; ++k) params.camVideoCfg(kCams[k]).enableAutoExposure(false);
    for (int k = 0; k < 2; ++k) params.camVideoCfg(kCams[k]).setGain(_camParams[k].lDefaultGain);
    if (bothFrameRates(g)) {
        // Camera 0 gets its rate feature back even when the initial rate is unknown; the value is
        // written only if getInitialParams could read it.
        params.camVideoCfg(su::Camera0).enableFrameRate(true);
        if (!_bFrameRateUnavailable)
            params.camVideoCfg(su::Camera0).setFrameRate(_dInitialFrameRate);
        // A free-running camera 1 gets back the rate it ran at (the camera
        // kept its value).
        if (!_bFrameRateUnavailable && cameraOneFreeRuns(params, g))
            params.camVideoCfg(su::Camera1).enableFrameRate(true);
    }
    for (int k = 0; k < 2; ++k) {
        grabMaster::CamVideoCfg& cfg = params.camVideoCfg(kCams[k]);
        cfg.considerCfgReachedAfterFixedNbIter(false);
        cfg.setShutter(_camParams[k].usDefaultShutter);
    }
    if (bothStrobes(g)) {
        const boost::shared_ptr<SensorDataCoder> sdc = hub.getSDC();
        for (int k = 0; k < 2; ++k) {
            grabMaster::CamVideoCfg& cfg = params.camVideoCfg(kCams[k]);
            cfg.setStrobeStatus(0, grabMaster::CamVideoCfg::SS_On);
            if (sdc)
                cfg.setStrobeDuration(
                    0, sdc->getCameraData(static_cast<CamIdx>(k)).getStrobeFlashDuration());
        }
    }
    g.setImgSyncCriterionMaxDateInterval(0.4);
    g.syncImgsOnTimeShutterSubtracted(true);
    g.setDefaultStreamingParams(params);
}

bool ImagePreviewCameraParams::greyLevelMean(const ImageSample& sample, double& mean)
{
    const IImage* image = sample.getImage();
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0 || !image->getData())
        return false;
    const int w = image->getWidth(), h = image->getHeight();
    const unsigned char* row = static_cast<const unsigned char*>(image->getData());
    // Runs of 256 pixels sum in 16 bits (at most 255 * 256), which the
    // compiler keeps in narrow vector lanes; the runs add up in 64 bits.
    constexpr int kRun = 256;
    unsigned long long sum = 0;
    // Rows advance by the pitch, which may exceed the width, so padding bytes stay out of the sum.
    for (int y = 0; y < h; ++y, row += image->getPitch()) {
        int x = 0;
        for (; x + kRun <= w; x += kRun) {
            std::uint16_t run = 0;
            for (int k = 0; k < kRun; ++k) run = static_cast<std::uint16_t>(run + row[x + k]);
            sum += run;
        }
        // Takes the pixels after the last full run: a width of 640 has two runs, 512 pixels, and
        // leaves 128 for this loop.
        for (; x < w; ++x) sum += row[x];
    }
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    mean = static_cast<double>(sum) / static_cast<double>(static_cast<unsigned>(n));
    return true;
}

}  // namespace oapm
