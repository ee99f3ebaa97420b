// The client library as a file: what it exports, and the module instance
// it takes at load.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clients/measurelink/tests/ApiTestSupport.h"
#include "clients/measurelink/tests/MetroTestSupport.h"
#include "platform/win/Window.h"
#include "testing/TestSupport.h"

namespace {

// The defined dynamic symbols of a library, by nm.
std::set<std::string> exportsOf(const std::string& library)
{
    testsupport::ChildProcess nm({"/usr/bin/nm", "-D", "--defined-only", library});
    EXPECT_EQ(0, nm.waitExit());
    std::set<std::string> names;
    std::istringstream lines(nm.output());
    std::string address, type, name;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        if (fields >> address >> type >> name) names.insert(name);
    }
    return names;
}

// Records of `log` with exactly this text.
std::size_t countOf(const testsupport::LogCapture& log, const std::string& text)
{
    std::size_t n = 0;
    for (const auto& e : log.snapshot()) n += e.second == text;
    return n;
}

}  // namespace

TEST(MeasureLinkLibrary, ExportsExactlyItsCFunctions)
{
    const std::set<std::string> expected = {
        "setMeasureCB", "setPoseCB", "setConnectionCB", "setStylusCB", "setValidateCB",
        "setCancelCB", "setLValidateCB", "setLCancelCB", "setStyliiDBCB", "setStatusCB",
        "setDetectObjectCB", "setFrameRateCB", "setWCSSetCB", "initMeasureLink",
        "openOmbrelConnection", "closeOmbrelConnection", "detectObject", "setFrameRate",
        "setStandBy", "setWCS", "activateStylus", "deleteStylus", "renameStylus",
        "openStylusDatabase", "calibrateStylus", "calibrateOmbrelSystem",
        "openOmbrelConnectionS", "closeOmbrelConnectionS", "getPositionS", "getNextPositionS",
        "getButtonS", "getCurrentAction", "setAcquisitionFrequency", "setActionS",
        "setStylusCalib", "GetDllVersion", "GetDllVersionUnicode", "GetDllVersionMajor",
        "GetDllVersionMinor", "GetDllBuildNumber"};
    std::set<std::string> found = exportsOf(MEASURELINK_LIBRARY);
    found.erase("MEASURELINK");  // the version node of the version script, if listed
    EXPECT_EQ(expected, found);
}

// The module instance is the library's handle under its own file name only
// (or a versioned name of it, as the loader finds it by its soname); the
// client thread registers its window class under it.
TEST(MeasureLinkLibrary, ModuleInstanceOnlyUnderItsOwnFileName)
{
    testsupport::TempDir dir;
    struct Case {
        std::string path;
        const char* expected;
    };
    std::vector<Case> cases{{MEASURELINK_LIBRARY, "module set"}};
    for (const auto& [name, expected] :
         std::vector<std::pair<std::string, const char*>>{{"libOtherName.so", "module empty"},
                                                          {"libMeasureLink.so", "module set"},
                                                          {"libMeasureLink.so.1", "module set"},
                                                          {"libMeasureLink.so.12.0.3", "module set"},
                                                          {"libMeasureLink.so.1.", "module empty"},
                                                          {"libMeasureLink.so.old", "module empty"},
                                                          {"libMeasureLink.so1", "module empty"}}) {
        boost::filesystem::create_symlink(MEASURELINK_LIBRARY, dir / name);
        cases.push_back({dir / name, expected});
    }
    for (const Case& c : cases) {
        std::string out;
        const int code = testsupport::runThisProgram("MeasureLinkLibraryChild.*", metrotest::kApiChild,
                                                     out, std::chrono::seconds(60),
                                                     {{"MEASURELINK_LOAD", c.path}});
        EXPECT_EQ(0, code) << c.path << "\n" << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.path << "\n" << out;
    }
}

namespace {
struct MeasureLinkLibraryChild : metrotest::MetroFixture {};
}  // namespace

TEST_F(MeasureLinkLibraryChild, ReportsItsModuleInstance)
{
    const char* path = std::getenv("MEASURELINK_LOAD");
    if (!metrotest::inApiChild() || !path) GTEST_SKIP() << "run by MeasureLinkLibrary";
    writeDataPath(data);
    writeConfig("127.0.0.1", testsupport::RawSocket::unusedPort());
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    // The client thread, started by the first connection, registers the
    // class.
    metrotest::fn<void (*)(const char*)>(handle, "openOmbrelConnection")("Host");
    win::WNDCLASSEX wc;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool set = false, empty = false;
    while (!set && !empty && std::chrono::steady_clock::now() < deadline) {
        if (win::GetClassInfoEx(nullptr, "OmbrelMetroClient_WndClass", &wc)) {
            set = wc.hInstance == reinterpret_cast<win::HINSTANCE>(handle);
            empty = wc.hInstance == nullptr;
        }
        std::this_thread::yield();
    }
    std::printf("%s\n", set ? "module set" : empty ? "module empty" : "no class");
    EXPECT_TRUE(set || empty);
}

// Each C API library in fresh processes, as a host uses it: loaded and
// unloaded 100 times (every tenth time opened and closed, on a port where
// nothing listens, so that its client thread starts and ends); loaded and
// left to the process's exit; and loaded, connected, unloaded without a
// close and left to the exit. A hang ends at the deadline.
TEST(MeasureLinkLibrary, LoadsUnloadsAndExitsWithoutHanging)
{
    struct Case {
        const char* how;
        int processes;
    };
    for (const char* library : {MEASURELINK_LIBRARY, FARLINK_LIBRARY}) {
        for (const Case& c : {Case{"cycles", 1}, Case{"load", 6}, Case{"exit", 6}}) {
            for (int run = 0; run < c.processes; ++run) {
                std::string out;
                const int code = testsupport::runThisProgram(
                    "MeasureLinkLoadChild.*", metrotest::kApiChild, out, std::chrono::seconds(90),
                    {{"MEASURELINK_LOAD", library}, {"MEASURELINK_HOW", c.how}});
                ASSERT_EQ(0, code) << library << " " << c.how << " process " << run << "\n" << out;
                EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
            }
        }
    }
}

namespace {

struct MeasureLinkLoadChild : metrotest::MetroFixture {};

// The library's own opening and closing.
void openConnection(void* library)
{
    if (auto farOpen = metrotest::fn<void (*)()>(library, "openOmbrelServer"))
        farOpen();
    else
        metrotest::fn<void (*)(const char*)>(library, "openOmbrelConnection")("Host");
}
void closeConnection(void* library)
{
    if (auto farClose = metrotest::fn<void (*)()>(library, "closeOmbrelServer"))
        farClose();
    else
        metrotest::fn<void (*)()>(library, "closeOmbrelConnection")();
}

}  // namespace

TEST_F(MeasureLinkLoadChild, LoadsAsTold)
{
    const char* path = std::getenv("MEASURELINK_LOAD");
    const char* how = std::getenv("MEASURELINK_HOW");
    if (!metrotest::inApiChild() || !path || !how) GTEST_SKIP() << "run by MeasureLinkLibrary";
    writeDataPath(data);
    if (std::string(how) == "load") {
        writeConfig("127.0.0.1", testsupport::RawSocket::unusedPort());
        ASSERT_NE(::dlopen(path, RTLD_NOW | RTLD_LOCAL), nullptr) << ::dlerror();
        return;
    }
    if (std::string(how) == "exit") {
        // A server that takes the connection and never answers.
        metrotest::ScriptedPeer peer;
        writeConfig("127.0.0.1", peer.port());
        void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        openConnection(handle);
        // Its running client thread keeps the library loaded.
        ASSERT_EQ(0, ::dlclose(handle)) << ::dlerror();
        void* kept = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(kept, nullptr);
        if (kept) ::dlclose(kept);
        return;  // the thread goes with the process's exit
    }
    writeConfig("127.0.0.1", testsupport::RawSocket::unusedPort());
    for (int cycle = 0; cycle < 100; ++cycle) {
        void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        if (cycle % 10 == 9) {
            openConnection(handle);
            closeConnection(handle);
        }
        ASSERT_EQ(0, ::dlclose(handle)) << ::dlerror();
    }
}

// The end of a host thread that called the library writes the library's
// detach record (there is no thread-detach call of a library: a per-thread
// record's destructor writes it); a thread that never called it writes none.
TEST(MeasureLinkLibrary, AThreadThatUsedTheLibraryWritesTheDetachRecordAtItsEnd)
{
    for (const char* library : {MEASURELINK_LIBRARY, FARLINK_LIBRARY}) {
        std::string out;
        const int code = testsupport::runThisProgram(
            "MeasureLinkLibraryChild.ThreadEndsAreRecorded", metrotest::kApiChild, out,
            std::chrono::seconds(60), {{"MEASURELINK_LOAD", library}});
        EXPECT_EQ(0, code) << library << "\n" << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    }
}

TEST_F(MeasureLinkLibraryChild, ThreadEndsAreRecorded)
{
    const char* path = std::getenv("MEASURELINK_LOAD");
    if (!metrotest::inApiChild() || !path) GTEST_SKIP() << "run by MeasureLinkLibrary";
    writeDataPath(data);
    writeConfig("127.0.0.1", testsupport::RawSocket::unusedPort());
    testsupport::writeFile(data + "/log/_level.log", "TRACE\n");
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    testsupport::LogCapture log("MeasureLink");
    // A request that needs no connection, in either library's vocabulary.
    auto request = metrotest::fn<int (*)()>(handle, "calibrateMeasureSystem");
    if (!request) request = metrotest::fn<int (*)()>(handle, "calibrateOmbrelSystem");
    ASSERT_NE(request, nullptr);
    std::thread([] {}).join();
    EXPECT_FALSE(log.contains("MeasureLink dll detached"));
    std::thread([&] {
        request();
        request();
    }).join();
    EXPECT_EQ(1u, countOf(log, "MeasureLink dll detached"));
    std::thread(request).join();
    EXPECT_EQ(2u, countOf(log, "MeasureLink dll detached"));
}

// A host author finds what every function with a result gives back: its
// name is in a comment of its header (with the meaning of the result).
TEST(MeasureLinkLibrary, TheHeadersDocumentEveryResult)
{
    const boost::filesystem::path clients = boost::filesystem::path(CLIENTS_SOURCE_DIR);
    for (const boost::filesystem::path& header :
         {clients / "measurelink" / "MeasureLink.h", clients / "farlink" / "FarLink.h"}) {
        std::ifstream in(header.string());
        ASSERT_TRUE(in) << header;
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::string comments, code;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t open = text.find("/*", at);
            code += text.substr(at, open == std::string::npos ? std::string::npos : open - at);
            if (open == std::string::npos) break;
            const std::size_t close = text.find("*/", open);
            comments += text.substr(open, close - open) + " ";
            at = close + 2;
        }
        // Declarations with a result: "int name(", "const char* name(".
        const std::regex declaration(R"(\n(?:const\s+)?(\w+)\s*\*?\s+(\w+)\()");
        int withResult = 0;
        for (std::sregex_iterator it(code.begin(), code.end(), declaration), end; it != end; ++it) {
            const std::string type = (*it)[1], name = (*it)[2];
            if (type == "void" || type == "typedef") continue;
            ++withResult;
            EXPECT_TRUE(std::regex_search(comments, std::regex("\\b" + name + "\\b")))
                << name << " of " << header.filename();
        }
        EXPECT_GE(withResult, 3) << header;
    }
}
