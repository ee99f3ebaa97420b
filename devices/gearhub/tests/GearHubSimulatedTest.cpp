// GearHub with every role on the simulated sensor and probe of the default
// factory, driven through their windows offscreen on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <string>
#include <strings.h>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "devices/eyemock/EyeMock.h"
#include "devices/eyemock/TempGrabSimu.h"
#include "devices/gearhub/GearHub.h"
#include "devices/mockpanel/OmbrelProbeDlg.h"
#include "devices/probe/ProbeDataCoder.h"
#include "devices/wandmock/PDHSimu.h"
#include "devices/wandmock/PSimuDevices.h"
#include "frame/RBProbe.h"
#include "platform/mfc/Gui.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "sensor/SensorDataCoder.h"
#include "testing/GearHubFakes.h"
#include "testing/GuiTestSupport.h"
#include "testing/ProbeRecords.h"
#include "testing/SimulatedHeadData.h"
#include "testing/TestSupport.h"

namespace {

using ghtest::Journal;

struct Simulated : ::testing::Test {
    Simulated()
    {
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return 1;
        });
        hub.setSensorDataType(SDTSimu);
        hub.setSensorTempType(SDTSimu);
        hub.setSensorTrigType(SDTSimu);
        hub.setVideoType(VDTFlyCap, SDTSimu);
        hub.setProbeDataType(PDTSimu);
        hub.setProbeUIType(PDTSimu);
        hub.setCB(receiver);
        hub.createHdw();
    }
    ~Simulated() override
    {
        hub.clearHdw();
        mfc::setMessageBoxResponder(nullptr);
    }
    win::HWND sensorDialog() const { return win::FindWindow(nullptr, "Sensor Simulator"); }
    // Events since the last call.
    Journal take()
    {
        Journal out;
        out.swap(receiver->events);
        return out;
    }
    // The dialog answers a find one second after it was asked.
    void answerFind()
    {
        clock.advance(1000);
        testsupport::settleGui();
    }
    // The sensor found with the fixture's ".bvi" and its data read.
    void findWithBvi()
    {
        const win::HWND dialog = sensorDialog();
        ASSERT_TRUE(dialog);
        // The operator types the address and ticks the box.
        win::SetDlgItemText(dialog, 8015, "5");
        win::SendDlgItemMessage(dialog, 8100, win::BM_SETCHECK, win::BST_CHECKED, 0);
        win::SendMessage(dialog, win::WM_COMMAND, win::MAKEWPARAM(8100, win::BN_CLICKED), 0);
        ASSERT_TRUE(mfc::dropFiles(dialog, {files.bvi}));
        testsupport::settleGui();
        answerFind();
    }

    timekeep::ManualClock clock;
    testsupport::TempDir dir;
    simhead::Files files = simhead::writeFiles(dir.path.string());
    std::vector<std::string> boxes;
    boost::shared_ptr<ghtest::Receiver> receiver = boost::make_shared<ghtest::Receiver>();
    GearHub hub;
};

bool has(const Journal& events, const std::string& event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

}  // namespace

TEST_F(Simulated, DroppedBviMakesTheSensorDataKnown)
{
    EXPECT_FALSE(hub.getSensorDevice()->isDeviceAvailable());
    findWithBvi();
    const Journal events = take();
    EXPECT_EQ(events.front(), "sensorFound") << testing::PrintToString(events);
    EXPECT_TRUE(has(events, "dataKnown 1")) << testing::PrintToString(events);
    EXPECT_EQ(hub.getSensorDevice()->getError(), 4) << "another physical address than before";

    const boost::shared_ptr<SensorDataCoder> coder = hub.getSDC();
    ASSERT_TRUE(coder);
    EXPECT_EQ(coder, hub.getSensorDevice()->getSensorDataCoder());
    const CamData cams[2] = {coder->getCameraData(CamIdx0), coder->getCameraData(CamIdx1)};
    const CamData expected[2] = {simhead::cameraData(0), simhead::cameraData(1)};
    EXPECT_TRUE(simhead::sameRecords(coder->getSensorDescription(), cams, simhead::description(),
                                     expected));
    EXPECT_EQ(hub.getReferenceTemperature(1),
              simhead::description().getUserTxCamTemperature(CamIdx1));

    // The same sensor found again with its data known reads nothing.
    hub.getSensorDevice()->findDevice();
    answerFind();
    EXPECT_EQ(take(), (Journal{"sensorFound", "dataKnown 0"}));
}

TEST_F(Simulated, TemperatureDropRestartsTheReplayThroughTheRecoveryChain)
{
    findWithBvi();
    take();
    const std::string csv = dir / "temps.csv";
    testsupport::writeFile(csv, "h\nx;0;0;24.5;\nx;1;0;25.5;\n");
    ASSERT_TRUE(mfc::dropFiles(sensorDialog(), {csv}));
    testsupport::settleGui();
    const auto grabber = boost::dynamic_pointer_cast<TempGrabSimu>(hub.getSensorDevice()->getTemperatureGrabber());
    ASSERT_TRUE(grabber);
    EXPECT_EQ(grabber->getFile(), csv);

    // Read false, then test and reset answering false, then a new find.
    EXPECT_EQ(take(), Journal{"sensorFailed"});
    EXPECT_TRUE(hub.getSensorDevice()->isFindOngoing());
    answerFind();
    EXPECT_EQ(take(), (Journal{"sensorFound", "dataKnown 0"}));
    EXPECT_FALSE(hub.getSensorDevice()->isActionOngoing());

    // The replay of the new file reaches the hub's temperatures.
    grabber->startGrab(100);
    clock.advance(100);
    testsupport::settleGui();
    EXPECT_TRUE(take().empty());
    EXPECT_NE(grabber->getTemperature(0), grabber->getTemperature(1));
    EXPECT_DOUBLE_EQ(hub.getCurrentTemperature(0), grabber->getTemperature(0));
    EXPECT_DOUBLE_EQ(hub.getCurrentTemperature(1), grabber->getTemperature(1));
    grabber->stopGrab();
}

namespace {

struct ModelEvents : RBProbeCB {
    Journal events;
    void onLoadProbe() override { events.push_back("load"); }
    void onChangeProbe() override { events.push_back("change"); }
    void onNoProbe() override { events.push_back("noProbe"); }
    void onButton(unsigned long id, ButtonsStatus, ButtonsEvents) override
    {
        events.push_back("button " + std::to_string(id));
    }
};

struct SimulatedProbe : Simulated {
    SimulatedProbe()
    {
        boost::filesystem::create_directories(dir / "stylii");
        boost::filesystem::create_directories(drops);
        model->setProbeDevices(hub.getProbeDataDevices());
        model->setProbeHandler(hub.getPH());
        model->setEventsCB(events);
        model->setTipDbPath(dir / "stylii/styliiDB.dat");
        hub.getPH()->setCB(model);
        typeId("42");
    }
    PSimuDevices& probe() { return dynamic_cast<PSimuDevices&>(*hub.getProbeDataDevices()); }
    win::HWND probeWindow() { return dynamic_cast<OmbrelProbeDlg&>(*hub.getPH()).GetHandle(); }
    // The probe id the window's events carry.
    void typeId(const char* text)
    {
        for (win::HWND c = win::GetWindow(probeWindow(), win::GW_CHILD); c;
             c = win::GetWindow(c, win::GW_HWNDNEXT)) {
            char cls[32] = {};
            win::GetClassName(c, cls, sizeof cls);
            if (strcasecmp(cls, "EDIT") == 0) win::SetWindowText(c, text);
        }
    }
    // A click on the probe window's measure button (the first wakes the probe).
    void click()
    {
        win::SendMessage(probeWindow(), win::WM_COMMAND, win::MAKEWPARAM(1, 0), 0);
        testsupport::settleGui();
    }
    std::string writeBody(const std::string& name, const std::string& id)
    {
        Rb::Stiffset body = testsupport::probeRecord(id, {{6, 0, 0, 0}, {6, 50, 0, 0}, {6, 0, 80, 0}})
                                .getStiffset();
        body.setFilename(drops + "/" + name);
        body.save();
        return drops + "/" + name;
    }

    const std::string drops = dir / "drops";
    boost::shared_ptr<ModelEvents> events = boost::make_shared<ModelEvents>();
    boost::shared_ptr<RBProbe> model = boost::make_shared<RBProbe>();
};

}  // namespace

TEST_F(SimulatedProbe, ClickIdentifiesTheProbeFromTheDroppedRigidBody)
{
    const std::string rb = writeBody("probe.rb", "HUBRB");
    click();
    EXPECT_EQ(events->events, Journal{"load"});
    ASSERT_TRUE(probe().getDropWindow(42)) << "the identification waits for the probe's file";
    const win::HWND drop = probe().getDropWindow(42)->GetHandle();
    EXPECT_TRUE(win::IsWindowVisible(drop));
    EXPECT_EQ(model->getActiveProbeId(), RBProbe::UnknownProbe);

    ASSERT_TRUE(mfc::dropFiles(drop, {rb}));
    testsupport::settleGui();
    EXPECT_TRUE(boost::filesystem::exists(drops + "/" + "probe.spd"));
    EXPECT_EQ(events->events, (Journal{"load", "change"}));
    EXPECT_EQ(model->getActiveProbeId(), 42u);
    EXPECT_EQ(model->getFrontage(), "HUBRB");
    EXPECT_EQ(model->getStiffset().getNbTargets(), 3);
    EXPECT_EQ(probe().getDropWindow(42), nullptr);
    EXPECT_FALSE(win::IsWindow(drop));
    EXPECT_EQ(static_cast<PDHSimu&>(*hub.getDataHandler(42)).getFilename(),
              drops + "/" + "probe.spd");

    // The active probe's clicks now reach the receiver.
    click();
    EXPECT_EQ(events->events.back(), "button 42");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SimulatedProbe, BadDropKeepsTheWindowUntilAGoodOne)
{
    const std::string rb = writeBody("probe.rb", "HUBRB");
    typeId("7");
    click();
    const auto dropWindow = probe().getDropWindow(7);
    ASSERT_TRUE(dropWindow);
    ASSERT_TRUE(mfc::dropFiles(dropWindow->GetHandle(), {rb, rb}));
    testsupport::settleGui();
    EXPECT_EQ(boxes, std::vector<std::string>{"Bad Drop for 7"});
    EXPECT_EQ(probe().getDropWindow(7), dropWindow);
    EXPECT_EQ(events->events, Journal{"load"});

    ASSERT_TRUE(mfc::dropFiles(dropWindow->GetHandle(), {rb}));
    testsupport::settleGui();
    EXPECT_EQ(model->getActiveProbeId(), 7u);
    EXPECT_EQ(probe().getDropWindow(7), nullptr);
}
