/*
 * Turns the first stop signal into one command posted to the main window, and lets a second one
 * end the process. A detached thread takes the signals with `sigwait`, so this code runs as
 * ordinary code and not in a signal handler. That thread and the window's owner meet through three
 * atomics.
 */
#include "server/brevd/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "platform/mfc/WinUser.h"

namespace brevd {

namespace {

std::atomic<int> g_signal{0};
std::atomic<win::HWND> g_window{nullptr};
std::atomic<bool> g_posted{false};

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// Once, from whichever side comes second: the signal or the window.
void postStop()
{
    const win::HWND window = g_window.load();
    // Each side stores its own value before it looks at the other's, so at least one sees both;
    // the exchange lets only one post.
    if (!window || g_signal.load() == 0 || g_posted.exchange(true)) return;
    win::PostMessage(window, win::WM_COMMAND, kStopSignalCommand, 0);
}

void waitForSignals()
{
    const sigset_t set = stopSignals();
    for (;;) {
        int sig = 0;
        if (::sigwait(&set, &sig) != 0) continue;
        if (g_signal.exchange(sig) != 0) {
            // The second: the default end of the signal, now.
            ::signal(sig, SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, sig);
            ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            ::raise(sig);
            return;
        }
        postStop();
    }
}

}  // namespace

void stopOnSignals()
{
    // Blocking comes before the thread starts, because threads inherit the mask and `sigwait`
    // needs the signals blocked.
    const sigset_t set = stopSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(waitForSignals).detach();
}

void setStopSignalWindow(win::HWND window)
{
    g_window.store(window);
    postStop();
}

bool stopSignalled() { return g_signal.load() != 0; }

}  // namespace brevd
