// A host package in miniature, for the end-to-end tests: loads the driver
// library with dlopen, hands it a callback, pumps its messages and reads the
// points and positions the events announce.
//
// argv[1]: the library; argv[2]: "points" (events 101) or "positions"
// (events 105); argv[3]: how many; argv[4]: the longest wait in ms.
// Prints "point x y z i j k" and "position x y z" lines, then the counts of
// every event code seen as "event <code> <count>". Exit 0 when enough came.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "clients/hostdrv/Hostdrv.h"
#include "platform/win/Window.h"

namespace {

std::mutex g_mutex;
std::map<int32_t, int> g_counts;
std::atomic<int> g_pending101{0}, g_pending105{0};

int32_t onEvent(int32_t code, void*)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_counts[code];
    }
    if (code == HOSTDRV_EVENT_PROBED_POINT) ++g_pending101;
    if (code == HOSTDRV_EVENT_POSITION) ++g_pending105;
    return 0;
}

template <class F>
F symbol(void* library, const char* name)
{
    void* f = dlsym(library, name);
    if (!f) {
        std::fprintf(stderr, "hostdrv-host: no %s\n", name);
        std::exit(2);
    }
    return reinterpret_cast<F>(f);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: hostdrv-host <library> points|positions <count> <ms>\n");
        return 2;
    }
    const bool points = std::strcmp(argv[2], "points") == 0;
    const int wanted = std::atoi(argv[3]);
    const auto limit = std::chrono::milliseconds(std::atoi(argv[4]));
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "hostdrv-host: %s\n", dlerror());
        return 2;
    }
    auto init = symbol<int32_t (*)(HostEventCallback)>(library, "gi_Init");
    auto exitDriver = symbol<int32_t (*)()>(library, "gi_Exit");
    auto lastPoint = symbol<int32_t (*)(double*)>(library, "gi_GetLastProbedPoint");
    auto position = symbol<int32_t (*)(double*)>(library, "gi_GetActualPosition");

    init(&onEvent);
    int got = 0;
    const bool done = win::pumpMessagesUntil(
        [&] {
            if (points) {
                double p[6];
                while (g_pending101.load() > 0) {
                    --g_pending101;
                    if (lastPoint(p)) {
                        std::printf("point %.9g %.9g %.9g %.9g %.9g %.9g\n", p[0], p[1], p[2], p[3], p[4], p[5]);
                        ++got;
                    }
                }
            } else {
                double p[3];
                while (g_pending105.load() > 0) {
                    --g_pending105;
                    if (position(p)) {
                        std::printf("position %.9g %.9g %.9g\n", p[0], p[1], p[2]);
                        ++got;
                    }
                }
            }
            std::fflush(stdout);
            return got >= wanted;
        },
        limit);
    exitDriver();
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& [code, count] : g_counts) std::printf("event %d %d\n", code, count);
    std::fflush(stdout);
    return done ? 0 : 1;
}
