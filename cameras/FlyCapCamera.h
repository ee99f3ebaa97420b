#pragma once

#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "cameras/IEEE1394Camera.h"
#include "platform/flycap/FlyCapture.h"
#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"

// Strobe time code (12 bits in the camera) from microseconds and back;
// raise beyond 63930 us and 0xFFF.
unsigned long getRawFromDuration(unsigned long nDuration);
unsigned long getDurationFromRaw(unsigned long nRawData);

// One camera driven through the FlyCapture SDK in Format_7 mode 0. Most
// getters answer from the state that init caches; the setters check a request
// against it, write the camera and keep the cache equal to it. Register
// accesses and the checked SDK calls are tried twice; a checked call that
// fails for good tells the FlyCapture video server that the camera is lost.
// Every operation is traced on "Camfeed" at trace level.
class FlyCapCamera : public IEEE1394Camera {
public:
    FlyCapCamera(unsigned short nPortIdx, unsigned long serialNumber, const std::string& modelName,
                 const std::string& vendorName, int busNum);
    ~FlyCapCamera() override;

    unsigned short getPortIdx() const override;
    void init() override;
    bool isInitialized() const override;
    bool testCommunication() const override;
    bool getCameraExtendedVersionInfo(std::string& info) const override;
    su::CamGUID getUniqueId() const override;
    std::string getOwningBusId() const override;
    std::string getVendorName() const override;
    std::string getModelName() const override;
    CameraModel getModel() const override;

    bool isPixelFormatSupported(IEEECameraPixelFormat pf) const override;
    void setPixelFormat(IEEECameraPixelFormat pf) override;
    IEEECameraPixelFormat getPixelFormat() const override;
    bool isColorCodeSupported(unsigned long nCode);
    void setColorCode(unsigned long nCode);
    unsigned long getColorCode() const;

    void setSize(int nWidth, int nHeight) override;
    void getSize(int& x, int& y) const override;
    void getUnitSize(int& x, int& y) const override;
    void getMaxSize(int& x, int& y) const override;
    void setPos(int nLeft, int nTop) override;
    void getPos(int& nLeft, int& nTop) const override;
    void getUnitPos(int& x, int& y) override;
    void setRoi(int nLeft, int nTop, int nWidth, int nHeight) override;

    void setNbBytesPerPacket(int nPacketSz) override;
    int getNbBytesPerPacket() const override;
    int getUnitNbBytesPerPacket() const override;
    int getMinNbBytesPerPacket() const override;
    int getMaxNbBytesPerPacket() const override;
    bool isInterPacketDelaySupported() const override;
    void setInterPacketDelay(int nDelay) override;
    int getInterPacketDelay() const override;
    int getUnitInterPacketDelay() const override;
    int getMinInterPacketDelay() const override;
    int getMaxInterPacketDelay() const override;

    void turnOnTrigger(bool bOn) override;
    bool isTriggerTurnedOn() const override;
    void setTriggerMode(CameraTriggerMode mode) override;
    bool isTriggerModeSupported(CameraTriggerMode mode) override;
    CameraTriggerMode getTriggerMode() override;
    bool getPolarity() const override;
    void setPolarity(bool bHighActive) override;

    void setShutter(unsigned long nShutter) override;
    unsigned long getShutter() const override;
    unsigned long getShutterMin() const override;
    unsigned long getShutterMax() const override;
    bool isShutterTimeBaseAvailable() const override;
    bool setShutterTimeBase(float value) override;
    float getShutterTimeBase() const override;
    float getShutterTimeBaseMin() const override;
    float getShutterTimeBaseMax() const override;

    bool isGainSelectorAvailable(GainSelector sel) const override;
    void setGain(long nGain, GainSelector sel) override;
    long getGain(GainSelector sel) const override;
    bool isGainValueIgnored(GainSelector sel) const override;
    long getGainMin(GainSelector sel) const override;
    long getGainMax(GainSelector sel) const override;
    long getDefaultGain() const override;

    bool isBrightnessFeatureSupported() const override;
    void setBrightness(double fValue) override;
    double getBrightness() const override;
    double getBrightnessMin() const override;
    double getBrightnessMax() const override;

    void startAcquisition() override;
    void stopAcquisition() override;
    bool isAcquisitionStarted() const override;

    bool areSmartFeaturesSupported() override;
    bool isTimeStampFeatureSupported();
    bool isTimeStampFeatureEnabled();
    bool isFrameCounterFeatureSupported();
    bool isFrameCounterFeatureEnabled();
    bool isGPIOStatusFeatureSupported();
    bool isGPIOStatusEnabled();
    bool isDCAMInfoFeatureSupported();
    bool isDCAMInfoFeatureEnabled();
    // Switch one item of the frame information; answer whether it is on now.
    bool enableTimeStampFeature(bool bEnable);
    bool enableFrameCounterFeature(bool bEnable);
    bool enableGPIOStatusFeature(bool bEnable);
    bool enableDCAMInfoFeature(bool bEnable);
    bool enableSmartFeature(SmartFeatureEnum feature, bool bEnable) override;
    bool isSmartFeatureEnabled(SmartFeatureEnum feature) override;

    void getNbBytesPerFrame(unsigned long& nbBytes, unsigned long& second) const override;
    void readRegister(unsigned long nAddress, unsigned long& nValue) const override;
    void writeRegister(unsigned long nAddress, unsigned long nValue) override;

    bool isTemperatureAvailable() const override;
    double getTemperature() const override;
    unsigned int getAvailableUserMemorySpace() override;
    void readUserMemory(unsigned int nOffset, unsigned char* pData, unsigned int nbBytes) override;
    void writeUserMemory(unsigned int nOffset, const unsigned char* pData,
                         unsigned int nbBytes) override;

    unsigned long getNbStrobeOutputPorts() const override;
    unsigned long getStrobeOutputPortId(unsigned long index) const override;
    bool isStrobeOutputPortIdValid(unsigned long gpioId) const override;
    bool isStrobeOutputFeatureSupported(unsigned long gpioId) const override;
    bool isStrobeOutputEnabled(unsigned long gpioId) const override;
    void enableStrobeOutput(unsigned long gpioId, bool bEnable, bool bHighActive,
                            unsigned long delay, unsigned long duration) override;
    void enableStrobeOutput(unsigned long gpioId, bool bEnable) override;
    void setStrobeOutputPolarity(unsigned long gpioId, bool bHighActive) override;
    bool getStrobeOutputPolarity(unsigned long gpioId) override;
    void setStrobeOutputDelay(unsigned long gpioId, unsigned long us) override;
    unsigned long getStrobeOutputDelay(unsigned long gpioId) const override;
    void setStrobeOutputDuration(unsigned long gpioId, unsigned long us) override;
    unsigned long getStrobeOutputDuration(unsigned long gpioId) const override;

    bool isSoftwareTriggerSupported() override;
    void softwareTrigger() override;
    void softwareTriggerBroadcast() override;
    bool isTriggerReadyFeatureSupported() override;
    bool isTriggerReady() override;
    bool isTrigStatusChangeAllowedDuringAcq() const override;

    bool isFrameRateFeatureAvailable() const override;
    void enableFrameRateFeature(bool bEnable) override;
    bool isFrameRateFeatureEnabled() const override;
    void setFrameRate(double frameRate) override;
    double getFrameRate() const override;
    double getFrameRateMin() const override;
    double getFrameRateMax() const override;

    bool isAutoExposureFeatureSupported() const override;
    void enableAutoExposureFeature(bool bEnable) override;
    bool isAutoExposureFeatureEnabled() const override;

protected:
    void setPortIdx(unsigned short nPortIdx) override;
    void* getFlyCaptureContext() const;
    void checkPacketSzValidity(int nPacketSz);
    // Raises when the packets of this camera and of the cameras acquiring on
    // its bus would exceed the server's maximum.
    void checkMaxPacketSzOnBusNotExceeded();

    void updatePacketInfo();
    void updateBrightness();
    void updateFrameRate();
    void updateFrameInfoFeatures();
    void updateShutter();
    void updateGain();
    // Writes the shutter held, reads back the raw value that the camera chose
    // and records the pair; the gain table records the raw value of the gain
    // held (nothing while the camera chooses the gain).
    void updateMapShutterRawToReal();
    void updateMapGainRawToReal();
    // Hardware date, shutter, gain, index and GPIO states of a grabbed image
    // from the information words at the start of its pixels.
    void readFrameInfo(const boost::shared_ptr<ImageSample>& sample);
    void updateTriggerInfo();
    void forceTriggerPolarityOnRisingEdge();

    void createWindow();
    void destroyWindow();
    win::HWND cameraWindow() const { return _hCamWnd; }
    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

private:
    void checkInitialized() const;
    // The SDK call tried `attempts` times; the last failure posts the removal
    // of the camera (when `lost`) and raises "cam guid #0x...; <callText>:
    // <error text>".
    void checkedCall(const std::function<FlyCaptureError()>& call, const char* callText,
                     int attempts = 2, bool lost = true) const;
    void postCameraRemoval() const;
    // The absolute shutter range, in whole microseconds.
    void readShutterRange();
    void clampShutter();
    bool enableFrameInfoItem(unsigned long mask, const bool& enabled, bool bEnable);
    void checkStrobeSupported(unsigned long gpioId) const;
    unsigned long strobeControlAddress(unsigned long gpioId) const;
    // Byte address and quadlet count of the user-memory block holding a request.
    void userMemoryBlock(unsigned int nOffset, unsigned int nbBytes, std::uint32_t& address,
                         std::uint32_t& quadlets) const;
    void checkUserMemoryRange(const char* operation, unsigned int nOffset, unsigned int nbBytes);
    win::DWORD acquiFunction();

    win::HWND _hCamWnd = nullptr;
    FlyCaptureContext _fcContext = nullptr;
    unsigned short _nPortIdx;
    std::uint32_t _nSerialNumber;
    int _nBusNum;
    std::uint32_t _nImgIdx = 0;
    bool _bInitialized = false;
    std::uint32_t _fcPixFormat = FLYCAPTURE_MONO8;
    std::uint32_t _xImgOffset = 0, _yImgOffset = 0;
    std::uint32_t _xImgSz = 0, _yImgSz = 0;
    std::int32_t _nPacketSz = 0;
    std::uint32_t _xMaxImgSz = 0, _yMaxImgSz = 0;
    std::uint32_t _xUnitImgSz = 0, _yUnitImgSz = 0;
    std::uint32_t _xUnitImgOffset = 0, _yUnitImgOffset = 0;
    std::uint32_t _nPixFormats = 0;
    FlyCapturePacketInfo _fcPacketInfo = {0, 0};

    bool _bTriggerPresent = false;
    bool _bTriggerReadable = false;
    bool _bTriggerOnOffSettable = false;
    bool _bTriggerPolarityCapable = false;
    bool _bTriggerOn = false;
    std::int32_t _bTriggerHighActive = 0;
    std::uint32_t _nTriggerSource = 0;
    bool _bTriggerModeSupported[2] = {false, false};
    CameraTriggerMode _triggerMode = camtm_exposureTimed;

    bool _bShutterPresent = false;
    bool _bGainPresent = false;
    bool _bBrightnessAvailable = false;
    std::uint32_t _nShutter = 0, _nShutterMin = 0, _nShutterMax = 0;
    std::optional<std::int32_t> _nGain;
    std::int32_t _nGainMin = 0, _nGainMax = 0, _nDefaultGain = 0;
    double _fBrightnessMin = 0.0, _fBrightnessMax = 0.0, _fBrightness = 0.0;
    double _fFrameRateMin = 0.0, _fFrameRateMax = 0.0;
    bool _bFrameRateEnabled = false;
    double _fFrameRate = 0.0;
    std::uint32_t _nFormat7CsrBase = 0;
    win::InterlockedLong _bAcquiring{0};
    win::HANDLE _hAcquisitionThread = nullptr;
    win::HANDLE _hThreadStartedEvent = nullptr;
    bool _bWow64 = false;
    std::uint32_t _nbFlyCapBuffers = 0;

    bool _bTimeStampSupported = false, _bFrameCounterSupported = false;
    bool _bDCAMInfoSupported = false, _bGPIOStatusSupported = false;
    bool _bTimeStampEnabled = false, _bFrameCounterEnabled = false;
    bool _bDCAMInfoEnabled = false, _bGPIOStatusEnabled = false;
    bool _bFrameRateRegisterImplemented = false;
    bool _bAutoExposureEnabled = false;
    // Raw register values of shutter and gain to microseconds and tenths of
    // a decibel; read by the acquisition thread.
    mutable win::CriticalSection _csShutterMap;
    std::map<long, unsigned long> _mapShutterRawToReal;
    mutable win::CriticalSection _csGainMap;
    std::map<long, long> _mapGainRawToReal;
    std::uint32_t _nUserMemorySpace = 0;
    std::string _sModelName, _sVendorName;

    std::uint32_t _nStrobeCsrBase = 0;
    std::list<std::uint32_t> _strobeOutputPortIds;
    std::map<std::uint32_t, std::optional<unsigned long>> _mapStrobeDuration;
    std::map<std::uint32_t, std::optional<unsigned long>> _mapStrobeDelay;
    mutable std::map<std::uint32_t, std::optional<bool>> _mapStrobeSupport;
};
