/*
 * Temperatures are read on the thread that owns a hidden window. startGrab only posts a message
 * and records the period; the window procedure then takes the first reading and starts the timer,
 * whose ticks take the later ones. A reading asks the video server for each camera, sets the read
 * status and then tells the callback. _bGrabbing joins the two halves: a message served after
 * stopGrab finds it false and reads nothing.
 */
#include "devices/eyetalvik/TempGrabberInt.h"

#include <log4cplus/loggingmacros.h>

#include <string>

#include "cameras/IEEE1394Camera.h"
#include "cameras/IEEE1394VideoServer.h"
#include "devices/common/HiddenWindow.h"
#include "devices/eyetalvik/EyeTalvikLogger.h"

namespace talvik {

namespace {

const char kTempGrabberClass[] = "TempGrabberIntWndClass";
constexpr win::UINT_PTR kTempTimerId = 0;

// Reads one camera's temperature into `value`; false when it has none or
// cannot be reached.
bool readCameraTemperature(const su::CamGUID& guid, double& value)
{
    try {
        IEEE1394Camera& camera = videoServer().getCamera(guid);
        if (!camera.isTemperatureAvailable()) return false;
        // When the read throws, the assignment does not happen, so the caller's last good value
        // stays.
        value = camera.getTemperature();
        return true;
    } catch (const Error& e) {
        LOG4CPLUS_WARN(g_eyeTalvikLogger, "TempGrabberInt " << guid.to_string() << " "
                                                             << errorMessage(e));
        return false;
    }
}

}  // namespace

TempGrabberInt::TempGrabberInt(const su::CamGUID& cam0) : _guid{cam0, su::CamGUID()}
{
    createWindow();
}

TempGrabberInt::TempGrabberInt(const su::CamGUID& cam0, const su::CamGUID& cam1)
    : _guid{cam0, cam1}
{
    createWindow();
}

TempGrabberInt::~TempGrabberInt()
{
    devcommon::destroyHiddenWindow(_hWnd, kTempGrabberClass);
}

void TempGrabberInt::createWindow()
{
    _hWnd = devcommon::createHiddenWindow(&TempGrabberInt::WindowProc, kTempGrabberClass, this,
                                          g_eyeTalvikLogger);
}

void TempGrabberInt::startGrab(unsigned long periodMs)
{
    LOG4CPLUS_DEBUG(g_eyeTalvikLogger, "startGrab " << periodMs);
    win::PostMessage(_hWnd, win::WM_APP + 1, 0, 0);
    _nPeriodMs = periodMs;
    _bGrabbing = true;
}

void TempGrabberInt::stopGrab()
{
    // KillTimer does not take back a WM_TIMER already queued; the cleared flag makes WindowProc
    // ignore it.
    win::KillTimer(_hWnd, kTempTimerId);
    _bGrabbing = false;
}

bool TempGrabberInt::isTemperatureAvailable(unsigned int camIdx) const
{
    // getTemperature relies on this check for its own index.
    if (camIdx > 1) TALVIK_THROW("Bad temperature sensor idx" + std::to_string(camIdx));
    return _temperature[camIdx] != kNoValue;
}

double TempGrabberInt::getTemperature(unsigned int camIdx) const
{
    if (!isTemperatureAvailable(camIdx))
        TALVIK_THROW("temperature not available for sensor idx" + std::to_string(camIdx));
    return _temperature[camIdx];
}

void TempGrabberInt::getGuids(su::CamGUID& cam0, su::CamGUID& cam1) const
{
    cam0 = _guid[0];
    cam1 = _guid[1];
}

void TempGrabberInt::grabTemperature()
{
    unsigned int status = RS_BothRead;
    if (!readCameraTemperature(_guid[0], _temperature[0])) status |= RS_Cam0Failed;
    // The one-camera constructor leaves this GUID empty, so camera 1 is skipped and does not count
    // as failed.
    if (_guid[1] && !readCameraTemperature(_guid[1], _temperature[1])) status |= RS_Cam1Failed;
    setReadStatus(status);
    if (getCB()) getCB()->onTemperatureRead(status == RS_BothRead);
}

win::LRESULT TempGrabberInt::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                        win::LPARAM lParam)
{
    TempGrabberInt* self = devcommon::hiddenWindowOwner<TempGrabberInt>(hWnd);
    if (self) {
        if (message == win::WM_APP + 1 && self->_bGrabbing) {
            self->grabTemperature();
            // Set after the first reading, so the period counts from there. Setting the same id
            // again replaces the running timer.
            win::SetTimer(hWnd, kTempTimerId, static_cast<win::UINT>(self->_nPeriodMs));
        } else if (message == win::WM_TIMER && self->_bGrabbing) {
            self->grabTemperature();
        }
    }
    return win::DefWindowProc(hWnd, message, wParam, lParam);
}

}  // namespace talvik
