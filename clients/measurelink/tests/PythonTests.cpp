// A Python host through ctypes (ctypes_smoke.py) against a scripted peer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "clients/measurelink/tests/MetroTestSupport.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "testing/ChildProcess.h"

using namespace metrotest;

TEST_F(MetroFixture, MeasureLinkPythonOpensReadsFivePointsFivePosesAndCloses)
{
    const char* python = std::getenv("PYTHON3");
    if (!python) GTEST_SKIP() << "no python3 (PYTHON3 unset)";
    // The registry store where the Python process looks for it.
    win::setRegistryStoreRoot(dir / "xdg/tracker/registry");
    ScriptedPeer peer;
    writeDataPath(data);
    writeConfig("127.0.0.1", peer.port());

    // The peer's side runs in its own thread, since the test thread stays blocked in waitExit
    // while the host runs.
    std::thread script([&] {
        peer.identify("python");
        peer.sendTips();
        for (int i = 0; i < 5; ++i) {
            oadi::StPacket measure(oisa::kMeasuredPointMsgId);
            // The points differ only in x, 10 to 14, so finding "point 14.000" in the output below
            // shows that the fifth one arrived; its closing 1 is the probe mode.
            const double p[3] = {10.0 + i, 20, 30}, d[3] = {0, 0, 1};
            oisa::encodeMeasuredPoint(measure, p, d, static_cast<OAData::ProbeMode>(1));
            peer.send(measure);
        }
        // Pose n once the host read pose n - 1 (its setFrameRate(n - 1)).
        for (int n = 1; n <= 5; ++n) {
            oadi::StPacket pose(46);
            pose.addArg(true);
            pose.addArg(1000.0 + 66.666667 * n, 6);
            // A 4 x 4 matrix in row order: i % 5 == 0 picks the diagonal 0, 5, 10, 15 and i == 3
            // the x translation. For n = 2 the first row is 1 0 0 102.
            for (int i = 0; i < 16; ++i) pose.addArg(i == 3 ? 100.0 + n : (i % 5 == 0 ? 1.0 : 0.0), 10);
            pose.addArg(0);
            peer.send(pose);
            // Reading the answer holds back the next pose until the host has taken this one, so
            // none can be overtaken by a newer one.
            EXPECT_EQ((testsupport::PacketValue{4, {std::to_string(n) + ".00000"}}), peer.next());
        }
        // The script ends only with the host's connection, which the host closes itself.
        EXPECT_TRUE(peer.conn.waitClosed(std::chrono::seconds(60)));
    });
    testsupport::ChildProcess host({python, "ctypes_smoke.py", MEASURELINK_LIBRARY},
                                   {{"XDG_DATA_HOME", dir / "xdg"}});
    ASSERT_TRUE(host.started());
    EXPECT_EQ(0, host.waitExit(std::chrono::seconds(90))) << host.output();
    script.join();
    EXPECT_NE(host.output().find("point 14.000 20.000 30.000 0.000 0.000 1.000 1"),
              std::string::npos)
        << host.output();
    for (int n = 1; n <= 5; ++n) {
        const std::string line = "pose 1.000 0.000 0.000 " + std::to_string(100 + n) +
                                 ".000 0.000 1.000 0.000 0.000 0.000 0.000 1.000 0.000 0.000 "
                                 "0.000 0.000 1.000";
        EXPECT_NE(host.output().find(line), std::string::npos) << line << "\n" << host.output();
    }
}
