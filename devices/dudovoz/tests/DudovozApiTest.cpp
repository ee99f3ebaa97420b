#include "devices/dudovoz/dudovoz.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/dudovoz/tests/ApiTestSupport.h"
#include "devices/dudovoz/tests/LinkTestSupport.h"
#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/dongle/DongleSim.h"
#include "platform/timekeep/Clock.h"
#include "testing/DongleTestSupport.h"
#include "testing/TestSupport.h"

using apitest::Call;
using apitest::portName;
using apitest::Recorder;
using donglesim::DongleSim;

namespace {

constexpr std::uint32_t kApiProbe = 0x1234;
constexpr std::uint32_t kApiDongle = 0x0001;

std::string libraryPath()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&getLibVersion), &info);
    return info.dli_fname ? info.dli_fname : "";
}

using testsupport::bindMissingPorts;
using testsupport::unbindPorts;

class ApiTest : public ::testing::Test {
protected:
    ApiTest()
    {
        bindMissingPorts();
        sim.reset(new DongleSim("COM5"));
        probe = sim->addProbe(kApiProbe);
    }
    ~ApiTest() override
    {
        listenAll();
        closePort();
        StopLog();
        setProbeConnectionRequestTimeout(60);
        Recorder::instance().clear();
        sim.reset();
        unbindPorts();
    }
    void SetUp() override
    {
        Recorder::instance().clear();
        apitest::registerCallbacks();
    }

    // The port in use and the probes discovered.
    void openWireless()
    {
        ASSERT_EQ(DE_Success, usePort(portName("COM5")));
        std::uint32_t ids[8];
        std::uint32_t count = 0;
        ASSERT_EQ(DE_Success, getAvailableNodesColl(ids, 8, &count));
        ASSERT_LE(2u, count);
    }
    // Waits until the callbacks seen so far have returned and released the
    // lock (others get 1 meanwhile and retry).
    static void settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool used = false;
        while (isPortUsed(&used) == DE_Busy && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    // The callbacks of `count` calls in all have run and returned.
    static bool callbacks(std::size_t count)
    {
        const bool came = Recorder::instance().waitFor(count);
        settle();
        return came;
    }
    std::vector<donglesim::Message> received() { return sim->messages(probe); }

    std::unique_ptr<DongleSim> sim;
    std::size_t probe = 0;
};

}  // namespace

// The library exports exactly its 62 functions, found by dlopen too.
TEST(DudovozExportsTest, ExactlyTheApi)
{
    const std::set<std::string> api = {"getLibVersion",
                                       "scanPorts",
                                       "usePort",
                                       "closePort",
                                       "isPortUsed",
                                       "getUsedPort",
                                       "isDonglePlugged",
                                       "getDongleId",
                                       "resetDongle",
                                       "isConnectionWireless",
                                       "getDongleHdwVer",
                                       "getDongleStats",
                                       "getAvailableNodesColl",
                                       "startRequestProbeConnection",
                                       "isRequestingProbeConnection",
                                       "setProbeConnectionRequestTimeout",
                                       "getProbeConnectionRequestTimeout",
                                       "listenOnly",
                                       "listenAll",
                                       "isListeningAll",
                                       "getNodeType",
                                       "isNodeAvailable",
                                       "readMemory",
                                       "writeMemory",
                                       "getBatteryStatus",
                                       "getButtonStatus",
                                       "getButtonsStatus",
                                       "shutDown",
                                       "buzz",
                                       "buzz_",
                                       "stopBuzz",
                                       "isBuzzFrequencyValid",
                                       "isBuzzIntensityValid",
                                       "isBuzzDurationValid",
                                       "getBuzzFrequencyRange",
                                       "getBuzzIntensityRange",
                                       "getBuzzDurationRange",
                                       "isBuzzerEnabled",
                                       "enableBuzzer",
                                       "setLowBatteryBuzzPrms",
                                       "getLowBatteryBuzzPrms",
                                       "setTimeToShutDown",
                                       "getTimeToShutDown",
                                       "setTimeFromNotificationToShutDown",
                                       "getTimeFromNotificationToShutDown",
                                       "setClickDelay",
                                       "getClickDelay",
                                       "setProbeId",
                                       "getProbeFmwVer",
                                       "getProbeHdwVer",
                                       "getProbeStats",
                                       "setCB_onDongleConnected",
                                       "setCB_onDongleDisconnected",
                                       "setCB_onProbeConnected",
                                       "setCB_onProbeConnectionTimeOut",
                                       "setCB_onButton",
                                       "setCB_onLowBattery",
                                       "setCB_onProbeNotificationToShutDown",
                                       "setCB_onProbeShutDown",
                                       "setCB_onProbeWakeUp",
                                       "StartLog",
                                       "StopLog"};
    ASSERT_EQ(62u, api.size());
    const std::string path = libraryPath();
    ASSERT_FALSE(path.empty());
    FILE* nm = ::popen(("nm -D --defined-only " + path).c_str(), "r");
    ASSERT_NE(nullptr, nm);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        std::istringstream in(line);
        std::string address, type, name;
        if (in >> address >> type >> name) exported.insert(name);
    }
    ::pclose(nm);
    EXPECT_EQ(api, exported);

    void* handle = ::dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(nullptr, handle);
    auto version = reinterpret_cast<unsigned (*)()>(::dlsym(handle, "getLibVersion"));
    ASSERT_NE(nullptr, version);
    EXPECT_EQ(0x0101000Au, version());
    auto plugged = reinterpret_cast<ErrorCode (*)()>(::dlsym(handle, "isDonglePlugged"));
    ASSERT_NE(nullptr, plugged);
    EXPECT_EQ(DE_NotAvailable, plugged());
    for (const std::string& name : api) EXPECT_NE(nullptr, ::dlsym(handle, name.c_str())) << name;
    ::dlclose(handle);
}

// scanPorts opens the one port with a dongle; with two it opens none; with
// none it says so. The pauses between open attempts pass on a manual clock.
TEST_F(ApiTest, ScanPortsFindsOneDongle)
{
    timekeep::ManualClock clock(0.0);
    {
        testsupport::ClockPump pump(50.0);
        EXPECT_EQ(DE_Success, scanPorts());
    }
    unsigned char name[64] = {};
    ASSERT_EQ(DE_Success, getUsedPort(name));
    EXPECT_STREQ("COM5", reinterpret_cast<char*>(name));
    EXPECT_DOUBLE_EQ(30 * 250.0, clock.nowMs()) << "five pauses of 50 ms for each missing port";
    std::uint32_t id = 0;
    EXPECT_EQ(DE_Success, getDongleId(&id));
    EXPECT_EQ(kApiDongle, id);

    DongleSim second("COM17");
    {
        testsupport::ClockPump pump(50.0);
        EXPECT_EQ(DE_SeveralPortsFound, scanPorts());
    }
    bool used = true;
    EXPECT_EQ(DE_Success, isPortUsed(&used));
    EXPECT_FALSE(used);
}

TEST_F(ApiTest, ScanPortsWithoutDongle)
{
    sim.reset();
    bindMissingPorts();
    timekeep::ManualClock clock(0.0);
    testsupport::ClockPump pump(50.0);
    EXPECT_EQ(DE_NoPortFound, scanPorts());
}

// Port names of at most 7 characters; a longer or null one is refused with
// 19 and the port in use stays.
TEST_F(ApiTest, UsePortNames)
{
    EXPECT_EQ(DE_NoPort, closePort());
    unsigned char name[64] = {'x'};
    EXPECT_EQ(DE_NoPort, getUsedPort(name));
    EXPECT_EQ('x', name[0]);
    EXPECT_EQ(DE_PortNotOpened, usePort(portName("COM12345")));
    EXPECT_EQ(DE_PortNotOpened, usePort(nullptr));
    EXPECT_EQ(DE_PortNotOpened, usePort(portName("")));
    ASSERT_EQ(DE_Success, usePort(portName("COM5")));
    EXPECT_EQ(DE_NotAvailable, isDonglePlugged());
    EXPECT_EQ(DE_PortNotOpened, usePort(portName("COM5xxxx")));
    ASSERT_EQ(DE_Success, getUsedPort(name));
    EXPECT_STREQ("COM5", reinterpret_cast<char*>(name));
    bool wireless = false;
    EXPECT_EQ(DE_Success, isConnectionWireless(&wireless));
    EXPECT_TRUE(wireless);
    EXPECT_EQ(DE_Failure, isConnectionWireless(nullptr));
    std::uint32_t version = 0;
    EXPECT_EQ(DE_Success, getDongleHdwVer(&version));
    EXPECT_EQ(0x174210A5u, version);
    EXPECT_EQ(DE_Success, resetDongle());
    EXPECT_EQ(DE_Success, closePort());
    EXPECT_EQ(DE_NoPort, closePort());
}

// On a cable: the functions of the dongle give 16, its statistics 22.
TEST_F(ApiTest, WiredConnection)
{
    DongleSim cable("COM6", DongleSim::Mode::Cable);
    timekeep::ManualClock clock(0.0);
    testsupport::Async<ErrorCode> opening([] { return usePort(portName("COM6")); });
    testsupport::awaitClockDeadline(300.0);
    clock.advance(300.0);
    ASSERT_EQ(DE_Success, opening.get());
    bool wireless = true;
    EXPECT_EQ(DE_Success, isConnectionWireless(&wireless));
    EXPECT_FALSE(wireless);
    std::uint32_t value = 0;
    DongleStats stats;
    EXPECT_EQ(DE_NotWired, getDongleId(&value));
    EXPECT_EQ(DE_NotWired, resetDongle());
    EXPECT_EQ(DE_NotWired, shutDown(0x2A));
    EXPECT_EQ(DE_NotWired, startRequestProbeConnection(nullptr));
    EXPECT_EQ(DE_NotWired, getDongleHdwVer(&value));
    EXPECT_EQ(DE_Failure, getDongleStats(&stats));
    std::uint32_t ids[2] = {};
    std::uint32_t count = 0;
    ASSERT_EQ(DE_Success, getAvailableNodesColl(ids, 2, &count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(0x2Au, ids[0]);
    ButtonsStatus status;
    donglesim::ProbeState p = cable.probe(0);
    p.buttonBits = 4;
    cable.setProbe(0, p);
    ASSERT_EQ(DE_Success, getButtonsStatus(0x2A, &status));
    EXPECT_EQ((std::vector<std::uint32_t>{1, 1, 0}),
              std::vector<std::uint32_t>(status.button, status.button + 3));
}

// Memory in blocks of 12 bytes; the range checked against the memory size
// without wrap-around.
TEST_F(ApiTest, ReadAndWriteMemory)
{
    donglesim::ProbeState p = sim->probe(probe);
    for (std::size_t i = 0; i < p.memory.size(); ++i) p.memory[i] = std::uint8_t(255 - i);
    sim->setProbe(probe, p);
    openWireless();
    char buffer[30] = {};
    auto sent = [&] {
        std::vector<std::string> b;
        for (const auto& m : received()) b.push_back(m.letters() + " " + m.body());
        return b;
    };
    // The capabilities first, then nothing: the address is the memory size.
    EXPECT_EQ(DE_AddressOutOfMemory, readMemory(kApiProbe, 428, 1, buffer));
    EXPECT_EQ((std::vector<std::string>{"GC ", "GD "}), sent());
    ASSERT_EQ(DE_Success, readMemory(kApiProbe, 100, 30, buffer));
    EXPECT_EQ(donglesim::Bytes(p.memory.begin() + 100, p.memory.begin() + 130),
              donglesim::Bytes(buffer, buffer + 30));
    auto bodies = [&](std::size_t from) {
        std::vector<std::string> b;
        const auto m = received();
        for (std::size_t i = from; i < m.size(); ++i)
            b.push_back(m[i].letters() + " " + m[i].body());
        return b;
    };
    EXPECT_EQ((std::vector<std::string>{"GF 64,c", "GF 70,c", "GF 7c,6"}), bodies(2));

    std::size_t before = received().size();
    EXPECT_EQ(DE_RangeOutOfMemory, readMemory(kApiProbe, 420, 9, buffer));
    EXPECT_EQ(DE_RangeOutOfMemory, readMemory(kApiProbe, 10, 0xFFFFFFFFu, buffer)) << "no wrap";
    EXPECT_EQ(DE_Success, readMemory(kApiProbe, 427, 0, buffer));
    EXPECT_EQ(DE_Failure, readMemory(kApiProbe, 0, 1, nullptr));
    EXPECT_EQ(before, received().size()) << "capabilities kept: no exchange";

    const char data[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    ASSERT_EQ(DE_Success, writeMemory(kApiProbe, 0, 14, data));
    EXPECT_EQ((std::vector<std::string>{"SF 0,0102030405060708090A0B0C", "SF c,0D0E"}),
              bodies(before));
    EXPECT_EQ(14, sim->probe(probe).memory[13]);
    EXPECT_EQ(DE_UnknownNode, readMemory(0x4444, 0, 1, buffer));
    EXPECT_EQ(DE_NotAProbe, readMemory(kApiDongle, 0, 1, buffer));
}

// Buzzes within the probe's ranges; sequences of at most 3.
TEST_F(ApiTest, BuzzRanges)
{
    openWireless();
    const donglesim::ProbeState p = sim->probe(probe);
    BuzzPrms b = {1000, 50, std::uint16_t(p.capabilities[0] + 1)};
    EXPECT_EQ(DE_BuzzOutOfRange, buzz(kApiProbe, b));
    b.duration = std::uint16_t(p.capabilities[0]);
    ASSERT_EQ(DE_Success, buzz(kApiProbe, b));
    EXPECT_EQ("SZ:1,3e8,32,7d0", sim->probe(probe).buzzes.back());
    BuzzPrms four[4] = {b, b, b, b};
    BuzzSequence sequence = {four, 4};
    EXPECT_EQ(DE_TooManyBuzzes, buzz_(kApiProbe, &sequence));
    sequence.count = 2;
    four[1].intensity = 0;
    EXPECT_EQ(DE_BuzzOutOfRange, buzz_(kApiProbe, &sequence));
    four[1].intensity = 1;
    ASSERT_EQ(DE_Success, buzz_(kApiProbe, &sequence));
    EXPECT_EQ("BS:2,3e8,32,7d0,3e8,1,7d0", sim->probe(probe).buzzes.back());
    ASSERT_EQ(DE_Success, stopBuzz(kApiProbe));
    EXPECT_EQ("SZ:0,,,", sim->probe(probe).buzzes.back());

    bool valid = false;
    EXPECT_EQ(DE_Success, isBuzzFrequencyValid(kApiProbe, 4000, &valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(DE_Success, isBuzzFrequencyValid(kApiProbe, 99, &valid));
    EXPECT_FALSE(valid);
    unsigned short min = 0, max = 0, step = 0;
    EXPECT_EQ(DE_Success, getBuzzIntensityRange(kApiProbe, &min, &max, &step));
    EXPECT_EQ(1, min);
    EXPECT_EQ(100, max);
    EXPECT_EQ(1, step);
}

// The parameter functions send their "GP" and "SP" exchanges in order.
TEST_F(ApiTest, ParameterExchanges)
{
    BuzzPrms b = {0x320, 0x32, 0xC8};
    EXPECT_EQ(DE_BadThreshold, setLowBatteryBuzzPrms(kApiProbe, 101, &b, 60)) << "no port";
    timekeep::ManualClock clock(0.0);
    openWireless();
    struct Case {
        const char* name;
        std::function<ErrorCode()> call;
        std::vector<std::string> exchanges;
    };
    std::uint32_t value = 0;
    bool on = false;
    unsigned char threshold = 0;
    BuzzPrms got = {};
    unsigned short period = 0;
    const Case cases[] = {
        {"setLowBatteryBuzzPrms",
         [&] { return setLowBatteryBuzzPrms(kApiProbe, 25, &b, 60); },
         {"SP 8,19", "SP 0,320", "SP 1,32", "SP 2,c8", "SP 3,3c"}},
        {"getLowBatteryBuzzPrms",
         [&] { return getLowBatteryBuzzPrms(kApiProbe, &threshold, &got, &period); },
         {"GP 8", "GP 0", "GP 1", "GP 2", "GP 3"}},
        {"setTimeToShutDown", [&] { return setTimeToShutDown(kApiProbe, 0x1000); }, {"SP 7,1000"}},
        {"getTimeToShutDown", [&] { return getTimeToShutDown(kApiProbe, &value); }, {"GP 7"}},
        {"setTimeFromNotificationToShutDown",
         [&] { return setTimeFromNotificationToShutDown(kApiProbe, 9); },
         {"SP 6,9"}},
        {"getTimeFromNotificationToShutDown",
         [&] { return getTimeFromNotificationToShutDown(kApiProbe, &value); },
         {"GP 6"}},
        {"setClickDelay", [&] { return setClickDelay(kApiProbe, 300); }, {"SP 5,12c"}},
        {"getClickDelay", [&] { return getClickDelay(kApiProbe, &value); }, {"GP 5"}},
        {"enableBuzzer", [&] { return enableBuzzer(kApiProbe, false); }, {"SP 4,0"}},
        {"isBuzzerEnabled", [&] { return isBuzzerEnabled(kApiProbe, &on); }, {"GP 4"}},
        {"setProbeId", [&] { return setProbeId(kApiProbe, 0x77); }, {"SP 9,77"}},
        {"getProbeFmwVer", [&] { return getProbeFmwVer(kApiProbe, &value); }, {"GV "}},
    };
    for (const Case& c : cases) {
        const std::size_t before = received().size();
        EXPECT_EQ(DE_Success, c.call()) << c.name;
        std::vector<std::string> sent;
        const auto m = received();
        for (std::size_t i = before; i < m.size(); ++i)
            sent.push_back(m[i].letters() + " " + m[i].body());
        EXPECT_EQ(c.exchanges, sent) << c.name;
    }
    EXPECT_EQ(25, threshold);
    EXPECT_EQ(0xC8, got.duration);
    EXPECT_EQ(60, period);
    EXPECT_FALSE(on);
    EXPECT_EQ(0x10u, value);
    // The outputs stay as they were when an exchange fails.
    sim->dropAnswers(1);
    threshold = 99;
    const std::size_t asked = received().size() + 1;
    testsupport::Async<ErrorCode> failing(
        [&] { return getLowBatteryBuzzPrms(kApiProbe, &threshold, &got, &period); });
    ASSERT_TRUE(sim->waitForMessages(probe, asked));
    testsupport::awaitClockDeadline(2000.0);
    clock.advance(2000.0);
    EXPECT_EQ(DE_NoAnswer, failing.get());
    EXPECT_EQ(99, threshold);
}

// Probe events reach the callbacks on the event thread with their records:
// status 1 where the button's bit is clear.
TEST_F(ApiTest, EventsReachTheCallbacks)
{
    openWireless();
    sim->sendEvent(probe, "BP", {1, 2});
    sim->sendEvent(probe, "BC", {0, 0});
    sim->sendEvent(probe, "BR", {2, 0});
    sim->sendEvent(probe, "BP", {3, 0});  // no such button: nothing
    sim->sendEvent(probe, "WU", {5});
    sim->sendEvent(probe, "BL", {0x1E});
    sim->sendEvent(probe, "S1");
    sim->sendEvent(probe, "S2");
    ASSERT_TRUE(callbacks(7));
    const auto calls = Recorder::instance().calls();
    struct Expected {
        const char* name;
        std::vector<std::uint32_t> events, status;
        unsigned level;
    };
    const Expected expected[] = {
        {"onButton", {0, 2, 0}, {1, 0, 1}, 0},
        {"onButton", {1, 0, 0}, {1, 1, 1}, 0},
        {"onButton", {0, 0, 3}, {1, 1, 1}, 0},
        {"onProbeWakeUp", {0, 0, 0}, {0, 1, 0}, 0},
        {"onLowBattery", {0, 0, 0}, {0, 0, 0}, 30},
        {"onProbeNotificationToShutDown", {0, 0, 0}, {0, 0, 0}, 0},
        {"onProbeShutDown", {0, 0, 0}, {0, 0, 0}, 0},
    };
    ASSERT_EQ(7u, calls.size());
    for (std::size_t i = 0; i < 7; ++i) {
        const Call& c = calls[i];
        EXPECT_EQ(expected[i].name, c.name) << i;
        EXPECT_EQ(kApiProbe, c.id) << i;
        EXPECT_EQ(expected[i].level, c.level) << i;
        if (c.name == "onButton" || c.name == "onProbeWakeUp") {
            EXPECT_EQ(expected[i].events,
                      std::vector<std::uint32_t>(c.events.button, c.events.button + 3))
                << i;
            EXPECT_EQ(expected[i].status,
                      std::vector<std::uint32_t>(c.status.button, c.status.button + 3))
                << i;
        }
        EXPECT_EQ(calls[0].thread, c.thread) << "one event thread";
    }
    EXPECT_NE(win::GetCurrentThreadId(), calls[0].thread);
    // The shut-down left the probe asleep: unknown until its next event.
    NodeType type = NT_Dongle;
    EXPECT_EQ(DE_UnknownNode, getNodeType(kApiProbe, &type));
    bool available = true;
    EXPECT_EQ(DE_Success, isNodeAvailable(kApiProbe, &available));
    EXPECT_FALSE(available);
    // A callback turned off is skipped.
    setCB_onProbeWakeUp(nullptr);
    sim->sendEvent(probe, "WU", {0});
    sim->sendEvent(probe, "S1");
    ASSERT_TRUE(callbacks(8));
    EXPECT_EQ("onProbeNotificationToShutDown", Recorder::instance().calls()[7].name);
    EXPECT_EQ(DE_Success, getNodeType(kApiProbe, &type));
    EXPECT_EQ(NT_Probe, type);
    EXPECT_EQ(DE_Success, getNodeType(kApiDongle, &type));
    EXPECT_EQ(NT_Dongle, type);
}

// Listening to one probe: a second listenOnly gives 17, and the other
// probes' events are logged as ignored and not delivered.
TEST_F(ApiTest, ListenOnlyOneProbe)
{
    timekeep::ManualClock clock(5000.0);
    const std::size_t other = sim->addProbe(0x2222);
    openWireless();
    testsupport::TempDir dir;
    const std::string log = dir / "dongle.log";
    ASSERT_EQ(0, StartLog(log.c_str()));
    EXPECT_EQ(-1, StartLog(log.c_str()));
    ASSERT_EQ(DE_Success, listenOnly(kApiProbe));
    EXPECT_EQ(DE_ListeningToOne, listenOnly(0x2222));
    EXPECT_EQ(DE_NotAProbe, listenOnly(kApiDongle));
    bool all = true;
    std::uint32_t id = 0;
    ASSERT_EQ(DE_Success, isListeningAll(&all, &id));
    EXPECT_FALSE(all);
    EXPECT_EQ(kApiProbe, id);
    sim->sendEvent(other, "BP", {0, 1});
    sim->sendEvent(probe, "BC", {1, 0});
    ASSERT_TRUE(callbacks(1));
    clock.advance(1234.0);
    sim->sendEvent(probe, "S1");
    ASSERT_TRUE(callbacks(2));
    EXPECT_EQ(0, StopLog());
    EXPECT_EQ(-1, StopLog());
    const auto calls = Recorder::instance().calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(kApiProbe, calls[0].id);
    EXPECT_EQ(
        "api_RxEventTask(), time= 0.000: evt= 5\n...ignored!\n"
        "api_RxEventTask(), time= 0.000: evt= 7\nID= x1234: Button-Clicked\n"
        "api_RxEventTask(), time= 1.234: evt= 1\nID= x1234: Sleep1\n",
        testsupport::readFile(log));
    EXPECT_EQ(DE_Success, listenAll());
    EXPECT_EQ(DE_Success, listenOnly(0x2222));
    EXPECT_EQ(-2, StartLog((dir / "missing/x.log").c_str()));
}

// A connection request: a probe that registers is sent "SD" with the
// dongle's id and reported with the request's pointer; without one the
// request times out.
TEST_F(ApiTest, ConnectionRequests)
{
    timekeep::ManualClock clock(0.0);
    openWireless();
    int token = 0, other = 0;
    ASSERT_EQ(DE_Success, startRequestProbeConnection(&token));
    EXPECT_EQ(DE_RequestRunning, startRequestProbeConnection(&other));
    bool running = false;
    EXPECT_EQ(DE_Success, isRequestingProbeConnection(&running));
    EXPECT_TRUE(running);
    sim->sendEvent(probe, "RG");
    ASSERT_TRUE(callbacks(1));
    Call c = Recorder::instance().calls()[0];
    EXPECT_EQ("onProbeConnected", c.name);
    EXPECT_EQ(kApiProbe, c.id);
    EXPECT_EQ(&token, c.user);
    EXPECT_EQ(long(kApiDongle), sim->probe(probe).attachedTo);
    EXPECT_EQ("SD 1", received().back().letters() + " " + received().back().body());
    EXPECT_EQ(DE_Success, isRequestingProbeConnection(&running));
    EXPECT_FALSE(running);

    // Outside a request a registration does nothing.
    const std::size_t before = received().size();
    sim->sendEvent(probe, "RG");
    sim->sendEvent(probe, "S1");
    ASSERT_TRUE(callbacks(2));
    EXPECT_EQ(before, received().size());

    EXPECT_EQ(DE_Success, setProbeConnectionRequestTimeout(2));
    std::uint32_t seconds = 0;
    EXPECT_EQ(DE_Success, getProbeConnectionRequestTimeout(&seconds));
    EXPECT_EQ(2u, seconds);
    ASSERT_EQ(DE_Success, startRequestProbeConnection(&other));
    testsupport::awaitClockDeadline(2000.0);
    clock.advance(1999.0);
    EXPECT_FALSE(Recorder::instance().waitFor(3, 50));
    clock.advance(1.0);
    ASSERT_TRUE(callbacks(3));
    c = Recorder::instance().calls()[2];
    EXPECT_EQ("onProbeConnectionTimeOut", c.name);
    EXPECT_EQ(&other, c.user);
    EXPECT_EQ(DE_Success, isRequestingProbeConnection(&running));
    EXPECT_FALSE(running);
    // Closing the port ends a running request without calling back.
    ASSERT_EQ(DE_Success, startRequestProbeConnection(&token));
    EXPECT_EQ(DE_Success, closePort());
    EXPECT_EQ(3u, Recorder::instance().calls().size());
}

// An unplugged dongle: onDongleDisconnected once, then 21 from every
// function that checks it, until closePort.
TEST_F(ApiTest, UnpluggedDongle)
{
    openWireless();
    sim->hangUp();
    ASSERT_TRUE(callbacks(1));
    const Call c = Recorder::instance().calls()[0];
    EXPECT_EQ("onDongleDisconnected", c.name);
    EXPECT_EQ(kApiDongle, c.id);
    std::uint32_t id = 0;
    bool flag = false;
    NodeType type;
    unsigned short battery = 0;
    EXPECT_EQ(DE_DongleLost, getDongleId(&id));
    EXPECT_EQ(DE_DongleLost, isConnectionWireless(&flag));
    EXPECT_EQ(DE_DongleLost, getNodeType(kApiProbe, &type));
    EXPECT_EQ(DE_DongleLost, getBatteryStatus(kApiProbe, &battery));
    EXPECT_EQ(DE_DongleLost, listenAll());
    EXPECT_EQ(DE_NotAvailable, isDonglePlugged());
    EXPECT_EQ(DE_Success, isPortUsed(&flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(DE_Success, closePort());
    EXPECT_EQ(DE_NoPort, getDongleId(&id));
    EXPECT_EQ(1u, Recorder::instance().calls().size());
}

// Callbacks hold the lock: other threads get 1 meanwhile; a callback may
// call the API, but closePort gives it 1 and the event thread goes on.
TEST_F(ApiTest, CallbacksHoldTheLock)
{
    openWireless();
    std::promise<void> inCallback, release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<ErrorCode> inside;
    Recorder::instance().setHook([&](const Call& c) {
        if (c.name != "onButton") return;
        unsigned short battery = 0;
        inside.push_back(getBatteryStatus(kApiProbe, &battery));
        inside.push_back(closePort());
        inside.push_back(scanPorts());
        inCallback.set_value();
        released.wait_for(std::chrono::seconds(5));
    });
    sim->sendEvent(probe, "BP", {0, 1});
    ASSERT_EQ(std::future_status::ready, inCallback.get_future().wait_for(std::chrono::seconds(5)));
    unsigned short battery = 0;
    EXPECT_EQ(DE_Busy, getBatteryStatus(kApiProbe, &battery));
    EXPECT_EQ(DE_Busy, closePort());
    release.set_value();
    sim->sendEvent(probe, "S1");
    ASSERT_TRUE(callbacks(2));
    EXPECT_EQ((std::vector<ErrorCode>{DE_Success, DE_Busy, DE_Busy}), inside);
    EXPECT_EQ(DE_Success, getBatteryStatus(kApiProbe, &battery));
    EXPECT_EQ(80, battery);
}

// Statistics of a probe and of the radio link, zeroed when read.
TEST_F(ApiTest, Statistics)
{
    openWireless();
    sim->sendText(probe, "!ZZ00*00\r");  // a checksum error
    sim->sendEvent(probe, "S1");
    ASSERT_TRUE(callbacks(1));
    unsigned short battery = 0;
    ASSERT_EQ(DE_Success, getBatteryStatus(kApiProbe, &battery));
    ProbeStats s;
    ASSERT_EQ(DE_Success, getProbeStats(kApiProbe, &s));
    EXPECT_EQ(1u, s.checksumErrors);
    EXPECT_EQ(2u, s.messagesReceived);
    EXPECT_EQ(1u, s.messagesSent);
    ASSERT_EQ(DE_Success, getProbeStats(kApiProbe, &s));
    EXPECT_EQ(0u, s.messagesReceived);
    EXPECT_EQ(DE_NotAProbe, getProbeStats(kApiDongle, &s));
    EXPECT_EQ(DE_UnknownNode, getProbeStats(0x5555, &s));
    DongleStats d;
    ASSERT_EQ(DE_Success, getDongleStats(&d));
    EXPECT_EQ(1u, d.transmissionsAcknowledged);
    EXPECT_EQ(3u, d.packetsReceived);
    std::uint32_t ids[4];
    std::uint32_t count = 9;
    EXPECT_EQ(DE_TooManyNodes, getAvailableNodesColl(ids, 0, &count));
    EXPECT_EQ(DE_TooManyNodes, getAvailableNodesColl(ids, 1, &count));
    EXPECT_EQ(9u, count) << "unwritten on failure";
}
