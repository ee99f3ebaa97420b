/*
 * Holds the configuration side and the per-frame sequence of the detection engine. The setters
 * pass settings, camera data and sensor geometry to the localizer and to the base frame; detect
 * then runs the 2D stage, triangulation, body statuses, free targets, logging and exposure in that
 * order. When multi-threaded, image 1 is handed to a worker through a start event and returned
 * through a detect event, while the calling thread takes image 0. An error of either 2D stage is
 * kept per image and raised again on the calling thread. The results live in members that detect
 * empties first, so they describe one pass only.
 */
#include "detection/OmbrelDetection.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <memory>

#include "acquisition/grabmaster/PairTrace.h"
#include "cameras/ImageSample.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/ResidualCorrection.h"
#include "correction/temperature/CorrectTemperatureUV.h"
#include "correction/temperature/CorrectTemperatureXYZ.h"
#include "detection/AnalyzerLogger.h"
#include "library/processing/math/KeptNodes.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/RBEditSettings.h"
#include "support/admin/FileTools.h"
#include "targets/detection/TargetFilter.h"

namespace {

// Copies the first count values, or all N by default. Nothing here compares count with N, so a
// caller must not ask for more than the array holds.
template <std::size_t N>
Vector odVector(const boost::array<double, N>& values, std::size_t count = N)
{
    Vector v(static_cast<int>(count));
    const double* from = values.data();
    for (std::size_t i = 0; i < count; ++i) v[static_cast<int>(i)] = from[i];
    return v;
}

// The mesh of a camera record as the residual correction holds it; the
// record's pointer keeps the mesh alive.
std::shared_ptr<rc::RegularMesh> odMesh(const boost::shared_ptr<rc::RegularMesh>& mesh)
{
    // An absent mesh stays a null pointer instead of becoming an owner of nothing, so a test of
    // the result tells whether the record had one.
    if (!mesh) return nullptr;
    // The deleter frees nothing itself. It holds a copy of the boost pointer, and that copy is
    // released when the last std pointer goes, so both reference counts keep the mesh alive
    // together.
    return std::shared_ptr<rc::RegularMesh>(mesh.get(), [mesh](rc::RegularMesh*) {});
}

}  // namespace

OmbrelDetection::OmbrelDetection(VolumeChecker& volumeChecker, CameraAdaptation& camAdaptation0,
                                 CameraAdaptation& camAdaptation1, bool multiThread)
    : DetectionFrame(volumeChecker, camAdaptation0, camAdaptation1, multiThread)
{
    ANALYZER_TRACE("OmbrelDetection::OmbrelDetection(...,multiThread= " << multiThread << ")");
    // The localizer gets the correction objects here. Later, detect sets temperatures on _tcUV and
    // _tcXYZ directly without telling the localizer, so it relies on this hand-over.
    _localizer.setCameraCompensation(0, _tcUV[0], _rc[0]);
    _localizer.setCameraCompensation(1, _tcUV[1], _rc[1]);
    _localizer.setReferentialOnCam0(false);
    _localizer.setSensorCompensation(_tcXYZ);
    if (_bMultiThread) {
        // Created unsignalled and auto-reset: one SetEvent releases one wait, after which the
        // event is ready for the next frame.
        for (auto& event : _hDetectEvents) event = win::CreateEvent(false, false);
        // One missing event makes the pair useless, so the other is closed too and the engine
        // stays single-threaded. In that mode detect goes straight to triangulation and the 2D
        // work is left to the localizer's calls on the calling thread.
        if (!_hDetectEvents[0] || !_hDetectEvents[1]) {
            LOG4CPLUS_ERROR(g_analyzerLogger,
                            "OmbrelDetection::OmbrelDetection could not create the 2D events");
            closeEvents();
            _bMultiThread = false;
        }
    }
}

OmbrelDetection::~OmbrelDetection()
{
    ANALYZER_TRACE("OmbrelDetection::~OmbrelDetection()");
    // The workers are joined first because they wait on these events and use the localizer;
    // closing the handles or destroying members under a running thread would break it.
    stopWorkers();
    closeEvents();
}

void OmbrelDetection::closeEvents()
{
    // Each list item is a pointer to the first of two handles. Handles are nulled once closed, so
    // a second call, such as the destructor's after a failed start, finds nothing to close.
    for (auto* events : {_hDetectEvents, _hStartEvents})
        for (int i = 0; i < 2; ++i) {
            if (events[i]) win::CloseHandle(events[i]);
            events[i] = nullptr;
        }
}

void OmbrelDetection::setImageLogPath(std::string path)
{
    ANALYZER_TRACE("OmbrelDetection::setImageLogPath(" << path << ")");
    // Checked before the assignment, so a path that makes this throw leaves the previous log path
    // in place.
    admin::checkDirectory(path);
    _sImageLogPath = path;
}

void OmbrelDetection::setParams(RBEditSettings& settings)
{
    ANALYZER_TRACE("OmbrelDetection::setParams(RBEditSettings)");
    DetectionFrame::setParams(settings);
}

void OmbrelDetection::setParams(Detector3DSettings& settings)
{
    ANALYZER_TRACE("OmbrelDetection::setParams(Detector3DSettings)");
    _localizer.setParallaxThreshold(settings._parallaxThreshold);
    _localizer.setIdentifierDistThreshold(settings._IdentifyDistanceThreshold);
    _localizer.setPositionLimits(static_cast<double>(settings._nearClippingPlane),
                                 static_cast<double>(settings._farClippingPlane),
                                 settings._bConstrainToClipPlanes);
}

void OmbrelDetection::setParams(Detector2DSettings& settings)
{
    ANALYZER_TRACE("OmbrelDetection::setParams(Detector2DSettings)");
    // One set of 2D settings serves both cameras: what the localizer keeps per image is given
    // twice, the rest once below.
    for (unsigned char img = 0; img < 2; ++img) {
        _localizer.setBinThreshold(img, settings._binaryThreshold);
        _localizer.setBlobMaxArea(img, settings._maxBlobArea);
        _localizer.setBlobMinArea(img, settings._minBlobArea);
        _localizer.setBinLabelEncodingSize(
            img, static_cast<rbL::BinLabelEncodingSize>(settings._binLabelEncoding));
        _localizer.setBinLabelBlackWhiteRatio(img, settings._BWRatio);
        _localizer.setBinLabelAspectRatio(img, settings._AspectRatio);
    }
    _localizer.setNbMaxBlobsToDetect(settings._maxBlobCount);
    _localizer.setPairing2DThreshold(settings._pairingThreshold);
    // This switch also steers detectBlobsOf: with the model on, the 2D stage includes the
    // sub-pixel fits that two threads can share; with it off, only the blobs are found there.
    _localizer.setStatusGaussModel(settings._useGaussModel);
    _localizer.setGaussModel(settings._eGaussModelType);
    DetectionFrame::setParams(settings);
}

void OmbrelDetection::setParams(CameraProcessingSettings& settings)
{
    ANALYZER_TRACE("OmbrelDetection::setParams(CameraProcessingSettings)");
    _localizer.setEccentricityBiasCompensation(settings._bEccentricityComp);
    _localizer.setSphereBiasCompensation(settings._bRetroComp);
    _localizer.setMaskThickCompensation(settings._bMaskThicknessComp);
    DetectionFrame::setParams(settings);
    _nMeanGreyLevel = settings._nMeanGreyLevel;
}

void OmbrelDetection::setMaxTargetAngle(const unsigned short& degrees)
{
    ANALYZER_TRACE("OmbrelDetection::setMaxTargetAngle(" << degrees << ")");
    DetectionFrame::setMaxTargetAngle(degrees);
    _localizer.setMaxTargetAngle(degrees);
}

void OmbrelDetection::setCamData(CamIdx camId, const CamData& data)
{
    ANALYZER_TRACE("OmbrelDetection::setCamData(camId= " << camId << ",...)");
    DetectionFrame::setCamData(camId, data);
    const unsigned char cam = static_cast<unsigned char>(camId);
    // Only the first ten values of the camera's correction array are passed on.
    _localizer.setCameraParams(cam, odVector(data.getUserROICamCorr(), 10));
    const VideoCamCfg cfg = data.getVideoCfg();
    int* area = _areaInterest[cam];
    // The area runs from 1 to the resolution less 1 on each axis: a 640 x 480 camera gives (1, 1)
    // to (639, 479). It is stored as well as passed on, since detect must give it again after each
    // setImages.
    area[0] = 1;
    area[1] = 1;
    area[2] = static_cast<int>(cfg.getXResolution()) - 1;
    area[3] = static_cast<int>(cfg.getYResolution()) - 1;
    _localizer.setAreaInterest(cam, area[0], area[1], area[2], area[3]);
    std::shared_ptr<rc::RegularMesh> meshU = odMesh(data.getResidualMeshU());
    std::shared_ptr<rc::RegularMesh> meshV = odMesh(data.getResidualMeshV());
    // Either mesh may be null here. A refusal is logged and not thrown, and the parameters and
    // area set above stay in force.
    if (!_rc[camId]->setParams(meshU, meshV))
        LOG4CPLUS_ERROR(g_analyzerLogger, "Could not set residuals for camera " << camId);
}

void OmbrelDetection::setResiduals(CamIdx camId, const std::string& fileU, const std::string& fileV)
{
    ANALYZER_TRACE("OmbrelDetection::setResiduals(camId= " << camId << ",...)");
    // The index is checked before it subscripts _rc.
    checkCamIdx(camId);
    if (!_rc[camId]->setParams(fileU, fileV))
        LOG4CPLUS_ERROR(g_analyzerLogger, "Could not load residuals for camera "
                                              << camId << " " << fileU << " " << fileV);
}

bool OmbrelDetection::checkResiduals() const
{
    ANALYZER_TRACE("OmbrelDetection::checkResiduals()");
    return DetectionFrame::checkResiduals();
}

void OmbrelDetection::setSensor(const SensorDesc& sensor)
{
    ANALYZER_TRACE("OmbrelDetection::setSensor(...)");
    // No count is given, so the whole array is converted, unlike the ten values taken in
    // setCamData.
    _localizer.setCamerasRigidTransform(odVector(sensor.getUserTx()));
    DetectionFrame::setSensor(sensor);
}

void OmbrelDetection::checkData(const SensorDesc& sensor)
{
    ANALYZER_TRACE("OmbrelDetection::checkData(...)");
    DetectionFrame::checkData(sensor);
}

void OmbrelDetection::tcEnable(bool on)
{
    ANALYZER_TRACE("OmbrelDetection::tcEnable(" << on << ")");
    DetectionFrame::tcEnable(on);
}

bool OmbrelDetection::tcEnabled() const
{
    ANALYZER_TRACE("OmbrelDetection::tcEnabled()");
    return DetectionFrame::tcEnabled();
}

void OmbrelDetection::tcDefine(CamIdx camId, boost::array<double, 10> model)
{
    ANALYZER_TRACE("OmbrelDetection::tcDefine(camId= " << camId << ",...)");
    DetectionFrame::tcDefine(camId, model);
}

void OmbrelDetection::rcEnable(bool on)
{
    ANALYZER_TRACE("OmbrelDetection::rcEnable(" << on << ")");
    DetectionFrame::rcEnable(on);
}

bool OmbrelDetection::rcEnabled() const
{
    ANALYZER_TRACE("OmbrelDetection::rcEnabled()");
    return DetectionFrame::rcEnabled();
}

void OmbrelDetection::rcClean()
{
    ANALYZER_TRACE("OmbrelDetection::rcClean()");
    DetectionFrame::rcClean();
}

void OmbrelDetection::rcDefine(CamIdx camId)
{
    ANALYZER_TRACE("OmbrelDetection::rcDefine(" << camId << ")");
    DetectionFrame::rcDefine(camId);
}

void OmbrelDetection::initAllIsSet()
{
    ANALYZER_TRACE("OmbrelDetection::initAllIsSet()");
    DetectionFrame::initAllIsSet();
}

void OmbrelDetection::f2dDefine(CamIdx camId, boost::array<double, 5> e)
{
    ANALYZER_TRACE("OmbrelDetection::f2dDefine(" << camId << ",...)");
    checkCamIdx(camId);
    DetectionFrame::f2dDefine(camId, e);
    try {
        // The filter takes the larger semi-axis as its major one.
        const double angle = e[3] < e[4] ? e[2] + M_PI / 2 : e[2];
        // Only the angle is turned; the semi-axes keep their given order. With e[2] = 0.1, e[3] =
        // 2 and e[4] = 5 the angle becomes about 1.67, along the axis of length 5. Equal semi-axes
        // leave the angle as it is.
        _tf[camId] = boost::make_shared<tgt::EllipseTargetFilter>(e[0], e[1], angle, e[3], e[4]);
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_analyzerLogger, "Bad ellipse parameters, ignored");
        // Rejected parameters also drop the filter set before, so the camera does not go on with
        // an ellipse the caller meant to replace.
        _tf[camId].reset();
    }
    // Reached in both cases: after a rejected ellipse the localizer is given the emptied pointer,
    // which keeps it in step with _tf.
    _localizer.setImageFilter2D(static_cast<unsigned char>(camId), _tf[camId]);
}

const CameraAdaptation& OmbrelDetection::getCamAdapt(CamIdx camId) const
{
    ANALYZER_TRACE("OmbrelDetection::getCamAdapt(" << camId << ")");
    return DetectionFrame::getCamAdapt(camId);
}

boost::shared_ptr<ttool::CorrectTemperatureUV> OmbrelDetection::getTC(CamIdx camId) const
{
    ANALYZER_TRACE("OmbrelDetection::getTC(" << camId << ")");
    return DetectionFrame::getTC(camId);
}

boost::shared_ptr<rc::ResidualCorrection> OmbrelDetection::getRC(CamIdx camId) const
{
    ANALYZER_TRACE("OmbrelDetection::getRC(" << camId << ")");
    return DetectionFrame::getRC(camId);
}

boost::shared_ptr<tgt::TargetFilter> OmbrelDetection::getTF(CamIdx camId) const
{
    ANALYZER_TRACE("OmbrelDetection::getTF(" << camId << ")");
    return DetectionFrame::getTF(camId);
}

void OmbrelDetection::setDefaultShutter(grabMaster::GrabParams& gp)
{
    ANALYZER_TRACE("OmbrelDetection::setDefaultShutter(...)");
    DetectionFrame::setDefaultShutter(gp);
}

unsigned long OmbrelDetection::frameNumber(double swDate)
{
    // NaN and the infinities have no remainder to take, so they map to frame 0.
    if (!std::isfinite(swDate)) return 0;
    // The wrap is done in floating point because converting a double outside the integer's range
    // is undefined. 4294967298.7 is floored to 4294967298 and leaves 2.
    double n = std::fmod(std::floor(swDate), 4294967296.0);
    // fmod keeps the sign of its first argument, so a negative date needs one more period: -1.5 is
    // floored to -2 and becomes 4294967294.
    if (n < 0) n += 4294967296.0;
    return static_cast<unsigned long>(static_cast<std::uint32_t>(n));
}

// Static because a thread entry is a plain function; the engine arrives as the argument that
// startWorkers passes, its this pointer.
unsigned OmbrelDetection::detectBlobsInImg0(void* engine)
{
    static_cast<OmbrelDetection*>(engine)->workerLoop(0);
    return 0;
}

unsigned OmbrelDetection::detectBlobsInImg1(void* engine)
{
    static_cast<OmbrelDetection*>(engine)->workerLoop(1);
    return 0;
}

// The stop flag is read after each wake-up, because stopWorkers signals the same event that
// announces a frame. detectBlobsInWorkers signals image 1 only, so the worker of image 0 wakes
// just to end.
void OmbrelDetection::workerLoop(unsigned char image)
{
    for (;;) {
        win::WaitForSingleObject(_hStartEvents[image], win::INFINITE);
        if (_stopWorkers.load()) return;
        detectBlobsOf(image, true, true);
    }
}

// An image's 2D stage: its error is kept for the caller, and on a worker its
// event is signalled in every case, after its trace has closed (the caller's
// own detection signals nothing: each signal is taken by the caller's one
// wait, so the events need no reset). The sub-pixel centres of one image need
// nothing of the other. Shared, the image's fits are opened to the other
// thread, and this one then fits what is left of the other image's.
void OmbrelDetection::detectBlobsOf(unsigned char image, bool onWorker, bool shared)
{
    // The benchmark's trace counts the workers' CPU beside the caller's.
    const bool countCpu = onWorker && pairtrace::enabled();
    const std::int64_t cpu = countCpu ? pairtrace::threadCpu() : 0;
    {
        ANALYZER_TRACE("OmbrelDetection::detectBlobsInImg" << int(image) << "(" << this << ")");
        try {
            if (!shared) {
                // Both counts are dropped: the calls are made so that the localizer does this work
                // now, with one image finished before the other is begun.
                _localizer.getNbBlobs(image);
                if (_localizer.getStatusGaussModel()) _localizer.getNbValidTargetsGauss(image);
            } else if (_localizer.getStatusGaussModel()) {
                // The fits must be opened before either thread can take them. The flag of takeFits
                // is false for the thread's own image and true below, when it helps with the other
                // one.
                _localizer.openFits(image);
                _localizer.takeFits(image, false);
            } else {
                _localizer.getNbBlobs(image);
            }
        } catch (...) {
            // An exception that left a thread's entry function would end the process, and the
            // event below would not be signalled. It is kept for detect to raise.
            _workerError[image] = std::current_exception();
        }
        // A fit's error stays with its blob, for the close.
        if (shared && _localizer.getStatusGaussModel()) _localizer.takeFits(1 - image, true);
    }
    // Read after the trace scope has closed, so the cost of writing that trace is part of the
    // worker's time.
    if (countCpu) pairtrace::addWorkerCpu(pairtrace::threadCpu() - cpu);
    // Signalled last: with no lock, this event is what tells the caller that the worker is done
    // with _workerError and the fits, so nothing shared may be touched after it.
    if (onWorker) win::SetEvent(_hDetectEvents[image]);
}

// The levels at which the 2D stage of an image writes a line per frame: the
// scope traces, the localizer's counts and status lines, the fits' lines and
// their solver's.
bool OmbrelDetection::stage2DWrites()
{
    // The loggers are looked up at the first call only, but their levels are asked at each call,
    // so a level changed at run time takes effect on the next frame.
    static log4cplus::Logger status =
        log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Status");
    static log4cplus::Logger localizer = log4cplus::Logger::getInstance("PoseFinder");
    static log4cplus::Logger fits = log4cplus::Logger::getInstance("SpotKit");
    static log4cplus::Logger solver = log4cplus::Logger::getInstance("Math");
    // One enabled logger is enough. The INFO tests also hold for a logger set to DEBUG or TRACE,
    // as those levels include INFO.
    return g_analyzerLogger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL) ||
           status.isEnabledFor(log4cplus::TRACE_LOG_LEVEL) ||
           localizer.isEnabledFor(log4cplus::INFO_LOG_LEVEL) ||
           fits.isEnabledFor(log4cplus::INFO_LOG_LEVEL) ||
           solver.isEnabledFor(log4cplus::INFO_LOG_LEVEL);
}

bool OmbrelDetection::startWorkers()
{
    // Both events must exist before a thread starts, since workerLoop waits on its own at once.
    for (auto& event : _hStartEvents) event = win::CreateEvent(false, false);
    if (_hStartEvents[0] && _hStartEvents[1]) {
        // Cleared before the threads exist; left true, it would make a worker return at its first
        // frame.
        _stopWorkers = false;
        // _beginthreadex returns 0 on failure, so a non-zero entry in _workers also means that
        // this worker has to be joined.
        _workers[0] = win::_beginthreadex(nullptr, 0, &detectBlobsInImg0, this, 0, nullptr);
        if (_workers[0])
            _workers[1] = win::_beginthreadex(nullptr, 0, &detectBlobsInImg1, this, 0, nullptr);
        if (_workers[0] && _workers[1]) return true;
    }
    LOG4CPLUS_ERROR(g_analyzerLogger, "OmbrelDetection::detect could not launch 2D thread ");
    // A worker that runs ends before the engine goes on alone.
    stopWorkers();
    closeEvents();
    // Keeps detect from trying again on later frames: the worker branch is not entered any more.
    _bMultiThread = false;
    return false;
}

void OmbrelDetection::stopWorkers()
{
    // Set before the events are signalled, so that a woken worker sees it and does not take the
    // signal for a frame.
    _stopWorkers = true;
    for (int i = 0; i < 2; ++i) {
        // Skipping empty entries lets this serve a start that failed halfway and an engine whose
        // workers were never started.
        if (!_workers[i]) continue;
        win::SetEvent(_hStartEvents[i]);
        const win::HANDLE worker = reinterpret_cast<win::HANDLE>(_workers[i]);
        // Waiting on the thread's handle is the join; the worker may still be finishing a frame
        // when the stop is asked for.
        win::WaitForSingleObject(worker, win::INFINITE);
        win::CloseHandle(worker);
        _workers[i] = 0;
    }
}

bool OmbrelDetection::detectBlobsInWorkers()
{
    // Testing the first worker is enough, as startWorkers leaves either both running or none.
    if (!_workers[0] && !startWorkers()) return false;
    // Cleared before the start signal, because the worker may write its entry as soon as it wakes.
    _workerError[0] = _workerError[1] = nullptr;
    // Image 1 on its worker, image 0 here meanwhile, each thread then helping
    // with the other's fits: one hand-over a pair.
    win::SetEvent(_hStartEvents[1]);
    detectBlobsOf(0, false, true);
    // A plain blocking wait: polling before it measured dearer at 15 Hz (the
    // rest of the pair costs the same after a block, and a poller holds the
    // core that the worker may need).
    win::WaitForSingleObject(_hDetectEvents[1], win::INFINITE);
    // Neither thread fits any more: each image's fits in blob order.
    for (unsigned char image = 0; image < 2; ++image) {
        // An image whose 2D stage failed already has its error, and its fits are not closed.
        if (_workerError[image]) continue;
        try {
            // An error met while fitting a blob can come out here, whichever thread made the fit;
            // it then counts as this image's error.
            _localizer.closeFits(image);
        } catch (...) {
            _workerError[image] = std::current_exception();
        }
    }
    return true;
}

bool OmbrelDetection::detect(grabMaster::GrabParams& gp, const ImageSample& img0,
                             const ImageSample& img1)
{
    ANALYZER_TRACE("OmbrelDetection::detect(...)");
    // Reset first, so a pass that ends without regulating does not repeat the previous pass's
    // request.
    _bShouldShutterChange = false;
    // Emptied with their room and nodes kept for this pair's entries.
    keptClear(_rbStatus);
    keptClear(_rbTargetsStatus);
    keptClear(_tgtStatus);
    keptClear(_tgtIndex);
    keptClear(_rbNbIdentifiedTargets);
    _detectedTargets.clear();
    _rbDetectedTargets.clear();

    // A sample without temperature keeps that camera's last one.
    if (img0.isTemperatureAvailable()) {
        // Camera 0's reading goes to its own correction and, under the name "0", to the one both
        // cameras share. This comes before the localizer runs, as it works with these objects.
        _tcUV[0]->setTemperature(img0.getTemperature());
        _tcXYZ->setTemperature("0", img0.getTemperature());
    }
    if (img1.isTemperatureAvailable()) {
        _tcUV[1]->setTemperature(img1.getTemperature());
        _tcXYZ->setTemperature("1", img1.getTemperature());
    }

    _localizer.resetDetection();
    _localizer.setImages(img0.getImage(), img1.getImage());
    // setImages gives each image its whole size; the camera data's area holds.
    for (unsigned char cam = 0; cam < 2; ++cam) {
        const int* area = _areaInterest[cam];
        // The stored area is all zeros until camera data is given; 0 > 0 fails and the whole image
        // stays in use.
        if (area[2] > area[0])
            _localizer.setAreaInterest(cam, area[0], area[1], area[2], area[3]);
    }
    LOG4CPLUS_TRACE(g_analyzerLogger, "OmbrelDetection::detect");

    if (_bMultiThread) {
        // With a line of the 2D stage on, both images run here one after the
        // other, so that the lines keep their order (the workers are started
        // all the same, and a failure to start them is told as ever).
        if (!stage2DWrites()) {
            // The result is not needed: when the workers could not start, the calls below make the
            // localizer do the 2D work on this thread.
            detectBlobsInWorkers();
        } else if (_workers[0] || startWorkers()) {
            _workerError[0] = _workerError[1] = nullptr;
            detectBlobsOf(0, false, false);
            detectBlobsOf(1, false, false);
        }
        // Raised once both images have ended.
        for (auto& error : _workerError)
            if (error) {
                // Copied before the reset, since error refers to one of the entries being cleared.
                // If both images failed, image 0's error is the one raised.
                std::exception_ptr raised = error;
                _workerError[0] = _workerError[1] = nullptr;
                std::rethrow_exception(raised);
            }
    }

    // Called for its effect: triangulation has to be done before the statuses below are read.
    _localizer.getNbTargetsTriangulation();

    LOG4CPLUS_TRACE(g_analyzerLogger, "OmbrelDetection::dazzled");
    const bool dazzled = _localizer.isCameraDazzled(0) || _localizer.isCameraDazzled(1);
    // A dazzled pass leaves the lists emptied above as they are, so queries find no target in
    // them. Logging and exposure still run.
    if (!dazzled) {
        std::set<unsigned long>& couples = _pairCouples;
        keptClear(couples);
        std::vector<boost::shared_ptr<Rb::Stiffset>>& bodies = _pairBodies;
        _localizer.getRigidBodies(bodies);
        for (const auto& body : bodies) {
            const std::string& id = body->getId();
            const std::bitset<4> status = getRbStatus(id, couples);
            // If an id occurs twice among the bodies, its first status is kept.
            if (!_rbStatus.count(id)) keptPut(_rbStatus, id, status);
        }
        // Drops the shared pointers so that the engine does not keep bodies alive between passes,
        // while the vector keeps its capacity.
        bodies.clear();
        // The order matters: the free targets can be told only once couples holds the identified
        // targets of every body, and identifyTargets searches the list built here.
        buildTargetLists(couples);
        identifyTargets();
    }

    const unsigned long frame = frameNumber(img0.getSWDate());
    try {
        // Logged before regulateExposure, so logImages receives the grab parameters as they were
        // before this pass changes them. An Error thrown while logging is reported and does not
        // cost the caller the detection.
        logDetectionStatus(frame);
        if (_bLogsEnabled) {
            logDetailledDetectionInfo(frame);
            logImages(frame, gp, img0, img1);
        }
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(g_analyzerLogger, "Detection Log error " << errorMessage(e));
    }

    regulateExposure(gp, img0, img1);
    return dazzled;
}
