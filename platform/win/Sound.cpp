/*
 * Records each tone in a mutex-guarded list and then sleeps for its duration; no audio is produced
 * here.
 */
#include "platform/win/Sound.h"

#include <mutex>

#include "platform/win/Sync.h"

namespace win {

namespace {

std::mutex& toneMutex()
{
    static std::mutex m;
    return m;
}

std::vector<Tone>& tones()
{
    // Never deleted, so the list stays usable during exit.
    static auto* log = new std::vector<Tone>;
    return *log;
}

}  // namespace

BOOL Beep(DWORD frequency, DWORD durationMs)
{
    {
        std::lock_guard<std::mutex> lock(toneMutex());
        tones().push_back(Tone{frequency, durationMs});
    }
    // Slept outside the lock, so other threads can log or read meanwhile.
    Sleep(durationMs);
    return 1;
}

std::vector<Tone> toneLog()
{
    std::lock_guard<std::mutex> lock(toneMutex());
    return tones();
}

void clearToneLog()
{
    std::lock_guard<std::mutex> lock(toneMutex());
    tones().clear();
}

}  // namespace win
