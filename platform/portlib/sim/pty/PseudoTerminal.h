#pragma once

// The pseudo-terminal a serial simulator stands behind, and its life cycle.

#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace simpty {

// The line settings the host applied, read on the master.
struct LineSettings {
    unsigned baud = 0;
    unsigned dataBits = 0;
    char parity = 'N';  // 'N', 'E', 'O'
    unsigned stopBits = 1;
};

// The baud rate of a termios speed; 0 for one not listed.
unsigned baudOf(speed_t s);

// A raw pty pair: the slave is bound to a COM name (portlib::setPortPath) for
// the host's port to open and held open, so that the master never hangs up
// between the host's opens; the master is non-blocking and served on a thread
// of the simulator's own (serve), which reads it with read() and ends when
// stop() is called. A wake pipe ends the thread's waits.
class PseudoTerminal {
public:
    // Binds the slave to `comName` ("" binds nothing). Throws
    // std::runtime_error naming `who` when there is no pty or no pipe; `who`
    // also names the logger.
    PseudoTerminal(const std::string& who, const std::string& comName);
    ~PseudoTerminal();  // stops serving, unbinds the name and closes the ends
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slavePath() const { return _slavePath; }

    // Runs `loop` on the serving thread; the loop runs while !stopping().
    void serve(std::function<void()> loop);
    // Asks the loop to end, wakes it and waits for it. The owner calls it
    // before the state the loop uses goes.
    void stop();
    bool stopping() const { return _stopping.load(); }

    // On the serving thread: waits for bytes on the master or a wake and
    // answers the bytes read, 0 for none. A hang-up asked for is done first;
    // with no slave open (EIO) it waits a little for a wake.
    std::size_t read(std::uint8_t* buffer, std::size_t size);
    // Writes all the bytes, waiting for room; a line that is gone (hung up,
    // or an error) takes nothing more, as a cut cable.
    void write(const std::uint8_t* bytes, std::size_t count);

    // The host's settings; all zero once hung up.
    LineSettings line() const;
    // The host's speed as the bytes come; 0 once hung up.
    unsigned baud() const;

    // Closes the master on the serving thread (the host's port hangs up as
    // an unplugged device) and waits for it, 5 s at most.
    void hangUp();
    // Stops the host's output (its writes wait for room without end), or
    // lets it go again.
    void stopHostOutput(bool stopped);

private:
    void hangUpIfAsked();
    int master() const;

    std::string _who;
    std::string _comName;
    std::string _slavePath;
    int _slave = -1;
    int _wakeRead = -1, _wakeWrite = -1;

    mutable std::mutex _m;
    std::condition_variable _hungUp;
    int _master = -1;  // -1 once hung up
    bool _hangUp = false;
    std::atomic<bool> _stopping{false};

    std::mutex _writeLock;  // a write is never cut by a hang-up
    std::thread _server;
};

}  // namespace simpty
