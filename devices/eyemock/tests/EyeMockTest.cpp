#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "devices/eyemock/EyeMock.h"
#include "devices/eyemock/TempGrabSimu.h"
#include "devices/wanddummy/EyeMockDlg.h"
#include "platform/hwgate/PDHFile.h"
#include "platform/mfc/Gui.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDataSimuCoder.h"
#include "sensor/StereoSensorDataV2Coder.h"
#include "testing/DeviceEvents.h"
#include "testing/GuiTestSupport.h"
#include "testing/SimulatedHeadData.h"
#include "testing/TestSupport.h"

namespace {

// The dialog as the test scripts it.
struct ScriptedDlg : EyeMockInterface {
    EyeMockDlgCB* receiver = nullptr;
    int finds = 0;
    bool connected = true;
    std::string data, temp;
    void setCB(EyeMockDlgCB* r) override { receiver = r; }
    void postFindDevice() override { ++finds; }
    bool isConnectedOn() override { return connected; }
    std::string getDataFileName() override { return data; }
    std::string getTempFileName() override { return temp; }
};

struct ScriptedEyeMock : EyeMock {
    ScriptedDlg* dialog = nullptr;  // owned by the process once made
    EyeMockInterface* newSimulationDlg() override { return dialog = new ScriptedDlg; }
};

struct CoderResults : SensorDataCoderCB {
    std::vector<std::string> events;
    void onAllRed(bool ok) override { events.push_back(std::string("red ") + (ok ? "1" : "0")); }
    void onError() override { events.push_back("error"); }
};

struct ReplayReads : TemperatureGrabberCB {
    std::vector<bool> reads;
    void onTemperatureRead(bool ok) override { reads.push_back(ok); }
};

// An initialised simulated sensor with its stored data and temperatures
// handled, its files in a temporary folder.
struct Mock {
    testsupport::TempDir dir;
    simhead::Files files = simhead::writeFiles(dir.path.string());
    boost::shared_ptr<testsupport::DeviceEvents> events = boost::make_shared<testsupport::DeviceEvents>();
    ScriptedEyeMock device;
    Mock()
    {
        mfc::setMessageBoxResponder([](const mfc::MessageBoxRequest&) { return 1; });
        device.setCB(events);
        device.initDevice();
        device.handleData(true);
        device.handleTemperature(true);
    }
    ~Mock() { mfc::setMessageBoxResponder(nullptr); }
    ScriptedDlg& dlg() { return *device.dialog; }
    // The operator's answer to a find.
    void find(bool connected, int address)
    {
        const int before = dlg().finds;
        device.findDevice();
        ASSERT_EQ(dlg().finds, before + 1);
        dlg().connected = connected;
        dlg().receiver->notifyDeviceFound(connected, address);
    }
    void dropData(const std::string& name)
    {
        dlg().data = name;
        dlg().receiver->onDataFileChanged();
    }
};

std::string fileOf(const boost::shared_ptr<DataHandler>& h)
{
    auto file = boost::dynamic_pointer_cast<PDHFile>(h);
    return file ? file->getFilename() : "<none>";
}

}  // namespace

using testsupport::raises;

TEST(EyeMock, ResetAndTestAnswerFalseAtOnce)
{
    Mock m;
    m.device.resetDevice();
    m.device.testDevice();
    EXPECT_EQ(m.events->events, std::vector<std::string>({"reset 0", "tested 0"}));
    EXPECT_FALSE(m.device.isActionOngoing());
    EXPECT_TRUE(m.device.isInitialized());

    // A find runs until the dialog answers; meanwhile the others are refused.
    testsupport::LogCapture log("EyeMock");
    m.device.findDevice();
    m.device.resetDevice();
    m.device.testDevice();
    m.device.findDevice();
    EXPECT_EQ(m.dlg().finds, 1);
    EXPECT_EQ(m.events->events.size(), 2u);
    EXPECT_TRUE(log.has(30000, "EyeMock::resetDevice while action on Going Test is 0 reset is 0 find is 1"));
    EXPECT_TRUE(log.has(30000, "EyeMock::testDevice while action on Going Test is 0 reset is 0 find is 1"));
    EXPECT_TRUE(log.has(30000, "EyeMock::findDevice while action on Going Test is 0 reset is 0 find is 1"));
    m.dlg().receiver->notifyDeviceFound(true, 3);
    EXPECT_FALSE(m.device.isActionOngoing());
}

TEST(EyeMock, FindStatusFollowsThePhysicalAddress)
{
    Mock m;
    m.device.createHandledHdw();
    m.dropData(m.files.bvi);
    struct Step {
        const char* what;
        bool connected;
        int address;
        bool dropFirst;
        int status;
        const char* event;
    };
    const std::vector<Step> steps = {
        {"first", true, 7, false, 4, "found 1"},
        {"same address", true, 7, false, 0, "found 1"},
        {"other address", true, 9, false, 4, "found 1"},
        {"not connected", false, 9, false, 0, "found 0"},
        {"same again", true, 9, false, 0, "found 1"},
        {"after a data file change", true, 9, true, 4, "found 1"},
        {"-1 after a data file change", true, -1, true, 0, "found 1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.dropFirst) m.dropData(m.files.bvi);
        m.events->events.clear();
        m.find(s.connected, s.address);
        EXPECT_EQ(m.device.getError(), s.status);
        EXPECT_EQ(m.events->events, std::vector<std::string>({s.event}));
        EXPECT_FALSE(m.device.isFindOngoing());
    }
    // An answer of no sensor leaves the status and the address.
    m.find(true, 12);
    m.dlg().receiver->notifyDeviceFound(false, 13);
    EXPECT_EQ(m.device.getError(), 4);
    m.find(true, 12);
    EXPECT_EQ(m.device.getError(), 0);
}

TEST(EyeMock, RefusalsWithoutReceiverOrDialog)
{
    ScriptedEyeMock device;
    EXPECT_FALSE(device.isDeviceAvailable());
    EXPECT_TRUE(raises([&] { device.initDevice(); },
                       "EyeMock::initDevice() failed as callback is not initialized"));
    // A find without a dialog leaves no action marked.
    EXPECT_TRUE(raises([&] { device.findDevice(); },
                       "EyeMock::initDevice() failed as Simulation Dlg not available"));
    EXPECT_FALSE(device.isActionOngoing());
    auto events = boost::make_shared<testsupport::DeviceEvents>();
    device.setCB(events);
    device.resetDevice();
    EXPECT_EQ(events->events, std::vector<std::string>({"reset 0"}));
    device.initDevice();
    EXPECT_TRUE(device.isDeviceAvailable());
    device.dialog->connected = false;
    EXPECT_FALSE(device.isDeviceAvailable());
    device.findDevice();
    EXPECT_EQ(device.dialog->finds, 1);
    device.dialog->receiver->onNotifyDisconnected();
    EXPECT_EQ(events->events.back(), "error");
}

TEST(EyeMock, DataFileKinds)
{
    Mock m;
    m.dlg().data = m.files.ic1;
    m.device.createHandledHdw();
    auto stereo = boost::dynamic_pointer_cast<talvik::StereoSensorDataV2Coder>(m.device.getSensorDataCoder());
    ASSERT_TRUE(stereo);
    EXPECT_FALSE(m.device.isSingleFileForm());
    EXPECT_EQ(fileOf(m.device.getDataHandler()), m.files.ic0);
    EXPECT_EQ(fileOf(m.device.getSecondDataFile()), m.files.ic1);
    EXPECT_TRUE(boost::dynamic_pointer_cast<PDHFile>(m.device.getDataHandler())->isFileBinary());

    m.dropData(m.files.ic0);
    EXPECT_EQ(fileOf(m.device.getDataHandler()), m.files.ic0);
    EXPECT_EQ(fileOf(m.device.getSecondDataFile()), m.files.ic1);
    EXPECT_NE(m.device.getSensorDataCoder(), stereo);  // rebuilt

    const auto coder = m.device.getSensorDataCoder();
    const auto file = m.device.getDataHandler();
    testsupport::LogCapture log("EyeMock");
    m.dropData(m.dir / "other.txt");
    EXPECT_TRUE(log.has(40000, "Incorrect file extension " + (m.dir / "other.txt")));
    EXPECT_EQ(m.device.getSensorDataCoder(), coder);
    EXPECT_EQ(m.device.getDataHandler(), file);

    m.dropData(m.files.bvi);
    EXPECT_TRUE(m.device.isSingleFileForm());
    EXPECT_TRUE(boost::dynamic_pointer_cast<SensorDataSimuCoder>(m.device.getSensorDataCoder()));
    EXPECT_EQ(fileOf(m.device.getDataHandler()), m.files.bvi);
    EXPECT_FALSE(m.device.getSecondDataFile());
}

// The hardware is created before the operator drops a data file: no coder
// yet and no error; the first drop builds it.
TEST(EyeMock, NoDataFileYetIsNoError)
{
    Mock m;
    testsupport::LogCapture log("EyeMock");
    m.device.createHandledHdw();
    EXPECT_EQ(log.messages(40000), std::vector<std::string>{});
    EXPECT_FALSE(m.device.getSensorDataCoder());
    m.dropData(m.files.bvi);
    EXPECT_TRUE(boost::dynamic_pointer_cast<SensorDataSimuCoder>(m.device.getSensorDataCoder()));
    EXPECT_EQ(fileOf(m.device.getDataHandler()), m.files.bvi);
}

TEST(EyeMock, BothFileFormsReadTheHead)
{
    for (bool single : {true, false}) {
        SCOPED_TRACE(single ? "bvi" : "ic0/ic1");
        Mock m;
        m.dlg().data = single ? m.files.bvi : m.files.ic0;
        m.device.createHandledHdw();
        auto results = boost::make_shared<CoderResults>();
        m.device.getSensorDataCoder()->setCB(results);
        m.device.readAll();
        ASSERT_EQ(results->events, std::vector<std::string>({"red 1"}));
        const SensorDataCoder& coder = *m.device.getSensorDataCoder();
        const CamData cams[2] = {coder.getCameraData(CamIdx0), coder.getCameraData(CamIdx1)};
        const CamData expected[2] = {simhead::cameraData(0), simhead::cameraData(1)};
        EXPECT_TRUE(simhead::sameRecords(coder.getSensorDescription(), cams, simhead::description(), expected));

        // A new data file keeps the receiver and tells it of the change.
        m.dropData(m.files.bvi);
        EXPECT_EQ(m.device.getSensorDataCoder()->getCB(), results);
        EXPECT_EQ(results->events.back(), "error");
    }
}

TEST(EyeMock, TemperatureFileRestartsTheReplay)
{
    Mock m;
    const std::string csv = m.dir / "temps.csv";
    testsupport::writeFile(csv, "h\nx;0;0;20.0;\nx;1;0;21.0;\n");
    m.dlg().temp = csv;
    m.dlg().data = m.files.bvi;  // the replay comes with the data files
    auto reads = boost::make_shared<ReplayReads>();
    m.device.createHandledHdw();
    ASSERT_TRUE(m.device.getMyTemperatureGrabber());
    EXPECT_EQ(m.device.getTemperatureGrabber(), m.device.getMyTemperatureGrabber());
    EXPECT_EQ(m.device.getMyTemperatureGrabber()->getFile(), csv);
    m.device.getTemperatureGrabber()->setCB(reads);

    testsupport::writeFile(csv, "h\nx;0;0;25.0;\nx;1;0;26.0;\n");
    m.dlg().receiver->onTempFileChanged();
    EXPECT_EQ(reads->reads, std::vector<bool>({false}));
    m.device.getTemperatureGrabber()->startGrab(100);
    win::pumpMessages();
    EXPECT_EQ(m.device.getTemperatureGrabber()->getTemperature(0), 25.0);

    // A rebuild makes a new replay that keeps the receiver.
    m.dropData(m.files.bvi);
    EXPECT_NE(m.device.getMyTemperatureGrabber()->getFile(), csv);
    EXPECT_EQ(m.device.getTemperatureGrabber()->getCB(), reads);
    m.device.clearHdw();
    EXPECT_FALSE(m.device.getMyTemperatureGrabber());
    EXPECT_FALSE(m.device.getDataHandler());
}

TEST(EyeMock, RealDialogAnswersTheFindAndTakesDrops)
{
    timekeep::ManualClock clock;
    testsupport::TempDir dir;
    const simhead::Files files = simhead::writeFiles(dir.path.string());
    auto events = boost::make_shared<testsupport::DeviceEvents>();
    EyeMock device;
    device.setCB(events);
    device.handleData(true);
    device.initDevice();
    const HWND dialog = FindWindow(nullptr, "Sensor Simulator");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_FALSE(device.isDeviceAvailable());
    device.createHandledHdw();

    SendDlgItemMessage(dialog, 8100, BM_SETCHECK, BST_CHECKED, 0);
    SetDlgItemText(dialog, 8015, "21");
    device.findDevice();
    clock.advance(1000);
    testsupport::settleGui();
    EXPECT_EQ(events->events, std::vector<std::string>({"found 1"}));
    EXPECT_EQ(device.getError(), 4);
    EXPECT_TRUE(device.isDeviceAvailable());

    ASSERT_TRUE(mfc::dropFiles(dialog, {files.ic1}));
    testsupport::settleGui();
    EXPECT_EQ(fileOf(device.getDataHandler()), files.ic0);
    testsupport::saveScreenshot(testsupport::grabWindow(dialog), "EyeMock-dialog");
}
