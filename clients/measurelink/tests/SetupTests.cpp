/*
 * Checks what the client core takes from its surroundings when it loads: address, port and data
 * path from the registry and the configuration file, logger levels from the level file or
 * setLogLevel, and where its log lines go. The tests lay out the registry store and the files
 * first and then create the settings or the core, which read them. Loggers, their appenders, the
 * current directory and the captured output streams belong to the whole process, so the tests put
 * back what they change.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <regex>
#include <unistd.h>

#include "MetroTestSupport.h"
#include "clients/measurelink/core/IMetSettings.h"
#include "settings/ImagePreviewSettings.h"

namespace {

using metrotest::MetroFixture;

// The client thread has made its window, so its pass over the level file is over.
bool startedThread(MetroOmbrelClient& core)
{
    // Gives false when the thread does not start or no window appears in time. Tests that set or
    // compare levels need this wait, or the thread could still change them afterwards.
    return core.startThread() && metrotest::waitFor([&] { return core.getWindow() != nullptr; });
}

// Levels of the root, "MeasureLink" and "NetLink" loggers, put back afterwards.
struct LevelFixture : MetroFixture {
    log4cplus::LogLevel saved[3];

    // Index 0 is the root, 1 "MeasureLink", 2 "NetLink"; saved, levels() and the expected columns
    // of the tables keep this order.
    static log4cplus::Logger logger(int i)
    {
        if (i == 0) return log4cplus::Logger::getRoot();
        return log4cplus::Logger::getInstance(i == 1 ? "MeasureLink" : "NetLink");
    }
    void SetUp() override
    {
        MetroFixture::SetUp();
        // Must come before logger(2) is called: getInstance creates a logger that does not exist,
        // and the check could then no longer fail.
        ASSERT_TRUE(log4cplus::Logger::exists("NetLink"));
        // getLogLevel gives the level set on the logger itself, not an inherited one, so a logger
        // without its own level gets that state back in TearDown.
        for (int i = 0; i < 3; ++i) saved[i] = logger(i).getLogLevel();
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i) logger(i).setLogLevel(saved[i]);
        MetroFixture::TearDown();
    }
    static void setAll(log4cplus::LogLevel level)
    {
        for (int i = 0; i < 3; ++i) logger(i).setLogLevel(level);
    }
    static std::vector<int> levels()
    {
        return {logger(0).getLogLevel(), logger(1).getLogLevel(), logger(2).getLogLevel()};
    }
};

// Runs the current directory elsewhere for one scope.
struct InDirectory {
    // Initialized before the constructor's body changes the directory, so it holds the old one.
    // The new directory must exist already, as current_path throws otherwise.
    std::string previous = boost::filesystem::current_path().string();
    explicit InDirectory(const std::string& dir) { boost::filesystem::current_path(dir); }
    ~InDirectory() { boost::filesystem::current_path(previous); }
};

TEST_F(MetroFixture, SettingsFromRegistryAndFile)
{
    // The states of the configuration file: Truncated is the first half of a valid one, Garbage 64
    // equal bytes, and Foreign a complete archive of another settings class.
    enum File { None, Written, Garbage, Truncated, Foreign };
    struct Case {
        const char* what;
        bool registry;
        File file;
        // Wider than a port, to write 65536 + 8123 = 73659 and read back its low 16 bits, 8123.
        std::uint32_t port;
        const char* address;
        std::uint32_t expectedPort;
        const char* error;  // start of the first ERROR line, or null
        std::size_t errors;
    } cases[] = {
        {"file read", true, Written, 9000, "10.1.2.3", 9000, nullptr, 0},
        {"port above 65535 keeps its low 16 bits", true, Written, 65536 + 8123, "10.1.2.3", 8123,
         nullptr, 0},
        {"no file", true, None, 0, "127.0.0.1", 8001, "Cannot read OmbrelViewer file ", 1},
        {"damaged file", true, Garbage, 0, "127.0.0.1", 8001, nullptr, 0},
        {"truncated file", true, Truncated, 9000, "127.0.0.1", 8001, nullptr, 0},
        {"foreign archive", true, Foreign, 0, "127.0.0.1", 8001, nullptr, 0},
        {"no registry", false, None, 0, "127.0.0.1", 8001, "Cannot read KorvoViewer Registeries",
         2},  // and no file in the current directory
    };
    const std::string cfg = data + "/config/configOSP.cfg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the row before left behind, so that each row sees only its own registry and
        // file.
        boost::filesystem::remove_all(dir / "registry");
        boost::filesystem::remove(cfg);
        if (c.registry) writeDataPath(data);
        if (c.file == Written || c.file == Truncated) writeConfig(c.address, c.port);
        // Needs the complete file that writeConfig has just made; half of its bytes are written
        // back over it.
        if (c.file == Truncated) {
            std::string bytes = testsupport::readFile(cfg);
            testsupport::writeFile(cfg, bytes.substr(0, bytes.size() / 2));
        }
        if (c.file == Garbage) testsupport::writeFile(cfg, std::string(64, '\x5a'));
        if (c.file == Foreign) {
            ImagePreviewSettings other;
            std::ofstream os(cfg, std::ios::binary | std::ios::trunc);
            save(os, BINARY_ARCHIVE, &other);
        }
        boost::filesystem::create_directories(dir / "empty");
        // Without a data path the file is looked for relative to the current directory. An empty
        // one makes sure that the "no registry" row finds none and logs its second error.
        InDirectory here(dir / "empty");
        testsupport::LogCapture log("MeasureLink");
        IMetSettings settings("1.1.0");
        EXPECT_EQ(c.address, settings._sAddress);
        EXPECT_EQ(c.expectedPort, settings._nPort);
        EXPECT_EQ(c.registry ? data : "", settings._sDataPath);
        EXPECT_EQ("1.1.0", settings.getVersion());
        const std::vector<std::string> errors = log.messages(log4cplus::ERROR_LOG_LEVEL);
        // Stops here when the count is wrong, as errors[0] below needs at least one entry.
        ASSERT_EQ(c.errors, errors.size());
        if (c.error) {
            EXPECT_EQ(0u, errors[0].find(c.error)) << errors[0];
        }
    }
}

TEST_F(MetroFixture, WithoutRegistryFilesAreFoundInTheCurrentDirectory)
{
    // The file goes to the usual place under data, but writeDataPath is not called: only the
    // change of directory leads the settings to it.
    writeConfig("10.9.8.7", 7001);
    InDirectory here(data);
    IMetSettings settings("1.1.0");
    EXPECT_EQ("", settings._sDataPath);
    EXPECT_EQ("10.9.8.7", settings._sAddress);
    EXPECT_EQ(7001u, settings._nPort);
    // With an empty data path a relative path comes back unchanged, with no separator put before
    // it.
    EXPECT_EQ("log/_level.log", settings.getFullPath("log/_level.log"));
}

TEST_F(MetroFixture, WithoutADataPathTheLogIsSkippedWithOneLineAndNothingLandsInTheWorkingFolder)
{
    // Each round covers one way to go wrong: with a log folder a relative log path would create a
    // file in it, and without one the failed opening would be reported on standard error.
    for (const bool logFolder : {true, false}) {
        SCOPED_TRACE(logFolder);
        testsupport::TempDir here("metro-cwd");
        if (logFolder) boost::filesystem::create_directories(here / "log");
        InDirectory in(here.path.string());
        testsupport::LogCapture log("MeasureLink");
        testing::internal::CaptureStderr();
        {
            // The core is created after the captures have begun and is gone before standard error
            // is read, so its whole life is covered. The error line shows that logging without a
            // log file prints no complaint.
            MetroOmbrelClient core;
            LOG4CPLUS_ERROR(log4cplus::Logger::getInstance("MeasureLink"), "a line of the host's run");
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string::npos, err.find("Unable to open file")) << err;
        EXPECT_FALSE(boost::filesystem::exists(here / "log/MeasureLink.log"));
        EXPECT_EQ(1, log.count("No data path: the log file is skipped"));
    }
}

TEST_F(MetroFixture, RegistryKeyWithoutTheDataPathValue)
{
    admin::WendrixProductReg reg;
    reg.setModeReadOnly(false);
    reg.setProduct("KorvoViewer");
    reg.setVersion(1, 1);
    reg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
    reg.setNature(admin::WendrixProductReg::SOFTWARE);
    reg.setDomain(admin::WendrixProductReg::CONFIG);
    reg.open();
    // The key now exists but lacks the value that holds the data path. The settings treat this
    // like a missing key: one error line and an empty path.
    reg.setValue("Other path", data);
    reg.close();
    testsupport::LogCapture log("MeasureLink");
    IMetSettings settings("1.1.0");
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Cannot read KorvoViewer Registeries"));
    EXPECT_EQ("", settings._sDataPath);
    // The store is closed again: a second reader opens it.
    IMetSettings again("1.1.0");
    EXPECT_EQ("", again._sDataPath);
}

TEST_F(LevelFixture, LevelFileExamples)
{
    // An entry whose logger name has 60 letters is passed over, without a logger being made for
    // it, and the NetLink#INFO after it still counts.
    const std::string longName(60, 'q');
    const int T = log4cplus::TRACE_LOG_LEVEL, D = log4cplus::DEBUG_LOG_LEVEL,
              I = log4cplus::INFO_LOG_LEVEL, W = log4cplus::WARN_LOG_LEVEL,
              E = log4cplus::ERROR_LOG_LEVEL, F = log4cplus::FATAL_LOG_LEVEL;
    struct Case {
        std::string text;  // level file; "-" for none
        // Every level is FATAL beforehand, so F means "not touched". The first word sets root and
        // MeasureLink, an unknown or missing one gives WARN. NetLink follows its own entry:
        // NetLink#LOUD falls back to the file's ERROR, while a level name of 60 letters leaves
        // NetLink as it was. Without a level file all three get WARN.
        std::vector<int> expected;  // root, MeasureLink, NetLink
    } cases[] = {
        {"DEBUG NetLink#TRACE", {D, D, T}},
        {"INFO\nNoSuchLoggerYet#TRACE", {I, I, F}},
        {"", {W, W, F}},
        {"ERROR NetLink#LOUD", {E, E, E}},
        {"LOUD NetLink#INFO", {W, W, I}},
        {"ERROR NoHash", {E, E, F}},
        {"DEBUG " + longName + "#TRACE NetLink#INFO", {D, D, I}},
        {"INFO NetLink#" + std::string(60, 'T'), {I, I, F}},
        {"-", {W, W, W}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string levelPath = data + "/log/_level.log";
        // The file of the row before must go, or the "-" row would still find one.
        boost::filesystem::remove(levelPath);
        if (c.text != "-") testsupport::writeFile(levelPath, c.text);
        setAll(log4cplus::FATAL_LOG_LEVEL);
        {
            // No peer is needed: the levels are read at the thread's start, and nothing here
            // connects.
            auto core = coreFor(1);
            ASSERT_TRUE(startedThread(*core));
            EXPECT_EQ(c.expected, levels());
        }
        // Asked with exists, since getInstance would itself create the logger whose absence is
        // checked.
        EXPECT_FALSE(log4cplus::Logger::exists("NoSuchLoggerYet"));
        EXPECT_FALSE(log4cplus::Logger::exists(longName));
    }
}

TEST_F(LevelFixture, SetLogLevelTable)
{
    const int T = log4cplus::TRACE_LOG_LEVEL, D = log4cplus::DEBUG_LOG_LEVEL,
              I = log4cplus::INFO_LOG_LEVEL, W = log4cplus::WARN_LOG_LEVEL,
              E = log4cplus::ERROR_LOG_LEVEL, F = log4cplus::FATAL_LOG_LEVEL,
              O = log4cplus::OFF_LOG_LEVEL;
    struct Case {
        // The number after MLL_ runs from 0 (OFF) over 1 (ERROR) to 5 (TRACE). Outside that range
        // 6 gives ERROR, 9 and -1 give OFF, and a letter gives TRACE. A text without the prefix,
        // such as "DEBUG", or a null changes no level.
        const char* level;
        // With "W" NetLink follows the new level too; with an empty text or null it keeps the
        // FATAL set before the call.
        const char* modules;
        std::vector<int> expected;  // root, MeasureLink, NetLink
        // The text is kept as it was given, even when it changed no level; null is kept as an
        // empty text.
        const char* stored;
    } cases[] = {
        {"MLL_3", "W", {I, I, I}, "MLL_3"},
        {"MLL_3", "", {I, I, F}, "MLL_3"},
        {"MLL_x", "W", {T, T, T}, "MLL_x"},
        {"MLL_9", "W", {O, O, O}, "MLL_9"},
        {"MLL_0", "", {O, O, F}, "MLL_0"},
        {"MLL_1", "", {E, E, F}, "MLL_1"},
        {"MLL_2", "", {W, W, F}, "MLL_2"},
        {"MLL_4", "", {D, D, F}, "MLL_4"},
        {"MLL_5", "", {T, T, F}, "MLL_5"},
        {"MLL_6", "", {E, E, F}, "MLL_6"},
        {"MLL_-1", "", {O, O, F}, "MLL_-1"},
        {"DEBUG", "W", {F, F, F}, "DEBUG"},
        {nullptr, nullptr, {F, F, F}, ""},
        {"MLL_3", nullptr, {I, I, F}, "MLL_3"},
    };
    auto core = coreFor(1);
    // The thread's pass over the level file must be over before the loop, or it could overwrite
    // the levels that a row sets or expects.
    ASSERT_TRUE(startedThread(*core));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level ? c.level : "null");
        testsupport::LogCapture log("MeasureLink");
        // One core serves all rows, so the levels go back to FATAL each time; a row that changes
        // nothing would otherwise show the levels of the row before.
        setAll(log4cplus::FATAL_LOG_LEVEL);
        core->setLogLevel(c.level, c.modules);
        EXPECT_EQ(c.expected, levels());
        EXPECT_EQ(c.stored, core->getLogLevelText());
        // The INFO lines come whatever the level.
        const std::string modules = c.modules ? c.modules : "";
        EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, std::string("setLogLevel _sLevel ") +
                                                           c.stored + " sModules " + modules));
        // Only that one follows the level, here FATAL.
        EXPECT_FALSE(log.contains("could not read log level"));
    }
    testsupport::LogCapture log("MeasureLink");
    // The same call as in the table, but with no setAll before it to hold the library at FATAL, so
    // the error line comes through.
    core->setLogLevel("MLL_6", "");
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "could not read log level MLL_6"));
}

// A host without a log set-up of its own gets the basic one: warnings and
// errors of the library and the transport on standard error, nothing on
// standard output, the rest in the log file only.
TEST_F(MetroFixture, BasicConsoleIsStandardErrorFromWarningsOn)
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    // Holding the shared pointers keeps the appenders alive while they are off the root, so that
    // the same objects can be added again at the end.
    const log4cplus::SharedAppenderPtrList kept = root.getAllAppenders();
    const log4cplus::LogLevel keptLevel = root.getLogLevel();
    log4cplus::Logger library = log4cplus::Logger::getInstance("MeasureLink");
    log4cplus::Logger transport = log4cplus::Logger::getInstance("NetLink");
    const log4cplus::LogLevel keptLibrary = library.getLogLevel(), keptTransport = transport.getLogLevel();
    // Makes the process look like a host without a log set-up. This must be done before the core
    // is created, as must the two captures, so that they catch what its console writes.
    root.removeAllAppenders();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        auto core = coreFor(1);
        ASSERT_TRUE(startedThread(*core));
        // Puts all three loggers at DEBUG, so the info lines pass the loggers and reach the file;
        // only the console's own limit can keep them off standard error.
        core->setLogLevel("MLL_4", "W");
        LOG4CPLUS_INFO(log4cplus::Logger::getInstance("MeasureLink"), "an info line");
        LOG4CPLUS_INFO(log4cplus::Logger::getInstance("NetLink"), "a transport info line");
        LOG4CPLUS_WARN(log4cplus::Logger::getInstance("MeasureLink"), "a warning line");
        LOG4CPLUS_ERROR(log4cplus::Logger::getInstance("NetLink"), "a transport error line");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    // Takes away the appenders that the core's set-up added before the kept ones return, or later
    // tests would log to both. The checks come after the restoring, so a failed one leaves nothing
    // changed.
    root.removeAllAppenders();
    for (const auto& a : kept) root.addAppender(a);
    root.setLogLevel(keptLevel);
    library.setLogLevel(keptLibrary);
    transport.setLogLevel(keptTransport);
    EXPECT_EQ("", out);
    EXPECT_NE(err.find("a warning line"), std::string::npos) << err;
    EXPECT_NE(err.find("a transport error line"), std::string::npos) << err;
    // Matches both "an info line" and "a transport info line", so one search covers the two
    // loggers.
    EXPECT_EQ(err.find("info line"), std::string::npos) << err;
    EXPECT_EQ(err.find("setLogLevel"), std::string::npos) << err;
    const std::string log = testsupport::readFile(data + "/log/MeasureLink.log");
    EXPECT_NE(log.find("an info line"), std::string::npos) << log;
    EXPECT_NE(log.find("MeasureLink version"), std::string::npos) << log;
}

TEST_F(MetroFixture, LogFileRecreatedAtEachLoad)
{
    const std::string logPath = data + "/log/MeasureLink.log";
    // Stands for the log of an earlier run; the core must start the file anew and not append to
    // it.
    testsupport::writeFile(logPath, "left from an earlier run\n");
    testing::internal::CaptureStdout();
    {
        auto core = coreFor(1);
        ASSERT_TRUE(startedThread(*core));
        // Nothing on the host's standard output.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ("", out);
        ASSERT_TRUE(boost::filesystem::exists(logPath));
        EXPECT_EQ(std::string::npos, testsupport::readFile(logPath).find("earlier run"));
        LOG4CPLUS_ERROR(log4cplus::Logger::getInstance("MeasureLink"), "first load marker");
        // Flushed at once, in the TTCC layout with its date form.
        const std::string text = testsupport::readFile(logPath);
        EXPECT_NE(std::string::npos, text.find("first load marker")) << text;
        EXPECT_TRUE(std::regex_search(
            text, std::regex("\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d\\d\\d .*ERROR "
                             "MeasureLink .*first load marker")))
            << text;
    }
    {
        // The first core is gone by now. A second load in the same process starts the file anew
        // too, which the missing first marker shows.
        auto core = coreFor(1);
        ASSERT_TRUE(startedThread(*core));
        const std::string text = testsupport::readFile(logPath);
        EXPECT_EQ(std::string::npos, text.find("first load marker")) << text;
        LOG4CPLUS_ERROR(log4cplus::Logger::getInstance("MeasureLink"), "second load marker");
        EXPECT_NE(std::string::npos, testsupport::readFile(logPath).find("second load marker"));
    }
}

}  // namespace
