#pragma once

// The simulated second-generation head: two "Grasshopper GRAS-20S4M" cameras
// (model 5) with the serials of SimulatedHeadData, whose user memories hold
// its ".ic0"/".ic1" images, on a manual clock. Tests that include this link
// CamSim and Sensor.

#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "support/system/ProcessCount.h"
#include "testing/CamSimTestSupport.h"
#include "testing/SimulatedHeadData.h"
#include "testing/TestSupport.h"

namespace testsupport {

constexpr const char* kTalvikModel = "Grasshopper GRAS-20S4M";

// The description of one camera of the head, its memory holding `image`.
inline camsim::CameraDescription talvikCamera(std::uint32_t serial, int bus,
                                              const std::string& image)
{
    camsim::CameraDescription d = camsim::modelDescription(kTalvikModel, serial, bus);
    d.userMemoryImage.assign(image.begin(), image.end());
    return d;
}

struct TalvikHead {
    TempDir dir;
    simhead::Files files = simhead::writeFiles(dir.path.string());
    std::string images[2] = {readFile(files.ic0), readFile(files.ic1)};
    SimulatedCameras sims;

    // Camera 1 on `secondBus` (0: both on one bus).
    explicit TalvikHead(int secondBus = 1, bool addCameras = true)
    {
        if (!addCameras) return;
        sims.add(talvikCamera(simhead::kSerial[0], 0, images[0]));
        sims.add(talvikCamera(simhead::kSerial[1], secondBus, images[1]));
    }
    static su::CamGUID guid(int k) { return su::CamGUID(simhead::kSerial[k], 0); }
};

// A harmless program run under the name "MultiSync.exe" (a copy of sleep),
// ended with the object.
class FakeMultiSyncProcess {
public:
    FakeMultiSyncProcess()
    {
        const std::string exe = _dir / "MultiSync.exe";
        boost::filesystem::copy_file("/bin/sleep", exe);
        boost::filesystem::permissions(exe, boost::filesystem::owner_all);
        char arg0[] = "MultiSync.exe";
        char arg1[] = "60";
        char* argv[] = {arg0, arg1, nullptr};
        if (::posix_spawn(&_pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) _pid = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (_pid && sys::getNbProcByName("MultiSync.exe") < 1 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    ~FakeMultiSyncProcess()
    {
        if (!_pid) return;
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }
    FakeMultiSyncProcess(const FakeMultiSyncProcess&) = delete;
    FakeMultiSyncProcess& operator=(const FakeMultiSyncProcess&) = delete;
    bool running() const { return _pid != 0 && sys::getNbProcByName("MultiSync.exe") >= 1; }

private:
    TempDir _dir;
    pid_t _pid = 0;
};

}  // namespace testsupport
