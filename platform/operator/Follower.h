#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/camsim/scenario/Scenario.h"
#include "platform/win/WinTypes.h"

namespace oper {

class Operator;

// The simulated operator of the simulation default while the server runs:
// it follows the server as any client can, through the protocol (a
// connection to 127.0.0.1:<port> that identifies, reads the broadcast events
// and, when measuring ends and while another workflow runs, asks for the
// status, whose answer names the current action), and plays what each workflow asks of the person in front
// of the head: the camsim stage's act follows the server's current action
// (with the measuring mode and the active tip), and the act's presses of the
// probe's buttons go to the simulated probe window. A connection that closes
// (the server stopped) is opened again. Runs on the GUI thread, on a timer of
// that thread: every 10 ms while it connects, while a press of the act is to
// come or under way, every 100 ms while it only reads what the server says.
class Follower {
public:
    // The act of an action of the application-control service: its measuring
    // mode and the active tip refine it.
    static std::string actOf(int action, int status, int mode, const std::string& tip);

    Follower(unsigned short port, camsim::Scenario scenario);
    ~Follower();
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;

    void start();
    bool connected() const { return _fd >= 0 && _identified; }
    const std::string& act() const { return _act; }

    // One packet of the server, as read off the wire ("<id,args>").
    void onPacket(int id, const std::vector<std::string>& args);

private:
    static void tick(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD);
    void run();
    void connectNow();
    void closeNow();
    void readNow();
    void sendText(const std::string& text);
    void askStatus();
    void changeAct();
    void pressDue();
    // Nothing to do but read the server: the timer may run slower.
    bool idle() const;

    unsigned short _port;
    camsim::Scenario _scenario;
    win::UINT_PTR _timer = 0;
    win::UINT _tickMs = 0;  // the timer's period
    int _fd = -1;
    bool _connecting = false;
    bool _identified = false;
    win::DWORD _nextTry = 0;
    win::DWORD _nextPoll = 0;
    std::string _received;
    std::string _outgoing;

    int _action = 0;
    int _status = -1;
    int _mode = 0;
    std::string _tip;
    std::string _act;
    std::size_t _nextPress = 0;
    std::vector<std::unique_ptr<Operator>> _presses;
};

}  // namespace oper
