#include "platform/operator/Follower.h"

#include <log4cplus/loggingmacros.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/camsim/scene/Scene.h"
#include "platform/mfc/WinUser.h"
#include "platform/operator/Operator.h"
#include "platform/operator/OperatorLog.h"
#include "platform/timekeep/Clock.h"

namespace oper {

namespace {

constexpr win::UINT kFollowTickMs = 10;
// While nothing is due (connected and identified, no press of the act to
// come, none under way, nothing left to send), the follower only reads what
// the server says: a slower timer, whose every period wakes the GUI thread.
constexpr win::UINT kIdleTickMs = 100;
constexpr win::DWORD kRetryMs = 200;
// A packet longer than this is not the server's: the connection starts over.
constexpr std::size_t kLongestPacket = 1 << 20;
// The protocol's messages that the follower reads.
constexpr int kIdentify = 8, kActionAccept = 9, kInfoAction = 11, kModeSet = 12, kIdentifyResult = 17,
              kGetStatus = 22, kTipActivated = 56;
constexpr int kMeasure = 7, kAccepted = 0;
// While a workflow other than measuring runs, how often the follower asks
// for the current action (the server tells its start to its requester
// alone, and may go on to another by itself).
constexpr win::DWORD kStatusPollMs = 1000;
constexpr const char* kProbeWindow = "OmbrelProbeDlg Simulation";

std::map<win::UINT_PTR, Follower*>& followersByTimer()
{
    static std::map<win::UINT_PTR, Follower*> map;
    return map;
}

// An argument as it travels: "%XX" for the framing's own characters.
std::string unescapeArg(const std::string& arg)
{
    std::string out;
    for (std::size_t i = 0; i < arg.size(); ++i) {
        if (arg[i] == '%' && i + 2 < arg.size()) {
            const std::string hex = arg.substr(i + 1, 2);
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() == 2 && end == hex.c_str() + 2) {
                out += static_cast<char>(v);
                i += 2;
                continue;
            }
        }
        out += arg[i];
    }
    return out;
}

// "<id,a,b>" into its id and arguments; false when it is not a packet.
bool parsePacket(const std::string& text, int& id, std::vector<std::string>& args)
{
    if (text.size() < 3 || text.front() != '<' || text.back() != '>') return false;
    const std::string body = text.substr(1, text.size() - 2);
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = body.find(',', from);
        fields.push_back(body.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    char* end = nullptr;
    const long v = std::strtol(fields[0].c_str(), &end, 10);
    if (fields[0].empty() || *end) return false;
    id = static_cast<int>(v);
    args.clear();
    for (std::size_t i = 1; i < fields.size(); ++i) args.push_back(unescapeArg(fields[i]));
    return true;
}

// The id of the packet that starts `text` when it is in plain digits
// ("<id," or "<id>"), read in place; false otherwise.
bool packetId(const std::string& text, std::size_t end, int& id)
{
    if (end < 3 || text[0] != '<') return false;
    long v = 0;
    std::size_t i = 1;
    for (; i < end && text[i] >= '0' && text[i] <= '9' && i < 10; ++i) v = v * 10 + (text[i] - '0');
    if (i == 1 || i >= end || (text[i] != ',' && text[i] != '>')) return false;
    id = static_cast<int>(v);
    return true;
}

// The packets the follower reads; it passes over the others (the measured
// points among them) without taking them apart.
bool isRead(int id)
{
    return id == kIdentifyResult || id == kActionAccept || id == kInfoAction || id == kModeSet ||
           id == kTipActivated;
}

int integer(const std::vector<std::string>& args, std::size_t i, int fallback)
{
    if (i >= args.size()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(args[i].c_str(), &end, 10);
    return args[i].empty() || *end ? fallback : static_cast<int>(v);
}

const char* captionOf(const std::string& button)
{
    if (button == "first") return "Accepter";
    if (button == "second") return "Mesurer";
    return "Annuler";
}

}  // namespace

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

Follower::Follower(unsigned short port, camsim::Scenario scenario) : _port(port), _scenario(std::move(scenario)) {}

Follower::~Follower()
{
    if (_timer) {
        win::KillTimer(nullptr, _timer);
        followersByTimer().erase(_timer);
    }
    closeNow();
}

void Follower::start()
{
    if (_timer) return;
    _timer = win::SetTimer(nullptr, 0, kFollowTickMs, &Follower::tick);
    if (!_timer) {
        LOG4CPLUS_ERROR(g_operatorLogger, "no timer for the simulated operator");
        return;
    }
    _tickMs = kFollowTickMs;
    followersByTimer()[_timer] = this;
    LOG4CPLUS_INFO(g_operatorLogger, "the simulated operator follows the server on port " << _port);
}

void Follower::tick(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    const auto it = followersByTimer().find(id);
    if (it != followersByTimer().end()) it->second->run();
}

void Follower::run()
{
    if (_fd < 0 && win::GetTickCount() - _nextTry < 0x80000000u) connectNow();
    if (_fd >= 0) readNow();
    if (_identified && _action != kMeasure && _action != 0 && win::GetTickCount() - _nextPoll < 0x80000000u)
        askStatus();
    pressDue();
    // Presses that are done go.
    for (auto it = _presses.begin(); it != _presses.end();)
        it = (*it)->state() == Operator::State::Running || (*it)->state() == Operator::State::Ready
                 ? it + 1
                 : _presses.erase(it);
    const win::UINT wanted = idle() ? kIdleTickMs : kFollowTickMs;
    if (_timer && wanted != _tickMs && win::SetTimer(nullptr, _timer, wanted, &Follower::tick) == _timer)
        _tickMs = wanted;
}

bool Follower::idle() const
{
    if (_fd < 0 || !_identified || !_outgoing.empty() || !_presses.empty()) return false;
    const std::vector<camsim::Cue>* cues = _act.empty() ? nullptr : _scenario.pressesOf(_act);
    return !cues || _nextPress >= cues->size();
}

void Follower::connectNow()
{
    _nextTry = win::GetTickCount() + kRetryMs;
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (_fd < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        closeNow();
        return;
    }
    _connecting = true;
    _identified = false;
    _received.clear();
    _outgoing.clear();
    sendText("<" + std::to_string(kIdentify) + ",OSP,1.0.0>\r\n");
}

void Follower::closeNow()
{
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _connecting = false;
    _identified = false;
}

void Follower::sendText(const std::string& text)
{
    _outgoing += text;
    while (_fd >= 0 && !_outgoing.empty()) {
        const ssize_t n = ::send(_fd, _outgoing.data(), _outgoing.size(), MSG_NOSIGNAL);
        if (n > 0) {
            _outgoing.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN || errno == EINTR)) return;
        closeNow();
    }
}

void Follower::readNow()
{
    if (!_outgoing.empty()) sendText("");
    char buffer[4096];
    for (;;) {
        if (_fd < 0) return;
        const ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            _connecting = false;
            _received.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        // Refused or closed: the server is not there (any more).
        if (!_connecting || n == 0) LOG4CPLUS_DEBUG(g_operatorLogger, "the server's connection closed");
        closeNow();
        return;
    }
    for (;;) {
        const std::size_t end = _received.find("\r\n");
        if (end == std::string::npos) break;
        int id = 0;
        // An id in plain digits tells at once whether the packet is read.
        if (packetId(_received, end, id) && !isRead(id)) {
            _received.erase(0, end + 2);
            continue;
        }
        const std::string text = _received.substr(0, end);
        _received.erase(0, end + 2);
        std::vector<std::string> args;
        if (parsePacket(text, id, args)) onPacket(id, args);
        if (_fd < 0) return;
    }
    if (_received.size() > kLongestPacket) closeNow();
}

void Follower::askStatus()
{
    _nextPoll = win::GetTickCount() + kStatusPollMs;
    sendText("<" + std::to_string(kGetStatus) + ">\r\n");
}

void Follower::onPacket(int id, const std::vector<std::string>& args)
{
    switch (id) {
    case kIdentifyResult:
        _identified = !args.empty() && args[0] == "true";
        if (_identified)
            askStatus();
        else
            LOG4CPLUS_ERROR(g_operatorLogger, "the server refused the simulated operator");
        break;
    case kActionAccept:
        // Every client hears measuring start and end; what replaces it, the
        // server tells on request.
        if (integer(args, 0, -1) == kMeasure && integer(args, 1, -1) == kAccepted) {
            _action = kMeasure;
            changeAct();
        } else {
            askStatus();
        }
        break;
    case kInfoAction:
        _action = integer(args, 0, _action);
        _status = integer(args, 1, -1);
        changeAct();
        break;
    case kModeSet:
        _mode = integer(args, 0, _mode);
        changeAct();
        break;
    case kTipActivated:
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
    const std::string act = actOf(_action, _status, _mode, _tip);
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
    while (_nextPress < cues->size() && (*cues)[_nextPress].ms <= now) {
        const camsim::Cue& cue = (*cues)[_nextPress++];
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
