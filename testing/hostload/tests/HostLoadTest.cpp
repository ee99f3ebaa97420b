// Every library a host package loads, in a host process of plain C of its
// own (host-load): loaded then the process exits, or loaded, unloaded, then
// exit; also started (where the library has a start) on a machine without a
// server, with the server going while connected, without a log folder and
// from a working folder nobody may write in. Each run ends with status 0.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Registry.h"
#include "settings/OisSettings.h"
#include "settings/Settings.h"
#include "support/admin/WendrixProductReg.h"
#include "testing/ChildProcess.h"
#include "testing/ScriptedPeer.h"
#include "testing/TestSupport.h"

namespace {

struct Library {
    const char* name;
    const char* path;
    const char* start;       // the export that starts it, or null
    const char* connection;  // the export that takes its connection callback, or null
    const char* client;      // the name it identifies with
};

const Library kLibraries[] = {
    {"TolvaneTrovix", TOLVANETROVIX_LIBRARY, nullptr, nullptr, nullptr},
    {"ScriptBridge", SCRIPTBRIDGE_LIBRARY, nullptr, nullptr, nullptr},
    {"Hostdrv", HOSTDRV_LIBRARY, "gi_Init", nullptr, nullptr},
    {"MeasureLink", MEASURELINK_LIBRARY, "openOmbrelConnection", "setConnectionCB", "host"},
    {"FarLink", FARLINK_LIBRARY, "openOmbrelServer", "initCallBackConnectionToServerOpened", "MetrologXG"},
    {"PrefPages", PREFPAGES_LIBRARY, nullptr, nullptr, nullptr},
    {"WandDialog", WANDDIALOG_LIBRARY, nullptr, nullptr, nullptr},
    {"Widgetry", WIDGETRY_LIBRARY, nullptr, nullptr, nullptr},
};

// A registry store and a data folder of the test's own, seen by the host
// processes through XDG_DATA_HOME.
struct HostLoad : ::testing::Test {
    testsupport::TempDir dir{"host-load"};
    std::string data = dir / "data";

    void SetUp() override
    {
        boost::filesystem::create_directories(data + "/config");
        win::setRegistryStoreRoot(dir / "xdg/tracker/registry");
    }
    void TearDown() override { win::setRegistryStoreRoot(""); }

    std::map<std::string, std::string> env() const { return {{"XDG_DATA_HOME", dir / "xdg"}}; }
    void writeDataPath(const std::string& path)
    {
        admin::WendrixProductReg reg;
        reg.setModeReadOnly(false);
        reg.setProduct("KorvoViewer");
        reg.setVersion(1, 1);
        reg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
        reg.setNature(admin::WendrixProductReg::SOFTWARE);
        reg.setDomain(admin::WendrixProductReg::CONFIG);
        reg.open();
        reg.setValue("Data path", path);
        reg.close();
    }
    void writeConfig(std::uint32_t port)
    {
        OisSettings settings;
        settings._sServerAddress = "127.0.0.1";
        settings._nCommPort = port;
        std::ofstream os(data + "/config/configOSP.cfg", std::ios::binary | std::ios::trunc);
        save(os, BINARY_ARCHIVE, &settings);
    }
    std::vector<std::string> argv(const Library& l, const char* end, bool start,
                                  bool untilLost = false) const
    {
        std::vector<std::string> a = {HOST_LOAD_PROGRAM, l.path, end};
        if (start && l.start) a.push_back(l.start);
        if (start && l.start && untilLost) a.push_back(l.connection);
        return a;
    }
};

// The exit status of every run, eight host processes at a time.
std::vector<int> statuses(const std::vector<std::vector<std::string>>& runs,
                          const std::map<std::string, std::string>& env, const std::string& workingDir = {})
{
    std::vector<int> codes;
    for (std::size_t from = 0; from < runs.size(); from += 8) {
        std::vector<std::unique_ptr<testsupport::ChildProcess>> hosts;
        for (std::size_t i = from; i < std::min(runs.size(), from + 8); ++i)
            hosts.push_back(std::make_unique<testsupport::ChildProcess>(runs[i], env, true, workingDir));
        for (auto& h : hosts) codes.push_back(h->started() ? h->waitExit(std::chrono::seconds(60)) : -1);
    }
    return codes;
}

// A port of the loopback interface where nothing listens.
unsigned short closedPort()
{
    testsupport::ScriptedPeer gone;
    return gone.port();
}

}  // namespace

TEST_F(HostLoad, EachLibraryLoadedThenExitOrUnloadedThenExitEndsWithStatusZeroTwentyTimes)
{
    for (const Library& l : kLibraries) {
        for (const char* end : {"exit", "unload"}) {
            SCOPED_TRACE(std::string(l.name) + " " + end);
            const std::vector<std::vector<std::string>> runs(20, argv(l, end, false));
            EXPECT_EQ(std::vector<int>(20, 0), statuses(runs, env()));
        }
    }
}

TEST_F(HostLoad, StartedWithoutAServerWithoutALogFolderOrInAFolderNobodyMayWriteInTheHostEndsWithStatusZero)
{
    writeConfig(closedPort());
    const struct {
        const char* what;
        bool dataPath, logFolder;
        std::string workingDir;
    } cases[] = {
        {"no server running", true, true, {}},
        {"no log folder", true, false, {}},
        // No data path: nothing may land in the working folder, not even for root.
        {"working folder nobody may write in", false, false, "/proc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boost::filesystem::remove_all(dir / "xdg");
        boost::filesystem::remove_all(data + "/log");
        if (c.dataPath) writeDataPath(data);
        if (c.logFolder) boost::filesystem::create_directories(data + "/log");
        std::vector<std::vector<std::string>> runs;
        for (const Library& l : kLibraries)
            for (const char* end : {"exit", "unload"}) runs.push_back(argv(l, end, true));
        EXPECT_EQ(std::vector<int>(runs.size(), 0), statuses(runs, env(), c.workingDir));
    }
}

TEST_F(HostLoad, AConnectedLibraryWhoseServerStopsEndsWithStatusZero)
{
    writeDataPath(data);
    for (const Library& l : kLibraries) {
        if (!l.connection) continue;
        for (const char* end : {"exit", "unload"}) {
            SCOPED_TRACE(std::string(l.name) + " " + end);
            testsupport::ScriptedPeer server;
            writeConfig(server.port());
            testsupport::ChildProcess host(argv(l, end, true, true), env(), true);
            ASSERT_TRUE(host.started());
            server.identify(l.client);
            server.sendTips();
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (host.output(std::chrono::milliseconds(100)).find("connected\n") == std::string::npos &&
                   std::chrono::steady_clock::now() < limit && host.running()) {
            }
            ASSERT_NE(std::string::npos, host.output().find("connected\n")) << host.errors();
            server.conn.close();
            EXPECT_EQ(0, host.waitExit(std::chrono::seconds(60))) << host.errors();
            EXPECT_NE(std::string::npos, host.output().find("lost\n"));
        }
    }
}
