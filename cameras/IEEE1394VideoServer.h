#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/eyebits/CamGUID.h"

class IEEE1394Camera;

// Told of cameras arriving and leaving.
class CaptureDeviceChangedCB {
public:
    virtual ~CaptureDeviceChangedCB() = default;
    virtual void onCameraAdded(const std::string& guidText, unsigned int) = 0;
    virtual void onCameraRemoved(const std::string& guidText, unsigned int) = 0;
};

class IEEE1394VideoServer;

// The one video server; raises "videoServer not allocated" when none exists.
IEEE1394VideoServer& videoServer();
bool isVideoServerAllocated();
// Deletes the server; raises "videoServer not allocated" when none exists.
void destroyVideoServer();

// The cameras of the computer, by port index and by identifier. Its back end
// lists the cameras (reset) and owns them. No locks: the collection changes
// only on the back end's listing and removal of cameras.
class IEEE1394VideoServer {
public:
    virtual void captureDeviceNotification(bool capture) = 0;
    virtual void reset(bool) = 0;
    virtual int getNbCameras() = 0;
    virtual bool testCameraConnected(const su::CamGUID& guid);
    virtual IEEE1394Camera& getCamera(const su::CamGUID& guid);
    virtual IEEE1394Camera& getCamera(int port);
    virtual void getCamsList(std::set<su::CamGUID>& guids);
    // Milliseconds since the server was created.
    virtual void startChrono() = 0;
    virtual void stopChrono() = 0;
    virtual double getChrono() = 0;
    virtual void destroyAllCameras() = 0;
    virtual unsigned int getMaxPacketSz() const;

    // Deletes the current callback when owned.
    void setCaptureDeviceChangedCB(CaptureDeviceChangedCB* cb, bool own);
    bool isCapturingDeviceNotification() const { return _bCapturingDeviceNotification; }
    CaptureDeviceChangedCB* getCaptureDeviceChangedCB() const { return _pCaptureDeviceChangedCB; }

protected:
    IEEE1394VideoServer();
    virtual ~IEEE1394VideoServer();
    IEEE1394VideoServer(const IEEE1394VideoServer&) = delete;
    IEEE1394VideoServer& operator=(const IEEE1394VideoServer&) = delete;

    // Rebuilds the identifier map from the collection; an identifier met twice
    // keeps its lowest port, an empty slot is skipped.
    virtual void updateMapGuidToPort();

    // The global server, set by the back ends' creators.
    static IEEE1394VideoServer* _pVideoServer;
    static bool _bVideoServerCreatedOnce;

    std::unique_ptr<std::vector<IEEE1394Camera*>> _pCamsColl;
    std::map<su::CamGUID, int> _mapGuidToPort;
    // Read by the SDK's bus-event thread as well.
    std::atomic<CaptureDeviceChangedCB*> _pCaptureDeviceChangedCB{nullptr};
    bool _bOwnCaptureDeviceChangedCB = true;
    bool _bCapturingDeviceNotification = false;

private:
    friend IEEE1394VideoServer& videoServer();
    friend bool isVideoServerAllocated();
    friend void destroyVideoServer();
};
