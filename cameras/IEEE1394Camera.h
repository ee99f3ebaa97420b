#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "cameras/CameraTypes.h"
#include "cameras/IIDCFormats.h"
#include "cameras/ImageSample.h"
#include "platform/win/WinTypes.h"
#include "support/eyebits/CamGUID.h"

class IEEE1394Camera;
class ImagesBuffer;
class SmartFeaturesManager;

// New-image callback of a camera; bound to its camera by setImageCB.
class ImageCB {
public:
    ImageCB() = default;
    ImageCB(const ImageCB& other) = default;
    ImageCB& operator=(const ImageCB& other) = default;
    virtual ~ImageCB() = default;

    virtual void imageCB() = 0;
    IEEE1394Camera* getCamera() const { return _pCamera; }

private:
    friend class IEEE1394Camera;
    void setCamera(IEEE1394Camera* camera) { _pCamera = camera; }

    IEEE1394Camera* _pCamera = nullptr;
};

// One IEEE-1394 camera, as its back end offers it. Every camera owns an image
// buffer (filled by its acquisition thread, read by one consumer through the
// pass-throughs below) and its smart-feature access. Created and deleted only
// by the back ends. Shutter in microseconds, gain in tenths of a decibel.
class IEEE1394Camera {
public:
    void setImageCB(ImageCB* cb, bool own);
    ImageCB* getImageCB() const { return _pImageCB; }
    // Where the acquisition thread announces each new image: WM_APP+3 with
    // this wParam to the window, else the event.
    void setNewImageNotifiedWnd(win::HWND wnd, win::UINT wParam);
    void setNewImageEvent(win::HANDLE event) { _hNewImageEvent = event; }

    // Image buffer.
    void setImagesBufferMaxSize(unsigned long size);
    unsigned long getImagesBufferMaxSize() const;
    void lockImagesBuffer();
    void unlockImagesBuffer();
    unsigned int getImagesBufferSize() const;
    boost::shared_ptr<ImageSample> getImagesBufferContent(unsigned long pos);
    boost::shared_ptr<ImageSample> captureImage(unsigned long idx);
    boost::shared_ptr<ImageSample> getCapturedImage() const;
    bool isImageCaptured() const;
    void releaseImage();

    // The third number of the version text's part after " v" (27 for
    // "... v1.2.27.3").
    unsigned long getFirmwareVersion() const;

    virtual unsigned short getPortIdx() const = 0;
    virtual void init() = 0;
    virtual bool isInitialized() const = 0;
    virtual bool testCommunication() const = 0;
    virtual CameraDeviceClass getDeviceClass() const;
    virtual bool getCameraExtendedVersionInfo(std::string& text) const = 0;
    virtual su::CamGUID getUniqueId() const = 0;
    virtual std::string getOwningBusId() const = 0;
    virtual std::string getVendorName() const = 0;
    virtual std::string getModelName() const = 0;
    virtual CameraModel getModel() const = 0;

    virtual bool isPixelFormatSupported(IEEECameraPixelFormat format) const = 0;
    virtual void setPixelFormat(IEEECameraPixelFormat format) = 0;
    virtual IEEECameraPixelFormat getPixelFormat() const = 0;

    virtual void setSize(int width, int height) = 0;
    virtual void getSize(int& width, int& height) const = 0;
    virtual void getUnitSize(int& width, int& height) const = 0;
    virtual void getMaxSize(int& width, int& height) const = 0;
    virtual void setPos(int left, int top) = 0;
    virtual void getPos(int& left, int& top) const = 0;
    virtual void getUnitPos(int& left, int& top) = 0;
    virtual void setRoi(int left, int top, int width, int height) = 0;

    virtual void setNbBytesPerPacket(int bytes) = 0;
    virtual int getNbBytesPerPacket() const = 0;
    virtual int getUnitNbBytesPerPacket() const = 0;
    virtual int getMinNbBytesPerPacket() const = 0;
    virtual int getMaxNbBytesPerPacket() const = 0;

    virtual bool isInterPacketDelaySupported() const = 0;
    virtual void setInterPacketDelay(int delay) = 0;
    virtual int getInterPacketDelay() const = 0;
    virtual int getUnitInterPacketDelay() const = 0;
    virtual int getMinInterPacketDelay() const = 0;
    virtual int getMaxInterPacketDelay() const = 0;

    virtual void turnOnTrigger(bool on) = 0;
    virtual bool isTriggerTurnedOn() const = 0;
    virtual void setTriggerMode(CameraTriggerMode mode) = 0;
    virtual bool isTriggerModeSupported(CameraTriggerMode mode) = 0;
    virtual CameraTriggerMode getTriggerMode() = 0;
    virtual bool getPolarity() const = 0;
    virtual void setPolarity(bool high) = 0;

    virtual void setShutter(unsigned long shutter) = 0;
    virtual unsigned long getShutter() const = 0;
    virtual unsigned long getShutterMin() const = 0;
    virtual unsigned long getShutterMax() const = 0;

    // Shutter time base: the setters and getters need the smart feature on.
    virtual bool isShutterTimeBaseAvailable() const;
    virtual bool setShutterTimeBase(float timeBase);
    virtual float getShutterTimeBase() const;
    virtual double getShutterOffset() const;
    virtual float getShutterTimeBaseMin() const;
    virtual float getShutterTimeBaseMax() const;

    virtual bool isGainSelectorAvailable(GainSelector selector) const = 0;
    virtual void setGain(long gain, GainSelector selector) = 0;
    virtual long getGain(GainSelector selector) const = 0;
    virtual bool isGainValueIgnored(GainSelector selector) const;
    virtual long getGainMin(GainSelector selector) const = 0;
    virtual long getGainMax(GainSelector selector) const = 0;
    virtual long getDefaultGain() const = 0;

    virtual bool isBrightnessFeatureSupported() const;
    virtual void setBrightness(double brightness);
    virtual double getBrightness() const;
    virtual double getBrightnessMin() const;
    virtual double getBrightnessMax() const;

    virtual void startAcquisition() = 0;
    virtual void stopAcquisition() = 0;
    virtual bool isAcquisitionStarted() const = 0;

    virtual bool areSmartFeaturesSupported();
    virtual bool getExtendedVersionInfo(std::string& text);
    virtual bool enableSmartFeature(SmartFeatureEnum feature, bool enable);
    virtual bool isSmartFeatureEnabled(SmartFeatureEnum feature);

    virtual void getNbBytesPerFrame(unsigned long& minBytes, unsigned long& maxBytes) const = 0;
    virtual void readRegister(unsigned long address, unsigned long& value) const = 0;
    virtual void writeRegister(unsigned long address, unsigned long value) = 0;

    virtual bool isTemperatureAvailable() const;
    virtual double getTemperature() const;
    virtual unsigned int getAvailableUserMemorySpace();
    virtual void readUserMemory(unsigned int offset, unsigned char* data, unsigned int size);
    virtual void writeUserMemory(unsigned int offset, const unsigned char* data, unsigned int size);

    virtual unsigned long getNbStrobeOutputPorts() const;
    virtual unsigned long getStrobeOutputPortId(unsigned long index) const;
    virtual bool isStrobeOutputPortIdValid(unsigned long id) const;
    virtual bool isStrobeOutputFeatureSupported(unsigned long id) const;
    virtual bool isStrobeOutputEnabled(unsigned long id) const;
    virtual void enableStrobeOutput(unsigned long id, bool enable, bool polarity,
                                    unsigned long delay, unsigned long duration);
    virtual void enableStrobeOutput(unsigned long id, bool enable);
    virtual void setStrobeOutputPolarity(unsigned long id, bool highActive);
    virtual bool getStrobeOutputPolarity(unsigned long id);
    virtual void setStrobeOutputDelay(unsigned long id, unsigned long delay);
    virtual unsigned long getStrobeOutputDelay(unsigned long id) const;
    virtual void setStrobeOutputDuration(unsigned long id, unsigned long duration);
    virtual unsigned long getStrobeOutputDuration(unsigned long id) const;

    virtual bool isSoftwareTriggerSupported();
    virtual void softwareTrigger();
    virtual void softwareTriggerBroadcast();
    virtual bool isTriggerReadyFeatureSupported();
    virtual bool isTriggerReady();
    virtual bool isTrigStatusChangeAllowedDuringAcq() const;

    virtual bool isFrameRateFeatureAvailable() const;
    virtual void enableFrameRateFeature(bool enable);
    virtual bool isFrameRateFeatureEnabled() const;
    virtual void setFrameRate(double fps);
    virtual double getFrameRate() const;
    virtual double getFrameRateMin() const;
    virtual double getFrameRateMax() const;

    virtual bool isAutoExposureFeatureSupported() const;
    virtual void enableAutoExposureFeature(bool enable);
    virtual bool isAutoExposureFeatureEnabled() const;

protected:
    IEEE1394Camera();
    virtual ~IEEE1394Camera();
    IEEE1394Camera(const IEEE1394Camera&) = delete;
    IEEE1394Camera& operator=(const IEEE1394Camera&) = delete;

    virtual void setPortIdx(unsigned short port) = 0;

    // The video server's chronometer, shared by every camera (ms).
    void startChrono();
    void stopChrono();
    double getChrono();

    SmartFeaturesManager& smartFeatures() const { return *_pSmartFeaturesMgr; }
    ImagesBuffer& imagesBuffer() const { return *_pImagesBuffer; }
    win::HWND newImageNotifiedWnd() const { return _hNewImageNotifiedWnd; }
    win::UINT newImageNotifiedWParam() const { return _nNewImageNotifiedWParam; }
    win::HANDLE newImageEvent() const { return _hNewImageEvent; }

private:
    bool _bOwnImageCB = true;
    ImageCB* _pImageCB = nullptr;
    std::unique_ptr<SmartFeaturesManager> _pSmartFeaturesMgr;
    std::unique_ptr<ImagesBuffer> _pImagesBuffer;
    win::HWND _hNewImageNotifiedWnd = nullptr;
    win::UINT _nNewImageNotifiedWParam = 0;
    win::HANDLE _hNewImageEvent = nullptr;
};
