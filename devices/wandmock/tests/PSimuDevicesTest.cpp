#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include "devices/mockpanel/OmbrelProbeDlg.h"
#include "devices/probe/PDSimuCoder.h"
#include "devices/probe/ProbeDataText.h"
#include "devices/wandmock/PDHSimu.h"
#include "devices/wandmock/PSimuDevices.h"
#include "platform/mfc/Gui.h"
#include "platform/win/Window.h"
#include "testing/GuiTestSupport.h"
#include "testing/ProbeRecords.h"
#include "testing/TestSupport.h"

using testsupport::ProbeCoderResults;

namespace {

constexpr int kWarn = 30000, kError = 40000;

struct Simu : ::testing::Test {
    Simu()
    {
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return 1;
        });
        device.handleData(true);
        device.handleUI(true);
    }
    ~Simu() override { mfc::setMessageBoxResponder(nullptr); }

    // A rigid-body file of three targets.
    std::string writeBody(const std::string& name, const std::string& id)
    {
        Rb::Stiffset body = testsupport::probeRecord(id, {{6, 0, 0, 0}, {6, 50, 0, 0}, {6, 0, 80, 0}})
                                .getStiffset();
        body.setFilename(dir / name);
        body.save();
        return dir / name;
    }
    std::string writeProbeData(const std::string& name, const std::string& id)
    {
        const std::string path = dir / name;
        EXPECT_TRUE(saveToFile(path, testsupport::probeRecord(id, {{6, 0, 0, 0}, {6, 0, 40, 0}}),
                               false));
        return path;
    }
    // The coder of a new handler, its whole read waiting for the drop.
    boost::shared_ptr<ProbeDataCoder> waitingRead(unsigned long id)
    {
        results->events.clear();
        device.createDataHandler(id);
        auto coder = device.getDataCoder(id);
        coder->setCB(results);
        coder->readAll();
        EXPECT_TRUE(results->events.empty());
        return coder;
    }
    win::HWND dropWindow(unsigned long id)
    {
        const auto window = device.getDropWindow(id);
        return window ? window->GetHandle() : nullptr;
    }
    void drop(unsigned long id, const std::vector<std::string>& paths)
    {
        const win::HWND hwnd = dropWindow(id);
        ASSERT_TRUE(hwnd);
        ASSERT_TRUE(mfc::dropFiles(hwnd, paths));
        testsupport::settleGui();
    }

    testsupport::TempDir dir;
    std::vector<std::string> boxes;
    boost::shared_ptr<ProbeCoderResults> results = boost::make_shared<ProbeCoderResults>();
    PSimuDevices device;
};

const std::vector<std::pair<char, bool>> kAllRed{{'a', true}};

}  // namespace

TEST_F(Simu, ProbeHandlerFollowsTheRoles)
{
    EXPECT_TRUE(device.isInitialized());
    EXPECT_TRUE(device.isDeviceAvailable());
    EXPECT_TRUE(testsupport::raises([&] { device.getProbeHandler(); },
                                    "Cannot getProbeHandler as hdw created"));
    device.createUIHandler();
    auto window = device.getProbeHandler();
    ASSERT_TRUE(window);
    auto* dlg = dynamic_cast<OmbrelProbeDlg*>(window.get());
    ASSERT_TRUE(dlg);
    const win::HWND hwnd = dlg->GetHandle();
    EXPECT_TRUE(win::IsWindowVisible(hwnd));
    device.clearHdw();
    EXPECT_EQ(device.getProbeHandler(), nullptr);
    EXPECT_TRUE(win::IsWindow(hwnd));
    dlg = nullptr;
    window.reset();
    EXPECT_FALSE(win::IsWindow(hwnd));

    PSimuDevices dataOnly;
    dataOnly.handleData(true);
    dataOnly.createUIHandler();
    EXPECT_EQ(dataOnly.getProbeHandler(), nullptr);
}

TEST_F(Simu, HandlersAreMadeOnceWithTheDataRole)
{
    testsupport::LogCapture log("WandMock");
    PSimuDevices uiOnly;
    uiOnly.handleUI(true);
    uiOnly.createDataHandler(3);
    EXPECT_FALSE(uiOnly.isDataHandlerKnown(3));
    EXPECT_EQ(uiOnly.getDropWindow(3), nullptr);
    EXPECT_TRUE(log.has(kWarn, "PSimuDevices::createDataHandler Data not handled"));

    device.createDataHandler(3);
    ASSERT_TRUE(device.isDataHandlerKnown(3));
    const auto handler = device.getDataHandler(3);
    const auto coder = device.getDataCoder(3);
    EXPECT_TRUE(dynamic_cast<PDHSimu*>(handler.get()));
    EXPECT_TRUE(dynamic_cast<PDSimuCoder*>(coder.get()));
    EXPECT_EQ(handler->getCB(), coder);
    EXPECT_FALSE(handler->isSrcAvailable());
    const win::HWND hwnd = dropWindow(3);
    ASSERT_TRUE(hwnd);
    EXPECT_TRUE(win::IsWindowVisible(hwnd));
    EXPECT_TRUE(log.has(kError, "PSimuDevices::createDataHandler should have been created 3"));

    device.createDataHandler(3);
    EXPECT_TRUE(log.has(kWarn, "PSimuDevices::createDataHandler already created 3"));
    EXPECT_EQ(device.getDataHandler(3), handler);
    EXPECT_EQ(dropWindow(3), hwnd);

    EXPECT_TRUE(testsupport::raises([&] { device.getDataHandler(4); },
                                    "PSimuDevices::getDataHandler unknown 4"));
    EXPECT_TRUE(testsupport::raises([&] { device.getDataCoder(4); },
                                    "PSimuDevices::getDataCoder unknown 4"));
    EXPECT_TRUE(testsupport::raises([&] { device.onDropped(dir / "x.spd", 4); },
                                    "Drop on unknown WandMockHandler"));

    // Cleared: the maps forget the id, the drop window stays.
    device.clearDataHandler(3);
    EXPECT_FALSE(device.isDataHandlerKnown(3));
    EXPECT_TRUE(win::IsWindow(hwnd));
}

TEST_F(Simu, RigidBodyDropFillsTheWaitingRead)
{
    const std::string rb = writeBody("probe.rb", "SIMRB");
    const auto coder = waitingRead(5);
    const win::HWND hwnd = dropWindow(5);
    drop(5, {rb});
    const std::string spd = (dir / "probe.spd");
    EXPECT_TRUE(boost::filesystem::exists(spd));
    EXPECT_EQ(results->events, kAllRed);
    EXPECT_EQ(coder->getProbeData().getStiffset().getId(), "SIMRB");
    EXPECT_EQ(coder->getProbeData().getStiffset().getNbTargets(), 3);
    ProbeData fromBody;
    fromBody.setStiffset(*Rb::Stiffset::restoreStiffset(rb));
    EXPECT_EQ(coder->getProbeData().getChecksum(), fromBody.computeChecksum());
    EXPECT_EQ(static_cast<PDHSimu&>(*device.getDataHandler(5)).getFilename(), spd);
    EXPECT_EQ(device.getDropWindow(5), nullptr);
    EXPECT_FALSE(win::IsWindow(hwnd));

    // Later reads go to the file at once.
    coder->readAll();
    EXPECT_EQ(results->events.size(), 2u);
}

TEST_F(Simu, UpperCaseRbIsProbeDataAsItIs)
{
    const std::string path = writeProbeData("probe.RB", "SIMPD");
    const auto coder = waitingRead(6);
    drop(6, {path});
    EXPECT_EQ(results->events, kAllRed);
    EXPECT_EQ(coder->getProbeData().getStiffset().getId(), "SIMPD");
    EXPECT_EQ(static_cast<PDHSimu&>(*device.getDataHandler(6)).getFilename(), path);
    EXPECT_FALSE(boost::filesystem::exists(dir / "probe.spd"));
}

TEST_F(Simu, FailedDropsKeepTheWindow)
{
    testsupport::LogCapture log("WandMock");
    const std::string good = writeProbeData("good.spd", "GOOD");
    const std::string broken = dir / "broken.rb";
    testsupport::writeFile(broken, "not a body");
    const auto coder = waitingRead(7);
    const win::HWND hwnd = dropWindow(7);

    drop(7, {good, broken});
    EXPECT_EQ(boxes, std::vector<std::string>{"Bad Drop for 7"});
    drop(7, {broken});
    EXPECT_TRUE(log.has(kError, "onDropped :: restoreStiffset " + broken + " failed"));
    EXPECT_TRUE(results->events.empty());
    EXPECT_EQ(dropWindow(7), hwnd);
    EXPECT_TRUE(win::IsWindowVisible(hwnd));

    // The operator tries again with a good file.
    drop(7, {good});
    EXPECT_EQ(results->events, kAllRed);
    EXPECT_FALSE(win::IsWindow(hwnd));

    // A drop for a cleared id is logged, not raised, and the window stays.
    waitingRead(8);
    const win::HWND other = dropWindow(8);
    device.clearDataHandler(8);
    drop(8, {good});
    EXPECT_TRUE(log.has(kError, "Drop of " + good + " for 8 failed: Drop on unknown WandMockHandler"));
    EXPECT_TRUE(win::IsWindow(other));
}

TEST_F(Simu, UndecodableProbeDataEndsTheReadFalse)
{
    const std::string bad = dir / "bad.spd";
    testsupport::writeFile(bad, "<nothing/>");
    const auto coder = waitingRead(9);
    drop(9, {bad});
    ASSERT_EQ(results->events.size(), 1u);
    EXPECT_FALSE(results->events[0].second);
    EXPECT_EQ(device.getDropWindow(9), nullptr);
}

TEST_F(Simu, ClearHdwLeavesDropWindowsOpen)
{
    device.createUIHandler();
    waitingRead(2);
    const auto handler = device.getDataHandler(2);
    const win::HWND hwnd = dropWindow(2);
    device.clearHdw();
    EXPECT_FALSE(device.isDataHandlerKnown(2));
    EXPECT_EQ(handler->getCB(), nullptr);
    EXPECT_TRUE(win::IsWindow(hwnd));
    EXPECT_TRUE(device.isHdwCreated());
}
