#include "cameras/BCAMVideoServer.h"

#include <list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "cameras/BCAMCamera.h"
#include "cameras/CamfeedError.h"
#include "cameras/WindowClass.h"
#include "platform/bcam/Bcam.h"
#include "platform/win/DeviceChange.h"
#include "platform/win/Window.h"

namespace {

#undef CAMFEED_SOURCE
#define CAMFEED_SOURCE "BCAMVideoServer"
constexpr char kBcamServerWndClass[] = "BCAMVideoServerWndClass";

[[noreturn]] void bcamServerRaise(int line, const std::string& message)
{
    throw CamfeedError(line, CAMFEED_SOURCE, message, &g_CamfeedLogger, 40000);
}

}  // namespace

IEEE1394VideoServer& createBCAMVideoServer(bool captureDeviceNotification)
{
    if (BCAMVideoServer::_bVideoServerCreatedOnce)
        bcamServerRaise(__LINE__, "video server already created");
    auto* server = new BCAMVideoServer(captureDeviceNotification);
    BCAMVideoServer::_pVideoServer = server;
    BCAMVideoServer::_bVideoServerCreatedOnce = true;
    return *server;
}

BCAMVideoServer& bCAMVideoServer()
{
    if (!BCAMVideoServer::_pVideoServer) bcamServerRaise(__LINE__, "video server not created");
    return dynamic_cast<BCAMVideoServer&>(*BCAMVideoServer::_pVideoServer);
}

BCAMVideoServer::BCAMVideoServer(bool capture)
{
    startChrono();
    captureDeviceNotification(capture);
}

BCAMVideoServer::~BCAMVideoServer()
{
    BCAMVideoServer::destroyAllCameras();
    if (_bCapturingDeviceNotification) {
        try {
            Bcam::CBcam::UnregisterClient(_hWnd);
        } catch (const Bcam::BcamException&) {
        }
        destroyCaptureDeviceNotificationWnd();
        _bCapturingDeviceNotification = false;
    }
    BCAMVideoServer::stopChrono();
}

void BCAMVideoServer::captureDeviceNotification(bool enable)
{
    if (_pCamsColl && !_pCamsColl->empty()) return;
    if (enable && !_bCapturingDeviceNotification) {
        createCaptureDeviceNotificationWnd();
        try {
            Bcam::CBcam::RegisterClient(_hWnd);
        } catch (...) {
            destroyCaptureDeviceNotificationWnd();
            throw;
        }
        _bCapturingDeviceNotification = true;
    } else if (!enable && _bCapturingDeviceNotification) {
        Bcam::CBcam::UnregisterClient(_hWnd);
        destroyCaptureDeviceNotificationWnd();
        _bCapturingDeviceNotification = false;
    }
}

void BCAMVideoServer::reset(bool init)
{
    std::list<std::string> names;
    try {
        names = CBcamDevMgr::DeviceNames();
    } catch (const Bcam::BcamException&) {
        names.clear();
    }
    destroyAllCameras();
    _pCamsColl.reset(new std::vector<IEEE1394Camera*>);
    unsigned short port = 0;
    for (const std::string& name : names) {
        auto* bcam = new Bcam::CBcamExtension;
        try {
            bcam->Open(name, nullptr);
        } catch (...) {
            delete bcam;
            throw;
        }
        std::unique_ptr<BCAMCamera> camera(new BCAMCamera(bcam));
        try {
            camera->setPortIdx(port);
            if (init) camera->init();
        } catch (const Error&) {
            continue;  // the camera and its API object go
        }
        _pCamsColl->push_back(camera.release());
        ++port;
    }
    updateMapGuidToPort();
}

int BCAMVideoServer::getNbCameras()
{
    if (!_pCamsColl) bcamServerRaise(__LINE__, "you must call reset before");
    return static_cast<int>(_pCamsColl->size());
}

void BCAMVideoServer::startChrono()
{
    _chrono.start();
}

void BCAMVideoServer::stopChrono()
{
    _chrono.stop();
}

// The sum of the laps is the time since construction.
double BCAMVideoServer::getChrono()
{
    return _chrono.read();
}

void BCAMVideoServer::destroyAllCameras()
{
    if (!_pCamsColl || _pCamsColl->empty()) return;
    // The list holds only the cameras that reset made.
    for (IEEE1394Camera* camera : *_pCamsColl)
        if (camera) delete static_cast<BCAMCamera*>(camera);
    _pCamsColl->clear();
    _pCamsColl->shrink_to_fit();
    updateMapGuidToPort();
}

void BCAMVideoServer::createCaptureDeviceNotificationWnd()
{
    _hWnd = camfeed_detail::createBoundWindow(kBcamServerWndClass, &BCAMVideoServer::WindowProc,
                                              this, CAMFEED_SOURCE, __LINE__, true);
}

void BCAMVideoServer::destroyCaptureDeviceNotificationWnd()
{
    if (_hWnd) win::DestroyWindow(_hWnd);
    _hWnd = nullptr;
    win::UnregisterClass(kBcamServerWndClass, nullptr);
}

win::LRESULT BCAMVideoServer::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                         win::LPARAM lParam)
{
    auto* server =
        reinterpret_cast<BCAMVideoServer*>(win::GetWindowLongPtr(hWnd, win::GWL_USERDATA));
    if (server && message == win::WM_DEVICECHANGE && lParam != 0) {
        const auto* header = reinterpret_cast<const win::DEV_BROADCAST_HDR*>(lParam);
        if (header->dbch_devicetype == win::DBT_DEVTYP_DEVICEINTERFACE) {
            const auto* record =
                reinterpret_cast<const win::DEV_BROADCAST_DEVICEINTERFACE*>(lParam);
            const std::string name(record->dbcc_name);
            CaptureDeviceChangedCB* cb = server->_pCaptureDeviceChangedCB;
            if (cb && wParam == win::DBT_DEVICEARRIVAL) cb->onCameraAdded(name, 0);
            if (cb && wParam == win::DBT_DEVICEREMOVECOMPLETE) cb->onCameraRemoved(name, 0);
        }
    }
    return win::DefWindowProc(hWnd, message, wParam, lParam);
}
