#include "cameras/IEEE1394VideoServer.h"

#include "cameras/CamfeedError.h"
#include "cameras/IEEE1394Camera.h"

namespace {
#undef CAMFEED_SOURCE
#define CAMFEED_SOURCE "IEEE1394VideoServer"
}

IEEE1394VideoServer* IEEE1394VideoServer::_pVideoServer = nullptr;
bool IEEE1394VideoServer::_bVideoServerCreatedOnce = false;

IEEE1394VideoServer& videoServer()
{
    if (IEEE1394VideoServer::_pVideoServer == nullptr) CAMFEED_THROW("videoServer not allocated");
    return *IEEE1394VideoServer::_pVideoServer;
}

bool isVideoServerAllocated()
{
    return IEEE1394VideoServer::_pVideoServer != nullptr;
}

void destroyVideoServer()
{
    if (IEEE1394VideoServer::_pVideoServer == nullptr) CAMFEED_THROW("videoServer not allocated");
    IEEE1394VideoServer* server = IEEE1394VideoServer::_pVideoServer;
    IEEE1394VideoServer::_pVideoServer = nullptr;
    IEEE1394VideoServer::_bVideoServerCreatedOnce = false;
    delete server;
}

IEEE1394VideoServer::IEEE1394VideoServer() = default;

IEEE1394VideoServer::~IEEE1394VideoServer()
{
    if (_bOwnCaptureDeviceChangedCB) delete _pCaptureDeviceChangedCB.load();
    _mapGuidToPort.clear();
    _pCamsColl.reset();
}

bool IEEE1394VideoServer::testCameraConnected(const su::CamGUID& guid)
{
    return _mapGuidToPort.count(guid) != 0;
}

IEEE1394Camera& IEEE1394VideoServer::getCamera(const su::CamGUID& guid)
{
    const auto found = _mapGuidToPort.find(guid);
    if (found == _mapGuidToPort.end()) {
        std::string text = guid.to_string() + " not found among connected cameras";
        if (_mapGuidToPort.empty()) {
            text += " (no camera connected at all)";
        } else {
            text += "(connected cameras: ";
            for (const auto& entry : _mapGuidToPort) text += entry.first.to_string() + ",";
            text += ")";
        }
        CAMFEED_THROW(text);
    }
    IEEE1394Camera& camera = getCamera(found->second);
    if (camera.getUniqueId() != guid)
        CAMFEED_THROW("guids collection of videoServer badly updated");
    return camera;
}

IEEE1394Camera& IEEE1394VideoServer::getCamera(int port)
{
    if (!_pCamsColl) CAMFEED_THROW("you must call refreshCamsList before");
    if (port < 0 || static_cast<std::size_t>(port) >= _pCamsColl->size())
        CAMFEED_THROW("invalid port idx");
    IEEE1394Camera* camera = (*_pCamsColl)[static_cast<std::size_t>(port)];
    if (camera == nullptr) CAMFEED_THROW("camera not created");
    return *camera;
}

void IEEE1394VideoServer::getCamsList(std::set<su::CamGUID>& guids)
{
    guids.clear();
    for (const auto& entry : _mapGuidToPort) guids.insert(entry.first);
}

unsigned int IEEE1394VideoServer::getMaxPacketSz() const
{
    return 4915;
}

void IEEE1394VideoServer::setCaptureDeviceChangedCB(CaptureDeviceChangedCB* cb, bool own)
{
    if (_pCaptureDeviceChangedCB != nullptr && _bOwnCaptureDeviceChangedCB &&
        _pCaptureDeviceChangedCB != cb)
        delete _pCaptureDeviceChangedCB.load();
    _pCaptureDeviceChangedCB = cb;
    _bOwnCaptureDeviceChangedCB = own;
}

void IEEE1394VideoServer::updateMapGuidToPort()
{
    _mapGuidToPort.clear();
    if (!_pCamsColl) return;
    for (std::size_t port = 0; port < _pCamsColl->size(); ++port)
        if (IEEE1394Camera* camera = (*_pCamsColl)[port])
            _mapGuidToPort.emplace(camera->getUniqueId(), static_cast<int>(port));
}
