#pragma once

#include <string>
#include <vector>

#include "platform/operator/OperatorScript.h"
#include "platform/win/WinTypes.h"

namespace oper {

// Runs the steps of a script on the thread that starts it (the GUI thread),
// on the process clock: a timer of that thread takes the steps in order every
// 10 ms. A step that needs a window or a control (visible and enabled) waits
// for it at most the time-out; when none comes, the step is logged and the
// script stops. Controls are looked for among the descendants of the window
// of the last wait-window.
class Operator {
public:
    enum class State { Ready, Running, Finished, Stopped };

    explicit Operator(std::vector<Step> steps, unsigned int timeoutMs = 30000);
    ~Operator();
    Operator(const Operator&) = delete;
    Operator& operator=(const Operator&) = delete;

    // Arms the timer; the first steps run at its first tick.
    void start();
    State state() const { return _state; }
    // Steps done so far.
    std::size_t done() const { return _next; }
    // The line of the step that stopped the script, 0 while none did.
    int stoppedAt() const { return _stoppedAt; }

private:
    static void tick(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD);
    void run();
    // True when the step is done; false while it waits.
    bool perform(const Step& step);
    win::HWND findControl(const Step& step) const;
    void stop(const Step& step, const std::string& why);
    void finish();

    std::vector<Step> _steps;
    unsigned int _timeoutMs;
    std::size_t _next = 0;
    State _state = State::Ready;
    int _stoppedAt = 0;
    win::UINT_PTR _timer = 0;
    win::HWND _window = nullptr;
    win::DWORD _stepStart = 0;
    bool _stepStarted = false;
    win::HWND _pressed = nullptr;  // a press holding its button
};

}  // namespace oper

// The one entry of the library, found with dlsym by the GUI layer: loads the
// script and starts it on the calling (GUI) thread for the rest of the
// process. Answers 1 when it runs, 0 when the script was refused (logged).
extern "C" int trackerOperatorRun(const char* scriptPath);
