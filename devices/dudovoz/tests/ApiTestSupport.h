#pragma once

// The C API over simulated dongles: a recorder of every callback.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "devices/dudovoz/dudovoz.h"
#include "platform/win/Threads.h"

namespace apitest {

inline const unsigned char* portName(const char* name)
{
    return reinterpret_cast<const unsigned char*>(name);
}

struct Call {
    std::string name;
    std::uint32_t id = 0;
    ButtonsEvents events{};
    ButtonsStatus status{};
    unsigned level = 0;
    void* user = nullptr;
    win::DWORD thread = 0;
};

// Every callback of the library, in order; `hook` runs inside each.
class Recorder {
public:
    static Recorder& instance()
    {
        static Recorder r;
        return r;
    }
    void add(Call c)
    {
        c.thread = win::GetCurrentThreadId();
        std::function<void(const Call&)> hook;
        {
            std::lock_guard<std::mutex> lock(_m);
            _calls.push_back(c);
            hook = _hook;
        }
        _changed.notify_all();
        if (hook) hook(c);
    }
    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(_m);
        return _calls;
    }
    // At most five seconds (real time).
    bool waitFor(std::size_t count, int ms = 5000) const
    {
        std::unique_lock<std::mutex> lock(_m);
        return _changed.wait_for(lock, std::chrono::milliseconds(ms),
                                 [&] { return _calls.size() >= count; });
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(_m);
        _calls.clear();
        _hook = nullptr;
    }
    void setHook(std::function<void(const Call&)> hook)
    {
        std::lock_guard<std::mutex> lock(_m);
        _hook = std::move(hook);
    }

private:
    mutable std::mutex _m;
    mutable std::condition_variable _changed;
    std::vector<Call> _calls;
    std::function<void(const Call&)> _hook;
};

inline void registerCallbacks()
{
    setCB_onDongleDisconnected([](uint32_t id) {
        Call c;
        c.name = "onDongleDisconnected";
        c.id = id;
        Recorder::instance().add(c);
    });
    setCB_onProbeConnected([](uint32_t id, void* user) {
        Call c;
        c.name = "onProbeConnected";
        c.id = id;
        c.user = user;
        Recorder::instance().add(c);
    });
    setCB_onProbeConnectionTimeOut([](void* user) {
        Call c;
        c.name = "onProbeConnectionTimeOut";
        c.user = user;
        Recorder::instance().add(c);
    });
    setCB_onButton([](uint32_t id, ButtonsEvents e, ButtonsStatus s) {
        Call c;
        c.name = "onButton";
        c.id = id;
        c.events = e;
        c.status = s;
        Recorder::instance().add(c);
    });
    setCB_onLowBattery([](uint32_t id, unsigned char level) {
        Call c;
        c.name = "onLowBattery";
        c.id = id;
        c.level = level;
        Recorder::instance().add(c);
    });
    setCB_onProbeNotificationToShutDown([](uint32_t id) {
        Call c;
        c.name = "onProbeNotificationToShutDown";
        c.id = id;
        Recorder::instance().add(c);
    });
    setCB_onProbeShutDown([](uint32_t id) {
        Call c;
        c.name = "onProbeShutDown";
        c.id = id;
        Recorder::instance().add(c);
    });
    setCB_onProbeWakeUp([](uint32_t id, ButtonsEvents e, ButtonsStatus s) {
        Call c;
        c.name = "onProbeWakeUp";
        c.id = id;
        c.events = e;
        c.status = s;
        Recorder::instance().add(c);
    });
}

}  // namespace apitest
