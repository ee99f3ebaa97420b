/*
 * Starts the application object, runs it and turns stop signals into an orderly end of its message
 * loop. InitInstance decides between Run and ExitInstance. Meanwhile a signal travels from the
 * handler through a pipe to a watcher thread, which posts WM_QUIT to the starting thread, because
 * a handler may make only async-signal-safe calls.
 */
#include "platform/mfc/AfxWinMain.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/mfc/Afx.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

namespace afx {

namespace {

// The write end of the pipe the signal handler writes to; -1 when no loop
// listens.
std::atomic<int> g_signalWriter{-1};

extern "C" void onStopSignal(int)
{
    // write may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const int fd = g_signalWriter.load();
    if (fd >= 0) {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

// While alive, SIGTERM and SIGINT post WM_QUIT (code 0) to the thread that
// made it; the previous handlers come back at its end.
class StopSignals {
public:
    StopSignals()
    {
        if (::pipe2(_fds, O_CLOEXEC) != 0) {
            _fds[0] = _fds[1] = -1;
            return;
        }
        // Read here because the lambda runs on the watcher, where the same call would name the
        // wrong thread.
        const win::DWORD target = win::GetCurrentThreadId();
        const int reader = _fds[0];
        _watcher = std::thread([reader, target] {
            char byte;
            for (;;) {
                const ssize_t n = ::read(reader, &byte, 1);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0 || byte == 0) return;  // closed, or told to stop
                win::PostThreadMessage(target, win::WM_QUIT, 0, 0);
            }
        });
        // Set before the handlers are installed, so the first signal already finds the pipe.
        g_signalWriter = _fds[1];
        struct sigaction action {};
        action.sa_handler = &onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &_oldTerm);
        sigaction(SIGINT, &action, &_oldInt);
    }
    ~StopSignals()
    {
        if (_fds[1] < 0) return;
        // The order matters: the old handlers return first, then the writer is withdrawn, and the
        // zero byte ends the watcher. The pipe is closed only after the join, since the watcher
        // reads from it until then.
        sigaction(SIGTERM, &_oldTerm, nullptr);
        sigaction(SIGINT, &_oldInt, nullptr);
        g_signalWriter = -1;
        const char stop = 0;
        (void)!::write(_fds[1], &stop, 1);
        _watcher.join();
        ::close(_fds[0]);
        ::close(_fds[1]);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    int _fds[2] = {-1, -1};
    std::thread _watcher;
    struct sigaction _oldTerm {};
    struct sigaction _oldInt {};
};

}  // namespace

int AfxWinMain(const std::vector<std::string>& words)
{
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    app->m_lpCmdLine = words;
    const std::string line = joinCommandLine(words);
    if (!AfxWinInit(AfxGetInstanceHandle(), nullptr, line.c_str(), win::SW_SHOW)) return 1;
    StopSignals stopOnSignal;
    if (app->InitInstance()) return app->Run();
    return app->ExitInstance();
}

std::string joinCommandLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        line += w;
    }
    return line;
}

void InitCommonControls() {}
void AfxEnableControlContainer() {}

}  // namespace afx
