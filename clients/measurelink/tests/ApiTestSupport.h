#pragma once

// The client library as a host sees it: loaded with dlopen once the test has
// written the settings it reads at load, its functions found by name. Tests
// that load it run in a process of their own (this program again), since
// the library fixes its settings and interface mode for the process.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>

#include "clients/measurelink/MeasureLink.h"
#include "platform/timekeep/Clock.h"
#include "testing/ChildProcess.h"

namespace metrotest {

// Environment variable that marks a child run.
constexpr const char* kApiChild = "MEASURELINK_API_CHILD";
inline bool inApiChild() { return std::getenv(kApiChild) != nullptr; }

// The exit code of the child tests of `filter`, their output in `out`.
inline int runApiChild(const std::string& filter, std::string& out)
{
    return testsupport::runThisProgram(filter, kApiChild, out);
}

// A function of the loaded library.
template <class F>
F fn(void* library, const char* name)
{
    return reinterpret_cast<F>(::dlsym(library, name));
}

// The library's functions that the tests call.
#define MEASURELINK_FUNCTIONS(X) \
    X(setMeasureCB)              \
    X(setConnectionCB)           \
    X(openOmbrelConnection)      \
    X(closeOmbrelConnection)     \
    X(detectObject)              \
    X(openOmbrelConnectionS)     \
    X(closeOmbrelConnectionS)    \
    X(getPositionS)              \
    X(getNextPositionS)          \
    X(getCurrentAction)          \
    X(setActionS)                \
    X(setStylusCalib)

struct MeasureLinkApi {
    void* handle = nullptr;
#define MEASURELINK_FN(name) decltype(&::name) name = nullptr;
    MEASURELINK_FUNCTIONS(MEASURELINK_FN)
#undef MEASURELINK_FN

    explicit MeasureLinkApi(const std::string& path)
    {
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
#define MEASURELINK_FN(name) name = fn<decltype(&::name)>(handle, #name);
        MEASURELINK_FUNCTIONS(MEASURELINK_FN)
#undef MEASURELINK_FN
    }
};

#undef MEASURELINK_FUNCTIONS

// A blocking call of the library on a thread of its own.
template <class F>
std::future<int> startCall(F call)
{
    return std::async(std::launch::async, call);
}

// Moves the manual clock on, once the call waits, by the period it waits
// for (one of `periodsMs`), until the call returns; its result.
inline int driveClock(std::future<int>& result, std::initializer_list<double> periodsMs,
                      timekeep::ManualClock& clock)
{
    auto& c = timekeep::Clock::instance();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        if (result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) break;
        bool moved = false;
        for (double p : periodsMs)
            if (c.awaitWaitFor(c.now() + timekeep::fromMs(p), std::chrono::milliseconds(50))) {
                clock.advance(p);
                moved = true;
                break;
            }
        if (!moved) result.wait_for(std::chrono::milliseconds(50));
    }
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the call did not return";
        std::abort();
    }
    return result.get();
}
inline int driveClock(std::future<int>& result, double periodMs, timekeep::ManualClock& clock)
{
    return driveClock(result, {periodMs}, clock);
}
template <class F>
int driveClock(F call, double periodMs, timekeep::ManualClock& clock)
{
    auto result = startCall(call);
    return driveClock(result, periodMs, clock);
}

}  // namespace metrotest
