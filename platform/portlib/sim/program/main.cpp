// base-unit-sim [COMn]: simulated camera base units on a pseudo-terminal. Prints
// the slave's path, which a serial port opens, and serves it until standard
// input closes.
#include <log4cplus/configurator.h>
#include <log4cplus/initializer.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/mishap/Utf8Text.h"
#include "platform/portlib/sim/BaseUnitSim.h"

namespace {

void usage(std::FILE* out)
{
    std::fputs(
        "usage: base-unit-sim [COMn]\n"
        "  Serves simulated camera base units on a pseudo-terminal: prints the path\n"
        "  of its slave, which a serial port opens, and serves it until standard\n"
        "  input closes. COMn also binds the slave to that port name within this\n"
        "  process.\n",
        out);
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
    log4cplus::BasicConfigurator::doConfigure();
    // The appenders exist only once doConfigure has run, so the layout is set on them afterwards.
    for (log4cplus::SharedAppenderPtr& appender : log4cplus::Logger::getRoot().getAllAppenders())
        appender->setLayout(mishap::utf8Layout());
    if (argc == 2 && std::string(argv[1]) == "--help") {
        usage(stdout);
        return 0;
    }
    // COM must stand at position 0: COM4 passes, xCOM4 gets the usage text and exit code 2. What
    // follows the prefix is not looked at here.
    if (argc > 2 || (argc == 2 && std::string(argv[1]).rfind("COM", 0) != 0)) {
        usage(stderr);
        return 2;
    }
    try {
        basesim::BaseUnitSim sim(argc == 2 ? argv[1] : "");
        std::printf("%s\n", sim.slavePath().c_str());
        // Standard output to a pipe is block-buffered, so without the flush a parent process would
        // wait for the path while the loop below blocks.
        std::fflush(stdout);
        char buf[256];
        // The input bytes are thrown away. The 0 at end of input, or an error, ends the loop, and
        // sim is destroyed on leaving the try block.
        while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
