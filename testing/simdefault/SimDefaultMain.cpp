// sim-default-files <scenario> <folder>: the files of the simulation default
// that match the scenario, written into the folder. --help prints the usage
// on standard output; a wrong command line gets it on standard error (exit 2).

#include <log4cplus/initializer.h>

#include <exception>
#include <iostream>
#include <string>

#include "platform/camsim/scenario/Scenario.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/ToolLogging.h"

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    simdefault::logWarningsToStandardError();
    const char* const usage =
        "usage: sim-default-files <scenario> <folder>\n"
        "  Writes the simulation default's files that match the camera simulator's\n"
        "  scenario into the folder: the head's .bvi and temperatures, the probe's\n"
        "  rigid body and memory, the operator script and the tip database.\n";
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << usage;
        return 0;
    }
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::cerr << usage;
        return 2;
    }
    camsim::Scenario scenario;
    try {
        scenario = camsim::loadScenario(argv[1]);  // its errors name the file
    } catch (const std::exception& e) {
        std::cerr << "sim-default-files: " << e.what() << "\n";
        return 1;
    }
    try {
        simdefault::writeFiles(scenario, argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "sim-default-files: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
