#include "platform/timekeep/Sleep.h"

#include <condition_variable>
#include <mutex>

namespace timekeep {

void sleepFor(Duration d)
{
    if (d <= Duration::zero()) return;
    Clock& clock = Clock::instance();
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    const Duration deadline = clock.now() + d;
    // Spurious wake-ups of a real wait come back here.
    while (clock.now() < deadline) clock.waitUntil(lock, cv, deadline, [] { return false; });
}

}  // namespace timekeep
