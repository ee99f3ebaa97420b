#include "cameras/IEEE1394Camera.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cctype>
#include <sstream>

#include "cameras/CamfeedError.h"
#include "cameras/IEEE1394VideoServer.h"
#include "cameras/ImagesBuffer.h"
#include "cameras/SmartFeaturesManager.h"

namespace {
#undef CAMFEED_SOURCE
#define CAMFEED_SOURCE "IEEE1394Camera"
}

std::string to_string(SmartFeatureEnum feature)
{
    switch (feature) {
        case sfExtendedDataStream:
            return "ExtendedDataStream";
        case sfFrameCounter:
            return "FrameCounter";
        case sfCycleTimeStamp:
            return "CycleTimeStamp";
        case sfDCAM:
            return "DCAM";
        case sfShutterTimeBase:
            return "ShutterTimeBase";
        case sfCRCChecksum:
            return "CRCChecksum";
        case sfExtendedVersionInfo:
            return "ExtendedVersionInfo";
        case sfLookupTable:
            return "LookupTable";
        case sfGPIOStatus:
            return "GPIOStatus";
        case sfGreyLevels:
            break;
    }
    return "";
}

std::string to_string(CameraTriggerMode mode)
{
    switch (mode) {
        case camtm_exposureTimed:
            return "camtm_exposureTimed";
        case camtm_triggerWidth:
            return "camtm_triggerWidth";
    }
    return "unknown";
}

IEEE1394Camera::IEEE1394Camera()
    : _pSmartFeaturesMgr(new SmartFeaturesManager(this)), _pImagesBuffer(new ImagesBuffer(false))
{
}

IEEE1394Camera::~IEEE1394Camera()
{
    if (_bOwnImageCB) delete _pImageCB;
    _pSmartFeaturesMgr.reset();
    _pImagesBuffer.reset();
}

void IEEE1394Camera::setImageCB(ImageCB* cb, bool own)
{
    if (_pImageCB != nullptr && _bOwnImageCB && _pImageCB != cb) delete _pImageCB;
    _pImageCB = cb;
    _bOwnImageCB = own;
    if (cb != nullptr) cb->setCamera(this);
}

void IEEE1394Camera::setNewImageNotifiedWnd(win::HWND wnd, win::UINT wParam)
{
    _hNewImageNotifiedWnd = wnd;
    _nNewImageNotifiedWParam = wParam;
}

void IEEE1394Camera::setImagesBufferMaxSize(unsigned long size)
{
    _pImagesBuffer->setBufferMaxSize(size);
}

unsigned long IEEE1394Camera::getImagesBufferMaxSize() const
{
    return static_cast<unsigned long>(_pImagesBuffer->getBufferMaxSize());
}

void IEEE1394Camera::lockImagesBuffer()
{
    LOG4CPLUS_TRACE(g_CamfeedLogger, "IEEE1394Camera::lockImagesBuffer; port " << getPortIdx());
    _pImagesBuffer->lockBuffer();
}

void IEEE1394Camera::unlockImagesBuffer()
{
    _pImagesBuffer->unlockBuffer();
}

unsigned int IEEE1394Camera::getImagesBufferSize() const
{
    return _pImagesBuffer->getBufferSize();
}

boost::shared_ptr<ImageSample> IEEE1394Camera::getImagesBufferContent(unsigned long pos)
{
    return _pImagesBuffer->getBufferContent(pos);
}

boost::shared_ptr<ImageSample> IEEE1394Camera::captureImage(unsigned long idx)
{
    LOG4CPLUS_TRACE(g_CamfeedStreamLogger,
                    "IEEE1394Camera::captureImage " << idx << "; nPortIdx = " << getPortIdx());
    return _pImagesBuffer->captureImage(idx);
}

boost::shared_ptr<ImageSample> IEEE1394Camera::getCapturedImage() const
{
    return _pImagesBuffer->getCapturedImage();
}

bool IEEE1394Camera::isImageCaptured() const
{
    return _pImagesBuffer->isImageCaptured();
}

void IEEE1394Camera::releaseImage()
{
    LOG4CPLUS_TRACE(g_CamfeedStreamLogger,
                    "IEEE1394Camera::releaseImage; nPortIdx = " << getPortIdx());
    _pImagesBuffer->releaseImage();
}

unsigned long IEEE1394Camera::getFirmwareVersion() const
{
    std::string text;
    if (!const_cast<IEEE1394Camera*>(this)->getExtendedVersionInfo(text))
        CAMFEED_THROW("Cannot retrieve ExtendedVersionInfo!");
    const auto v = text.find(" v");
    const auto npos = std::string::npos;
    const auto dot1 = v == npos ? npos : text.find('.', v + 2);
    const auto dot2 = dot1 == npos ? npos : text.find('.', dot1 + 1);
    const auto dot3 = dot2 == npos ? npos : text.find('.', dot2 + 1);
    if (dot3 == npos) CAMFEED_THROW("invalid firmware version string!");
    const std::string number = text.substr(dot2 + 1, dot3 - dot2 - 1);
    // Digits only, and the whole text; a value beyond 32 bits does not convert.
    bool valid = !number.empty() && number.size() <= 10;
    for (char c : number) valid = valid && std::isdigit(static_cast<unsigned char>(c));
    const unsigned long long value = valid ? std::stoull(number) : 0;
    if (!valid || value > 0xFFFFFFFFull)
        CAMFEED_THROW("\"" + number + "\" is not a valid firmware version");
    return static_cast<unsigned long>(value);
}

CameraDeviceClass IEEE1394Camera::getDeviceClass() const
{
    return cdc_ieee1394;
}

bool IEEE1394Camera::isShutterTimeBaseAvailable() const
{
    return _pSmartFeaturesMgr->isShutterTimeBaseAvailable();
}

bool IEEE1394Camera::setShutterTimeBase(float timeBase)
{
    if (!_pSmartFeaturesMgr->isSmartFeatureEnabled(sfShutterTimeBase))
        CAMFEED_THROW("Shutter TimeBase SF must be enabled");
    return _pSmartFeaturesMgr->setShutterTimeBase(timeBase);
}

float IEEE1394Camera::getShutterTimeBase() const
{
    if (!_pSmartFeaturesMgr->isSmartFeatureEnabled(sfShutterTimeBase))
        CAMFEED_THROW("Shutter TimeBase SF must be enabled");
    return _pSmartFeaturesMgr->getShutterTimeBase();
}

double IEEE1394Camera::getShutterOffset() const
{
    return 0.0;
}

float IEEE1394Camera::getShutterTimeBaseMin() const
{
    if (!_pSmartFeaturesMgr->isSmartFeatureEnabled(sfShutterTimeBase))
        CAMFEED_THROW("Shutter TimeBase SF must be enabled");
    return _pSmartFeaturesMgr->getShutterTimeBaseMin();
}

float IEEE1394Camera::getShutterTimeBaseMax() const
{
    if (!_pSmartFeaturesMgr->isSmartFeatureEnabled(sfShutterTimeBase))
        CAMFEED_THROW("Shutter TimeBase SF must be enabled");
    return _pSmartFeaturesMgr->getShutterTimeBaseMax();
}

bool IEEE1394Camera::isGainValueIgnored(GainSelector) const
{
    return false;
}

bool IEEE1394Camera::isBrightnessFeatureSupported() const
{
    return false;
}

void IEEE1394Camera::setBrightness(double)
{
    if (!isBrightnessFeatureSupported()) CAMFEED_THROW("brightness feature not supported");
}

double IEEE1394Camera::getBrightness() const
{
    if (!isBrightnessFeatureSupported()) CAMFEED_THROW("brightness feature not supported");
    return 0.0;
}

double IEEE1394Camera::getBrightnessMin() const
{
    if (!isBrightnessFeatureSupported()) CAMFEED_THROW("brightness feature not supported");
    return 0.0;
}

double IEEE1394Camera::getBrightnessMax() const
{
    if (!isBrightnessFeatureSupported()) CAMFEED_THROW("brightness feature not supported");
    return 0.0;
}

bool IEEE1394Camera::areSmartFeaturesSupported()
{
    return _pSmartFeaturesMgr->areSmartFeaturesSupported();
}

bool IEEE1394Camera::getExtendedVersionInfo(std::string& text)
{
    return _pSmartFeaturesMgr->getExtendedVersionInfo(text);
}

bool IEEE1394Camera::enableSmartFeature(SmartFeatureEnum feature, bool enable)
{
    const bool done = _pSmartFeaturesMgr->enableSmartFeature(feature, enable);
    if (feature == sfShutterTimeBase && enable && done)
        _pSmartFeaturesMgr->readShutterTimeBaseInfo();
    LOG4CPLUS_INFO(g_CamfeedCfgLogger,
                   "port #" << getPortIdx() << ";GUID #" << getUniqueId().to_string() << ";"
                            << (enable ? "enable" : "disable") << "smart feature "
                            << to_string(feature) << ";" << (done ? "success" : "failure"));
    return done;
}

bool IEEE1394Camera::isSmartFeatureEnabled(SmartFeatureEnum feature)
{
    return _pSmartFeaturesMgr->isSmartFeatureEnabled(feature);
}

bool IEEE1394Camera::isTemperatureAvailable() const
{
    return false;
}

double IEEE1394Camera::getTemperature() const
{
    if (!isTemperatureAvailable()) CAMFEED_THROW("temperature read operation not available");
    return 0.0;
}

unsigned int IEEE1394Camera::getAvailableUserMemorySpace()
{
    return 0;
}

void IEEE1394Camera::readUserMemory(unsigned int, unsigned char*, unsigned int)
{
    CAMFEED_THROW("no user memory available");
}

void IEEE1394Camera::writeUserMemory(unsigned int, const unsigned char*, unsigned int)
{
    CAMFEED_THROW("no user memory available");
}

unsigned long IEEE1394Camera::getNbStrobeOutputPorts() const
{
    return 0;
}

unsigned long IEEE1394Camera::getStrobeOutputPortId(unsigned long) const
{
    CAMFEED_THROW("invalid strobe output port index");
}

bool IEEE1394Camera::isStrobeOutputPortIdValid(unsigned long) const
{
    return false;
}

bool IEEE1394Camera::isStrobeOutputFeatureSupported(unsigned long) const
{
    return false;
}

bool IEEE1394Camera::isStrobeOutputEnabled(unsigned long) const
{
    CAMFEED_THROW("strobe output is not supported");
}

void IEEE1394Camera::enableStrobeOutput(unsigned long, bool, bool, unsigned long, unsigned long)
{
    CAMFEED_THROW("strobe output is not supported");
}

void IEEE1394Camera::enableStrobeOutput(unsigned long, bool)
{
    CAMFEED_THROW("stroube output is not supported");
}

void IEEE1394Camera::setStrobeOutputPolarity(unsigned long, bool)
{
    CAMFEED_THROW("strobe output is not supported");
}

bool IEEE1394Camera::getStrobeOutputPolarity(unsigned long)
{
    CAMFEED_THROW("strobe output is not supported");
}

void IEEE1394Camera::setStrobeOutputDelay(unsigned long, unsigned long)
{
    CAMFEED_THROW("strobe output is not supported");
}

unsigned long IEEE1394Camera::getStrobeOutputDelay(unsigned long) const
{
    CAMFEED_THROW("strobe output is not supported");
}

void IEEE1394Camera::setStrobeOutputDuration(unsigned long, unsigned long)
{
    CAMFEED_THROW("strobe output is not supported");
}

unsigned long IEEE1394Camera::getStrobeOutputDuration(unsigned long) const
{
    CAMFEED_THROW("strobe output is not supported");
}

bool IEEE1394Camera::isSoftwareTriggerSupported()
{
    return false;
}

void IEEE1394Camera::softwareTrigger()
{
    CAMFEED_THROW("software trigger is not supported");
}

void IEEE1394Camera::softwareTriggerBroadcast()
{
    CAMFEED_THROW("software trigger broadcast is not supported");
}

bool IEEE1394Camera::isTriggerReadyFeatureSupported()
{
    return false;
}

bool IEEE1394Camera::isTriggerReady()
{
    CAMFEED_THROW("trigger ready feature is not supported");
}

bool IEEE1394Camera::isTrigStatusChangeAllowedDuringAcq() const
{
    return true;
}

bool IEEE1394Camera::isFrameRateFeatureAvailable() const
{
    return false;
}

void IEEE1394Camera::enableFrameRateFeature(bool)
{
    CAMFEED_THROW("frame rate feature not supported");
}

bool IEEE1394Camera::isFrameRateFeatureEnabled() const
{
    CAMFEED_THROW("frame rate feature not supported");
}

void IEEE1394Camera::setFrameRate(double)
{
    CAMFEED_THROW("frame rate feature not supported");
}

double IEEE1394Camera::getFrameRate() const
{
    CAMFEED_THROW("frame rate feature not supported");
}

double IEEE1394Camera::getFrameRateMin() const
{
    CAMFEED_THROW("frame rate feature not supported");
}

double IEEE1394Camera::getFrameRateMax() const
{
    CAMFEED_THROW("frame rate feature not supported");
}

bool IEEE1394Camera::isAutoExposureFeatureSupported() const
{
    CAMFEED_THROW("auto-exposure feature not supported");
}

void IEEE1394Camera::enableAutoExposureFeature(bool)
{
    CAMFEED_THROW("auto-exposure feature not supported");
}

bool IEEE1394Camera::isAutoExposureFeatureEnabled() const
{
    CAMFEED_THROW("auto-exposure feature not supported");
}

void IEEE1394Camera::startChrono()
{
    videoServer().startChrono();
}

void IEEE1394Camera::stopChrono()
{
    videoServer().stopChrono();
}

double IEEE1394Camera::getChrono()
{
    return videoServer().getChrono();
}
