// Brevd: the tracker server. Options: see `Brevd --help` (a refused line
// prints them).
#include <log4cplus/initializer.h>

#include <string>
#include <vector>

#include "platform/win/Module.h"
#include "server/brevd/BrevdServer.h"
#include "server/brevd/StopSignals.h"

int main(int argc, char** argv)
{
    // Before any thread: SIGTERM and SIGINT stop the server in order.
    brevd::stopOnSignals();
    // Shut down at exit by the program's log set-up.
    log4cplus::initialize();
    const std::vector<std::string> words(argv + 1, argv + argc);
    return brevd::WinMain(win::GetModuleHandle(nullptr), nullptr, words, 0);
}
