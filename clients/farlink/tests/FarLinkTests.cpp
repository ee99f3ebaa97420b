// The remote-client library as its host sees it: loaded with dlopen on
// settings that point at a scripted peer.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <sstream>

#include "clients/farlink/FarLink.h"
#include "clients/measurelink/tests/MetroTestSupport.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "testing/ChildProcess.h"
#include "testing/OadiTestSupport.h"

using namespace metrotest;
using testsupport::LogCapture;
using testsupport::PacketValue;

namespace {

struct FarLinkApi {
    void* handle = nullptr;
#define FARLINK_FNS(X)                                                                     \
    X(initCallBackMeasure) X(initCallBackConnectionToServerOpened)                         \
    X(initCallBackCancelLastMeasure) X(initCallBackServerReady) X(initCallBackError)       \
    X(initCallBackProbeCalibrated) X(initCallBackMeasureSystemCalibrated)                  \
    X(initCallBackProbeActivated) X(initCallBackProbeVisible) X(openOmbrelServer)          \
    X(closeOmbrelServer) X(resetOmbrelServer) X(activateProbe) X(calibrateProbe)           \
    X(calibrateMeasureSystem) X(getErrorMessage)
#define FARLINK_MEMBER(name) decltype(&::name) name = nullptr;
    FARLINK_FNS(FARLINK_MEMBER)
#define FARLINK_LOOKUP(name) name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));
    explicit FarLinkApi(const char* path) : handle(::dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (handle) { FARLINK_FNS(FARLINK_LOOKUP) }
    }
};

std::atomic<int> g_serverReady{0};
void onServerReady() { ++g_serverReady; }

// One library per process: it reads its settings when it is loaded.
struct FarLinkSession : MetroFixture {
    static ScriptedPeer* peer;
    static FarLinkApi* api;

    static void SetUpTestSuite() { peer = new ScriptedPeer; }
    void SetUp() override
    {
        MetroFixture::SetUp();
        if (!api) {
            // The library reads its data folder after the load too: one for
            // the process.
            static testsupport::TempDir libraryData;
            data = libraryData / "data";
            boost::filesystem::create_directories(data + "/config");
            boost::filesystem::create_directories(data + "/log");
            writeDataPath(data);
            writeConfig("127.0.0.1", peer->port());
            // The library's start leaves the levels of "IMT2" alone.
            testsupport::writeFile(data + "/log/_level.log", "INFO IMT2#TRACE\n");
            api = new FarLinkApi(FARLINK_LIBRARY);
        }
        ASSERT_NE(api->handle, nullptr) << ::dlerror();
    }
};
ScriptedPeer* FarLinkSession::peer = nullptr;
FarLinkApi* FarLinkSession::api = nullptr;

}  // namespace

TEST(FarLinkLibrary, ExportsExactlyItsSixteenFunctions)
{
    testsupport::ChildProcess nm({"/usr/bin/nm", "-D", "--defined-only", FARLINK_LIBRARY});
    ASSERT_EQ(0, nm.waitExit());
    std::set<std::string> names;
    std::istringstream lines(nm.output());
    std::string line, address, type, name;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        if (fields >> address >> type >> name) names.insert(name);
    }
    EXPECT_EQ((std::set<std::string>{
                  "initCallBackMeasure", "initCallBackConnectionToServerOpened",
                  "initCallBackCancelLastMeasure", "initCallBackServerReady", "initCallBackError",
                  "initCallBackProbeCalibrated", "initCallBackMeasureSystemCalibrated",
                  "initCallBackProbeActivated", "initCallBackProbeVisible", "openOmbrelServer",
                  "closeOmbrelServer", "resetOmbrelServer", "activateProbe", "calibrateProbe",
                  "calibrateMeasureSystem", "getErrorMessage"}),
              names);
}

TEST_F(FarLinkSession, ErrorMessagesByCode)
{
    const char* const texts[] = {
        "IEEE1394 cameras connection error; check video cables and press ok",
        "RS232 connection error; check serial cable and press ok",
        "power supply rupture",
        "invalid serial port",
        "tcp-ip disconnection; check network cable and press ok",
        "invalid probe identifier",
        "TCP-IP address not found in .ini file",
        "local port identifier not found in .ini file"};
    for (unsigned code = 0; code < 8; ++code)
        EXPECT_STREQ(texts[code], api->getErrorMessage(code)) << code;
    for (unsigned code : {8u, 9u, 1000u, 0xFFFFFFFFu})
        EXPECT_STREQ("unknown error", api->getErrorMessage(code)) << code;
}

// Identification, the tip request, measured points and the close, with the
// records of every entry.
TEST_F(FarLinkSession, ASessionAsTheHostRunsIt)
{
    LogCapture records("IMT2");
    api->initCallBackServerReady(&onServerReady);
    api->initCallBackError(&onServerReady);
    api->initCallBackProbeCalibrated(&onServerReady);
    api->initCallBackMeasureSystemCalibrated(&onServerReady);
    api->initCallBackProbeActivated(&onServerReady);
    api->initCallBackProbeVisible(&onServerReady);
    api->initCallBackMeasure(&metrotest::onMeasure);
    api->initCallBackConnectionToServerOpened(&metrotest::onConnection);
    api->initCallBackCancelLastMeasure(&metrotest::onCancel);
    api->openOmbrelServer();

    peer->identify("MetrologXG");
    oadi::StPacket tips(58);  // T2 only: T1 is new to the server
    tips.addArg(1);
    tips.addArg("T2");
    tips.addArg(6.0, 5);
    tips.addArg(true);
    tips.addArg("?");
    peer->send(tips);
    ASSERT_TRUE(waitFor([&] { return hostCalls().count("connection true") == 1; }));

    api->activateProbe("T1");
    EXPECT_EQ((PacketValue{76, {"T1", "0.00000", "true"}}), peer->next());
    api->activateProbe(nullptr);  // taken as an empty name
    api->calibrateProbe();
    api->calibrateMeasureSystem();
    api->resetOmbrelServer();
    EXPECT_NE(-1, peer->next().id) << "the requests after an empty tip name still go out";

    oadi::StPacket measure(oisa::kMeasuredPointMsgId);
    const double p[3] = {1, 2, 3}, d[3] = {0, 0.5, 1};
    oisa::encodeMeasuredPoint(measure, p, d, static_cast<OAData::ProbeMode>(1));
    peer->send(measure);
    ASSERT_TRUE(waitFor([&] { return hostCalls().count("measure 1.000000 3.000000 0.500000 1") == 1; }));

    api->closeOmbrelServer();
    EXPECT_TRUE(peer->conn.waitClosed());
    ASSERT_TRUE(waitFor([&] { return hostCalls().count("connection false") == 1; }));
    EXPECT_EQ(0, g_serverReady.load());
    api->getErrorMessage(3);

    std::vector<std::string> orc;
    for (const auto& e : records.snapshot())
        if (e.first == log4cplus::INFO_LOG_LEVEL) orc.push_back(e.second);
    EXPECT_EQ((std::vector<std::string>{
                  "ORC - initCallBackServerReady", "ORC - initCallBackError",
                  "ORC - initCallBackProbeCalibrated", "ORC - initCallBackMeasureSystemCalibrated",
                  "ORC - initCallBackProbeVisible", "ORC - initCallBackMeasure",
                  "ORC - initCallBackConnectionToServerOpened",
                  "ORC - initCallBackCancelLastMeasure", "ORC - openOmbrelServer",
                  "ORC - activateProbe", "ORC - activateProbe", "ORC - calibrateProbe",
                  "ORC - resetOmbrelServer", "ORC - closeOmbrelServer", "ORC - getErrorMessage"}),
              orc);
}
