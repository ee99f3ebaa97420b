#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "cameras/IEEE1394Camera.h"
#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"

namespace Bcam {
class CBcamExtension;
}

// New-image message of the camera windows.
constexpr win::UINT CWM_NEW_IMAGE_AVAILABLE = win::WM_APP + 3;

// One camera of the second vendor, driven through the BCAM 1394 API object it
// owns (opened already). Settings run on the caller's thread without locks;
// while acquiring, one acquisition thread grabs into four rotating buffers,
// wraps each frame (without copying) into a sample of the image buffer and
// announces it; the hidden window, on the thread that created the camera,
// turns a burst of announcements into one imageCB. Shutter and gain in raw
// register units; the shutter offset in seconds.
class BCAMCamera : public IEEE1394Camera {
public:
    explicit BCAMCamera(Bcam::CBcamExtension* pBcam);
    ~BCAMCamera() override;

    unsigned short getPortIdx() const override { return _nPortIdx; }
    void init() override;
    bool isInitialized() const override { return _bInitialized; }
    bool testCommunication() const override;
    bool getCameraExtendedVersionInfo(std::string& text) const override;
    su::CamGUID getUniqueId() const override;
    std::string getOwningBusId() const override { return "unknown"; }
    std::string getVendorName() const override;
    std::string getModelName() const override;
    CameraModel getModel() const override;

    bool isPixelFormatSupported(IEEECameraPixelFormat format) const override;
    void setPixelFormat(IEEECameraPixelFormat format) override;
    IEEECameraPixelFormat getPixelFormat() const override;

    void setSize(int width, int height) override;
    void getSize(int& width, int& height) const override;
    void getUnitSize(int& width, int& height) const override;
    void getMaxSize(int& width, int& height) const override;
    void setPos(int left, int top) override;
    void getPos(int& left, int& top) const override;
    void getUnitPos(int& left, int& top) override;
    void setRoi(int left, int top, int width, int height) override;

    void setNbBytesPerPacket(int bytes) override;
    int getNbBytesPerPacket() const override;
    int getUnitNbBytesPerPacket() const override;
    int getMinNbBytesPerPacket() const override;
    int getMaxNbBytesPerPacket() const override;

    bool isInterPacketDelaySupported() const override { return false; }
    void setInterPacketDelay(int delay) override;
    int getInterPacketDelay() const override;
    int getUnitInterPacketDelay() const override;
    int getMinInterPacketDelay() const override;
    int getMaxInterPacketDelay() const override;

    void turnOnTrigger(bool on) override;
    bool isTriggerTurnedOn() const override;
    void setTriggerMode(CameraTriggerMode mode) override;
    bool isTriggerModeSupported(CameraTriggerMode mode) override;
    CameraTriggerMode getTriggerMode() override;
    bool getPolarity() const override;
    void setPolarity(bool high) override;

    void setShutter(unsigned long shutter) override;
    unsigned long getShutter() const override;
    unsigned long getShutterMin() const override;
    unsigned long getShutterMax() const override;

    // The A102f's own 20 us time base stands in for the smart feature when
    // the camera lacks it.
    bool isShutterTimeBaseAvailable() const override;
    bool setShutterTimeBase(float timeBase) override;
    float getShutterTimeBase() const override;
    double getShutterOffset() const override;
    float getShutterTimeBaseMin() const override;
    float getShutterTimeBaseMax() const override;

    bool isGainSelectorAvailable(GainSelector selector) const override;
    void setGain(long gain, GainSelector selector) override;
    long getGain(GainSelector selector) const override;
    long getGainMin(GainSelector selector) const override;
    long getGainMax(GainSelector selector) const override;
    long getDefaultGain() const override;

    void startAcquisition() override;
    void stopAcquisition() override;
    bool isAcquisitionStarted() const override { return _bAcquiring != 0; }

    bool enableSmartFeature(SmartFeatureEnum feature, bool enable) override;
    bool isSmartFeatureEnabled(SmartFeatureEnum feature) override;

    void getNbBytesPerFrame(unsigned long& nBytes, unsigned long& nOther) const override;
    void readRegister(unsigned long address, unsigned long& value) const override;
    void writeRegister(unsigned long address, unsigned long value) override;

    // The acquisition thread's body.
    static win::DWORD acquiFunction(BCAMCamera* camera);

protected:
    friend class BCAMVideoServer;
    void setPortIdx(unsigned short port) override { _nPortIdx = port; }

    void computeShutterOffset();
    win::HWND getHiddenWnd() const { return _hWnd; }
    void createWindow();
    void destroyWindow();
    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    // IIDC video configuration: format, mode, frame-rate index.
    bool isVideoFormatSupported(unsigned long format) const;
    bool isVideoModeSupported(unsigned long format, unsigned long mode) const;
    bool isVideoCfgSupported(unsigned long format, unsigned long mode, unsigned long rate) const;
    unsigned long getVideoFormat() const;
    unsigned long getVideoMode() const;
    unsigned long getFrameRateIdx() const;
    void setVideoFormat(unsigned long format);
    void setVideoMode(unsigned long mode);
    void setFrameRate(unsigned long rate);
    void setVideoCfg(unsigned long format, unsigned long mode, unsigned long rate);
    bool isColorCodeSupported(unsigned long code) const;
    unsigned long getColorCode() const;
    void setColorCode(unsigned long code);

private:
    // The current format-7 mode; raises unless the camera is in format 7.
    int format7Mode() const;
    win::DWORD acquire();
    // Retires the oldest request (its buffer freed unless taken) and queues a
    // fresh one; false, with the failure logged, when the API refuses.
    bool requeueOldest(unsigned long frameBytes, unsigned char** taken);
    void freeBuffers();
    void notifyNewImage();

    static constexpr std::uint32_t kNbBuffers = 4;

    Bcam::CBcamExtension* _pBcam;
    win::HANDLE _hAcqThread = nullptr;
    win::InterlockedLong _bAcquiring{0};
    std::uint32_t _nImgCounter = 0;
    win::HWND _hWnd = nullptr;
    std::int32_t _nDefaultGain = 0;
    bool _bInitialized = false;
    // Requested grabs, oldest first: id and new[] array.
    std::deque<std::pair<std::uint32_t, unsigned char*>> _queuedBuffers;
    std::uint32_t _nNextBufferId = 0;
    double _shutterOffset = 0.0;
    bool _bShutterTimeBaseOn = false;
    // A start that failed once its thread existed leaves it suspended.
    bool _bAcqThreadResumed = false;
    unsigned short _nPortIdx = 0;
};
