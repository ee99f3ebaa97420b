/*
 * Replays temperatures of two cameras from a text file on a simulated clock. setFile loads the
 * samples, startGrab posts a message to a hidden window, and the window procedure takes the first
 * reading and starts the timer for the later ones. Each reading moves the clock by one period and
 * interpolates both cameras at that time. Everything depends on the message loop of the thread
 * that owns the window, and _bGrabbing decides whether a message still counts.
 */
#include "devices/eyemock/TempGrabSimu.h"

#include <log4cplus/loggingmacros.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "devices/common/HiddenWindow.h"
#include "devices/eyemock/EyeMockLogger.h"
#include "platform/mfc/WinUser.h"

namespace {

const char kTempGrabSimuClass[] = "TempGrabSimuWndClass";
// One id for setting and killing; a repeated start replaces the running timer instead of adding a
// second one.
constexpr win::UINT_PTR kReplayTimerId = 0;
constexpr std::size_t kLineBuffer = 512;

}  // namespace

TempGrabSimu::TempGrabSimu()
{
    _hWnd = devcommon::createHiddenWindow(&TempGrabSimu::WindowProc, kTempGrabSimuClass, this,
                                          g_eyeMockLogger);
}

TempGrabSimu::~TempGrabSimu()
{
    devcommon::destroyHiddenWindow(_hWnd, kTempGrabSimuClass);
}

// The old samples go first, so after a failed open the grabs report failure instead of replaying
// the previous file. Reading stops at the first malformed line, and the samples before it are
// kept.
void TempGrabSimu::setFile(const std::string& name)
{
    _sFile = name;
    _samples[0].clear();
    _samples[1].clear();
    _nPos[0] = _nPos[1] = 0;
    // A set top bit means the clock has not started; the next grab then begins at 0.
    _nClockMs = 0xFFFFFFFFu;

    std::ifstream in(name);
    if (!in) {
        LOG4CPLUS_ERROR(g_eyeMockLogger, "TempGrabSimu::setFile() Error opening " << name);
        win::MessageBox(nullptr, "Error reading input file", "", win::MB_OK);
        _sFile.clear();
        return;
    }
    char line[kLineBuffer];
    // The first line is a heading and is not parsed. A file that ends within it yields no samples.
    in.getline(line, sizeof line);
    if (in.eof() || in.fail()) return;
    std::size_t valuesAt = 0;
    bool first = true;
    do {
        in.getline(line, sizeof line);
        if (in.fail() && !in.eof()) break;  // a line longer than the buffer
        if (in.eof() && line[0] == '\0') break;
        const std::size_t length = std::strlen(line);
        if (first) {
            const char* semicolon = static_cast<const char*>(std::memchr(line, ';', length));
            if (!semicolon) break;
            // The width of the leading field is measured once, on the first data line, and applied
            // to the rest, so that field must keep its width. With "x;0;100;20.5;" the values
            // start at position 2 and give camera 0, 100 ms, 20.5 degrees.
            valuesAt = static_cast<std::size_t>(semicolon - line) + 1;
            first = false;
        }
        unsigned int camera = 0, timeMs = 0;
        float temperature = 0.0f;
        // The values sit past the leading field; a shorter line has none.
        const bool parsed =
            valuesAt <= length &&
            std::sscanf(line + valuesAt, "%u;%u;%f;", &camera, &timeMs, &temperature) == 3;
        // Times must rise strictly within a camera, because replay searches forward and divides by
        // the difference of neighbouring times. The camera number is tested before it is used as
        // an index.
        const bool ordered = !parsed || camera > 1 || _samples[camera].empty() ||
                             _samples[camera].back().timeMs < timeMs;
        if (!parsed || !ordered) {
            LOG4CPLUS_ERROR(g_eyeMockLogger,
                            "TempGrabSimu::setFile() Error reading " << name << " on line " << line);
            break;
        }
        // Unlike a malformed line, an unknown camera costs only its own line.
        if (camera > 1) {
            LOG4CPLUS_ERROR(g_eyeMockLogger,
                            "TempGrabSimu::setFile() Error reading " << name << " bad cam " << camera);
            continue;
        }
        _samples[camera].push_back(
            Sample{timeMs, static_cast<double>(temperature), static_cast<unsigned char>(camera)});
    } while (in.good());
}

void TempGrabSimu::startGrab(unsigned long periodMs)
{
    LOG4CPLUS_INFO(g_eyeMockLogger, "startGrab " << periodMs);
    // Posted, not called, so the first callback comes after startGrab has returned and the period
    // and flag below are set.
    win::PostMessage(_hWnd, win::WM_APP + 1, 0, 0);
    _nPeriodMs = periodMs;
    _bGrabbing = true;
}

void TempGrabSimu::stopGrab()
{
    win::KillTimer(_hWnd, kReplayTimerId);
    // A start or timer message already in the queue is ignored once this is false.
    _bGrabbing = false;
}

bool TempGrabSimu::isTemperatureAvailable(unsigned int camIdx) const
{
    if (camIdx > 1) EYEMOCK_THROW("Bad temperature sensor idx" + std::to_string(camIdx));
    return _temperature[camIdx] != kNoValue;
}

double TempGrabSimu::getTemperature(unsigned int camIdx) const
{
    // A missing value raises here, whereas TempGrabMk1 returns the largest double. Ask
    // isTemperatureAvailable first.
    if (!isTemperatureAvailable(camIdx))
        EYEMOCK_THROW("temperature not available for sensor idx" + std::to_string(camIdx));
    return _temperature[camIdx];
}

// T(t), linear between the samples around t, the end values outside them.
double TempGrabSimu::replay(unsigned int c, unsigned int t)
{
    // Needs at least one sample, which grabTemperature checks. With 20 at 0 ms and 30 at 1000 ms,
    // a time of 250 gives 20 + 250 * 10 / 1000 = 22.5.
    const std::vector<Sample>& s = _samples[c];
    if (t <= s.front().timeMs) return s.front().temperature;
    if (t >= s.back().timeMs) return s.back().temperature;
    // The search resumes where the last one ended. It cannot run off the end, since t lies before
    // the last sample, and it stops at 1 or later, since t lies after the first, so j - 1 is
    // valid.
    unsigned int j = _nPos[c];
    if (j >= s.size() || (j > 0 && s[j - 1].timeMs >= t)) j = 0;  // the clock started again
    while (s[j].timeMs < t) ++j;
    _nPos[c] = j;
    if (s[j].timeMs == t) return s[j].temperature;
    const Sample& a = s[j - 1];
    const Sample& b = s[j];
    return a.temperature + double(t - a.timeMs) * (b.temperature - a.temperature) /
                               double(b.timeMs - a.timeMs);
}

void TempGrabSimu::grabTemperature()
{
    // Both cameras need samples; otherwise the clock stands still and the reading fails.
    if (_samples[0].empty() || _samples[1].empty()) {
        if (getCB()) getCB()->onTemperatureRead(false);
        return;
    }
    // With a period of 5000 the readings fall at 0, 5000, 10000 and so on. Past the last sample
    // the end values repeat, until the top bit is reached and the replay starts over.
    if (_nClockMs & 0x80000000u)
        _nClockMs = 0;
    else
        _nClockMs += static_cast<unsigned int>(_nPeriodMs);
    const double t0 = replay(0, _nClockMs);
    const double t1 = replay(1, _nClockMs);
    _temperature[0] = t0;
    _temperature[1] = t1;
    setReadStatus(RS_BothRead);
    if (getCB()) getCB()->onTemperatureRead(true);
}

win::LRESULT TempGrabSimu::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                      win::LPARAM lParam)
{
    // Messages that arrive while the window has no owner get the default handling.
    TempGrabSimu* self = devcommon::hiddenWindowOwner<TempGrabSimu>(hWnd);
    if (self) {
        if (message == win::WM_APP + 1 && self->_bGrabbing) {
            win::SetTimer(hWnd, kReplayTimerId, static_cast<win::UINT>(self->_nPeriodMs));
            self->grabTemperature();
            return 0;
        }
        if (message == win::WM_TIMER && self->_bGrabbing) {
            self->grabTemperature();
            return 0;
        }
    }
    return win::DefWindowProc(hWnd, message, wParam, lParam);
}
