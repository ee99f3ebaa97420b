// sim-server-tree [--stereo-calibration free|guided] [--scenario <file>] <root> [<port>]: what a server
// process of the simulation default reads, prepared for a process started
// with the same XDG_DATA_HOME: the registry naming <root> as its data tree,
// the tree, the settings (127.0.0.1, the port, 8001 unless given, and the
// workflows' counts that the simulated operator's acts are made for), the
// probe's tip database, the scenario's rigid bodies (the probe and its
// reference frame), the simulated head, probe and operator script in
// <root>/sim, and the client libraries' data path (<root> too) with
// its config/configOSP.cfg, the operator program's texts and server program
// (the Brevd beside this program), the stylus program's key and texts, and a
// session of a moment ago in which the head was warm.
// sim-server-tree --warm-session <root>: only that session, for a server
// started again on a tree made before.
// The texts and the default scenario come from the installation's data
// (share/tracker beside bin/).

#include <log4cplus/initializer.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <ostream>
#include <string>

#include "platform/camsim/scenario/Scenario.h"
#include "platform/win/Registry.h"
#include "testing/simdefault/SimServerTree.h"
#include "testing/simdefault/ToolLogging.h"

namespace {

// The usage on `out`; --help asks for it on standard output (exit 0), a
// wrong command line gets it on standard error (exit 2).
int usage(std::ostream& out = std::cerr, int status = 2)
{
    out << "usage: sim-server-tree [--stereo-calibration free|guided] [--scenario <file>] <root> "
           "[<port>]\n"
           "       sim-server-tree --warm-session <root>\n"
           "       sim-server-tree --stylus-program <root>\n"
           "  Writes the registry store under $XDG_DATA_HOME (else ~/.local/share) naming\n"
           "  <root> as the server's data tree, makes the tree, stores the settings\n"
           "  (address 127.0.0.1, <port>, default 8001, measuring while warming allowed),\n"
           "  the simulated probe's tip database, and the client libraries' data path\n"
           "  (<root>) with config/configOSP.cfg naming 127.0.0.1:<port>, and a session\n"
           "  of a moment ago in which the head was warm (a server started within 5\n"
           "  minutes takes it on and needs no warm-up). --stereo-calibration free adds\n"
           "  the scale bar SIMBAR and lets the stereo calibration use the free volume;\n"
           "  guided also writes the default trajectory and the guide's meshes. The rigid\n"
           "  bodies are those of --scenario (default: the simulation default's), and so\n"
           "  are the simulated head, probe and operator script written in <root>/sim:\n"
           "  the head's cameras' memory images keep what a stereo calibration saves.\n"
           "  --warm-session writes only the session of a moment ago.\n"
           "  --stylus-program writes only the stylus program's key and texts (for a\n"
           "  tree made before they were part of it).\n";
    return status;
}

bool parsePort(const std::string& text, unsigned int& port)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = static_cast<unsigned int>(std::stoul(text));
    return port <= 65535;
}

std::string dataHome()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return data;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share";
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    simdefault::logWarningsToStandardError();
    unsigned int port = 8001;
    std::string stereo, scenario;
    bool warmOnly = false;
    if (argc == 2 && std::string(argv[1]) == "--help") return usage(std::cout, 0);
    if (argc == 3 && std::string(argv[1]) == "--stylus-program") {
        if (std::string(argv[2]).empty() || argv[2][0] == '-') return usage();
        try {
            const std::string root = boost::filesystem::absolute(argv[2]).lexically_normal().string();
            win::setRegistryStoreRoot(simdefault::registryStoreRoot(dataHome()));
            simdefault::prepareStylusProgram(root, simdefault::programFolder());
        } catch (const std::exception& e) {
            std::cerr << "sim-server-tree: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    for (;;) {
        if (argc >= 2 && std::string(argv[1]) == "--warm-session") {
            warmOnly = true;
            argv[1] = argv[0];
            argv += 1;
            argc -= 1;
            continue;
        }
        if (argc < 3) break;
        const std::string option = argv[1];
        if (option == "--stereo-calibration") {
            stereo = argv[2];
            if (stereo != "free" && stereo != "guided") return usage();
        } else if (option == "--scenario") {
            scenario = argv[2];
        } else {
            break;
        }
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2 || argc > 3 || std::string(argv[1]).empty() || argv[1][0] == '-' ||
        (argc == 3 && !parsePort(argv[2], port)))
        return usage();
    if (warmOnly && argc != 2) return usage();
    try {
        const std::string root = boost::filesystem::absolute(argv[1]).lexically_normal().string();
        if (warmOnly) {
            simdefault::storeWarmSession(root);
            return 0;
        }
        const std::string home = dataHome();
        const std::string data = simdefault::dataFolder();
        if (!boost::filesystem::is_directory(data)) {
            std::cerr << "sim-server-tree: the installation's data folder \"" << data
                      << "\" does not exist\n";
            return 1;
        }
        if (scenario.empty()) scenario = data + "/camsim/probe-scenario.txt";
        const camsim::Scenario scene = camsim::loadScenario(scenario);
        const std::string programs = simdefault::programFolder();
        simdefault::prepareServerTree(home, root, programs);
        simdefault::storeServerSettings(port, true);
        if (stereo == "free") simdefault::storeFreeVolumeCalibration(root);
        if (stereo == "guided") simdefault::storeGuidedCalibration(root);
        simdefault::storeSimulatedWorkflows();
        simdefault::installTipDatabase(root);
        simdefault::installRigidBodies(root, scene);
        simdefault::installSimulatedHead(root, scene);
        simdefault::storeWarmSession(root);
        simdefault::storeClientSettings(root, port);
        simdefault::installViewerTexts(root);
        simdefault::storeViewerServerPath(programs + "/Brevd");
        simdefault::prepareStylusProgram(root, programs);
        std::cout << "registry: " << simdefault::registryStoreRoot(home) << "\n"
                  << "data path: " << root << "\n"
                  << "port: " << port << "\n";
    } catch (const std::exception& e) {
        std::cerr << "sim-server-tree: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
