// A protocol script run by the older engine class against a running Brevd
// on the simulated default, at a free loopback port.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "clients/scriptbridge/tests/ScriptHostFixture.h"
#include "platform/camsim/scenario/Scenario.h"
#include "testing/simdefault/SimServerTree.h"
#include "testing/simdefault/SimulatedServer.h"

using namespace scripthost;

namespace {

// An older-class protocol script that measures through the "Socket" item:
// it identifies to the server, asks for the tip and prints the points the
// server measures. Frames: "<" id ("," arg)* ">\r\n".
const char* const kMeasuringScript = R"(
var buffer = '';
function frame(id, args) { return '<' + [id].concat(args).join(',') + '>\r\n'; }
function nextPacket(ids, deadline) {
  for (;;) {
    var begin = buffer.indexOf('<');
    var end = begin < 0 ? -1 : buffer.indexOf('>\r\n', begin);
    if (end >= 0) {
      var parts = buffer.substring(begin + 1, end).split(',');
      buffer = buffer.substring(end + 3);
      if (ids.indexOf(parseInt(parts[0], 10)) >= 0) return parts;
      continue;
    }
    if (Date.now() > deadline) return null;
    buffer += Socket.Receive(1000);
  }
}
function measure(port, points) {
  var deadline = Date.now() + 120000;
  if (!Socket.Connect('127.0.0.1', port)) throw new Error('the server refuses');
  Socket.Send(frame(8, ['OSP', '1.1.0']));
  var answer = nextPacket([17], deadline);
  if (!answer || answer[1] != 'true') throw new Error('not identified');
  Socket.Send(frame(62, ['SIMTIP']));
  for (;;) {
    var tip = nextPacket([56], deadline);
    if (!tip) throw new Error('the tip is not activated');
    if (tip[1] == 'SIMTIP' && tip[4] == 'true') break;
  }
  var n = 0;
  for (; n < points; ++n) {
    var p = nextPacket([36279], deadline);
    if (!p) break;
    Debug.Print('point ' + p.slice(1, 7).join(' '));
  }
  Socket.Close();
  Debug.Print('closed after ' + n);
  return n;
}
)";

class ScriptBridgeEndToEnd : public ScriptHost {
protected:
    ScriptBridgeEndToEnd() : ScriptHost(false) {}
};

}  // namespace

TEST_F(ScriptBridgeEndToEnd, AnOlderProtocolScriptMeasuresWithARunningServer)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, SIM_DEFAULT_SCENARIO, SIM_DEFAULT_DIR});
    ASSERT_TRUE(sim.start());
    makeEngine(true, kMeasuringScript);
    ASSERT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    const std::string measured = hostThread->run(
        [&] {
            Caller caller(proxy);
            VARIANT args[2] = {number(25), number(sim.port)};  // last first
            VARIANT result;
            VariantInit(&result);
            EXPECT_EQ(S_OK, caller.CallScriptFunction(u"measure", args, 2, &result));
            const std::string out = text(result);
            VariantClear(&result);
            return out;
        },
        std::chrono::seconds(180));
    EXPECT_EQ("25", measured) << debugOutput.text();

    const std::string output = debugOutput.text();
    std::istringstream lines(output);
    std::string line;
    int points = 0;
    const camsim::Scenario scenario = camsim::loadScenario(SIM_DEFAULT_SCENARIO);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag;
        double at[3], dir[3];
        if (!(fields >> tag) || tag != "point") continue;
        ASSERT_TRUE(fields >> at[0] >> at[1] >> at[2] >> dir[0] >> dir[1] >> dir[2]) << line;
        ++points;
        const simdefault::PathPoint truth =
            simdefault::nearestOnPath(scenario, at, simdefault::kTipPosition, simdefault::kTipDirection);
        EXPECT_LT(truth.distance, 0.05) << line;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(dir[i], truth.direction[i], 0.001) << line;
    }
    EXPECT_GE(points, 20) << output;
    EXPECT_NE(output.find("closed after 25\n"), std::string::npos) << output;
    EXPECT_EQ(S_OK, onHost([&] { return proxy->Shutdown(); }));
    EXPECT_EQ(S_FALSE, onHost([&] { return proxy->IsRunning(); }));
}
