/*
 * Keeps the process-wide list of FlyCapture cameras and follows cameras as they arrive and leave.
 * reset enumerates the bus and builds the list, and a map from camera GUID to list position is
 * rebuilt whenever the list changes. Bus events come in through busCallback, which posts them to a
 * hidden window; WindowProc then removes lost cameras and informs the listener. An arrival is
 * merely announced: a camera enters the list through reset.
 */
#include "cameras/FlyCapVideoServer.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <memory>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/WindowClass.h"
#include "cameras/FlyCapCamera.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"

namespace {

constexpr char kSource[] = "FlyCapVideoServer";
constexpr char kFlyCapVideoServerWndClass[] = "FlyCapVideoServerWndClass";
constexpr win::UINT kCameraAddedMsg = win::WM_APP + 1;
constexpr win::UINT kFlyCapVideoServerCameraRemovedMsg = win::WM_APP + 2;
constexpr unsigned int kRecordsPerCamera = 5;

[[noreturn]] void flyCapVideoServerRaise(int line, const std::string& message)
{
    throw CamfeedError(line, kSource, message, &g_CamfeedLogger, 40000);
}

std::string guidText(const su::CamGUID& guid)
{
    return "0x" + guid.to_string();
}

void trace(const std::string& text)
{
    LOG4CPLUS_TRACE(g_CamfeedLogger, text);
}

// The list holds only the cameras that reset created.
void deleteCamera(IEEE1394Camera* camera)
{
    // The cast is unchecked and relies on the list holding FlyCapCamera objects and nothing else.
    delete static_cast<FlyCapCamera*>(camera);
}

}  // namespace

IEEE1394VideoServer& createFlyCapVideoServer(bool bCapture)
{
    if (FlyCapVideoServer::_bVideoServerCreatedOnce)
        flyCapVideoServerRaise(__LINE__, "video server already created");
    // The pointer and the flag are set after construction, so if the constructor raises, both stay
    // as they were and creation can be tried again.
    auto* server = new FlyCapVideoServer(bCapture);
    FlyCapVideoServer::_pVideoServer = server;
    FlyCapVideoServer::_bVideoServerCreatedOnce = true;
    return *server;
}

FlyCapVideoServer& flyCapVideoServer()
{
    if (!FlyCapVideoServer::_pVideoServer)
        flyCapVideoServerRaise(__LINE__, "video server not created");
    return dynamic_cast<FlyCapVideoServer&>(*FlyCapVideoServer::_pVideoServer);
}

FlyCapVideoServer::FlyCapVideoServer(bool bCapture)
{
    trace(std::string("FlyCapVideoServer::FlyCapVideoServer ") + (bCapture ? "1" : "0"));
    trace("FlyCapVideoServer::FlyCapVideoServer critical section initialized");
    startChrono();
    trace("FlyCapVideoServer::FlyCapVideoServer chrono started");
    // The context has to exist before notification is switched on, because the bus callback is
    // registered on it.
    const FlyCaptureError e = flycaptureCreateContext(&_fcContext);
    if (e != FLYCAPTURE_OK)
        flyCapVideoServerRaise(__LINE__, std::string("flycaptureCreateContext(&_fcContext): ") +
                                             flycaptureErrorToString(e));
    trace("FlyCapVideoServer::FlyCapVideoServer context created");
    try {
        captureDeviceNotification(bCapture);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the context has to
        // be released here.
        flycaptureDestroyContext(_fcContext);
        throw;
    }
    trace("FlyCapVideoServer::FlyCapVideoServer done");
}

// Notification goes off first, so no queued bus message reaches a destroyed
// server; a failure here is logged, never thrown.
FlyCapVideoServer::~FlyCapVideoServer()
{
    try {
        FlyCapVideoServer::captureDeviceNotification(false);
    } catch (const Error&) {
    }
    FlyCapVideoServer::stopChrono();
    // The cameras are deleted while the server's context still exists; the context goes last.
    FlyCapVideoServer::destroyAllCameras();
    const FlyCaptureError e = flycaptureDestroyContext(_fcContext);
    if (e != FLYCAPTURE_OK)
        LOG4CPLUS_ERROR(g_CamfeedLogger,
                        "flycaptureDestroyContext(_fcContext): " << flycaptureErrorToString(e));
}

void FlyCapVideoServer::reset(bool bInit)
{
    // Deletes the cameras of the previous list, so camera pointers obtained before a reset must
    // not be used after it.
    FlyCapVideoServer::destroyAllCameras();
    _pCamsColl.reset(new std::vector<IEEE1394Camera*>);
    unsigned int nbCameras = 0;
    FlyCaptureError e = flycaptureBusCameraCount(&nbCameras);
    if (e != FLYCAPTURE_OK)
        flyCapVideoServerRaise(__LINE__, std::string("flycaptureBusCameraCount(&nbCameras): ") +
                                             flycaptureErrorToString(e));
    if (nbCameras != 0) {
        // On input this is the room offered, 10 records for 2 cameras; after the call it is the
        // number of records found.
        unsigned int bufferSize = kRecordsPerCamera * nbCameras;
        std::vector<FlyCaptureCameraRecord> records(bufferSize);
        e = flycaptureBusEnumerateCamerasEx(records.data(), &bufferSize);
        if (e != FLYCAPTURE_OK) {
            LOG4CPLUS_ERROR(g_CamfeedLogger,
                            "Error calling flycaptureBusEnumerateCamerasEx(bufferSize="
                                << nbCameras << "); (nb cams finally found: " << bufferSize
                                << " ): " << flycaptureErrorToString(e));
            // A failed enumeration is logged and leaves an empty list, whereas a failed camera
            // count raises.
            nbCameras = 0;
        }
        // Limited by both numbers because the bus may change between the two calls: with 3 cameras
        // counted and 2 found, two records are read.
        for (unsigned short i = 0; i < nbCameras && i < bufferSize; ++i) {
            const FlyCaptureCameraRecord& r = records[i];
            std::unique_ptr<FlyCapCamera> camera;
            try {
                camera.reset(
                    new FlyCapCamera(i, r.serialNumber, r.modelName, r.vendorName, r.busNumber));
                // A camera that raises during construction or init is left out and freed by the
                // unique_ptr, and the loop goes on, so one faulty camera does not hide the others.
                if (bInit) camera->init();
            } catch (const Error&) {
                continue;
            }
            _pCamsColl->push_back(camera.release());
        }
    }
    // Must follow the last change to the list, since removeCamera takes list positions from this
    // map.
    updateMapGuidToPort();
}

int FlyCapVideoServer::getNbCameras()
{
    // Raises before the first reset. After destroyAllCameras the list still exists, so the count
    // is then 0.
    if (!_pCamsColl) flyCapVideoServerRaise(__LINE__, "you must call reset before");
    return static_cast<int>(_pCamsColl->size());
}

void FlyCapVideoServer::destroyAllCameras()
{
    if (!_pCamsColl || _pCamsColl->empty()) return;
    for (IEEE1394Camera* camera : *_pCamsColl) deleteCamera(camera);
    // Emptied before the map is rebuilt, so that no deleted camera is left in the list at that
    // point.
    _pCamsColl->clear();
    updateMapGuidToPort();
}

void FlyCapVideoServer::startChrono()
{
    _chrono.start();
}

void FlyCapVideoServer::stopChrono()
{
    _chrono.stop();
}

double FlyCapVideoServer::getChrono()
{
    return _chrono.read();
}

void FlyCapVideoServer::removeCamera(const su::CamGUID& guid)
{
    const auto found = _mapGuidToPort.find(guid);
    if (found == _mapGuidToPort.end()) {
        // The error names the cameras that are known, which helps to tell a wrong GUID from an
        // empty bus.
        std::ostringstream message;
        message << "FlyCapVideoServer::removeCamera: " << guid.to_string()
                << " not found among connected cameras";
        if (_mapGuidToPort.empty()) {
            message << " (no camera connected at all)";
        } else {
            message << "(connected cameras: ";
            for (const auto& entry : _mapGuidToPort) message << entry.first.to_string() << ",";
            message << ")";
        }
        flyCapVideoServerRaise(__LINE__, message.str());
    }
    const int port = found->second;
    deleteCamera((*_pCamsColl)[static_cast<std::size_t>(port)]);
    _pCamsColl->erase(_pCamsColl->begin() + port);
    // Erasing moves later cameras down: when position 0 of three is removed, the former 1 and 2
    // become 0 and 1, so the old map would point at the wrong cameras.
    updateMapGuidToPort();
}

void FlyCapVideoServer::captureDeviceNotification(bool bCapture)
{
    // Repeating the current state does nothing, so the window is not created or destroyed twice.
    if (bCapture == _bCapturingDeviceNotification) return;
    _bCapturingDeviceNotification = bCapture;
    if (bCapture) {
        trace("FlyCapVideoServer::captureDeviceNotification will create wnd");
        // The window is made before the callback is registered, so the first bus event already has
        // somewhere to be posted.
        createWnd();
    } else {
        trace("FlyCapVideoServer::captureDeviceNotification will destroy wnd");
        destroyWnd();
    }
    trace("FlyCapVideoServer::captureDeviceNotification will modify callback");
    const FlyCaptureError e = flycaptureModifyCallback(_fcContext, busCallback, this, bCapture);
    if (e != FLYCAPTURE_OK)
        flyCapVideoServerRaise(
            __LINE__, std::string("flycaptureModifyCallback(_fcContext, busCallback, this, "
                                  "bCapture): ") +
                          flycaptureErrorToString(e));
}

void FlyCapVideoServer::createWnd()
{
    camfeed_detail::registerWindowClass(kFlyCapVideoServerWndClass,
                                        &FlyCapVideoServer::WindowProc, kSource, __LINE__);
    // An invisible window of no size, used purely to receive messages. Windows ties it to the
    // calling thread, which has to run a message loop for the posted camera events to be handled.
    win::HWND hWnd =
        win::CreateWindowEx(0, kFlyCapVideoServerWndClass, "", win::WS_POPUP | win::WS_DISABLED, 0,
                            0, 0, 0, nullptr, nullptr);
    if (!hWnd) flyCapVideoServerRaise(__LINE__, win::FormatMessage(win::GetLastError()));
    _hWnd = hWnd;
    // SetWindowLongPtr returns the previous value, which is 0 for a new window and 0 on failure
    // too. Clearing the last error beforehand is what makes the two distinguishable.
    win::SetLastError(0);
    win::SetWindowLongPtr(_hWnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    const win::DWORD err = win::GetLastError();
    if (err != 0) {
        // The error code was saved above because the Windows calls in here may overwrite it.
        destroyWnd();
        flyCapVideoServerRaise(__LINE__, win::FormatMessage(err));
    }
}

void FlyCapVideoServer::destroyWnd()
{
    if (_hWnd) win::DestroyWindow(_hWnd);
    _hWnd = nullptr;
    // Comes after the window is destroyed, since a class cannot be unregistered while a window of
    // it exists.
    win::UnregisterClass(kFlyCapVideoServerWndClass, nullptr);
}

void FlyCapVideoServer::busCallback(void* pParam, int nMessage, std::uint32_t nParam)
{
    auto* server = static_cast<FlyCapVideoServer*>(pParam);
    // Without a listener, arrivals and removals are not posted, so the list is not changed from
    // here either.
    if (!server || !server->_pCaptureDeviceChangedCB) return;
    switch (nMessage) {
    case FLYCAPTURE_MESSAGE_BUS_RESET:
        trace("---------bus reset----------------");
        break;
    case FLYCAPTURE_MESSAGE_DEVICE_ARRIVAL:
        trace("---------device arrival----------------\r\n");
        // Posting returns at once and moves the work from the SDK's thread to the window's thread.
        // The serial number travels as lParam.
        win::PostMessage(server->_hWnd, kCameraAddedMsg, 0, static_cast<win::LPARAM>(nParam));
        break;
    case FLYCAPTURE_MESSAGE_DEVICE_REMOVAL:
        trace("---------device removal----------------\r\n");
        win::PostMessage(server->_hWnd, kFlyCapVideoServerCameraRemovedMsg, 0,
                         static_cast<win::LPARAM>(nParam));
        break;
    default:
        break;
    }
}

win::LRESULT FlyCapVideoServer::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                           win::LPARAM lParam)
{
    // Null for messages that arrive while the window is still being created, before createWnd has
    // stored the server; those go straight to the default handling.
    auto* server =
        reinterpret_cast<FlyCapVideoServer*>(win::GetWindowLongPtr(hWnd, win::GWL_USERDATA));
    if (server && (message == kCameraAddedMsg || message == kFlyCapVideoServerCameraRemovedMsg)) {
        // Rebuilds the GUID from the serial number alone, with 0 as the second part.
        const su::CamGUID guid(static_cast<std::uint32_t>(lParam), 0);
        if (message == kCameraAddedMsg) {
            if (CaptureDeviceChangedCB* cb = server->_pCaptureDeviceChangedCB)
                cb->onCameraAdded(guidText(guid), 0);
        } else if (server->testCameraConnected(guid)) {
            // The same loss can be posted by both the bus callback and the camera. The connection
            // test lets the second message pass quietly, where removeCamera would raise. The
            // camera is removed before the listener is told, so the listener already sees the
            // shortened list.
            server->removeCamera(guid);
            if (CaptureDeviceChangedCB* cb = server->_pCaptureDeviceChangedCB)
                cb->onCameraRemoved(guidText(guid), 0);
        }
    }
    return win::DefWindowProc(hWnd, message, wParam, lParam);
}
