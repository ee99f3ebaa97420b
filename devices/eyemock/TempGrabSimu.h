#pragma once

#include <string>
#include <vector>

#include "platform/hwgate/TemperatureGrabber.h"
#include "platform/win/WinTypes.h"

// Camera temperatures replayed from a text file: a header line, then lines
// "<lead>;<camera>;<time ms>;<temperature>;" whose leading field has the
// width of the first data line's. Each camera's samples are in increasing
// time; a tick advances the replay clock by the period (0 at the first tick
// after setFile) and interpolates linearly between samples. Ticks come from
// the timer of a hidden window, on the thread that created the object.
class TempGrabSimu : public TemperatureGrabber {
public:
    static constexpr double kNoValue = 1.7976931348623157e308;

    struct Sample {
        unsigned int timeMs;
        double temperature;
        unsigned char camera;
    };

    TempGrabSimu();
    ~TempGrabSimu();
    TempGrabSimu(const TempGrabSimu&) = delete;
    TempGrabSimu& operator=(const TempGrabSimu&) = delete;

    void setFile(const std::string& name);
    const std::string& getFile() const { return _sFile; }

    void startGrab(unsigned long periodMs) override;
    void stopGrab() override;
    bool isGrabbing() const override { return _bGrabbing; }
    bool isTemperatureAvailable(unsigned int camIdx) const override;
    double getTemperature(unsigned int camIdx) const override;

    const std::vector<Sample>& getSamples(unsigned int camIdx) const { return _samples[camIdx & 1]; }
    // The hidden window, for tests that serve it.
    win::HWND getHWnd() const { return _hWnd; }

protected:
    void grabTemperature();

private:
    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);
    double replay(unsigned int camIdx, unsigned int t);

    std::string _sFile;
    std::vector<Sample> _samples[2];
    unsigned int _nPos[2] = {0, 0};
    unsigned int _nClockMs = 0xFFFFFFFFu;
    win::HWND _hWnd = nullptr;
    bool _bGrabbing = false;
    double _temperature[2] = {kNoValue, kNoValue};
    unsigned long _nPeriodMs = 0;
};
