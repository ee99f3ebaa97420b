/*
 * Drives the two cameras through a video server and a hidden window, and answers by the device
 * callback. createHandledHdw comes first: it makes the server that the search, the reset and the
 * test then use. findDevice just posts a message; WindowProc receives it and runs doFindDevice,
 * which fills _guid and sets _bAvailable. Reset and test run at once, on the cameras remembered in
 * _guid. These three actions are refused while another one is ongoing, and each ends its own state
 * before it calls back. Setup failures are thrown, while camera failures during an action become a
 * false result.
 */
#include "sensor/VideoDevice.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <set>

#include "acquisition/grabmaster/GrabMaster.h"
#include "cameras/BCAMVideoServer.h"
#include "cameras/FlyCapVideoServer.h"
#include "cameras/IEEE1394Camera.h"
#include "cameras/WindowClass.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"
#include "sensor/SensorLogger.h"

namespace {

constexpr char kVideoDeviceSource[] = "VideoDevice";
constexpr char kVideoDeviceWndClass[] = "VideoDeviceWndClass";
constexpr win::UINT kFindDeviceMsg = win::WM_APP + 1;
// The system's message texts are cut to this many characters.
constexpr std::size_t kVideoDeviceMaxSystemText = 260;

[[noreturn]] void videoDeviceRaise(int line, const std::string& message)
{
    throw Error(line, kVideoDeviceSource, message, &g_sensorLogger, 40000);
}

[[noreturn]] void videoDeviceRaiseSystem(int line, win::DWORD error)
{
    videoDeviceRaise(line, win::FormatMessage(error).substr(0, kVideoDeviceMaxSystemText));
}

void videoDeviceTrace(const char* text)
{
    LOG4CPLUS_TRACE(g_sensorLogger, text);
}

const char* videoDeviceFlag(bool b)
{
    return b ? "1" : "0";
}

}  // namespace

VideoDevice::VideoDevice()
{
    // The window class has to exist before CreateWindowEx can name it. A failure to register ends
    // the constructor here, through the lambda.
    camfeed_detail::registerWindowClassOr(
        kVideoDeviceWndClass, &VideoDevice::WindowProc,
        [](win::DWORD err) { videoDeviceRaiseSystem(__LINE__, err); });
    // A disabled popup of size zero, without the visible style: it exists to receive
    // kFindDeviceMsg.
    _hWnd = win::CreateWindowEx(0, kVideoDeviceWndClass, "", win::WS_POPUP | win::WS_DISABLED, 0, 0,
                                0, 0, nullptr, nullptr);
    if (!_hWnd) videoDeviceRaiseSystem(__LINE__, win::GetLastError());
    // SetWindowLongPtr returns the previous value, which is zero for a new window and also zero on
    // failure. The last error tells the two apart, so it is cleared first and read straight after.
    win::SetLastError(0);
    win::SetWindowLongPtr(_hWnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    const win::DWORD err = win::GetLastError();
    if (err != 0) {
        // The destructor does not run for an object whose constructor throws, so the window has to
        // be destroyed here.
        win::DestroyWindow(_hWnd);
        _hWnd = nullptr;
        videoDeviceRaiseSystem(__LINE__, err);
    }
}

VideoDevice::~VideoDevice()
{
    // clearHdw throws when nothing was created, hence the test; an Error must not leave a
    // destructor.
    if (_bCreated) {
        try {
            clearHdw();
        } catch (const Error&) {
            // Logged by the error itself.
        }
    }
    if (_hWnd) win::DestroyWindow(_hWnd);
    // Refused while another device's window remains.
    win::UnregisterClass(kVideoDeviceWndClass, nullptr);
}

void VideoDevice::setCameraModel(CameraModel model)
{
    if (model == CamModel_Sz) videoDeviceRaise(__LINE__, "eModel != CamModel_Sz");
    _eCameraModel = model;
}

void VideoDevice::setVideoType(VideoServerType type)
{
    // Only initDevice acts on the type, so a change after creation would not reach the running
    // server.
    if (_bCreated)
        videoDeviceRaise(__LINE__, "VideoDevice::setVideoType Cannot handle data once hdw created");
    if (type == NbVideoServerTypes)
        videoDeviceRaise(__LINE__, "VideoDevice::setVideoType(NbVideoServerTypes)");
    // UndefinedVS has the value 4, so the text ends in "setVideoType(4 ) bad argument". FiPkgVS
    // passes here and is refused later, in initDevice.
    if (type == UndefinedVS)
        videoDeviceRaise(__LINE__, "VideoDevice::setVideoType(" +
                                       std::to_string(static_cast<int>(type)) + " ) bad argument");
    _eVideoType = type;
}

void VideoDevice::createHandledHdw()
{
    videoDeviceTrace("VideoDevice::createHandledHdw begin");
    if (_bCreated)
        videoDeviceRaise(__LINE__,
                         "VideoDevice::createHandledHdw Cannot create hdw when not cleared");
    videoDeviceTrace("VideoDevice::createHandledHdw verify done");
    // Set before initDevice, because that begins with clearHdw, which throws while _bCreated is
    // false.
    _bCreated = true;
    videoDeviceTrace("VideoDevice::createHandledHdw set as created");
    initDevice();
    videoDeviceTrace("VideoDevice::createHandledHdw end");
}

// Replaces the server by one of the chosen type. _bCreated has to be true on entry; clearHdw makes
// it false and it becomes true again only at the end. A throw after clearHdw therefore leaves the
// device not created, and setVideoType and createHandledHdw may be called again.
void VideoDevice::initDevice()
{
    videoDeviceTrace("VideoDevice::initDevice begin");
    setError(0);
    videoDeviceTrace("VideoDevice::initDevice error set as none");
    clearHdw();
    videoDeviceTrace("VideoDevice::initDevice hdw cleared");
    IEEE1394VideoServer* server = nullptr;
    switch (_eVideoType) {
        case BCAMVS:
            server = &createBCAMVideoServer(true);
            break;
        case FlyCapVS:
            videoDeviceTrace("VideoDevice::initDevice will createFlyCapVideoServer");
            server = &createFlyCapVideoServer(true);
            break;
        case FiPkgVS:
            videoDeviceRaise(__LINE__, "VideoDevice::createHandledHdw FiPkgVS Not implemented ");
        // Reached with UndefinedVS, the initial value, when setVideoType was never called.
        default:
            videoDeviceRaise(__LINE__, "VideoDevice::createHandledHdw Unexpected video type " +
                                           std::to_string(static_cast<int>(_eVideoType)));
    }
    videoDeviceTrace("VideoDevice::initDevice video server created");
    server->setCaptureDeviceChangedCB(new SensorVideoDeviceChangedCB(*this), true);
    videoDeviceTrace("VideoDevice::initDevice video server CB set");
    _bCreated = true;
    videoDeviceTrace("VideoDevice::initDevice end");
}

void VideoDevice::clearHdw()
{
    if (!_bCreated)
        videoDeviceRaise(__LINE__, "VideoDevice::clearHdw Cannot clear video when not created");
    if (isVideoServerAllocated()) destroyVideoServer();
    // _guid is kept, so the next search can still compare its cameras with the former ones.
    _bCreated = false;
    _bAvailable = false;
}

bool VideoDevice::isInitialized() const
{
    return _bCreated && isVideoServerAllocated();
}

void VideoDevice::getCameraGuids(su::CamGUID& cam0, su::CamGUID& cam1) const
{
    // From findDevice until the search has succeeded this throws, even if cameras were known
    // before.
    if (!_bAvailable) videoDeviceRaise(__LINE__, "VideoDevice::getCameraGuids failed as not found");
    cam0 = _guid[0];
    cam1 = _guid[1];
}

bool VideoDevice::isUsingDualBus() const
{
    if (!_bCreated) videoDeviceRaise(__LINE__, "VideoDevice::isUsingDualBus require hdw created");
    if (!_bAvailable)
        videoDeviceRaise(__LINE__, "VideoDevice::isUsingDualBus failed as cameras are not found");
    IEEE1394VideoServer& server = videoServer();
    return server.getCamera(_guid[0]).getOwningBusId() !=
           server.getCamera(_guid[1]).getOwningBusId();
}

void VideoDevice::findDevice()
{
    videoDeviceTrace("VideoDevice::findDevice");
    if (isActionOngoing()) {
        LOG4CPLUS_WARN(g_sensorLogger, "VideoDevice::findDevice while action on going. test is"
                                           << videoDeviceFlag(isTestOngoing()) << " reset is "
                                           << videoDeviceFlag(isResetOngoing()) << " find is "
                                           << videoDeviceFlag(isFindOngoing()));
        return;
    }
    setError(0);
    _bAvailable = false;
    DeviceHandler::findDevice();
    // The search runs when the message loop delivers this message, so the caller gets no callback
    // from inside findDevice.
    win::PostMessage(_hWnd, kFindDeviceMsg, 0, 0);
}

void VideoDevice::answerFound(bool found)
{
    // The local shared pointer keeps the callback object alive until its call returns, even if the
    // callback installs another one.
    const boost::shared_ptr<DeviceHandlerCB> cb = getCB();
    if (cb) cb->onDeviceFound(found);
}

void VideoDevice::doFindDevice()
{
    videoDeviceTrace("VideoDevice::doFindDevice");
    bool found = false;
    try {
        IEEE1394VideoServer& server = videoServer();
        server.reset(false);
        // The set hands out identifiers in ascending order, so the same two cameras get the same
        // places in each search, whatever order the server met them in.
        std::set<su::CamGUID> guids;
        server.getCamsList(guids);
        const su::CamGUID previous[2] = {_guid[0], _guid[1]};
        su::CamGUID taken[2];
        std::size_t count = 0;
        for (const su::CamGUID& g : guids) {
            if (server.getCamera(g).getModel() != _eCameraModel) continue;
            // Counting goes on although only two are kept: with three matching cameras count is 3
            // and the search fails instead of picking a pair.
            if (count < 2) taken[count] = g;
            ++count;
        }
        if (count == 2) {
            _guid[0] = taken[0];
            _guid[1] = taken[1];
            server.getCamera(_guid[0]).init();
            server.getCamera(_guid[1]).init();
            // Set only after both init calls, so a camera that fails to initialise leaves the
            // device unavailable.
            _bAvailable = true;
            const bool same = _guid[0] == previous[0] && _guid[1] == previous[1];
            const bool swapped = _guid[0] == previous[1] && _guid[1] == previous[0];
            // Another pair still counts as found: the error value goes along with a true result.
            if (!same && !swapped) setError(kOtherCamerasError);
            found = true;
        } else {
            LOG4CPLUS_ERROR(g_sensorLogger, "VideoDevice::doFindDevice failed because of "
                                                << guids.size() << " cameras connected");
        }
    } catch (...) {
        LOG4CPLUS_ERROR(g_sensorLogger, "VideoDevice::doFindDevice failed ");
        found = false;
    }
    // The search is ended before the callback, so that the client can start the next action from
    // there.
    endFind();
    answerFound(found);
}

void VideoDevice::resetDevice()
{
    videoDeviceTrace("VideoDevice::resetDevice");
    if (isActionOngoing()) {
        LOG4CPLUS_WARN(g_sensorLogger, "VideoDevice::resetDevice while action on Going Test is"
                                           << videoDeviceFlag(isTestOngoing()) << " reset is "
                                           << videoDeviceFlag(isResetOngoing()) << " find is "
                                           << videoDeviceFlag(isFindOngoing()));
        return;
    }
    bool ok = false;
    try {
        IEEE1394VideoServer& server = videoServer();
        // Both cameras have to be connected before either is touched; with one missing, nothing is
        // stopped or initialised and the answer is false.
        if (server.testCameraConnected(_guid[0]) && server.testCameraConnected(_guid[1])) {
            setError(0);
            DeviceHandler::resetDevice();
            for (const su::CamGUID& g : _guid) {
                IEEE1394Camera& camera = server.getCamera(g);
                if (camera.isAcquisitionStarted()) camera.stopAcquisition();
            }
            server.getCamera(_guid[0]).init();
            server.getCamera(_guid[1]).init();
            // An unsupported camera can show here only by an exception, which turns the answer
            // into false.
            grabMaster::GrabMaster::testCameraSupported(_guid[0]);
            grabMaster::GrabMaster::testCameraSupported(_guid[1]);
            ok = true;
        }
    } catch (const std::exception&) {
        ok = false;
    }
    endReset();
    const boost::shared_ptr<DeviceHandlerCB> cb = getCB();
    if (cb) cb->onDeviceReset(ok);
}

void VideoDevice::testDevice()
{
    videoDeviceTrace("VideoDevice::testDevice");
    if (isActionOngoing()) {
        LOG4CPLUS_WARN(g_sensorLogger, "VideoDevice::testDevice while action on Going Test is"
                                           << videoDeviceFlag(isTestOngoing()) << " reset is "
                                           << videoDeviceFlag(isResetOngoing()) << " find is "
                                           << videoDeviceFlag(isFindOngoing()));
        return;
    }
    setError(0);
    DeviceHandler::testDevice();
    bool ok = false;
    try {
        IEEE1394VideoServer& server = videoServer();
        // The chain stops at the first failure, so communication is tried only once both cameras
        // are known to be connected.
        ok = server.testCameraConnected(_guid[0]) && server.testCameraConnected(_guid[1]) &&
             server.getCamera(_guid[0]).testCommunication() &&
             server.getCamera(_guid[1]).testCommunication();
    } catch (const std::exception&) {
        // A camera that cannot be asked does not answer.
        ok = false;
    }
    endTest();
    const boost::shared_ptr<DeviceHandlerCB> cb = getCB();
    if (cb) cb->onDeviceTested(ok);
}

void VideoDevice::onCameraRemoved()
{
    videoDeviceTrace("VideoDevice::onCameraRemoved");
    // The notice does not say here which camera left, so both remembered ones are tested and the
    // client hears of it through onDeviceTested. _bAvailable stays as it is; without cameras found
    // there is nothing to test.
    if (_bAvailable) testDevice();
}

win::LRESULT VideoDevice::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                     win::LPARAM lParam)
{
    // Null until the constructor has stored the pointer: CreateWindowEx already sends messages to
    // this procedure, and those go straight to the default handling.
    auto* device = reinterpret_cast<VideoDevice*>(win::GetWindowLongPtr(hWnd, win::GWL_USERDATA));
    if (message == kFindDeviceMsg && device) {
        try {
            // An exception must not pass through the system code that called this procedure.
            // doFindDevice calls the client outside its own try block, so what the client throws
            // is stopped here.
            device->doFindDevice();
        } catch (...) {
            LOG4CPLUS_ERROR(g_sensorLogger, "VideoDevice::doFindDevice failed ");
        }
    }
    return win::DefWindowProc(hWnd, message, wParam, lParam);
}

void SensorVideoDeviceChangedCB::onCameraAdded(const std::string& /*guidText*/, unsigned int n)
{
    if (n == 0) _device.onCameraAdded();
}

void SensorVideoDeviceChangedCB::onCameraRemoved(const std::string& /*guidText*/, unsigned int n)
{
    if (n == 0) _device.onCameraRemoved();
}
