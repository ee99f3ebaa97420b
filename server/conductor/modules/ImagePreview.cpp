/*
 * Shows the images of two cameras in two windows, with the detected blobs and a filter ellipse
 * drawn over them. Entering a mode writes the matching camera parameters and opens the windows;
 * onImages() then handles the image pairs. In Visible mode with reflectors shown, the cameras
 * alternate between the detection's parameters and visible ones, and blobs found in a detection
 * pair are drawn on the next visible pair. The mode, a countdown of pairs to drop and two
 * detection flags carry this state from pair to pair. reset() brings the cameras and the processor
 * in line after a probe or device event.
 */
#include "server/conductor/modules/ImagePreview.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/make_shared.hpp>
#include <algorithm>

#include "acquisition/grabmaster/GrabMaster.h"
#include "bodies/stiffset/Stiffset.h"
#include "cameras/IEEE1394Camera.h"
#include "cameras/ImageSample.h"
#include "comm/doortalk/ImagePreviewToUCB.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/RBProbe.h"
#include "frame/StiffsetDB.h"
#include "platform/mfc/Windows.h"
#include "platform/mishap/Error.h"
#include "platform/pixops/IImage.h"
#include "sensor/CamData.h"
#include "sensor/SensorDataCoder.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/modules/TargetSP.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/ImagePreviewSettings.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"
#include "support/admin/WindowPosReg.h"
#include "support/lang/TxtData.h"
#include "ui/components/picturescope/PictureScope.h"
#include "ui/components/picturescope/PictureScopeEvtCB.h"
#include "ui/components/picturescope/Shapes2D.h"

namespace oapm {

// Named: the library is built in unity batches.
namespace imagepreview_detail {

// Pairs ignored after a change of the camera parameters.
constexpr int kPairsToIgnore = 5;
// Window height over width.
constexpr double kWndAspect = 0.9420289855072463;
// Narrowest window the work area leaves.
constexpr int kMinWndWidth = 64;
// The circles of AddReflectorsToViewer() are numbered from 0, so this id stays apart from theirs
// for up to 1000 blobs.
constexpr unsigned int kEllipseId = 1000;
constexpr int kBlobRadius = 8;  // pixels

[[noreturn]] void raise(int line, const char* text)
{
    throw Error(line, "ImagePreview", text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

GearHub& hubOf(const boost::shared_ptr<GearHub>& hub)
{
    // Tested at each use, so a missing hub becomes an Error that the callers can catch instead of
    // a null dereference.
    if (!hub) raise(__LINE__, "no device manager");
    return *hub;
}

// An 8-bit image with pixels to show.
bool hasPixels(const ImageSample& sample)
{
    // showImage() dereferences the image without a test of its own and relies on this check having
    // passed for the pair.
    const IImage* image = sample.getImage();
    return image && image->getWidth() > 0 && image->getHeight() > 0 && image->getData();
}

imgv::Entity2D::Color blobColour(BlobStatus status)
{
    switch (status) {
        case BlobSingle:
        case BlobPaired:
            return imgv::Entity2D::MAGENTA;
        case BlobInVolume:
            return imgv::Entity2D::BLUE;
        case BlobOutOfVolume:
        case BlobRbTargetOutOfVolume:
            return imgv::Entity2D::ORANGE;
        case BlobOutOfPlanes:
        case BlobRbTargetOutOfPlanes:
            return imgv::Entity2D::RED;
        case BlobRbTarget:
            return imgv::Entity2D::GREEN;
        // A status without a case of its own is still drawn, in white.
        default:
            return imgv::Entity2D::WHITE;
    }
}

}  // namespace imagepreview_detail

namespace ipd = imagepreview_detail;

// Delegates with the detection steps that engineSteps() makes from the given detection; the
// constructor below accepts other steps.
ImagePreview::ImagePreview(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                           VolumeChecker& volumeChecker, const std::set<std::string>& rbNames,
                           boost::shared_ptr<StiffsetDB>& rbDB,
                           const ProbeDetectorSettings& probeSettings,
                           const RFDetectorSettings& rfSettings,
                           const ImagePreviewSettings& previewSettings,
                           const std::string& productName, const std::string& productVersion,
                           boost::shared_ptr<oisa::ImagePreviewToUCB> pAnswerCB)
    : ImagePreview(std::move(pSensor), detection, volumeChecker, rbNames, rbDB, probeSettings,
                   rfSettings, previewSettings, productName, productVersion,
                   std::move(pAnswerCB), engineSteps(detection))
{
}

ImagePreview::ImagePreview(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                           VolumeChecker& volumeChecker, const std::set<std::string>& rbNames,
                           boost::shared_ptr<StiffsetDB>& rbDB,
                           const ProbeDetectorSettings& probeSettings,
                           const RFDetectorSettings& rfSettings,
                           const ImagePreviewSettings& previewSettings,
                           const std::string& productName, const std::string& productVersion,
                           boost::shared_ptr<oisa::ImagePreviewToUCB> pAnswerCB,
                           std::shared_ptr<DetectionSteps> steps)
    : Action(std::move(pSensor)),
      _sWndName{"PreviewWndCam0", "PreviewWndCam1"},
      _rDetection(detection),
      _pAnswerCB(std::move(pAnswerCB)),
      _rbNames(rbNames),
      _pRbDB(rbDB)
{
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::ImagePreview(...)");
    if (_pAnswerCB) _pAnswerCB->onStart();
    // The processor must exist before init() and reset(), which both write to it.
    _pProcessor = boost::make_shared<TargetSP>(detection, volumeChecker, std::move(steps));
    init(probeSettings, rfSettings, previewSettings);
    _sProductName = productName;
    _sProductVersion = productVersion;
    // An Error while reading the camera parameters is logged and the module is still built;
    // reset() then runs with whatever was read up to that point.
    try {
        getInitialParams();
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(g_conductorLogger, "ImagePreview::ImagePreview : " << errorMessage(e));
    }
    reset();
}

ImagePreview::~ImagePreview()
{
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::~ImagePreview()");
    // An exception that left the destructor would end the process. Caught here, a failure to save
    // the positions also leaves the release of the windows below to run.
    try {
        admin::WindowPosReg positions(_sProductName, _sProductVersion);
        for (int k = 0; k < 2; ++k) {
            if (!_pViewer[k]) continue;
            _pViewer[k]->clearEntities();
            _pViewer[k]->clearScreen();
            int x = 0, y = 0, w = 0, h = 0;
            _pViewer[k]->getPosition(x, y, w, h);
            positions.setProp(_sWndName[k], x, y, w, h);
        }
        positions.saveWinPos();
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_conductorLogger,
                        "ImagePreview: window positions not saved: " << errorMessage(e));
    }
    // The receivers share their viewers: detached, the windows go.
    for (auto& viewer : _pViewer) {
        if (viewer) viewer->setEvtCB(nullptr);
        viewer.reset();
    }
    _pTargetCS.reset();
}

void ImagePreview::init(const ProbeDetectorSettings& probeSettings,
                        const RFDetectorSettings& rfSettings,
                        const ImagePreviewSettings& previewSettings)
{
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::init(...)");
    _pProcessor->setThresholds(probeSettings._probeRmsThreshold, rfSettings._csRmsThreshold);
    _pProcessor->setProbeTargets(probeSettings._mandatoryTargetMask,
                                 probeSettings._nTargetFixedAngle);
    _params.init(previewSettings);
}

void ImagePreview::getInitialParams()
{
    // The steps below can throw. The flags at the end are then not reached and keep their former
    // values.
    GearHub& hub = ipd::hubOf(_pGearHub);
    _params.getInitialParams(hub, _rDetection);
    // Until the first visible computation: the detection's values.
    _params._uiShutterVisible = _params._camParams[0].usDefaultShutter;
    for (CamPreviewParams& c : _params._camParams) c.lGainVisible = c.lDefaultGain;
    const boost::shared_ptr<grabMaster::GrabMaster> grabber = hub.getVideoGrabber();
    if (!grabber) ipd::raise(__LINE__, "no video grabber");
    IEEE1394Camera& cam0 = grabber->cam(su::Camera0);
    IEEE1394Camera& cam1 = grabber->cam(su::Camera1);
    // Both cameras must have the feature. If one lacks it, pairs are dropped by count after each
    // change of parameters, through _nShutterAndGainIdx.
    _bImageInfo = cam0.isSmartFeatureEnabled(sfDCAM) && cam1.isSmartFeatureEnabled(sfDCAM);
    _nShutterAndGainIdx = 0;
    // Needs this video type and support in both cameras. When true, onImages() leaves out its own
    // adaptation and accepts visible pairs without comparing shutter and gain.
    _bAutoExposure = hub.getVideoType() == VDTFlyCap && cam0.isAutoExposureFeatureSupported() &&
                     cam1.isAutoExposureFeatureSupported();
}

void ImagePreview::setInitialParams()
{
    // Throws without a hub, as setVisibleParams() does; reset(), enterMode(), onAbort() and
    // onImages() call them inside a try block.
    _params.setInitialParams(ipd::hubOf(_pGearHub), _bAutoExposure);
}

void ImagePreview::setVisibleParams()
{
    _params.setVisibleParams(ipd::hubOf(_pGearHub), _bAutoExposure);
}

void ImagePreview::setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs)
{
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::setTargetCS(...)");
    // Raised before the member changes, so an empty pointer leaves the former system in place.
    if (!pTargetCs) ipd::raise(__LINE__, "pTargetCs.get() != NULL");
    _pTargetCS = std::move(pTargetCs);
    // With a probe, setProbe's reset hands the system to the processor;
    // without one nothing else would until a device or probe event.
    if (!_pProbe) reset();
}

void ImagePreview::setProbe(boost::shared_ptr<RBProbe> pProbe)
{
    // The base class takes the probe first, because reset() configures the processor from _pProbe.
    Action::setProbe(std::move(pProbe));
    reset();
}

void ImagePreview::removeProbe()
{
    Action::removeProbe();
    reset();
}

void ImagePreview::onSensorDataKnown(bool)
{
    // The argument is ignored and the hub is asked instead. onVideoReady() passes through the same
    // test, so the two events may come in either order: the one that finds all conditions met runs
    // the reset.
    if (_pGearHub && _pGearHub->isSensorConnected() && _pGearHub->isSensorDataKnown() &&
        _pGearHub->isVideoOk())
        reset();
}

void ImagePreview::onVideoReady() { onSensorDataKnown(true); }

void ImagePreview::notifyProbe() { SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::notifyProbe()"); }

void ImagePreview::reset()
{
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::reset()");
    // Without a mode the cameras are left alone, and only the processor is configured below.
    if (_nMode == Visible || _nMode == Detection) {
        // Clearing both flags restarts the cycle of Visible mode: the next detection pair is
        // computed again and the next visible pair is not held back.
        _bDetectionDone = false;
        _bDetectionPending = false;
        try {
            if (_nMode == Visible)
                setVisibleParams();
            else
                setInitialParams();
        } catch (...) {
            // Logged only, so that the processor still gets its bodies, probe and target system
            // when the cameras fail.
            LOG4CPLUS_ERROR(g_conductorLogger, "Setting cameras");
        }
        if (!_bImageInfo) _nShutterAndGainIdx = ipd::kPairsToIgnore;
    }
    // The bodies are read from the database again at each reset. A name that is not in it, or
    // whose getRB() does not return 0, is left out.
    std::vector<boost::shared_ptr<Rb::Stiffset>> bodies;
    for (const std::string& id : _rbNames) {
        auto body = boost::make_shared<Rb::Stiffset>(id);
        if (_pRbDB && _pRbDB->exist(id) && _pRbDB->getRB(id, *body) == 0) bodies.push_back(body);
    }
    // With no body found the processor is not given an empty list; whatever it was set to before
    // stays.
    if (!bodies.empty()) _pProcessor->setRbToLocalize(std::move(bodies));
    bool probe = false;
    try {
        probe = _pProbe && _pProbe->isProbeDefined();
    } catch (const Error&) {
        // A probe model without an active probe: no probe.
    }
    if (probe) _pProcessor->setProbe(*_pProbe);
    if (_pTargetCS) {
        _pProcessor->setTargetRf(_pTargetCS);
        _pProcessor->resetRbToLocalize();
    }
    // Comes after the bodies, the probe and the target system have been handed over, so that the
    // processor starts with the new configuration.
    _pProcessor->init();
    notifyProbe();
}

boost::shared_ptr<imgv::PictureScope> ImagePreview::viewer(int camera) const
{
    // Any index other than 0 or 1 gives an empty pointer, and so does a camera whose window has
    // not been opened yet.
    return camera == 0 || camera == 1 ? _pViewer[camera] : nullptr;
}

void ImagePreview::hideWindows() const
{
    for (const auto& viewer : _pViewer)
        if (viewer) viewer->show(false);
}

void ImagePreview::clearWindows() const
{
    for (const auto& viewer : _pViewer) {
        if (!viewer) continue;
        viewer->clearEntities();
        viewer->clearScreen();
    }
}

bool ImagePreview::canBeDestroyed() const
{
    // Asking has a side effect: the windows are hidden, and the answer is true in every case.
    hideWindows();
    return true;
}

void ImagePreview::clearCB(bool bNotify)
{
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::clearCB(" << bNotify << ")");
    hideWindows();
    // Windows go first, then the notice. The callback is released even when no notice is wanted,
    // so a second call cannot send onEnd() again.
    if (bNotify && _pAnswerCB) _pAnswerCB->onEnd();
    _pAnswerCB.reset();
}

void ImagePreview::onAbort()
{
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::onAbort()");
    hideWindows();
    // Set before the cameras are touched, so that a later pair is neither computed nor shown.
    _nMode = NoMode;
    try {
        // Gives the cameras the detection's values again. A failure is logged and must not keep
        // autoDestroy() from being called.
        setInitialParams();
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "ImagePreview::onAbort");
    }
    autoDestroy(0);
}

void ImagePreview::onVisible(int nWndWidth)
{
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::onVisible(" << nWndWidth << ")");
    enterMode(Visible, nWndWidth);
}

void ImagePreview::onTarget(int nWndWidth)
{
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::onTarget(" << nWndWidth << ")");
    enterMode(Detection, nWndWidth);
}

// Visible mode: a failure of the cameras is logged and the windows still
// come, at their stored place and size. Detection mode: any failure leaves
// no mode; new windows take their stored place with the computed size.
void ImagePreview::enterMode(int mode, int nWndWidth)
{
    // The mode stays NoMode until the windows are open. If a step below throws, onImages() then
    // neither runs a detection nor shows an image.
    _nMode = NoMode;
    _nWndWidth = nWndWidth;
    // The two flags are used by the Visible cycle alone, so it starts afresh here; Detection mode
    // does not read them.
    if (mode == Visible) {
        _bDetectionPending = false;
        _bDetectionDone = false;
    }
    clearWindows();
    try {
        if (mode == Visible) {
            try {
                // The visible values must be read before they are written to the cameras. If
                // either step raises an Error, the countdown of dropped pairs is not started.
                _params.readVisible(ipd::hubOf(_pGearHub));
                setVisibleParams();
                if (!_bImageInfo) _nShutterAndGainIdx = ipd::kPairsToIgnore;
            } catch (const Error& e) {
                LOG4CPLUS_ERROR(g_conductorLogger,
                                " during ImagePreview::onVisible : " << errorMessage(e));
            }
        } else {
            setInitialParams();
            if (!_bImageInfo) _nShutterAndGainIdx = ipd::kPairsToIgnore;
        }
        openWindows(mode == Visible);
        _nMode = mode;
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger,
                        (mode == Visible ? "ImagePreview::onVisible" : "ImagePreview::onTarget"));
    }
}

void ImagePreview::onShowReflectors(bool bShowReflectors)
{
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::onShowReflectors(" << bShowReflectors << ")");
    _bShowReflectors = bShowReflectors;
    // The mode is entered again with the last requested width, which clears the windows and
    // restarts the cycle. Without a mode the new setting is just stored for the next entry.
    if (_nMode == Visible)
        onVisible(_nWndWidth);
    else if (_nMode == Detection)
        onTarget(_nWndWidth);
}

void ImagePreview::openWindows(bool storedSize)
{
    RECT work{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // 64-bit: any requested width, however large or negative.
    const long long room = static_cast<long long>(work.right) - work.left;
    // The requested width is what stays free beside the two windows. In a work area 1920 wide a
    // request of 640 gives two windows of (1920 - 640) / 2 = 640, each 602 high.
    long long w = (room - _nWndWidth) / 2;
    if (w < ipd::kMinWndWidth || w > room) {
        LOG4CPLUS_WARN(g_conductorLogger, "ImagePreview: a window width of "
                                              << _nWndWidth << " does not fit a work area of "
                                              << room << " pixels");
        // Clamped to the range from 64 to the work area: with 1920 pixels a request of 1900 gives
        // 10 and becomes 64, and a request of -4000 gives 2960 and becomes 1920. The lower bound
        // is applied last and wins in a work area narrower than 64.
        w = std::max<long long>(ipd::kMinWndWidth, std::min(w, room));
    }
    const int width = static_cast<int>(w);
    const int height = static_cast<int>(width * ipd::kWndAspect);
    openWindow(0, 0, width, height, storedSize);
    // The second window starts where the first one ends.
    openWindow(1, width, width, height, storedSize);
    for (const auto& viewer : _pViewer) viewer->show(true);
}

void ImagePreview::openWindow(int camera, int x, int w, int h, bool storedSize)
{
    // An open window keeps the place and size it has; the stored place is applied to a new one
    // alone.
    if (_pViewer[camera]) return;
    admin::WindowPosReg positions(_sProductName, _sProductVersion);
    const std::string title = TxtData::getInstance().getDomainText(g_textDomain, 7) +
                              (camera == 0 ? " 0" : " 1");
    auto viewer = boost::make_shared<imgv::PictureScope>();
    viewer->create(nullptr, x, 0, w, h, WS_OVERLAPPEDWINDOW);
    // The receiver shares the viewer it is attached to, so the two would keep each other alive.
    // The destructor breaks this ring with setEvtCB(nullptr).
    viewer->setEvtCB(new imgv::PictureScopeEvtCB(viewer));
    _pViewer[camera] = viewer;
    viewer->setTitle(title);
    positions.readWinPos();
    int sx = 0, sy = 0, sw = 0, sh = 0;
    // Without a stored entry the window stays where it was created, at x on the top edge with the
    // computed size.
    if (positions.getProp(_sWndName[camera], sx, sy, sw, sh))
        viewer->setPosition(sx, sy, storedSize ? sw : w, storedSize ? sh : h);
}

void ImagePreview::adaptCamera(int camera, const ImageSample& sample)
{
    double mean = 0.0;
    unsigned long shutter = 0;
    long gain = 0;
    // The adaptation needs the mean grey level together with the shutter and gain this very image
    // was taken with. If one of them cannot be read, the camera's values stay as they are.
    if (!ImagePreviewCameraParams::greyLevelMean(sample, mean) || !sample.getShutter(shutter) ||
        !sample.getGain(gain))
        return;
    CamPreviewParams& c = _params._camParams[camera];
    // Preset with the present values and passed by reference for the result. What is written back
    // below reaches the camera with a later setVisibleParams().
    unsigned short newShutter = c.usShutter;
    long newGain = c.lGainVisible;
    _params.adaptShutterAndGain(mean, static_cast<unsigned short>(shutter), c.usShutterTimeBase,
                                _params._dShutterOffset[camera], c.usShutterMax, c.usShutterMin,
                                gain, c.lGainMax, c.lGainMin, newShutter, newGain);
    c.usShutter = newShutter;
    c.lGainVisible = static_cast<std::int32_t>(newGain);
}

void ImagePreview::showImage(int camera, const ImageSample& sample, bool withBlobs)
{
    const IImage& image = *sample.getImage();
    const unsigned int w = static_cast<unsigned int>(image.getWidth());
    const unsigned int h = static_cast<unsigned int>(image.getHeight());
    // Kept even without a viewer: the ellipse, and the blobs in Detection mode, are scaled later
    // from this size. It stays 0 until a first image, which the drawing methods take as unknown.
    _imgSize[camera][0] = w;
    _imgSize[camera][1] = h;
    boost::shared_ptr<imgv::PictureScope>& viewer = _pViewer[camera];
    if (!viewer) return;
    viewer->setImg(static_cast<const unsigned char*>(image.getData()), w, h);
    // Fitted for the first image only, so that later images leave the zoom as it is.
    if (!_bFitted[camera]) {
        viewer->fitImgToWnd(true);
        _bFitted[camera] = true;
    }
    // In Visible mode these blobs come from an earlier pair, taken with the detection's
    // parameters.
    if (withBlobs) AddReflectorsToViewer(_blobs[camera], viewer, w, h);
}

void ImagePreview::detectOnce(grabMaster::GrabParams& params, const ImageSample& img0,
                              const ImageSample& img1)
{
    // Each pair is treated on its own: init() runs before it, and the second process() follows
    // only if the pair was acquired.
    _pProcessor->init();
    if (_pProcessor->process(params, img0, img1) == SensorProcessor::Acquired)
        _pProcessor->process();
}

void ImagePreview::onImages(grabMaster::GrabParams& params, const ImageSample& img0,
                            const ImageSample& img1)
{
    // A local: its end line after the dispatch touches no member.
    SCOPE_TRACE(t_, g_conductorLogger, "ImagePreview::onImages(...)");
    if (!OmbrelMonitor::getInstance().systemReadyFor(OAData::ImagePreview)) {
        LOG4CPLUS_DEBUG(g_conductorLogger,
                        "ImagePreview::onImages end -> System not Ready for action");
        return;
    }
    // Parameters just written may not be in the next images yet. With a count of 5 the next five
    // pairs return here and the sixth is handled.
    if (_nShutterAndGainIdx > 0) {
        --_nShutterAndGainIdx;
        LOG4CPLUS_DEBUG(g_conductorLogger,
                        "ImagePreview::onImages end -> Images not taken into account : adjustment "
                        "of shutter and gain (_nShutterAndGainIdx = "
                            << _nShutterAndGainIdx << ")");
        return;
    }
    unsigned long s0 = 0, s1 = 0;
    long g0 = 0, g1 = 0;
    // The single & is needed: all four reads run even if one fails, where && would stop at the
    // first failure.
    const bool read = img0.getShutter(s0) & img1.getShutter(s1) & img0.getGain(g0) & img1.getGain(g1);
    // A sample without pixels is neither shown nor measured.
    const bool pixels = ipd::hasPixels(img0) && ipd::hasPixels(img1);
    const bool known = read && pixels;
    const CamPreviewParams* c = _params._camParams;
    // The samples themselves tell which parameters a pair was taken with, not what was last
    // written to the cameras. One unread value or missing image makes this false.
    const bool detectionParams = known && s0 == c[0].usDefaultShutter &&
                                 s1 == c[1].usDefaultShutter && g0 == c[0].lDefaultGain &&
                                 g1 == c[1].lDefaultGain;
    for (const auto& viewer : _pViewer)
        if (viewer) viewer->clearEntities();
    try {
        if (_nMode == Detection) {
            if (detectionParams) {
                // The detection runs before the images are shown, and the blobs are fetched
                // afterwards, so both belong to the same pair.
                if (_bShowReflectors) detectOnce(params, img0, img1);
                showImage(0, img0, false);
                showImage(1, img1, false);
                if (_bShowReflectors) {
                    _pProcessor->getBlobs(_blobs[0], _blobs[1]);
                    if (_pViewer[1])
                        AddReflectorsToViewer(_blobs[1], _pViewer[1], _imgSize[1][0],
                                              _imgSize[1][1]);
                    if (_pViewer[0])
                        AddReflectorsToViewer(_blobs[0], _pViewer[0], _imgSize[0][0],
                                              _imgSize[0][1]);
                }
            } else {
                LOG4CPLUS_TRACE(g_conductorLogger,
                                "ImagePreview::onImages : cameras not ready for mode 'Detection'");
            }
        } else if (_nMode == Visible) {
            // One turn of the cycle: a visible pair is shown and the cameras get the detection's
            // values; further visible pairs are held back by _bDetectionPending; the first
            // detection pair gets here, writes the visible values and is computed; further
            // detection pairs are not computed again because of _bDetectionDone; the next visible
            // pair is shown with the new blobs.
            if (detectionParams && _bShowReflectors) {
                setVisibleParams();
                // With auto exposure the test below accepts a pair whatever its shutter and gain,
                // so pairs still taken with the former parameters must be counted off.
                if (_bAutoExposure) _nShutterAndGainIdx = ipd::kPairsToIgnore;
                _bDetectionPending = false;
                if (!_bDetectionDone) {
                    detectOnce(params, img0, img1);
                    _blobs[0].clear();
                    _blobs[1].clear();
                    _pProcessor->getBlobs(_blobs[0], _blobs[1]);
                    _bDetectionDone = true;
                }
            } else {
                const bool visibleParams = known && s0 == _params._uiShutterVisible &&
                                           s1 == _params._uiShutterVisible &&
                                           g0 == c[0].lGainVisible && g1 == c[1].lGainVisible;
                // Holding back applies only while reflectors are shown; without them each fitting
                // visible pair is accepted.
                const bool accepted = pixels && (_bAutoExposure || visibleParams) &&
                                      !(_bShowReflectors && _bDetectionPending);
                if (accepted) {
                    _bDetectionPending = true;
                    if (_bShowReflectors) {
                        setInitialParams();
                        if (_bAutoExposure) _nShutterAndGainIdx = ipd::kPairsToIgnore;
                        _bDetectionDone = false;
                    }
                    if (!_bAutoExposure) adaptCamera(1, img1);
                    showImage(1, img1, _bShowReflectors);
                    if (!_bAutoExposure) adaptCamera(0, img0);
                    showImage(0, img0, _bShowReflectors);
                    // Runs once both cameras have been adapted, since it works on the parameters
                    // they share.
                    _params.afterAdaptation(static_cast<int>(ipd::hubOf(_pGearHub).getVideoType()));
                    // Without reflectors the adapted values go to the cameras at once. With them
                    // the cameras have just been switched to the detection's values, and the
                    // visible ones are written when a detection pair arrives.
                    if (!_bShowReflectors) setVisibleParams();
                }
            }
            // Runs for accepted and refused pairs alike, so without the camera feature Visible
            // mode handles one pair in six.
            if (!_bImageInfo) _nShutterAndGainIdx = ipd::kPairsToIgnore;
        }
        // The ellipse comes last because AddReflectorsToViewer() clears the viewer's entities and
        // would remove it.
        for (int k = 0; k < 2; ++k)
            if (_pViewer[k])
                AddEllipseToViewer(_pViewer[k], _imgSize[k][0], _imgSize[k][1],
                                   static_cast<CamIdx>(k));
    } catch (...) {
        // The exception ends here, so that the windows' messages are still dispatched below.
        LOG4CPLUS_ERROR(g_conductorLogger, "ImagePreview::onImages");
    }
    // The windows repaint while images stream. What is dispatched may end the
    // action and destroy this module: no member is touched from here on.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void ImagePreview::AddEllipseToViewer(boost::shared_ptr<imgv::PictureScope>& viewer,
                                      unsigned int width, unsigned int height, CamIdx camera)
{
    // Before any image the scale is unknown.
    if (width == 0 || height == 0) return;
    const boost::shared_ptr<SensorDataCoder> sdc = ipd::hubOf(_pGearHub).getSDC();
    if (!sdc) ipd::raise(__LINE__, "no sensor data");
    const CamData& data = sdc->getCameraData(camera);
    const boost::array<double, 5> filter = data.getFilter();
    const VideoCamCfg cfg = data.getVideoCfg();
    auto* ellipse = new imgv::Ellipse2D(ipd::kEllipseId);
    // The counted pointer takes over the new ellipse; the raw pointer is used only while entity is
    // in scope.
    TCountedPtr<imgv::Entity2D> entity(ellipse);
    ellipse->setColor(imgv::Entity2D::RED);
    ellipse->pickable() = false;
    // The centre is moved from sensor to image coordinates by the start of the region of interest,
    // then scaled to the viewer. With a filter centre of 700, a start of 60, an image 1280 wide
    // and a viewer image 640 wide, x is (700 - 60) * 640 / 1280 = 320.
    ellipse->setPos((filter[0] - cfg.getROIXStart()) * viewer->getImgWidth() / width,
                    (filter[1] - cfg.getROIYStart()) * viewer->getImgHeight() / height);
    ellipse->setDims(static_cast<int>(filter[3]), static_cast<int>(filter[4]));
    viewer->addEntity(entity);
}

void ImagePreview::AddReflectorsToViewer(const Blobs& blobs,
                                         boost::shared_ptr<imgv::PictureScope>& viewer,
                                         unsigned int width, unsigned int height)
{
    if (width == 0 || height == 0) return;
    // Replaces whatever the viewer shows, not just earlier circles, so anything else must be added
    // after this call.
    viewer->clearEntities();
    // The cast keeps this from being an integer division. An image 1280 wide shown at 640 gives
    // 0.5, and a blob at x = 300 is drawn at 150.
    const double sx = static_cast<double>(viewer->getImgWidth()) / width;
    const double sy = static_cast<double>(viewer->getImgHeight()) / height;
    unsigned int id = 0;
    for (const auto& blob : blobs) {
        auto* circle = new imgv::Circle2D(id++);
        TCountedPtr<imgv::Entity2D> entity(circle);
        const imgv::Entity2D::Color colour = ipd::blobColour(blob.second);
        circle->setContentColor(colour);
        circle->setColor(colour);
        circle->pickable() = false;
        circle->setPos(blob.first[0] * sx, blob.first[1] * sy);
        // The radius does not follow the scale, so blobs have the same size at any image
        // resolution.
        circle->setRadius(ipd::kBlobRadius);
        viewer->addEntity(entity);
    }
}

}  // namespace oapm
