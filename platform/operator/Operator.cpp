/*
 * Plays a list of steps against the windows of the process by sending them mouse and text
 * messages. trackerOperatorRun loads a script and starts an Operator, whose timer calls tick; tick
 * finds the operator by timer id and run performs steps until one has to wait or stops the script.
 * A wait-window step sets _window, which the drop and control steps after it depend on. The
 * process-wide follower is created before such a script starts and begins to play at its
 * follow-server step.
 */
#include "platform/operator/Operator.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <strings.h>

#include "platform/mfc/Gui.h"
#include "platform/mfc/WinUser.h"
#include "platform/operator/Follower.h"
#include "platform/operator/OperatorLog.h"
#include "platform/win/Window.h"

namespace oper {

namespace {

constexpr win::UINT kTickMs = 10;

// The running operators by timer id (timers of the GUI thread only).
std::map<win::UINT_PTR, Operator*>& operators()
{
    static std::map<win::UINT_PTR, Operator*> map;
    return map;
}

// The buffer has one character more than the text for the terminator; the resize drops it again
// and leaves an empty string when nothing could be read.
std::string textOf(win::HWND hwnd)
{
    const int length = win::GetWindowTextLength(hwnd);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = win::GetWindowText(hwnd, &text[0], length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

bool isEdit(win::HWND hwnd)
{
    char cls[32] = {};
    win::GetClassName(hwnd, cls, sizeof cls);
    return strcasecmp(cls, "EDIT") == 0;
}

// Depth first among the descendants of `parent`.
win::HWND findDescendant(win::HWND parent, const Step& step)
{
    for (win::HWND c = win::GetWindow(parent, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
        // A control id takes precedence over the caption. For a Type step the id must also belong
        // to an edit field, so that a label with the same id is passed over. The first match ends
        // the search, and whether it is visible and enabled is for findControl to judge.
        const bool match = step.controlId >= 0
                               ? win::GetDlgCtrlID(c) == step.controlId && (step.kind != StepKind::Type || isEdit(c))
                               : textOf(c) == step.controlCaption;
        if (match) return c;
        if (const win::HWND d = findDescendant(c, step)) return d;
    }
    return nullptr;
}

std::string nameOf(const Step& step)
{
    return step.controlId >= 0 ? "control " + std::to_string(step.controlId)
                               : "control \"" + step.controlCaption + "\"";
}

// The point is in client coordinates, as the button messages expect: a control of 80 by 20 gives
// (40, 10).
win::LPARAM centreOf(win::HWND hwnd)
{
    win::RECT r{};
    win::GetClientRect(hwnd, &r);
    return win::MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// SendMessage returns after the control has handled the message, which lets the Check step read
// the new state right after buttonUp.
void buttonDown(win::HWND hwnd) { win::SendMessage(hwnd, win::WM_LBUTTONDOWN, win::MK_LBUTTON, centreOf(hwnd)); }
void buttonUp(win::HWND hwnd) { win::SendMessage(hwnd, win::WM_LBUTTONUP, 0, centreOf(hwnd)); }

// The one follower of the process, kept for the rest of it (never destroyed
// at exit, where the message core may be gone): it watches the server from
// the start of a script that follows it, and plays from its follow-server
// step on.
Follower*& follower()
{
    static Follower* one = nullptr;
    return one;
}

// What keeps the simulated operator from following the server: the
// variables that are not set, or empty when nothing does.
std::string missingForFollowing(const char* port, const char* scenario)
{
    std::string missing;
    if (!port || !*port) missing = "TRACKER_SIM_PORT";
    if (!scenario || !*scenario) missing += missing.empty() ? "TRACKER_CAMSIM_SCENARIO" : " and TRACKER_CAMSIM_SCENARIO";
    return missing;
}

// Does nothing once a follower exists, so later scripts share the first one, with its port and
// scenario. When the variables are missing or wrong, follower() stays null and the next script
// that follows the server tries again.
void watchServer()
{
    if (follower()) return;
    const char* port = std::getenv("TRACKER_SIM_PORT");
    const char* scenario = std::getenv("TRACKER_CAMSIM_SCENARIO");
    const std::string missing = missingForFollowing(port, scenario);
    if (!missing.empty()) {
        LOG4CPLUS_INFO(g_operatorLogger, "no " << missing << ": the simulated operator does not follow the server");
        return;
    }
    char* end = nullptr;
    const unsigned long p = std::strtoul(port, &end, 10);
    // *end rejects trailing text such as "8080x", and the range check rejects 0 and numbers such
    // as 70000 that the cast below would cut to another port.
    if (*end || p == 0 || p > 65535) {
        LOG4CPLUS_ERROR(g_operatorLogger, "TRACKER_SIM_PORT is not a port: " << port);
        return;
    }
    try {
        // When loadScenario throws, the assignment does not take place and no half-made follower
        // remains.
        follower() = new Follower(static_cast<unsigned short>(p), camsim::loadScenario(scenario));
        follower()->watch();
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_operatorLogger, "the simulated operator cannot read " << scenario << ": " << e.what());
    }
}

// The follow-server step: without a follower (its absence was logged when
// the script started) nothing happens.
void followServer()
{
    if (follower()) follower()->play();
}

}  // namespace

Operator::Operator(std::vector<Step> steps, unsigned int timeoutMs) : _steps(std::move(steps)), _timeoutMs(timeoutMs)
{
}

// The map holds a plain pointer, so the entry has to go with the operator. finish and stop set
// _timer to 0, which leaves nothing to do here after them.
Operator::~Operator()
{
    if (_timer) {
        win::KillTimer(nullptr, _timer);
        operators().erase(_timer);
    }
}

// Works once per operator: a finished or stopped one is not Ready again, and _next is never set
// back.
void Operator::start()
{
    if (_state != State::Ready) return;
    _timer = win::SetTimer(nullptr, 0, kTickMs, &Operator::tick);
    if (!_timer) {
        LOG4CPLUS_ERROR(g_operatorLogger, "no timer for the operator script");
        _state = State::Stopped;
        return;
    }
    operators()[_timer] = this;
    _state = State::Running;
    LOG4CPLUS_INFO(g_operatorLogger, "operator script of " << _steps.size() << " steps started");
}

void Operator::tick(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    const auto it = operators().find(id);
    if (it != operators().end()) it->second->run();
}

// Takes as many steps as it can in one tick: a wait-window step whose window is already there and
// the click after it can both run at once. The start time is taken at the first try of a step and
// kept over later ticks, so the time-out covers the whole wait. An empty script finishes at its
// first tick.
void Operator::run()
{
    while (_state == State::Running && _next < _steps.size()) {
        const Step& step = _steps[_next];
        if (!_stepStarted) {
            _stepStarted = true;
            _stepStart = win::GetTickCount();
        }
        if (!perform(step)) return;
        _stepStarted = false;
        ++_next;
    }
    if (_state == State::Running) finish();
}

void Operator::finish()
{
    win::KillTimer(nullptr, _timer);
    operators().erase(_timer);
    _timer = 0;
    _state = State::Finished;
    LOG4CPLUS_INFO(g_operatorLogger, "operator script done");
}

// _next stays on the failed step, so done() counts the completed steps alone. Callers return false
// afterwards, which ends the loop in run.
void Operator::stop(const Step& step, const std::string& why)
{
    LOG4CPLUS_ERROR(g_operatorLogger, "operator script stopped at line " << step.line << ": " << why);
    win::KillTimer(nullptr, _timer);
    operators().erase(_timer);
    _timer = 0;
    _stoppedAt = step.line;
    _state = State::Stopped;
}

// Gives null while no wait-window step has found a window, and also once that window has been
// closed; to the caller both look like a control that has not appeared yet.
win::HWND Operator::findControl(const Step& step) const
{
    if (!_window || !win::IsWindow(_window)) return nullptr;
    const win::HWND c = findDescendant(_window, step);
    return c && win::IsWindowVisible(c) && win::IsWindowEnabled(c) ? c : nullptr;
}

bool Operator::perform(const Step& step)
{
    // The unsigned difference stays right when the tick count wraps: from 4294967290 to 10 it
    // gives 16.
    const win::DWORD waited = win::GetTickCount() - _stepStart;
    const bool late = waited >= _timeoutMs;
    switch (step.kind) {
    case StepKind::Wait:
        // The time-out does not apply here, so a script may wait longer than _timeoutMs.
        return waited >= step.ms;
    case StepKind::WaitWindow: {
        const win::HWND w = win::FindWindow(nullptr, step.text.c_str());
        if (w && win::IsWindowVisible(w)) {
            _window = w;
            return true;
        }
        if (late) stop(step, "no window \"" + step.text + "\" within " + std::to_string(_timeoutMs) + " ms");
        return false;
    }
    case StepKind::FollowServer:
        followServer();
        return true;
    case StepKind::Drop:
        // Unlike a missing control, a missing window is not waited for: the script stops at once,
        // so a wait-window step has to come first.
        if (!_window || !win::IsWindow(_window)) {
            stop(step, "no window to drop on");
            return false;
        }
        if (!mfc::dropFiles(_window, {step.text})) {
            stop(step, "the window takes no files");
            return false;
        }
        return true;
    default:
        break;
    }

    // _pressed is set while a Press step holds its button, so this is the same step on a later
    // tick. The control is not searched again: it may have been disabled or hidden meanwhile and
    // must still get its release.
    if (_pressed) {
        // A press holds the button until its time has run.
        if (waited < step.ms) return false;
        const win::HWND pressed = _pressed;
        // Cleared before the message goes out, so that the release is sent once. If the control
        // was destroyed during the hold, no release is sent and the step still counts as done.
        _pressed = nullptr;
        if (win::IsWindow(pressed)) buttonUp(pressed);
        return true;
    }
    const win::HWND c = findControl(step);
    if (!c) {
        if (late) stop(step, "no " + nameOf(step) + " within " + std::to_string(_timeoutMs) + " ms");
        return false;
    }
    switch (step.kind) {
    case StepKind::Type:
        win::SetWindowText(c, step.text.c_str());
        return true;
    case StepKind::Check:
    case StepKind::Uncheck: {
        const win::WPARAM wanted = step.kind == StepKind::Check ? win::BST_CHECKED : win::BST_UNCHECKED;
        // A control already in the wanted state is left alone, since a click would toggle it away.
        if (static_cast<win::WPARAM>(win::SendMessage(c, win::BM_GETCHECK, 0, 0)) == wanted) return true;
        buttonDown(c);
        buttonUp(c);
        // The state is read again because a control may refuse the click or move to some other
        // state; the script then stops rather than go on with a wrong setting.
        if (static_cast<win::WPARAM>(win::SendMessage(c, win::BM_GETCHECK, 0, 0)) != wanted) {
            stop(step, nameOf(step) + " does not change its check");
            return false;
        }
        return true;
    }
    case StepKind::Click:
        buttonDown(c);
        buttonUp(c);
        return true;
    case StepKind::Press:
        buttonDown(c);
        _pressed = c;
        // The hold is timed from the press and not from the start of the search: a control found
        // after 3000 ms with step.ms 500 is released at the first tick at least 500 ms after the
        // press.
        _stepStart = win::GetTickCount();
        // With no hold time the nested call finds _pressed set and releases the button in the same
        // tick; otherwise false keeps the step current.
        return step.ms == 0 && perform(step);
    default:
        return true;
    }
}

}  // namespace oper

extern "C" int trackerOperatorRun(const char* scriptPath)
{
    using namespace oper;
    // Kept for the rest of the process (never destroyed at exit, where the
    // message core may be gone).
    static Operator* running = nullptr;
    try {
        // Loading comes before the delete below, so a refused script leaves the one already
        // running untouched. A null path is passed on as an empty one.
        std::vector<Step> steps = loadScript(scriptPath ? scriptPath : "");
        // A script that follows the server watches it from now on, so that
        // its follow-server step knows what the server's clients were told.
        if (std::any_of(steps.begin(), steps.end(),
                        [](const Step& step) { return step.kind == StepKind::FollowServer; }))
            watchServer();
        // The destructor ends the timer of the earlier script, wherever it had got to, so two
        // scripts never run side by side through this entry.
        delete running;
        running = new Operator(std::move(steps));
        running->start();
        LOG4CPLUS_INFO(g_operatorLogger, "operator script " << scriptPath);
        // A timer that could not be created leaves the operator Stopped, which also answers 0.
        return running->state() == Operator::State::Running ? 1 : 0;
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_operatorLogger, "operator script refused: " << e.what());
        return 0;
    }
}
