#include "cameras/FlyCapCamera.h"

#include "cameras/FlyCapCameraShared.h"

void FlyCapCamera::startAcquisition()
{
    FC_TRACE("startAcquisition()");
    checkInitialized();
    if (_bAcquiring != 0) FC_RAISE("camera acquisition already started");
    checkedCall([&] { return flycaptureSetGrabTimeoutEx(_fcContext, kGrabTimeoutMs); },
                "flycaptureSetGrabTimeoutEx(_fcContext, 1000)", 1, false);
    updatePacketInfo();
    checkPacketSzValidity(_nPacketSz);
    checkMaxPacketSzOnBusNotExceeded();
    checkedCall(
        [&] {
            return flycaptureStartCustomImagePacket(
                _fcContext, 0, _xImgOffset, _yImgOffset, _xImgSz, _yImgSz,
                static_cast<unsigned int>(_nPacketSz), _fcPixFormat);
        },
        "flycaptureStartCustomImagePacket(_fcContext, nMode, static_cast<unsigned "
        "long>(_xImgOffset), static_cast<unsigned long>(_yImgOffset), static_cast<unsigned "
        "long>(_xImgSz), static_cast<unsigned long>(_yImgSz), static_cast<unsigned "
        "long>(_nPacketSz), _fcPixFormat)",
        1, false);
    if (!_bAutoExposureEnabled) {
        updateShutter();
        updateGain();
    }
    win::InterlockedExchange(&_bAcquiring, 1);
    win::ResetEvent(_hThreadStartedEvent);
    _copyPool.assign(_nbFlyCapBuffers, nullptr);
    if (_bWow64)
        _hAcquisitionThread = win::CreateThread([this] { return acquiFunctionWow64(); });
    else
        _hAcquisitionThread = win::CreateThread([this] { return acquiFunction(); });
    if (!_hAcquisitionThread) {
        win::InterlockedExchange(&_bAcquiring, 0);
        flycaptureStop(_fcContext);
        FC_RAISE("cannot start the acquisition thread");
    }
    win::WaitForSingleObject(_hThreadStartedEvent, win::INFINITE);
}

namespace {

void unlockAllAndStop(FlyCaptureContext context)
{
    FlyCaptureError e = flycaptureUnlockAll(context);
    if (e != FLYCAPTURE_OK)
        LOG4CPLUS_ERROR(g_CamfeedLogger,
                        "flycaptureUnlockAll() returned an error: " << flycaptureErrorToString(e));
    e = flycaptureStop(context);
    if (e != FLYCAPTURE_OK)
        LOG4CPLUS_ERROR(g_CamfeedLogger,
                        "flycaptureStop() returned an error: " << flycaptureErrorToString(e));
}

}  // namespace

namespace {

const char* onOff(bool on)
{
    return on ? "ON" : "OFF";
}

// The stream logger's line of one grabbed image, with what it carries.
std::string streamLine(unsigned short port, const ImageSample& sample)
{
    std::ostringstream line;
    line << "acquiFunction; new image grabbed; portId = " << port
         << ";\timgId = " << sample.getIdx() << ";\tframeCounter = " << sample.getIdx()
         << ";\tsw date = " << sample.getSWDate();
    double hwDate = 0.0;
    if (sample.getHWDate(hwDate)) line << ";\thw date = " << hwDate;
    unsigned long shutter = 0;
    if (sample.getShutter(shutter)) line << ";\t shutter = " << shutter;
    long gain = 0;
    if (sample.getGain(gain)) line << ";\t gain = " << gain;
    bool on = false;
    if (sample.getTriggerStatus(on)) line << ";\t extTrigger: " << onOff(on);
    if (sample.getStrobeOutStatus(0, on)) line << ";\t strobe0: " << onOff(on);
    if (sample.getStrobeOutStatus(1, on)) line << ";\t strobe1: " << onOff(on);
    return line.str();
}

}  // namespace

// Wraps each newest SDK frame, pixels in place, into a sample of the image
// buffer; the frame's SDK buffer stays locked until the buffer drops the
// sample and hands its index back.
win::DWORD FlyCapCamera::acquiFunction()
{
    win::SetEvent(_hThreadStartedEvent);
    bool firstSeen = false, secondSeen = false;
    std::uint32_t firstIdx = 0;
    while (_bAcquiring != 0) {
        try {
            if (imagesBuffer().isObsoleteParamAvailable()) {
                const auto p = static_cast<std::uint32_t>(
                    reinterpret_cast<std::uintptr_t>(imagesBuffer().getObsoleteParam()));
                if (!secondSeen) {
                    checkedCall([&] { return flycaptureUnlockAll(_fcContext); },
                                "flycaptureUnlockAll(pCam->_fcContext)");
                } else {
                    LOG4CPLUS_TRACE(g_CamfeedLogger, "camera #"
                                                         << _nPortIdx
                                                         << "; flycaptureUnlock(nBufferId=" << p);
                    checkedCall([&] { return flycaptureUnlock(_fcContext, p); },
                                "flycaptureUnlock(pCam->_fcContext, nStartBufId+i)");
                }
            }
            FlyCaptureImage image;
            const FlyCaptureError e = flycaptureLockLatest(_fcContext, &image);
            if (e == FLYCAPTURE_TIMEOUT) continue;
            if (e != FLYCAPTURE_OK) {
                LOG4CPLUS_ERROR(g_CamfeedLogger, "flycaptureLockLatest(...) returned an error: "
                                                     << flycaptureErrorToString(e));
                unlockAllAndStop(_fcContext);
                postCameraRemoval();
                return 1;
            }
            if (!firstSeen) {
                firstSeen = true;
                firstIdx = image.bufferIndex;
            } else if (!secondSeen) {
                secondSeen = true;
                (void)firstIdx;
            }

            handOver(image, image.pData, image.bufferIndex);
        } catch (const CamfeedError&) {
            unlockAllAndStop(_fcContext);
            return 1;
        }
    }
    unlockAllAndStop(_fcContext);
    return 0;
}

void FlyCapCamera::handOver(const FlyCaptureImage& image, unsigned char* pixels,
                            std::uintptr_t param)
{
    boost::shared_ptr<ImageSample> sample(new ImageSample);
    sample->setSWDate(isVideoServerAllocated() ? getChrono() : 0.0);
    sample->setIdx(++_nImgIdx);
    sample->setParam(reinterpret_cast<void*>(param));
    sample->deleteImgBufferOnDestruction(false);
    sample->resetShutter();
    sample->resetGain();
    sample->resetTriggerStatus();
    sample->resetStrobeOutStatus(0);
    sample->resetStrobeOutStatus(1);
    sample->setValidity(iv_unchecked);
    IDataType type;
    if (_fcPixFormat == FLYCAPTURE_MONO8)
        type = IDataType::UChar;
    else if (_fcPixFormat == FLYCAPTURE_MONO16)
        type = IDataType::UShort;
    else
        FC_RAISE("invalid pixel format");
    sample->setImage(new IImage(pixels, ISize(image.columns, image.rows), type));
    readFrameInfo(sample);

    if (g_CamfeedStreamLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        LOG4CPLUS_INFO(g_CamfeedStreamLogger, streamLine(_nPortIdx, *sample));
    imagesBuffer().addImage(sample);

    if (newImageNotifiedWnd() && win::IsWindow(newImageNotifiedWnd()))
        win::PostMessage(newImageNotifiedWnd(), kNewImageMsg, newImageNotifiedWParam(), 0);
    else if (newImageEvent())
        win::SetEvent(newImageEvent());
    else if (win::IsWindow(_hCamWnd))
        win::PostMessage(_hCamWnd, kNewImageMsg, 0, 0);
}

// Copies each newest SDK frame into a buffer of the pool and gives every SDK
// buffer back before the next lock; a dropped sample hands its slot back.
win::DWORD FlyCapCamera::acquiFunctionWow64()
{
    win::SetEvent(_hThreadStartedEvent);
    while (_bAcquiring != 0) {
        try {
            checkedCall([&] { return flycaptureUnlockAll(_fcContext); },
                        "flycaptureUnlockAll(pCam->_fcContext)", 1, false);
            FlyCaptureImage image;
            const FlyCaptureError e = flycaptureLockLatest(_fcContext, &image);
            if (e == FLYCAPTURE_TIMEOUT) continue;
            if (e != FLYCAPTURE_OK) {
                LOG4CPLUS_ERROR(g_CamfeedLogger, "flycaptureLockLatest(...) returned an error: "
                                                     << flycaptureErrorToString(e));
                unlockAllAndStop(_fcContext);
                postCameraRemoval();
                return 1;
            }
            const std::size_t frameSize =
                static_cast<std::size_t>(image.rows) * static_cast<std::size_t>(image.rowIncrement);
            std::size_t slot = _copyPool.size();
            if (imagesBuffer().isObsoleteParamAvailable()) {
                slot = reinterpret_cast<std::uintptr_t>(imagesBuffer().getObsoleteParam());
            } else {
                for (std::size_t i = 0; i < _copyPool.size(); ++i)
                    if (!_copyPool[i]) {
                        _copyPool[i] = std::make_shared<std::vector<unsigned char>>(frameSize);
                        slot = i;
                        break;
                    }
            }
            if (slot >= _copyPool.size() || !_copyPool[slot])
                FC_RAISE("flyCapAcquiFunctionWow64: no more available buffer!!!");
            std::vector<unsigned char>& copy = *_copyPool[slot];
            // The frame size is that of the acquisition: a slot never grows,
            // but a longer frame must not run past it.
            if (copy.size() < frameSize) copy.resize(frameSize);
            std::memcpy(copy.data(), image.pData, frameSize);
            handOver(image, copy.data(), slot);
        } catch (const CamfeedError&) {
            unlockAllAndStop(_fcContext);
            return 1;
        }
    }
    unlockAllAndStop(_fcContext);
    return 0;
}

void FlyCapCamera::stopAcquisition()
{
    FC_TRACE("stopAcquisition(); (_nPortIdx = " << _nPortIdx << ")");
    if (_bAcquiring == 0) FC_RAISE("camera not acquiring");
    win::InterlockedExchange(&_bAcquiring, 0);
    win::WaitForSingleObject(_hAcquisitionThread, win::INFINITE);
    win::CloseHandle(_hAcquisitionThread);
    _hAcquisitionThread = nullptr;
    imagesBuffer().reset();
    if (imagesBuffer().isImageCaptured()) imagesBuffer().releaseImage();
}

bool FlyCapCamera::isAcquisitionStarted() const
{
    FC_TRACE("isAcquisitionStarted()");
    return _bAcquiring != 0;
}
