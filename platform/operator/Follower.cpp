/*
 * Turns the packets a server sends on one port into acts of the camsim stage and presses of the
 * probe's buttons. The send capture does no more than feed the shared PacketWatch and post a timer
 * message; run then takes the packets, updates action, mode and tip, derives the act from them,
 * starts the presses that are due and arms the timer for the next one. Before play, packets update
 * the state without beginning an act. watch creates the timer that drives all this, so without it
 * play begins an act but no tick follows.
 */
#include "platform/operator/Follower.h"

#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <map>

#include "platform/camsim/scene/Scene.h"
#include "platform/mfc/WinUser.h"
#include "platform/operator/Operator.h"
#include "platform/operator/OperatorLog.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Winsock.h"

namespace oper {

namespace {

// Without a press due, nor a packet cut, the follower looks again this often
// (its presses that are done go then).
constexpr win::UINT kIdleMs = 1000;
// The protocol's messages that the follower reads.
constexpr int kActionAccept = 9, kInfoAction = 11, kModeSet = 12, kTipActivated = 56;
constexpr int kAccepted = 0, kEnded = 4;
constexpr const char* kProbeWindow = "OmbrelProbeDlg Simulation";

// A timer callback receives the timer's id and no pointer of its own, so this map leads from the
// id back to the follower.
std::map<win::UINT_PTR, Follower*>& followersByTimer()
{
    static std::map<win::UINT_PTR, Follower*> map;
    return map;
}

// The whole argument must be a number: "12" gives 12, while "12x", an empty or an absent argument
// gives `fallback`.
int integer(const std::vector<std::string>& args, std::size_t i, int fallback)
{
    if (i >= args.size()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(args[i].c_str(), &end, 10);
    return args[i].empty() || *end ? fallback : static_cast<int>(v);
}

// Any name other than "first" and "second" gets the cancel caption.
const char* captionOf(const std::string& button)
{
    if (button == "first") return "Accepter";
    if (button == "second") return "Mesurer";
    return "Annuler";
}

}  // namespace

// The result is also the key under which the scenario's presses are looked up. Action 2 with tip
// "T2" gives "tip-position:T2", and without a tip plain "tip-position". The mode matters for
// action 7 alone, and actions not listed give "idle".
std::string Follower::actOf(int action, int /*status*/, int mode, const std::string& tip)
{
    const std::string withTip = tip.empty() ? std::string() : ":" + tip;
    switch (action) {
    case 1: return "stereo";
    case 2: return "tip-position" + withTip;
    case 3: return "tip-axis" + withTip;
    case 4: return "frame-detection";
    case 5: return "frame-extension";
    case 6: return "body-editing";
    case 7: return mode == 1 ? "reflectors" : "measure";
    case 9: return "preview";
    default: return "idle";
    }
}

Follower::Follower(unsigned short port, camsim::Scenario scenario)
    : _port(port),
      _scenario(std::move(scenario)),
      _watch(std::make_shared<PacketWatch>(std::vector<int>{kActionAccept, kInfoAction, kModeSet, kTipActivated}))
{
}

// The capture is taken off first, so that later sends post no more messages for a timer that is
// about to go. Without a timer, neither capture nor map entry was set up.
Follower::~Follower()
{
    if (_timer) {
        win::captureSends(_port, nullptr);
        win::KillTimer(nullptr, _timer);
        followersByTimer().erase(_timer);
    }
}

void Follower::watch()
{
    if (_timer) return;
    _timer = win::SetTimer(nullptr, 0, kIdleMs, &Follower::tick);
    if (!_timer) {
        LOG4CPLUS_ERROR(g_operatorLogger, "no timer for the simulated operator");
        return;
    }
    followersByTimer()[_timer] = this;
    _thread = win::GetCurrentThreadId();
    // The capture gets copies of these values and not `this`, so a send touches the PacketWatch
    // but none of the follower's other members.
    const std::shared_ptr<PacketWatch> watch = _watch;
    const win::DWORD thread = _thread;
    const win::UINT_PTR timer = _timer;
    // A packet cut runs the follower at once, as its timer's message would.
    win::captureSends(_port, [watch, thread, timer](win::SOCKET s, const char* data, int size) {
        if (watch->feed(static_cast<std::uintptr_t>(s), data, size > 0 ? static_cast<std::size_t>(size) : 0))
            win::PostThreadMessage(thread, win::WM_TIMER, timer, reinterpret_cast<win::LPARAM>(&Follower::tick));
    });
    LOG4CPLUS_INFO(g_operatorLogger, "the simulated operator watches the server on port " << _port);
}

// _act is still empty here, so changeAct begins an act even when the server is idle: "idle"
// differs from "".
void Follower::play()
{
    if (_playing) return;
    _playing = true;
    LOG4CPLUS_INFO(g_operatorLogger, "the simulated operator follows the server on port " << _port);
    changeAct();
    rearm();
}

// A message posted by the capture can still be queued when the follower is gone; its id is then no
// longer in the map and the tick does nothing.
void Follower::tick(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    const auto it = followersByTimer().find(id);
    if (it != followersByTimer().end()) it->second->run();
}

// Packets come first, so that pressDue works with the act they lead to and not with the one
// before. rearm comes last because both steps can change which press is next.
void Follower::run()
{
    for (const WatchedPacket& packet : _watch->take()) onPacket(packet.id, packet.args);
    pressDue();
    // Presses that are done go.
    for (auto it = _presses.begin(); it != _presses.end();)
        it = (*it)->state() == Operator::State::Running || (*it)->state() == Operator::State::Ready
                 ? it + 1
                 : _presses.erase(it);
    rearm();
}

void Follower::rearm()
{
    if (!_timer || win::GetCurrentThreadId() != _thread) return;
    win::UINT ms = kIdleMs;
    const std::vector<camsim::Cue>* cues = _act.empty() ? nullptr : _scenario.pressesOf(_act);
    if (cues && _nextPress < cues->size()) {
        // Cue times count from the start of the act. With a start at 10000, a cue at 2500 and the
        // clock at 12000.4, 499.6 ms are left and the timer gets 500: rounding up keeps it from
        // firing before the press is due. An overdue press gets 1 ms.
        const double left = camsim::Stage::instance().current().startMs + (*cues)[_nextPress].ms -
                            timekeep::Clock::instance().nowMs();
        if (left < kIdleMs) ms = left < 1 ? 1 : static_cast<win::UINT>(std::ceil(left));
    }
    win::SetTimer(nullptr, _timer, ms, &Follower::tick);
}

void Follower::onPacket(int id, const std::vector<std::string>& args)
{
    switch (id) {
    case kActionAccept: {
        // The requester hears its action start and end; every client hears
        // measuring start and end.
        const int action = integer(args, 0, -1), accept = integer(args, 1, -1);
        if (action < 0) break;
        if (accept == kAccepted) {
            _action = action;
            _status = -1;
        } else if (accept == kEnded && action == _action) {
            _action = 0;
            _status = -1;
        } else {
            break;
        }
        changeAct();
        break;
    }
    case kInfoAction:
        // A missing or unreadable action keeps the current one, whereas a missing status falls
        // back to -1.
        _action = integer(args, 0, _action);
        _status = integer(args, 1, -1);
        changeAct();
        break;
    case kModeSet:
        _mode = integer(args, 0, _mode);
        changeAct();
        break;
    case kTipActivated:
        // Other values of the fourth argument leave the last activated tip in place.
        if (args.size() >= 4 && args[3] == "true") {
            _tip = args[0];
            changeAct();
        }
        break;
    default:
        break;
    }
}

void Follower::changeAct()
{
    if (!_playing) return;
    const std::string act = actOf(_action, _status, _mode, _tip);
    // A repeated report of the same state must not restart the act, which would set _nextPress
    // back to 0 and play its presses again.
    if (act == _act) return;
    _act = act;
    camsim::Stage::instance().begin(act);
    _nextPress = 0;
    LOG4CPLUS_INFO(g_operatorLogger, "the simulated operator's act: " << act);
}

void Follower::pressDue()
{
    const std::vector<camsim::Cue>* cues = _act.empty() ? nullptr : _scenario.pressesOf(_act);
    if (!cues) return;
    const double now = timekeep::Clock::instance().nowMs() - camsim::Stage::instance().current().startMs;
    // Starts every press that has fallen due since the last look, so a late tick loses none. The
    // loop ends at the first cue still ahead, so the cues need to be in order of time.
    while (_nextPress < cues->size() && (*cues)[_nextPress].ms <= now) {
        const camsim::Cue& cue = (*cues)[_nextPress++];
        // The wait comes first because it sets the window in which the click looks for its
        // control. Each press has its own Operator with 2 seconds per step, so a missing probe
        // window fails that press without holding up the next.
        Step window;
        window.kind = StepKind::WaitWindow;
        window.text = kProbeWindow;
        Step click;
        click.kind = StepKind::Click;
        click.controlCaption = captionOf(cue.button);
        auto press = std::make_unique<Operator>(std::vector<Step>{window, click}, 2000);
        press->start();
        _presses.push_back(std::move(press));
        LOG4CPLUS_INFO(g_operatorLogger, "the simulated operator presses the " << cue.button << " button");
    }
}

}  // namespace oper
