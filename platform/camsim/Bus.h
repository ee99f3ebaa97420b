#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/camsim/Camera.h"
#include "platform/camsim/CameraDescription.h"
#include "platform/camsim/CycleTime.h"
#include "platform/camsim/FaultTable.h"
#include "platform/camsim/Status.h"

namespace camsim {

// Bus events as the camera SDK passes them on.
enum class BusMessage : int {
    Reset = 2,    // parameter: the bus number
    Arrival = 3,  // parameter: the camera's serial number
    Removal = 4,  // parameter: the camera's serial number
};

// The IEEE-1394 buses of the process and the cameras on them. Cameras come and
// go in code or from a bus description; each arrival, removal and reset is
// scheduled on the process clock at the moment it happens and reaches the
// listeners (the camera SDK) when the clock runs it. Thread-safe.
class Bus {
public:
    using Listener = std::function<void(BusMessage message, std::uint32_t parameter)>;

    static Bus& instance();

    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Unplugs every camera without a message, drops the messages not yet
    // delivered, sets every bus clock back and clears the bus faults.
    // Listeners stay.
    void reset();
    // reset, then the description's clocks and cameras (with arrival messages).
    void load(const BusDescription& description);

    // std::invalid_argument for a serial number already on the bus, or 0.
    std::shared_ptr<Camera> addCamera(const CameraDescription& description);
    // The camera leaves (false when there is none of that serial number).
    bool removeCamera(std::uint32_t serial);
    void resetBus(int bus);

    // In enumeration order: by bus number, then in the order they arrived.
    std::vector<std::shared_ptr<Camera>> cameras() const;
    std::shared_ptr<Camera> camera(std::uint32_t serial) const;  // null when absent

    void setClock(int bus, const BusClock& clock);
    BusClock clock(int bus) const;

    // The trigger input of every camera (or of one) fires.
    void externalTrigger();
    void externalTrigger(std::uint32_t serial);
    // Writes the register of every camera on `bus`.
    Status broadcastRegister(int bus, std::uint32_t address, std::uint32_t value);

    int addListener(Listener listener);
    void removeListener(int id);

    // Faults of calls that reach no particular camera.
    FaultTable& faults() { return _faults; }

private:
    Bus();
    void post(BusMessage message, std::uint32_t parameter);

    struct Listeners {
        std::mutex m;
        std::map<int, Listener> byId;
        int lastId = 0;
        std::uint64_t generation = 0;  // messages posted before a reset are dropped
    };

    mutable std::mutex _m;
    std::vector<std::shared_ptr<Camera>> _cameras;  // in arrival order
    std::map<int, BusClock> _clocks;
    std::shared_ptr<Listeners> _listeners = std::make_shared<Listeners>();
    FaultTable _faults;
};

}  // namespace camsim
