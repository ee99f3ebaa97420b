#include "cameras/FlyCapCamera.h"

#include "cameras/FlyCapCameraShared.h"

// ---------------------------------------------------------------------------
// Life cycle.

FlyCapCamera::FlyCapCamera(unsigned short nPortIdx, unsigned long serialNumber,
                           const std::string& modelName, const std::string& vendorName, int busNum)
    : _nPortIdx(nPortIdx),
      _nSerialNumber(static_cast<std::uint32_t>(serialNumber)),
      _nBusNum(busNum),
      _sModelName(modelName),
      _sVendorName(vendorName)
{
    FC_TRACE("FlyCapCamera(nPortIdx=" << nPortIdx << ", serialNumber=" << serialNumber << ")");
    FlyCaptureError e = flycaptureCreateContext(&_fcContext);
    if (e != FLYCAPTURE_OK)
        FC_RAISE("flycaptureCreateContext(&_fcContext): " << flycaptureErrorToString(e));

    // A sample keeps its SDK buffer locked until the image buffer drops it.
    imagesBuffer().keepObsoleteParams(true);
    _nbFlyCapBuffers = static_cast<std::uint32_t>(imagesBuffer().getBufferMaxSize()) +
                       imagesBuffer().getTransitQueueMaxSize() + 4;

    auto isWow64 = reinterpret_cast<win::IsWow64ProcessFn>(
        win::GetProcAddress(win::GetModuleHandle("kernel32"), "IsWow64Process"));
    win::BOOL wow64 = 0;
    _bWow64 = isWow64 && isWow64(win::GetCurrentProcess(), &wow64) && wow64;
    LOG4CPLUS_TRACE(g_CamfeedLogger, "FlyCapCamera::FlyCapCamera(...); "
                                         << (_bWow64 ? "wow64" : "non-wow64") << " environment");

    const unsigned int nbFlyCapBuffers = _bWow64 ? kWow64Buffers : _nbFlyCapBuffers;
    e = flycaptureInitializePlus(_fcContext, _nPortIdx, nbFlyCapBuffers, nullptr);
    if (e != FLYCAPTURE_OK) {
        const std::string text = flycaptureErrorToString(e);
        flycaptureDestroyContext(_fcContext);
        FC_RAISE(
            "flycaptureInitializePlus(_fcContext, static_cast<unsigned long>(_nPortIdx), "
            "static_cast<unsigned long>(nbFlyCapBuffers), 0): "
            << text);
    }
    try {
        createWindow();
    } catch (...) {
        flycaptureDestroyContext(_fcContext);
        throw;
    }
    _hThreadStartedEvent = win::CreateEvent(true, false);
}

FlyCapCamera::~FlyCapCamera()
{
    FC_TRACE("~FlyCapCamera(); (_nPortIdx=" << _nPortIdx << ")");
    if (_bAcquiring != 0) {
        try {
            stopAcquisition();
        } catch (const Error&) {
        }
    }
    if (_hThreadStartedEvent) win::CloseHandle(_hThreadStartedEvent);
    destroyWindow();
    const FlyCaptureError e = flycaptureDestroyContext(_fcContext);
    if (e != FLYCAPTURE_OK)
        LOG4CPLUS_ERROR(g_CamfeedLogger, "cam guid #0x"
                                             << getUniqueId().to_string()
                                             << "; flycaptureDestroyContext(_fcContext): "
                                             << flycaptureErrorToString(e));
}

void FlyCapCamera::init()
{
    FC_TRACE("init()");
    if (_bAcquiring != 0) FC_RAISE(kAcquiring);
    writeRegister(0xF0F00000, 0x80000000);
    writeRegister(0xF0F00610, 0x80000000);

    bool bAvailable = false;
    unsigned int maxW = 0, maxH = 0, unitW = 0, unitH = 0, unitL = 0, unitT = 0, formats = 0;
    checkedCall(
        [&] {
            return flycaptureQueryCustomImageEx(_fcContext, 0, &bAvailable, &maxW, &maxH, &unitW,
                                                &unitH, &unitL, &unitT, &formats);
        },
        "flycaptureQueryCustomImageEx(_fcContext, nMode, &bAvailable, &_xMaxImgSz, &_yMaxImgSz, "
        "&_xUnitImgSz, &_yUnitImgSz, &_xUnitImgOffset, &_yUnitImgOffset, &_nPixFormats)",
        1, false);
    if (!bAvailable) FC_RAISE("format 7 not supported by this camera");
    _xMaxImgSz = maxW;
    _yMaxImgSz = maxH;
    _xUnitImgSz = unitW;
    _yUnitImgSz = unitH;
    _xUnitImgOffset = unitL;
    _yUnitImgOffset = unitT;
    _nPixFormats = formats;

    unsigned long v = 0;
    readRegister(0xF0F002E0, v);
    _nFormat7CsrBase = static_cast<std::uint32_t>(0xF0000000u | (v << 2));
    readRegister(0xF0F00608, v);
    writeRegister(0xF0F00608, v | 0xE0000000u);
    readRegister(0xF0F00604, v);
    writeRegister(0xF0F00604, v & 0x1FFFFFFFu);
    writeRegister(_nFormat7CsrBase + 0x08, 0);
    _xImgOffset = _yImgOffset = 0;
    writeRegister(_nFormat7CsrBase + 0x0C, imageSizeValue(_xMaxImgSz, _yMaxImgSz));
    _xImgSz = _xMaxImgSz;
    _yImgSz = _yMaxImgSz;
    _bInitialized = true;

    setPixelFormat((_nPixFormats & FLYCAPTURE_MONO8) ? pf_yMono : pf_yMono16);
    updatePacketInfo();
    readRegister(_nFormat7CsrBase + 0x44, v);
    writeRegister(_nFormat7CsrBase + 0x44, _fcPacketInfo.maxBytesPerPacket << 16);
    _nPacketSz = static_cast<std::int32_t>(_fcPacketInfo.maxBytesPerPacket);

    updateTriggerInfo();
    forceTriggerPolarityOnRisingEdge();

    // Auto exposure and shutter manual at their values, gain manual at 0 dB.
    float fExposure = 0.0f, fShutter = 0.0f, fGain = 0.0f;
    checkedCall(
        [&] {
            return flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, &fExposure);
        },
        "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, &fExposure)", 1,
        false);
    checkedCall(
        [&] {
            return flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, false,
                                                    true, false, fExposure);
        },
        "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_AUTO_EXPOSURE, false, true, "
        "false, fExposure)",
        1, false);
    checkedCall(
        [&] { return flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_SHUTTER, &fShutter); },
        "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_SHUTTER, &fShutter)", 1, false);
    checkedCall(
        [&] {
            return flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_SHUTTER, false, true,
                                                    false, fShutter);
        },
        "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_SHUTTER, false, true, false, "
        "fShutter)",
        1, false);
    _nShutter = static_cast<std::uint32_t>(static_cast<double>(fShutter) * 1000.0);
    checkedCall([&] { return flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_GAIN, &fGain); },
                "flycaptureGetCameraAbsProperty(_fcContext, FLYCAPTURE_GAIN, &fGain)", 1, false);
    checkedCall(
        [&] {
            return flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_GAIN, false, true, false,
                                                    0.0f);
        },
        "flycaptureSetCameraAbsPropertyEx(_fcContext, FLYCAPTURE_GAIN, false, true, false, .0)", 1,
        false);
    _nGain = 0;
    _bAutoExposureEnabled = false;
    updateShutter();
    updateGain();
    updateBrightness();
    updateFrameRate();
    _nDefaultGain = _nGain.value_or(0);
    updateFrameInfoFeatures();

    _strobeOutputPortIds = {1, 2};
    _mapStrobeDuration.clear();
    _mapStrobeDelay.clear();
    _mapStrobeSupport.clear();
    for (std::uint32_t id : _strobeOutputPortIds) {
        _mapStrobeDuration[id].reset();
        _mapStrobeDelay[id].reset();
        _mapStrobeSupport[id].reset();
    }
    readRegister(0xF0F0048C, v);
    _nStrobeCsrBase = static_cast<std::uint32_t>(0xF0F00000u | (v << 2));
}

void FlyCapCamera::checkMaxPacketSzOnBusNotExceeded()
{
    FC_TRACE("checkMaxPacketSzOnBusNotExceeded()");
    unsigned long sum = static_cast<unsigned long>(_nPacketSz);
    if (!isVideoServerAllocated()) return;
    IEEE1394VideoServer& server = videoServer();
    const su::CamGUID own = getUniqueId();
    const std::string bus = getOwningBusId();
    std::set<su::CamGUID> guids;
    server.getCamsList(guids);
    for (const su::CamGUID& guid : guids) {
        IEEE1394Camera& other = server.getCamera(guid);
        const su::CamGUID otherGuid = other.getUniqueId();
        if (otherGuid.nLow == own.nLow && otherGuid.nHigh == own.nHigh) continue;
        if (other.getOwningBusId() == bus && other.isInitialized() && other.isAcquisitionStarted())
            sum += static_cast<unsigned long>(other.getNbBytesPerPacket());
    }
    const unsigned long maximum = server.getMaxPacketSz();
    if (sum > maximum)
        FC_RAISE("sum of packet sizes of acquiring cameras on bus exceeds max allowed ("
                 << sum << " > " << maximum << ")");
}


// ---------------------------------------------------------------------------
// Conventions: init check, checked SDK calls, registers.

void FlyCapCamera::checkInitialized() const
{
    if (!_bInitialized) FC_RAISE(kNotInitialized);
}

void FlyCapCamera::postCameraRemoval() const
{
    if (!isVideoServerAllocated()) return;
    auto* server = dynamic_cast<FlyCapVideoServer*>(&videoServer());
    if (server && server->getHWnd())
        win::PostMessage(server->getHWnd(), kCameraRemovedMsg, 0,
                         static_cast<win::LPARAM>(_nSerialNumber));
}

void FlyCapCamera::checkedCall(const std::function<FlyCaptureError()>& call, const char* callText,
                               int attempts, bool lost) const
{
    for (int attempt = 1;; ++attempt) {
        const FlyCaptureError e = call();
        if (e == FLYCAPTURE_OK) return;
        std::ostringstream message;
        message << "cam guid #0x" << getUniqueId().to_string() << "; " << callText << ": "
                << flycaptureErrorToString(e);
        if (attempt < attempts) {
            LOG4CPLUS_ERROR(g_CamfeedLogger, message.str());
            continue;
        }
        if (lost) postCameraRemoval();
        raise(__LINE__, message.str());
    }
}

void FlyCapCamera::readRegister(unsigned long nAddress, unsigned long& nValue) const
{
    FC_TRACE("readRegister(nAddress=0x" << hex(nAddress) << ", nValue=...)");
    for (int attempt = 1;; ++attempt) {
        std::uint32_t v = 0;
        const FlyCaptureError e = flycaptureGetCameraRegister(
            _fcContext, static_cast<std::uint32_t>(nAddress & 0xFFFF), &v);
        if (e == FLYCAPTURE_OK) {
            nValue = v;
            return;
        }
        const std::string message = "Error in FlyCapCamera::readRegister(0x" + hex(nAddress) +
                                    "): " + flycaptureErrorToString(e);
        if (attempt == 2) raise(__LINE__, message);
        LOG4CPLUS_ERROR(g_CamfeedLogger, message);
    }
}

void FlyCapCamera::writeRegister(unsigned long nAddress, unsigned long nValue)
{
    FC_TRACE("writeRegister(nAddress=0x" << hex(nAddress) << ", nValue=0x" << hex(nValue) << ")");
    for (int attempt = 1;; ++attempt) {
        const FlyCaptureError e =
            flycaptureSetCameraRegister(_fcContext, static_cast<std::uint32_t>(nAddress & 0xFFFF),
                                        static_cast<std::uint32_t>(nValue));
        if (e == FLYCAPTURE_OK) return;
        const std::string message = "Error in FlyCapCamera::writeRegister(0x" + hex(nAddress) +
                                    ", 0x" + hex(nValue) + "): " + flycaptureErrorToString(e);
        if (attempt == 2) raise(__LINE__, message);
        LOG4CPLUS_ERROR(g_CamfeedLogger, message);
    }
}

// ---------------------------------------------------------------------------
// Hidden window.

void FlyCapCamera::createWindow()
{
    FC_TRACE("createWindow()");
    camfeed_detail::registerWindowClass(kWndClass, &FlyCapCamera::WindowProc,
                                        CAMFEED_SOURCE, __LINE__);
    win::HWND hWnd = win::CreateWindowEx(0, kWndClass, "", win::WS_POPUP | win::WS_DISABLED, 0, 0,
                                         0, 0, nullptr, nullptr);
    if (!hWnd) FC_RAISE(win::FormatMessage(win::GetLastError()));
    _hCamWnd = hWnd;
    win::SetLastError(0);
    win::SetWindowLongPtr(_hCamWnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    const win::DWORD err = win::GetLastError();
    if (err != 0) {
        win::DestroyWindow(_hCamWnd);
        _hCamWnd = nullptr;
        FC_RAISE(win::FormatMessage(err));
    }
}

void FlyCapCamera::destroyWindow()
{
    FC_TRACE("destroyWindow()");
    win::DestroyWindow(_hCamWnd);
    win::UnregisterClass(kWndClass, nullptr);
    _hCamWnd = nullptr;
}

win::LRESULT FlyCapCamera::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                      win::LPARAM lParam)
{
    auto* camera = reinterpret_cast<FlyCapCamera*>(win::GetWindowLongPtr(hWnd, win::GWL_USERDATA));
    if (!camera || message != kNewImageMsg)
        return win::DefWindowProc(hWnd, message, wParam, lParam);
    if (camera->isInitialized() && camera->_bAcquiring != 0 && camera->getImageCB()) {
        win::MSG queued;
        while (win::PeekMessage(&queued, hWnd, kNewImageMsg, kNewImageMsg, win::PM_REMOVE)) {
        }
        camera->getImageCB()->imageCB();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Identity.

void FlyCapCamera::setPortIdx(unsigned short nPortIdx)
{
    FC_TRACE("setPortIdx(nPortIdx=" << nPortIdx << ")");
    _nPortIdx = nPortIdx;
}

unsigned short FlyCapCamera::getPortIdx() const
{
    FC_TRACE("getPortIdx()");
    return _nPortIdx;
}

bool FlyCapCamera::isInitialized() const
{
    FC_TRACE("isInitialized()");
    return _bInitialized;
}

bool FlyCapCamera::testCommunication() const
{
    FC_TRACE("testCommunication()");
    checkInitialized();
    std::uint32_t value = 0;
    return flycaptureGetCameraRegister(_fcContext, 0, &value) == FLYCAPTURE_OK;
}

su::CamGUID FlyCapCamera::getUniqueId() const
{
    FC_TRACE("getUniqueId()");
    return su::CamGUID(_nSerialNumber, 0);
}

std::string FlyCapCamera::getOwningBusId() const
{
    FC_TRACE("getOwningBusId()");
    return std::to_string(_nBusNum);
}

std::string FlyCapCamera::getVendorName() const
{
    FC_TRACE("getVendorName()");
    return _sVendorName;
}

std::string FlyCapCamera::getModelName() const
{
    FC_TRACE("getModelName()");
    return _sModelName;
}

CameraModel FlyCapCamera::getModel() const
{
    FC_TRACE("getModel()");
    const std::string name = getModelName();
    if (name == "Grasshopper GRAS-50S5M") return static_cast<CameraModel>(6);
    if (name == "Grasshopper GRAS-20S4M") return static_cast<CameraModel>(5);
    if (name == "Flea2 FL2G-50S5M") return static_cast<CameraModel>(9);
    return cm_unknown;
}

bool FlyCapCamera::getCameraExtendedVersionInfo(std::string& info) const
{
    FC_TRACE("getCameraExtendedVersionInfo(info=...)");
    checkInitialized();
    unsigned long v = 0;
    readRegister(kExtendedVersionReg, v);
    std::ostringstream text;
    text << ((v >> 24) & 0xFF) << '.' << ((v >> 16) & 0xFF) << '.' << ((v >> 12) & 0xF) << '.'
         << (v & 0xFFF);
    info = text.str();
    return true;
}

void* FlyCapCamera::getFlyCaptureContext() const
{
    return _fcContext;
}
