#pragma once

#include "platform/hwgate/TemperatureGrabber.h"
#include "platform/win/WinTypes.h"
#include "support/eyebits/CamGUID.h"

namespace talvik {

// The temperatures of one or two cameras of the video server, read from
// their own sensors on the timer of a hidden window: one reading when the
// start message is served, then one per period. A camera that cannot be
// read keeps its last good value and shows in the read status. Runs on the
// thread that created it (its window's thread).
class TempGrabberInt : public TemperatureGrabber {
public:
    static constexpr double kNoValue = 1.7976931348623157e308;

    explicit TempGrabberInt(const su::CamGUID& cam0);
    TempGrabberInt(const su::CamGUID& cam0, const su::CamGUID& cam1);
    ~TempGrabberInt();
    TempGrabberInt(const TempGrabberInt&) = delete;
    TempGrabberInt& operator=(const TempGrabberInt&) = delete;

    void startGrab(unsigned long periodMs) override;
    void stopGrab() override;
    bool isGrabbing() const override { return _bGrabbing; }
    bool isTemperatureAvailable(unsigned int camIdx) const override;
    double getTemperature(unsigned int camIdx) const override;

    void getGuids(su::CamGUID& cam0, su::CamGUID& cam1) const;
    // The hidden window, for tests that serve it.
    win::HWND getHWnd() const { return _hWnd; }

protected:
    void grabTemperature();

private:
    void createWindow();
    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    su::CamGUID _guid[2];
    win::HWND _hWnd = nullptr;
    bool _bGrabbing = false;
    double _temperature[2] = {kNoValue, kNoValue};
    unsigned long _nPeriodMs = 0;
};

}  // namespace talvik
