#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/camsim/scenario/Scenario.h"
#include "platform/operator/PacketWatch.h"
#include "platform/win/WinTypes.h"

namespace oper {

class Operator;

// The simulated operator of the simulation default while the server runs:
// it follows the server of its process that listens on a port from what
// that server tells its clients (a capture of the port's traffic: the
// action each workflow's requester is told of, the broadcast events and the
// answers to the clients' status requests), without a connection of its
// own, and plays what each workflow asks of the person in front of the
// head: the camsim stage's act follows the server's current action (with
// the measuring mode and the active tip), and the act's presses of the
// probe's buttons go to the simulated probe window. Runs on the GUI thread,
// on a timer of that thread that falls due at the act's next press, when the
// capture cuts a packet it reads, and otherwise every so often.
class Follower {
public:
    // The act of an action of the application-control service: its measuring
    // mode and the active tip refine it.
    static std::string actOf(int action, int status, int mode, const std::string& tip);

    Follower(unsigned short port, camsim::Scenario scenario);
    ~Follower();
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;

    // From now on the server's state is known from its traffic; no act
    // begins before play.
    void watch();
    // From now on the acts follow the server's state, beginning with the
    // current one.
    void play();
    bool watching() const { return _timer != 0; }
    const std::string& act() const { return _act; }

    // One packet that the server sent to a client ("<id,args>").
    void onPacket(int id, const std::vector<std::string>& args);

private:
    static void tick(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD);
    void run();
    void changeAct();
    void pressDue();
    // The timer again, for the next press or the idle period.
    void rearm();

    unsigned short _port;
    camsim::Scenario _scenario;
    // Shared with the capture, which may still be in a send when this goes.
    std::shared_ptr<PacketWatch> _watch;
    win::UINT_PTR _timer = 0;
    win::DWORD _thread = 0;  // the timer's
    bool _playing = false;

    int _action = 0;
    int _status = -1;
    int _mode = 0;
    std::string _tip;
    std::string _act;
    std::size_t _nextPress = 0;
    std::vector<std::unique_ptr<Operator>> _presses;
};

}  // namespace oper
