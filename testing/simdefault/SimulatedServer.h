#pragma once

// A Brevd on the simulated default with its data tree (from sim-server-tree)
// in a temporary folder, at a free loopback port, its simulated head that of
// the tree (<root>/sim: the head keeps what is saved into it). The user gives
// the program paths. Extra operator steps go after the tree's: the server then
// runs an operator script of its own, written into the folder with the tree's
// drop paths made absolute.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/WirePackets.h"
#include "testing/simdefault/SimDefaultFiles.h"

namespace simdefault {

struct SimulatedServer {
    struct Programs {
        std::string brevd;
        std::string simServerTree;
        std::string scenario;     // the camsim scenario
        std::string defaultDir;   // the simulated default's files (build/sim)
    };

    explicit SimulatedServer(Programs programs, std::vector<std::string> extraOperatorSteps = {})
        : programs(std::move(programs)), extraSteps(std::move(extraOperatorSteps))
    {
    }

    Programs programs;
    std::vector<std::string> extraSteps;
    testsupport::TempDir dir{"sim-server"};
    unsigned short port = testsupport::RawSocket::unusedPort();
    std::map<std::string, std::string> env;
    // Options of sim-server-tree (e.g. "--stereo-calibration", "free"), set
    // before prepare.
    std::vector<std::string> treeOptions;
    // The operator script's simulated operator follows the server (as `make
    // gui` starts it): set before prepare.
    bool followed = false;
    std::unique_ptr<testsupport::ChildProcess> server;
    testsupport::RawSocket side;  // activateTip's connection, open until the server stops

    // Runs the server on another camsim scenario: its files are made with
    // the program sim-default-files into the folder. Before start.
    bool useScenario(const std::string& scenario, const std::string& simDefaultFiles)
    {
        const std::string files = dir / "sim";
        testsupport::ChildProcess make({simDefaultFiles, scenario, files});
        if (make.waitExit() != 0) {
            ADD_FAILURE() << make.output();
            return false;
        }
        programs.scenario = scenario;
        programs.defaultDir = files;
        return true;
    }

    // The server's data root and the data home of its registry store.
    std::string root() const { return dir / "root"; }
    std::string dataHome() const { return dir / "data"; }

    // The tree and `env`, the environment of the server process, which a
    // program that starts the server itself passes on. start() does it when
    // it was not done.
    bool prepare()
    {
        if (!env.empty()) return true;
        std::vector<std::string> command = {programs.simServerTree, "--scenario", programs.scenario};
        command.insert(command.end(), treeOptions.begin(), treeOptions.end());
        command.push_back(root());
        command.push_back(std::to_string(port));
        testsupport::ChildProcess tree(command, {{"XDG_DATA_HOME", dataHome()}});
        if (tree.waitExit() != 0) {
            ADD_FAILURE() << tree.output();
            return false;
        }
        // The probe's body in the rigid-body database as well, as an
        // installation that knows its probe has it.
        namespace bfs = boost::filesystem;
        boost::system::error_code copied;
        bfs::copy_file(bfs::path(programs.defaultDir) / "probe.rb",
                       bfs::path(root()) / "data" / "referentials" / "probe.rb",
                       bfs::copy_options::overwrite_existing, copied);
        if (copied) {
            ADD_FAILURE() << "cannot copy the probe's body: " << copied.message();
            return false;
        }
        boost::filesystem::create_directories(dir.path / "run");
        env = {{"XDG_DATA_HOME", dataHome()},
               {"XDG_RUNTIME_DIR", dir / "run"},
               {"QT_QPA_PLATFORM", "offscreen"},
               {"TRACKER_CAMSIM_SCENARIO", programs.scenario},
               {"TRACKER_OPERATOR_SCRIPT", operatorScript()}};
        if (followed) env["TRACKER_SIM_PORT"] = std::to_string(port);
        return true;
    }

    bool start()
    {
        using Limit = std::chrono::milliseconds;
        if (!prepare()) return false;
        server = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{programs.brevd, "-p", std::to_string(port), "-h", "SSSSVSS"}, env);
        if (!server->started()) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && server->running()) {
            if (testsupport::RawSocket::connectTo(port).valid()) return true;
            server->output(Limit(50));
        }
        ADD_FAILURE() << "Brevd does not listen on " << port << "\n" << server->output();
        return false;
    }

    // Stops the server with SIGTERM and starts it again on the same tree and
    // port: what it kept on disk is what it reads back.
    bool restart()
    {
        if (server) {
            server->terminate();
            if (server->waitExit(std::chrono::milliseconds(20000)) == -1000) {
                ADD_FAILURE() << "Brevd did not end on SIGTERM";
                return false;
            }
        }
        side = testsupport::RawSocket();
        return start();
    }

    // Activates the simulated probe's tip from a connection of its own that
    // identifies as the operator's program; true once the server reports it
    // active. Every connected client receives that report.
    bool activateTip(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        constexpr int kIdentify = 8, kIdentifyAnswer = 17, kActivateTip = 62, kTipActivated = 56;
        side = testsupport::RawSocket::connectTo(port);
        if (!side.valid()) return false;
        testsupport::PacketReader reader(side);
        testsupport::Packet answer;
        if (!side.sendAll(testsupport::frame(kIdentify, {"OSP", "1.1.0"})) ||
            !reader.next({kIdentifyAnswer}, answer, limit) || answer.args.empty() ||
            answer.args[0] != "true")
            return false;
        if (!side.sendAll(testsupport::frame(kActivateTip, {kTipName}))) return false;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            testsupport::Packet activated;
            if (left.count() <= 0 || !reader.next({kTipActivated}, activated, left)) return false;
            if (activated.args.size() == 4 && activated.args[0] == kTipName &&
                activated.args[3] == "true")
                return true;
        }
    }

    ~SimulatedServer()
    {
        if (server) {
            server->terminate();
            if (server->waitExit(std::chrono::milliseconds(20000)) == -1000) server.reset();  // killed
        }
    }

private:
    // The script of the tree's simulated head (sim-server-tree writes it in
    // <root>/sim), or one of the folder's with the extra steps.
    std::string operatorScript()
    {
        const std::string simFolder = root() + "/sim";
        const std::string standard = simFolder + "/operator.txt";
        if (extraSteps.empty()) return standard;
        std::ifstream in(standard);
        std::ostringstream out;
        std::string line;
        const std::string drop = "drop \"";
        while (std::getline(in, line)) {
            if (line.compare(0, drop.size(), drop) == 0 && line.size() > drop.size() &&
                line[drop.size()] != '/')
                line = drop + simFolder + "/" + line.substr(drop.size());
            out << line << "\n";
        }
        for (const std::string& step : extraSteps) out << step << "\n";
        const std::string path = dir / "operator.txt";
        std::ofstream(path) << out.str();
        return path;
    }
};

}  // namespace simdefault
