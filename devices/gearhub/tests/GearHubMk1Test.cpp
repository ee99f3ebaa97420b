// The default factory's first-generation sensor in every role, on the
// base-unit simulator ("COM1") with two simulated A102f cameras on the BCAM
// stand-in: the device manager finds it, reads its stored data, checks it.

#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <string>
#include <vector>

#include "acquisition/grabmaster/GrabMaster.h"
#include "cameras/IEEE1394VideoServer.h"
#include "devices/eyemk1/SMk1Devices.h"
#include "devices/gearhub/GearHub.h"
#include "testing/GearHubFakes.h"
#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/BaseUnitSim.h"
#include "platform/win/Window.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/tests/BaseUnitImages.h"
#include "serial/CmdSerializer.h"
#include "serial/OEBaseServer.h"
#include "serial/SerialComManager.h"
#include "testing/BcamTestSupport.h"
#include "testing/SimulatedHeadData.h"
#include "testing/TestSupport.h"

namespace {

using ghtest::Journal;

const char* const kCamUid[2] = {"0030530000000011", "0030530000000012"};

std::string describe(const basesim::HostCommand& f)
{
    if (f.layout == 'B') return (f.read ? "read " : "write ") + std::to_string(f.memoryAddress);
    return "op " + std::to_string(f.op);
}

bool settled()
{
    return win::pumpMessagesUntil([] {
        return CmdSerializer::getInstance().queueSize() == 0 &&
               CmdSerializer::getInstance().isReadyToSend();
    });
}

// The stored data of the unit: the record of a version-5 unit naming the
// two simulated cameras (pairs 00 30 53 00 00 00 00 1n of their paths read
// as the camera reads them: low 0x1n000000, high 0x00005330), with a
// region of interest they have.
baseunit::Model storedModel()
{
    baseunit::Model m;
    m.desc.setCamGuid(CamIdx0, SensorDesc::GuidPair(0x11000000, 0x00005330));
    m.desc.setCamGuid(CamIdx1, SensorDesc::GuidPair(0x12000000, 0x00005330));
    for (CamData& cam : m.cam) {
        VideoCamCfg v = cam.getVideoCfg();
        v.setROIXStart(0);
        v.setROIYStart(0);
        v.setROIWidth(64);
        v.setROIHeight(48);
        v.setPacketSizeSingle(512);
        v.setPacketSizeDual(512);
        cam.setVideoCfg(v);
    }
    m.desc.setLastUserAccess(m.desc.getUserTxDate());  // a version-5 record reads it so
    return m;
}

struct Mk1Hub {
    testsupport::SimulatedBcamBus cameras;  // the process clock
    basesim::BaseUnitSim sim{"COM1"};
    const baseunit::Model model;
    GearHub hub;
    boost::shared_ptr<ghtest::Receiver> heard{new ghtest::Receiver};

    explicit Mk1Hub(const baseunit::Model& record = storedModel()) : model(record)
    {
        for (int n = 2; n <= 16; ++n)
            portlib::setPortPath("COM" + std::to_string(n), "/nonexistent/gearhub-com");
        for (const char* uid : kCamUid) cameras.add(testsupport::smallBcamDevice(uid));
        std::vector<std::uint8_t> stored = baseunit::baseUnitBlock(model, 5);
        stored.resize(1600, 0);
        sim.setStoredData(0, stored);
        sim.setMemoryWord(1, 0, 0, 5);  // physical address
        hub.setSensorDataType(SDTMk1);
        hub.setSensorTempType(SDTMk1);
        hub.setSensorTrigType(SDTMk1);
        hub.setVideoType(VDTBcam, SDTMk1);
        hub.setProbeDataType(PDTNone);
        hub.setProbeUIType(PDTNone);
        hub.setMk1Params(1, 0);
        hub.setCB(heard);
    }
    ~Mk1Hub()
    {
        hub.clearHdw();
        if (isVideoServerAllocated()) destroyVideoServer();
        std::list<unsigned char> all;
        oeBaseServer().getListBases(all);
        for (unsigned char a : all) oeBaseServer().destroyBase(a);
        CSerialComManager::getInstance().KillReceptionHandler();
        CSerialComManager::getInstance().ClosePort();
        try {
            oeBaseServer().reset("COM9");  // leaves the link closed
        } catch (const std::exception&) {
        }
    }
    v1::SMk1Devices& sensor() { return dynamic_cast<v1::SMk1Devices&>(*hub.getSensorDevice()); }
    std::vector<std::string> framesFrom(std::size_t from) const
    {
        std::vector<std::string> out;
        const auto all = sim.frames();
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(describe(all[i]));
        return out;
    }
    bool heardAll(std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return heard->events.size() >= n && settled(); });
    }
};

const std::vector<std::string> kFindFrames = {
    "op 65520", "read 0",                                 // reset, physical address
    "read 16",  "read 2", "read 6", "read 48", "read 50",  // status
    "op 6",     "op 5",                                   // master
    "read 128"};                                          // version record

}  // namespace

TEST(GearHubMk1, FindsReadsAndChecksTheFirstGenerationSensor)
{
    Mk1Hub h;
    h.hub.createHdw();
    v1::SMk1Devices& sensor = h.sensor();
    EXPECT_TRUE(sensor.isInitialized());
    EXPECT_TRUE(oeBaseServer().isSerialPortInitialized());
    EXPECT_TRUE(oeBaseServer().baseExists(0));
    sensor.findDevice();  // the find is ongoing: nothing more is sent
    ASSERT_TRUE(h.heardAll(3));
    const std::vector<std::string> frames = h.framesFrom(0);
    ASSERT_GE(frames.size(), kFindFrames.size());
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + kFindFrames.size()),
              kFindFrames);
    // The trigger's width came with the status (word 48); then the record is
    // read and the base starts the triggered streaming.
    EXPECT_EQ(std::vector<std::string>(frames.begin() + kFindFrames.size(), frames.end()),
              (std::vector<std::string>{"read 128", "read 130", "read 640", "read 1150", "op 3",
                                        "op 4"}));
    EXPECT_TRUE(sensor.isCheckArmed());
    EXPECT_EQ(sensor.getError(), 0);
    EXPECT_TRUE(sensor.isDeviceAvailable());

    // The stored data reads back as written; the acquisition starts.
    ASSERT_TRUE(h.hub.isSensorDataKnown());
    const boost::shared_ptr<SensorDataCoder> coder = h.hub.getSDC();
    ASSERT_TRUE(coder);
    EXPECT_EQ(coder, sensor.getSensorDataCoder());
    const CamData read[2] = {coder->getCameraData(CamIdx0), coder->getCameraData(CamIdx1)};
    // The residual meshes come from files, none here: the record has none.
    CamData want[2] = {h.model.cam[0], h.model.cam[1]};
    for (CamData& c : want) {
        c.setResidualMeshU(boost::shared_ptr<rc::RegularMesh>());
        c.setResidualMeshV(boost::shared_ptr<rc::RegularMesh>());
    }
    EXPECT_TRUE(simhead::sameRecords(h.model.desc, want, coder->getSensorDescription(), read));
    EXPECT_EQ(h.heard->events, (Journal{"sensorFound", "videoReady", "dataKnown 1"}));
    ASSERT_TRUE(h.hub.getVideoGrabber());
    EXPECT_TRUE(h.hub.getVideoGrabber()->getDefaultStreamingParams().isSensorIntrinsicTrigSignalUsed());

    // Results of no command of the device are logged.
    testsupport::LogCapture log("EyeMk1");
    sensor.onCmdSuccessful(2, static_cast<osc::BaseDataType>(0));
    EXPECT_TRUE(
        log.has(log4cplus::ERROR_LOG_LEVEL, "SMk1Devices::onCmdSuccessful : message not handled2"));
}

TEST(GearHubMk1, AnotherUnitAnsweringIsFoundButNotAvailable)
{
    Mk1Hub h;
    h.hub.createHdw();
    ASSERT_TRUE(h.heardAll(3));
    h.heard->events.clear();
    int status = -1;
    bool available = true;
    h.heard->onSensorSeen = [&](const std::string&) {
        status = h.sensor().getError();
        available = h.sensor().isDeviceAvailable();
    };
    h.sim.setMemoryWord(1, 0, 0, 3);
    const std::size_t before = h.sim.frames().size();
    h.sensor().findDevice();
    ASSERT_TRUE(h.heardAll(3));
    EXPECT_EQ(h.heard->events.front(), "sensorFound");
    EXPECT_EQ(status, 4);
    EXPECT_FALSE(available);
    // The manager reads the other unit's record, which answers.
    const std::vector<std::string> frames = h.framesFrom(before);
    ASSERT_GE(frames.size(), kFindFrames.size() + 3);
    EXPECT_EQ(std::vector<std::string>(frames.begin() + kFindFrames.size(),
                                       frames.begin() + kFindFrames.size() + 3),
              (std::vector<std::string>{"read 130", "read 640", "read 1150"}));
}

TEST(GearHubMk1, FailedMinuteCheckStopsTheChecksUntilAFind)
{
    Mk1Hub h;
    h.hub.createHdw();
    ASSERT_TRUE(h.heardAll(3));
    v1::SMk1Devices& sensor = h.sensor();
    std::size_t before = h.sim.frames().size();
    h.cameras.advance(60000.0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(h.framesFrom(before), (std::vector<std::string>{"read 0"}));

    // The check goes unanswered: each try times out on the clock.
    h.heard->events.clear();
    int status = -1;
    h.heard->onSensorSeen = [&](const std::string& what) {
        if (what == "sensorFailed") status = sensor.getError();
    };
    h.sim.dropFrames(4);
    h.cameras.advance(60000.0);
    // The cameras get no trigger from the simulator: the video fails on its
    // own time-out meanwhile, which is not looked at here.
    const auto sensorFailed = [&] {
        return std::count(h.heard->events.begin(), h.heard->events.end(), "sensorFailed") > 0;
    };
    for (int tick = 0; tick < 200 && !sensorFailed(); ++tick) {
        win::pumpMessagesUntil(sensorFailed, std::chrono::milliseconds(20));
        h.cameras.advance(100.0);
    }
    ASSERT_TRUE(sensorFailed());
    EXPECT_EQ(status, 5);
    EXPECT_FALSE(sensor.isCheckArmed());
    // The manager tests the unit, which answers; no check follows.
    ASSERT_TRUE(settled());
    EXPECT_EQ(sensor.getError(), 0);
    before = h.sim.frames().size();
    h.cameras.advance(180000.0);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(h.framesFrom(before).empty());
    EXPECT_FALSE(sensor.isCheckArmed());

    // A successful find arms it again.
    sensor.findDevice();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sensor.isCheckArmed());
}

// Stored camera identifiers of other cameras: each video error is recovered
// one second later on the process clock, counted, and the status says why;
// the thread is not kept recovering meanwhile.
TEST(GearHubMk1, OtherCamerasThanTheStoredOnesAreRetriedEverySecond)
{
    baseunit::Model other = storedModel();
    other.desc.setCamGuid(CamIdx0, SensorDesc::GuidPair(0x21000000, 0x00005330));
    other.desc.setCamGuid(CamIdx1, SensorDesc::GuidPair(0x22000000, 0x00005330));
    Mk1Hub h(other);
    testsupport::LogCapture log("GearHub");
    const auto searches = [&] {
        return static_cast<unsigned>(log.count("onSensorDeviceError type 0 video 1"));
    };
    const auto failed = [&] {
        return std::count(h.heard->events.begin(), h.heard->events.end(), "videoFailed") > 0;
    };
    h.hub.createHdw();
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return failed() && settled(); }));
    EXPECT_EQ(searches(), 1u);
    // Without the clock moving, no new recovery follows.
    const auto another = [&] { return searches() >= 2; };
    EXPECT_FALSE(win::pumpMessagesUntil(another, std::chrono::milliseconds(200)));
    EXPECT_EQ(h.hub.getVideoRetries(), 1u);
    EXPECT_NE(h.hub.getVideoStatus().find("do not match the sensor description"),
              std::string::npos)
        << h.hub.getVideoStatus();
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, h.hub.getVideoStatus()));
    h.cameras.advance(999.0);
    EXPECT_FALSE(win::pumpMessagesUntil(another, std::chrono::milliseconds(50)));
    for (unsigned n = 2; n <= 4; ++n) {
        h.cameras.advance(n == 2 ? 1.0 : 1000.0);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return searches() >= n; }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(searches(), n);
        EXPECT_EQ(h.hub.getVideoRetries(), n);
    }
    EXPECT_FALSE(h.hub.isVideoOk());
}
