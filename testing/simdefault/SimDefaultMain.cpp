// sim-default-files <scenario> <folder>: the files of the simulation default
// that match the scenario, written into the folder.

#include <log4cplus/initializer.h>

#include <exception>
#include <iostream>

#include "platform/camsim/scenario/Scenario.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/ToolLogging.h"

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    simdefault::logWarningsToStandardError();
    if (argc != 3) {
        std::cerr << "usage: sim-default-files <scenario> <folder>\n";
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
