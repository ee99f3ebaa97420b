// The client library as a file: what it exports, and the module instance
// it takes at load.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "clients/measurelink/tests/ApiTestSupport.h"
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

// The module instance is the library's handle under its own file name only;
// the client thread registers its window class under it.
TEST(MeasureLinkLibrary, ModuleInstanceOnlyUnderItsOwnFileName)
{
    testsupport::TempDir dir;
    boost::filesystem::create_symlink(MEASURELINK_LIBRARY, dir / "libOtherName.so");
    struct Case {
        std::string path;
        const char* expected;
    };
    for (const Case& c : {Case{MEASURELINK_LIBRARY, "module set"},
                          Case{dir / "libOtherName.so", "module empty"}}) {
        std::string out;
        const int code = testsupport::runThisProgram("MeasureLinkLibraryChild.*", metrotest::kApiChild,
                                                     out, std::chrono::seconds(60),
                                                     {{"MEASURELINK_LOAD", c.path}});
        EXPECT_EQ(0, code) << c.path << "\n" << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.path << "\n" << out;
    }
}

TEST(MeasureLinkLibraryChild, ReportsItsModuleInstance)
{
    const char* path = std::getenv("MEASURELINK_LOAD");
    if (!metrotest::inApiChild() || !path) GTEST_SKIP() << "run by MeasureLinkLibrary";
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    // The client thread registers the class soon after the load.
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
