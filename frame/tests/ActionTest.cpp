#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <vector>

#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/ImageSample.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "frame/Action.h"
#include "frame/SensorProcessor.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// A processor whose answers the test sets; it counts the mustCancel asks.
class ScriptedProcessor final : public SensorProcessor {
public:
    explicit ScriptedProcessor(OmbrelDetection& d) : SensorProcessor(d) {}
    ~ScriptedProcessor() = default;
    bool usable = true, cancel = false, enough = false, computes = true;
    bool enoughAfterDetect = false;
    int cancelAsks = 0;

protected:
    bool detect(grabMaster::GrabParams&, const ImageSample&, const ImageSample&) override
    {
        if (enoughAfterDetect) enough = true;
        return usable;
    }
    bool mustCancel() override
    {
        ++cancelAsks;
        return cancel;
    }
    bool canCompute() override { return enough; }
    bool compute() override { return computes; }
};

const char* const kPairRefused =
    "!canCompute() && (_state == Initialized ||_state == AgainSuccess ||_state == AgainFailed)";
const char* const kComputeRefused = "canCompute() && _state == Acquired";

struct Processor : ::testing::Test {
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    OmbrelDetection engine{volume, cam0, cam1, false};
    grabMaster::GrabParams params;
    ImageSample image;
    ScriptedProcessor p{engine};
    SensorProcessor::ProcessResult feed() { return p.process(params, image, image); }
};

TEST_F(Processor, PairsLeadToOneComputation)
{
    struct Case {
        bool usable, cancel;
        SensorProcessor::ProcessResult result;
    };
    const Case cases[] = {
        {true, false, SensorProcessor::AgainSuccess},
        {false, false, SensorProcessor::AgainFailed},
        {true, true, SensorProcessor::Cancelled},
        {false, true, SensorProcessor::Cancelled},
    };
    for (const Case& c : cases) {
        p.init();
        p.usable = c.usable;
        p.cancel = c.cancel;
        EXPECT_EQ(feed(), c.result);
        EXPECT_EQ(p.state(), c.result);
    }
    // Cancelled refuses both calls and stays.
    EXPECT_TRUE(raises([&] { feed(); }, kPairRefused));
    EXPECT_TRUE(raises([&] { p.process(); }, kComputeRefused));
    EXPECT_EQ(p.state(), SensorProcessor::Cancelled);

    p.backToAcq();
    EXPECT_EQ(p.state(), SensorProcessor::AgainSuccess);
    p.cancel = true;  // not asked once the pair completes the acquisition
    p.usable = true;
    p.enoughAfterDetect = true;
    p.cancelAsks = 0;
    EXPECT_EQ(feed(), SensorProcessor::Acquired);
    EXPECT_EQ(p.cancelAsks, 0);
    EXPECT_TRUE(raises([&] { feed(); }, kPairRefused));
    EXPECT_EQ(p.state(), SensorProcessor::Acquired);
    p.computes = false;
    EXPECT_EQ(p.process(), SensorProcessor::ComputeFailed);
    EXPECT_TRUE(raises([&] { p.process(); }, kComputeRefused));
    EXPECT_EQ(p.state(), SensorProcessor::ComputeFailed);
}

TEST_F(Processor, FreshProcessorThatCanComputeRefusesAPair)
{
    p.enough = true;
    EXPECT_TRUE(raises([&] { feed(); }, kPairRefused));
    EXPECT_EQ(p.state(), SensorProcessor::Initialized);
    EXPECT_TRUE(raises([&] { p.process(); }, kComputeRefused));
    EXPECT_EQ(&p.getDetector(), &engine);
}

class IdleAction final : public oapm::Action {
public:
    IdleAction() : Action(boost::shared_ptr<GearHub>()) {}
    ~IdleAction() = default;
    void clearCB(bool) override {}
    void reset() override {}
    boost::shared_ptr<RBProbe> probe() const { return _pProbe; }
    std::string error() const { return _sError; }
    static void finish(int code) { autoDestroy(code); }
};

std::vector<int> g_endedActions;

TEST(Action, BaseIgnoresEventsAndGuardsItsProbe)
{
    IdleAction a;
    EXPECT_FALSE(a.canBeDestroyed());
    EXPECT_EQ(a.getStatus(), -1);
    EXPECT_EQ(a.error(), "unknown error");
    GearHubCB& devices = a;
    devices.onSensorFound();
    devices.onProbeStreamOpened(true);
    RBProbeCB& probeEvents = a;
    probeEvents.onLoadProbe();
    probeEvents.onButton(1, ButtonsStatus{{1, 1, 1}}, ButtonsEvents{{1, 0, 0}});
    probeEvents.onLowBattery(1, 3);

    const auto probe = boost::make_shared<RBProbe>();
    a.setProbe(probe);
    EXPECT_TRUE(raises([&] { a.setProbe(boost::shared_ptr<RBProbe>()); }, "pProbe.get() != NULL"));
    EXPECT_EQ(a.probe(), probe);
    a.removeProbe();
    EXPECT_FALSE(a.probe());

    testsupport::LogCapture log("Conductor.Backbone");
    IdleAction::finish(0);  // none set: logged, not called
    EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL).size(), 1u);
    oapm::Action::setAutoDestroyFunc([](int code) { g_endedActions.push_back(code); });
    IdleAction::finish(0);
    EXPECT_EQ(g_endedActions, std::vector<int>{0});
    oapm::Action::setAutoDestroyFunc(nullptr);
}

}  // namespace
