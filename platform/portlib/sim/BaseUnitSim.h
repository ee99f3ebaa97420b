#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/portlib/sim/SnapCodec.h"

namespace basesim {

// The applied line settings, read on the master.
struct LineSettings {
    unsigned baud = 0;
    unsigned dataBits = 0;
    char parity = 'N';  // 'N', 'E', 'O'
    unsigned stopBits = 1;
};

// Camera base units at the far end of a pseudo-terminal. The slave is bound to
// a COM name (portlib::setPortPath) for the host's port to open; the master is
// served on a thread of the simulator's own, which decodes every host frame
// (dropping bytes until a frame checks), logs it and answers at once, in
// order: a good acknowledgement to a command of one addressed base; nothing
// to several bases, to none, or to base ops 48, 49, 50; 2n data bytes, low
// byte first, to a read of n words. The simulator keeps no timers: a test
// sends frames, waits for them to be decoded (waitForFrames) and looks at the
// answers. Faults apply to the next frames or answers.
class BaseUnitSim {
public:
    // Binds the slave to `comName` ("" binds nothing). Throws std::runtime_error
    // when no pseudo-terminal can be had.
    explicit BaseUnitSim(const std::string& comName = "");
    ~BaseUnitSim();  // stops serving and unbinds the name
    BaseUnitSim(const BaseUnitSim&) = delete;
    BaseUnitSim& operator=(const BaseUnitSim&) = delete;

    const std::string& slavePath() const { return _slavePath; }
    LineSettings lineSettings() const;

    // The host frames decoded so far, oldest first.
    std::vector<HostCommand> frames() const;
    // Blocks until `count` host frames in all were decoded.
    void waitForFrames(std::size_t count) const;
    // Bytes dropped on the way to a frame that checks.
    std::size_t droppedBytes() const;

    // The answer (bits 31-16) of good acknowledgements; 0 at first.
    void setAckAnswer(std::uint16_t answer);
    // The memory word of base `base` at a byte address, for reads; 0 at first.
    void setMemoryReader(std::function<std::uint16_t(std::uint8_t base, std::uint16_t address)> r);

    // Faults.
    void dropFrames(unsigned count);      // the next frames go unanswered
    void badAcks(unsigned count);         // acknowledgements of type 8
    void wrongChecksums(unsigned count);  // answer frames with the checksum off by one
    void garbageBeforeNextAnswer(const std::vector<std::uint8_t>& bytes);
    void wrongSideData();                 // the first data byte of the next read on the other side
    void extraDataBytes(unsigned count);  // the next read gets this many bytes more

    // Bytes to the host as they stand (an unsolicited frame, say).
    void sendRaw(const std::vector<std::uint8_t>& bytes);

private:
    void serve();
    void handle(const HostCommand& command, std::vector<std::uint8_t>& out);
    void answer(std::uint8_t sender, std::uint8_t system, std::uint32_t packet,
                std::vector<std::uint8_t>& out);
    void writeAll(const std::vector<std::uint8_t>& bytes);

    int _master = -1;
    int _slave = -1;  // held open, so that the master never hangs up between opens
    int _wakeRead = -1, _wakeWrite = -1;
    std::string _slavePath;
    std::string _comName;

    mutable std::mutex _m;
    mutable std::condition_variable _framesChanged;
    std::vector<HostCommand> _frames;
    std::size_t _dropped = 0;
    std::uint16_t _ackAnswer = 0;
    std::function<std::uint16_t(std::uint8_t, std::uint16_t)> _memory;
    unsigned _dropFrames = 0, _badAcks = 0, _wrongChecksums = 0, _extraData = 0;
    bool _wrongSideData = false;
    std::vector<std::uint8_t> _garbage;
    bool _stop = false;

    std::mutex _writeLock;
    std::thread _server;
};

}  // namespace basesim
