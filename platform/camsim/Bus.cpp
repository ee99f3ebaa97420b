/*
 * Keeps the simulated cameras and bus clocks under one mutex and the listeners under another. A
 * change is made to the list first, and then post schedules a message that the process clock hands
 * to the listeners later. The two mutexes are never held together here. Cameras are unplugged,
 * triggered and written after _m is released, because a camera holding its own lock calls
 * Bus::clock, which takes _m; the opposite order could deadlock.
 */
#include "platform/camsim/Bus.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/camsim/CamSimLog.h"
#include "platform/timekeep/Clock.h"

namespace camsim {

Bus& Bus::instance()
{
    static Bus bus;
    return bus;
}

// The clock is made first, so it outlives the bus.
Bus::Bus()
{
    timekeep::Clock::instance();
}

void Bus::reset()
{
    std::vector<std::shared_ptr<Camera>> gone;
    {
        std::lock_guard<std::mutex> lock(_m);
        gone.swap(_cameras);
        _clocks.clear();
    }
    // The cameras were swapped out first, so unplug can take each camera's lock without _m held.
    for (const auto& c : gone) c->unplug();
    _faults.clear();
    std::lock_guard<std::mutex> lock(_listeners->m);
    // Messages carry the generation they were posted in. One posted in generation 4 and run after
    // this step to 5 is dropped.
    ++_listeners->generation;
}

void Bus::load(const BusDescription& description)
{
    reset();
    // Clocks go in after reset, which clears them, and before the cameras. If a camera entry is
    // refused, the exception ends the load and the cameras added before it stay.
    for (const auto& entry : description.clocks) setClock(entry.first, entry.second);
    for (const auto& camera : description.cameras) addCamera(camera);
}

std::shared_ptr<Camera> Bus::addCamera(const CameraDescription& description)
{
    if (description.serial == 0) throw std::invalid_argument("camsim::Bus: serial number 0");
    auto camera = std::make_shared<Camera>(description);
    {
        std::lock_guard<std::mutex> lock(_m);
        // Search and insertion share one lock, so two threads adding the same serial number cannot
        // both succeed.
        for (const auto& c : _cameras)
            if (c->serial() == description.serial)
                throw std::invalid_argument("camsim::Bus: camera " +
                                            std::to_string(description.serial) +
                                            " already on the bus");
        _cameras.push_back(camera);
    }
    LOG4CPLUS_INFO(g_camSimLogger, "camera " << description.serial << " (" << description.model
                                             << ") arrives on bus " << description.bus);
    post(BusMessage::Arrival, description.serial);
    return camera;
}

bool Bus::removeCamera(std::uint32_t serial)
{
    // This pointer keeps the camera alive past the erase, so it can be unplugged outside the lock.
    std::shared_ptr<Camera> gone;
    {
        std::lock_guard<std::mutex> lock(_m);
        const auto it = std::find_if(_cameras.begin(), _cameras.end(),
                                     [&](const auto& c) { return c->serial() == serial; });
        if (it == _cameras.end()) return false;
        gone = *it;
        _cameras.erase(it);
    }
    gone->unplug();
    LOG4CPLUS_INFO(g_camSimLogger, "camera " << serial << " leaves the bus");
    post(BusMessage::Removal, serial);
    return true;
}

void Bus::resetBus(int bus)
{
    // Announces a reset and nothing more: cameras and their streams are left as they are.
    LOG4CPLUS_INFO(g_camSimLogger, "bus " << bus << " reset");
    post(BusMessage::Reset, static_cast<std::uint32_t>(bus));
}

std::vector<std::shared_ptr<Camera>> Bus::cameras() const
{
    std::vector<std::shared_ptr<Camera>> list;
    {
        std::lock_guard<std::mutex> lock(_m);
        list = _cameras;
    }
    // The sort works on a copy and is stable: arrivals A on bus 1, B on bus 0 and C on bus 1 give
    // B, A, C.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->busNumber() < b->busNumber(); });
    return list;
}

std::shared_ptr<Camera> Bus::camera(std::uint32_t serial) const
{
    std::lock_guard<std::mutex> lock(_m);
    for (const auto& c : _cameras)
        if (c->serial() == serial) return c;
    return nullptr;
}

void Bus::setClock(int bus, const BusClock& clock)
{
    std::lock_guard<std::mutex> lock(_m);
    _clocks[bus] = clock;
}

BusClock Bus::clock(int bus) const
{
    std::lock_guard<std::mutex> lock(_m);
    const auto it = _clocks.find(bus);
    // A bus whose clock was not set gets a default BusClock.
    return it == _clocks.end() ? BusClock{} : it->second;
}

void Bus::externalTrigger()
{
    for (const auto& c : cameras()) c->externalTrigger();
}

void Bus::externalTrigger(std::uint32_t serial)
{
    if (auto c = camera(serial)) c->externalTrigger();
}

Status Bus::broadcastRegister(int bus, std::uint32_t address, std::uint32_t value)
{
    Status result = Status::Ok;
    for (const auto& c : cameras())
        if (c->busNumber() == bus) {
            const Status s = c->writeRegister(address, value);
            // The write goes on to the remaining cameras after a failure, and the last failure is
            // returned. Unplugged is passed over, since a camera may leave after the list was
            // copied. An empty bus gives Ok.
            if (s != Status::Ok && s != Status::Unplugged) result = s;
        }
    return result;
}

int Bus::addListener(Listener listener)
{
    std::lock_guard<std::mutex> lock(_listeners->m);
    const int id = ++_listeners->lastId;
    _listeners->byId.emplace(id, std::move(listener));
    return id;
}

void Bus::removeListener(int id)
{
    std::lock_guard<std::mutex> lock(_listeners->m);
    // An unknown id is ignored. A delivery that copied its calls before this erase may still call
    // the listener once.
    _listeners->byId.erase(id);
}

void Bus::post(BusMessage message, std::uint32_t parameter)
{
    // The event holds the listeners by shared pointer, so they exist when it runs even if the bus
    // is gone.
    std::shared_ptr<Listeners> listeners = _listeners;
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(listeners->m);
        generation = listeners->generation;
    }
    timekeep::Clock& clock = timekeep::Clock::instance();
    clock.schedule(clock.now(), [listeners, generation, message, parameter] {
        std::vector<Listener> calls;
        {
            std::lock_guard<std::mutex> lock(listeners->m);
            if (listeners->generation != generation) return;
            for (const auto& entry : listeners->byId) calls.push_back(entry.second);
        }
        // Called without the lock, so a listener may add or remove listeners itself.
        for (const auto& call : calls) call(message, parameter);
    });
}

}  // namespace camsim
