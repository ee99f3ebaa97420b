/*
 * Register traffic of the fake camera passes first through the injected failures, then, for reads,
 * through the test's override map, and last to the simulated camera if there is one; the other
 * camera settings are fixed answers or do nothing. Two fake servers install themselves through the
 * base class's static pointer and hold the cameras as a list of raw pointers in which null marks
 * an empty slot. They differ in ownership: one deletes the cameras it was given, the other only
 * forgets them. Both run the guid-to-port map update after each change of their list, so code that
 * looks cameras up sees the new state.
 */
#pragma once

// A camera and a video server of the camera interface for tests; tests that
// include this link Camfeed and CamSim. The camera's registers are those of a
// simulated camera (platform/camsim), with values that a test may put in
// front of them and injected register failures.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/FlyCapVideoServer.h"
#include "cameras/IEEE1394Camera.h"
#include "cameras/IEEE1394VideoServer.h"
#include "platform/camsim/Camera.h"

namespace testsupport {

// Records the cameras announced to it, each as "<guid text>/<n>".
struct RecordingDeviceCB : CaptureDeviceChangedCB {
    void onCameraAdded(const std::string& guid, unsigned int n) override
    {
        added.push_back(guid + "/" + std::to_string(n));
    }
    void onCameraRemoved(const std::string& guid, unsigned int n) override
    {
        removed.push_back(guid + "/" + std::to_string(n));
    }
    // Additions and removals go to separate lists, so the order between an addition and a removal
    // is not kept. There is no lock: read them when no announcement can be running.
    std::vector<std::string> added, removed;
};

// Pixel format, size, gain and the like do not react to their setters; only guid, port and
// registers carry state that a test can change.
class TestCamera : public IEEE1394Camera {
public:
    // Cameras built with the defaults share port and guid, so give each its own when a test lists
    // several and tells them apart.
    explicit TestCamera(unsigned short port = 0, su::CamGUID guid = su::CamGUID(1234, 0),
                        std::shared_ptr<camsim::Camera> sim = nullptr)
        : _port(port), _guid(guid), _sim(std::move(sim))
    {
    }
    ~TestCamera() override = default;

    // Register values read instead of the simulated camera's.
    std::map<unsigned long, std::uint32_t> overrides;
    // The next n register accesses raise.
    int failingAccesses = 0;
    std::string ownVersionText = "own text";
    bool hasOwnVersionText = true;
    // Each write that got past the injected failures, in order, including one that the simulated
    // camera then refuses. Values are cut to 32 bits.
    std::vector<std::pair<unsigned long, std::uint32_t>> writes;

    using IEEE1394Camera::getChrono;
    using IEEE1394Camera::imagesBuffer;
    // The server is not told: when the camera is already listed, call the server's refreshMap()
    // afterwards.
    void setGuid(su::CamGUID guid) { _guid = guid; }

    unsigned short getPortIdx() const override { return _port; }
    void init() override {}
    bool isInitialized() const override { return true; }
    bool testCommunication() const override { return true; }
    // On false the text is left as the caller passed it.
    bool getCameraExtendedVersionInfo(std::string& text) const override
    {
        if (hasOwnVersionText) text = ownVersionText;
        return hasOwnVersionText;
    }
    su::CamGUID getUniqueId() const override { return _guid; }
    std::string getOwningBusId() const override { return "bus"; }
    std::string getVendorName() const override { return "vendor"; }
    std::string getModelName() const override { return "model"; }
    CameraModel getModel() const override { return cm_unknown; }
    bool isPixelFormatSupported(IEEECameraPixelFormat) const override { return true; }
    void setPixelFormat(IEEECameraPixelFormat) override {}
    IEEECameraPixelFormat getPixelFormat() const override { return pf_yMono; }
    void setSize(int, int) override {}
    // Leaves both arguments untouched, so a caller must initialize them; the other empty getters
    // with reference parameters do the same.
    void getSize(int&, int&) const override {}
    void getUnitSize(int&, int&) const override {}
    void getMaxSize(int&, int&) const override {}
    void setPos(int, int) override {}
    void getPos(int&, int&) const override {}
    void getUnitPos(int&, int&) override {}
    void setRoi(int, int, int, int) override {}
    void setNbBytesPerPacket(int) override {}
    int getNbBytesPerPacket() const override { return 0; }
    int getUnitNbBytesPerPacket() const override { return 0; }
    int getMinNbBytesPerPacket() const override { return 0; }
    int getMaxNbBytesPerPacket() const override { return 0; }
    bool isInterPacketDelaySupported() const override { return false; }
    void setInterPacketDelay(int) override {}
    int getInterPacketDelay() const override { return 0; }
    int getUnitInterPacketDelay() const override { return 0; }
    int getMinInterPacketDelay() const override { return 0; }
    int getMaxInterPacketDelay() const override { return 0; }
    void turnOnTrigger(bool) override {}
    bool isTriggerTurnedOn() const override { return false; }
    void setTriggerMode(CameraTriggerMode) override {}
    bool isTriggerModeSupported(CameraTriggerMode) override { return false; }
    CameraTriggerMode getTriggerMode() override { return camtm_exposureTimed; }
    bool getPolarity() const override { return false; }
    void setPolarity(bool) override {}
    void setShutter(unsigned long) override {}
    unsigned long getShutter() const override { return 0; }
    unsigned long getShutterMin() const override { return 0; }
    unsigned long getShutterMax() const override { return 0; }
    bool isGainSelectorAvailable(GainSelector s) const override { return s == gs_default; }
    void setGain(long, GainSelector) override {}
    long getGain(GainSelector) const override { return 0; }
    long getGainMin(GainSelector) const override { return 0; }
    long getGainMax(GainSelector) const override { return 0; }
    long getDefaultGain() const override { return 0; }
    void startAcquisition() override {}
    void stopAcquisition() override {}
    bool isAcquisitionStarted() const override { return false; }
    void getNbBytesPerFrame(unsigned long&, unsigned long&) const override {}

    void readRegister(unsigned long address, unsigned long& value) const override
    {
        // Comes before the override lookup, so an injected failure also hits an overridden
        // address.
        fault("read");
        // An override wins over the simulated camera and is not changed by writeRegister(): with 5
        // stored for an address, writing 7 there still reads back 5.
        const auto o = overrides.find(address);
        if (o != overrides.end()) {
            value = o->second;
            return;
        }
        // Without a simulated camera, a register that has no override reads as 0.
        std::uint32_t v = 0;
        if (_sim &&
            _sim->readRegister(static_cast<std::uint32_t>(address), v) != camsim::Status::Ok)
            throwError("read refused");
        value = v;
    }
    void writeRegister(unsigned long address, unsigned long value) override
    {
        fault("write");
        // Recorded before the simulated camera is asked, so a refused write still shows up here.
        writes.emplace_back(address, static_cast<std::uint32_t>(value));
        if (_sim && _sim->writeRegister(static_cast<std::uint32_t>(address),
                                        static_cast<std::uint32_t>(value)) != camsim::Status::Ok)
            throwError("write refused");
    }

protected:
    void setPortIdx(unsigned short port) override { _port = port; }

private:
    void fault(const char* what) const
    {
        // Reads and writes share the count: with 2 set, a read throws and leaves 1, a write throws
        // and leaves 0, and the third access goes through.
        if (failingAccesses > 0) {
            // readRegister() is const and still has to use up a failure, hence the cast.
            --const_cast<TestCamera*>(this)->failingAccesses;
            throwError(std::string("register ") + what + " failed");
        }
    }
    [[noreturn]] static void throwError(const std::string& message)
    {
        // The line number is that of this statement for every error, so only the message tells the
        // failures apart.
        throw CamfeedError(__LINE__, "TestCamera", message, nullptr, 40000);
    }

    unsigned short _port;
    su::CamGUID _guid;
    // Shared, so a test can keep its own handle and change the simulated camera while this one
    // uses it.
    std::shared_ptr<camsim::Camera> _sim;
};

// A server whose cameras a test gives; installed as the global server by
// create().
class TestVideoServer : public IEEE1394VideoServer {
public:
    // The server lives on the heap, and its protected destructor keeps a test from deleting it
    // directly.
    static TestVideoServer& create()
    {
        auto* server = new TestVideoServer;
        _pVideoServer = server;
        _bVideoServerCreatedOnce = true;
        return *server;
    }
    // Lists the cameras (null for an empty slot); the server owns them.
    void list(std::vector<TestCamera*> cameras)
    {
        // Deletes the cameras listed before, so the new list must not contain any of them.
        destroyAllCameras();
        _pCamsColl.reset(new std::vector<IEEE1394Camera*>(cameras.begin(), cameras.end()));
        _owned.clear();
        for (TestCamera* c : cameras) _owned.emplace_back(c);
        updateMapGuidToPort();
    }
    void refreshMap() { updateMapGuidToPort(); }
    // Takes the camera of that identifier out of the list (as if unplugged);
    // it lives on until the server goes.
    void disconnect(const su::CamGUID& guid)
    {
        // The slot is emptied, not erased, so the other cameras keep their indices: disconnecting
        // B in A, B, C leaves A, null, C and getNbCameras() still gives 3. The object stays in
        // _owned, so a test's pointer to it remains valid until the next list() or
        // destroyAllCameras().
        for (IEEE1394Camera*& c : *_pCamsColl)
            if (c && c->getUniqueId() == guid) c = nullptr;
        updateMapGuidToPort();
    }
    CaptureDeviceChangedCB* callback() const { return _pCaptureDeviceChangedCB; }

    // Time stands still until the test sets it; startChrono() counts its calls and does not reset
    // this value.
    double chrono = 0.0;
    int chronoStarts = 0;

    void captureDeviceNotification(bool capture) override
    {
        _bCapturingDeviceNotification = capture;
    }
    void reset(bool) override {}
    // Empty slots count too.
    int getNbCameras() override { return _pCamsColl ? static_cast<int>(_pCamsColl->size()) : 0; }
    void startChrono() override { ++chronoStarts; }
    void stopChrono() override {}
    double getChrono() override { return chrono; }
    void destroyAllCameras() override
    {
        // The raw pointers dangle from here until the list is cleared, so the map update has to
        // come after both.
        _owned.clear();
        if (_pCamsColl) _pCamsColl->clear();
        updateMapGuidToPort();
    }

protected:
    // Done here because a base class destructor could no longer reach this override or _owned.
    ~TestVideoServer() override { destroyAllCameras(); }

private:
    // Owns what _pCamsColl points to, including cameras that disconnect() took out of the list.
    std::vector<std::unique_ptr<TestCamera>> _owned;
};

// A FlyCapture video server whose window is a test's (cameras post their
// removal there); installed as the global server by create(), which the test
// ends with destroyVideoServer().
class TestFlyCapServer : public FlyCapVideoServer {
public:
    static TestFlyCapServer& create(win::HWND hWnd)
    {
        auto* server = new TestFlyCapServer;
        // The window is set before the server becomes the global one, so nobody finds it there
        // without its window.
        server->_hWnd = hWnd;
        _pVideoServer = server;
        _bVideoServerCreatedOnce = true;
        return *server;
    }
    TestFlyCapServer() : FlyCapVideoServer(false) {}
    // Lists cameras that the test owns (null for an empty slot).
    void list(std::vector<IEEE1394Camera*> cameras)
    {
        // Earlier cameras are dropped, not deleted. The test must keep listed cameras alive until
        // they are replaced or cleared.
        _pCamsColl.reset(new std::vector<IEEE1394Camera*>(cameras.begin(), cameras.end()));
        updateMapGuidToPort();
    }
    void captureDeviceNotification(bool) override {}
    void reset(bool) override {}
    int getNbCameras() override { return _pCamsColl ? static_cast<int>(_pCamsColl->size()) : 0; }
    void startChrono() override {}
    void stopChrono() override {}
    void destroyAllCameras() override
    {
        if (_pCamsColl) _pCamsColl->clear();
        updateMapGuidToPort();
    }
    double getChrono() override { return chrono; }

    // Atomic, so a test can move the time while another thread reads it.
    std::atomic<double> chrono{0.0};

protected:
    ~TestFlyCapServer() override { destroyAllCameras(); }
};

}  // namespace testsupport
