/*
 * Reads and writes .spd probe files through the model's own disk methods, with no device involved.
 * The model finds these files beside its tip database path, which the fixture puts in a temporary
 * folder. Hand-built texts test the reader alone, while a saved record tests writer and reader
 * together. Loaded values land in the fixture's body, direction and mask, where the checks pick
 * them up.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/filesystem/operations.hpp>
#include <list>

#include "bodies/stiffset/Stiffset.h"
#include "frame/tests/ProbeModelSupport.h"
#include "testing/ProbeRecords.h"
#include "testing/TestSupport.h"

using probetest::OpenRBProbe;
using probetest::SpdTarget;
using probetest::spdTarget;
using probetest::spdText;

namespace {

// body, direction and mask are outputs of load() and keep their values between calls, so a test
// that loads several times has to reset what it wants to check.
struct StylusFiles : ::testing::Test {
    testsupport::TempDir dir{"stylus"};
    OpenRBProbe model;
    Rb::Stiffset body;
    double direction[3] = {0, 0, 0};
    unsigned short mask = 0;

    void SetUp() override { model.setTipDbPath(dir / "styliiDB.dat"); }
    // The name comes without folder or extension. The load succeeds only if the checksum equals
    // the one stored in the file.
    bool load(const std::string& name, unsigned int checksum)
    {
        return model.loadProbeFromDisk(name, checksum, body, direction, mask);
    }
    std::list<int> ids() const
    {
        std::list<int> l;
        body.getTargetsList(l);
        return l;
    }
};

TEST_F(StylusFiles, HandWrittenFileReadsBackRenumbered)
{
    // Each target has one optional part more than the one before: none, a normal, then a normal
    // with an angle.
    const SpdTarget plain = spdTarget("2.5", "1", "2", "3");
    const SpdTarget normal = spdTarget("3", "4", "5", "6", {"0", "0", "1"});
    const SpdTarget angled = spdTarget("4", "7", "8", "9", {"0", "1", "0"}, "0.25");
    testsupport::writeFile(dir / "probeA.spd",
                           spdText("77", "other", {plain, normal, angled}, "0.5", "1500"));
    testsupport::LogCapture log("Conductor.Backbone");
    ASSERT_TRUE(load("probeA", 77));
    EXPECT_EQ(body.getId(), "probeA");  // the file name, not Data_RB_Id
    // Ids are given by position in the file, starting at 0.
    EXPECT_EQ(ids(), (std::list<int>{0, 1, 2}));
    EXPECT_DOUBLE_EQ(body.getTargetSize(0), 2.5);
    double x, y, z;
    body.getTargetPosition(2, x, y, z);
    EXPECT_EQ((std::vector<double>{x, y, z}), (std::vector<double>{7, 8, 9}));
    EXPECT_FALSE(body.hasNormal(0));
    ASSERT_TRUE(body.hasNormal(1));
    body.getTargetNormal(1, x, y, z);
    EXPECT_EQ((std::vector<double>{x, y, z}), (std::vector<double>{0, 0, 1}));
    ASSERT_TRUE(body.hasAngle(2));
    EXPECT_DOUBLE_EQ(body.getAngleTarget(2), 0.25);
    // The 0.5 passed to spdText() is the first component.
    EXPECT_EQ((std::vector<double>{direction[0], direction[1], direction[2]}),
              (std::vector<double>{0.5, 0, 1}));
    EXPECT_EQ(mask, 1500);
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL,
                        "Load Probe data from file " + (dir / "probeA.spd")));
}

TEST_F(StylusFiles, WrittenFileRoundTripsWithIdsRenumbered)
{
    // The targets have ids 5, 9 and 12, with gaps, to show that they come back as 0, 1 and 2. The
    // record's own checksum is 0; the file gets the 4242 passed to saveProbeToDisk().
    const ProbeData source = testsupport::probeRecord(
        "probeB",
        {{1.5, 1, 2, 3}, {2, 4, 5, 6, std::array<double, 3>{0, 0, 1}}, {3, 7, 8, 9, std::array<double, 3>{0, 1, 0}, 0.5}},
        {0, 0.6, 0.8}, 900, 0, {5, 9, 12});
    double dir[3];
    source.getDefaultDir(dir[0], dir[1], dir[2]);
    model.saveProbeToDisk("probeB", 4242, source.getStiffset(), dir, 900);
    ASSERT_TRUE(model.isProbeKnown("probeB"));
    ASSERT_TRUE(load("probeB", 4242));
    EXPECT_EQ(ids(), (std::list<int>{0, 1, 2}));
    const auto in = testsupport::probeTargets(source);
    // The loaded body is wrapped in a ProbeData so that both sides are read by the same helper.
    ProbeData back;
    back.setStiffset(body);
    const auto out = testsupport::probeTargets(back);
    ASSERT_EQ(out.size(), 3u);
    // Targets are paired by position because their ids differ after loading. Sizes and coordinates
    // are compared without tolerance, so the file must keep them exactly.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].second.size, in[i].second.size);
        EXPECT_EQ(out[i].second.z, in[i].second.z);
        EXPECT_EQ(out[i].second.normal.has_value(), in[i].second.normal.has_value());
        EXPECT_EQ(out[i].second.angle, in[i].second.angle);
    }
    EXPECT_EQ(mask, 900);
    EXPECT_DOUBLE_EQ(direction[2], 0.8);
}

TEST_F(StylusFiles, UnusableFilesAnswerFalseAndLog)
{
    struct Case {
        const char* what;
        std::string text;  // empty: no file
        unsigned int checksum;
        std::string message;
    };
    const SpdTarget t = spdTarget("1", "1", "2", "3");
    const std::string path = dir / "p.spd";
    // The file of the second row stores checksum 6 while 5 is asked for. The others store 5 or
    // cannot be read at all, so they fail for reasons other than the checksum.
    const Case cases[] = {
        {"missing", "", 5, "could not loadProbeFromDisk " + path},
        {"other checksum", spdText("6", "p", {t}, "0", "1"), 5, "checksum different for probe p"},
        {"rotten", "<?xml garbage", 5, "could not loadProbeFromDisk " + path},
        {"array of four", spdText("5", "p", {t}, "0", "1", 4), 5,
         "could not loadProbeFromDisk " + path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the file of the row before; removing a file that does not exist is no error.
        boost::filesystem::remove(path);
        if (!c.text.empty()) testsupport::writeFile(path, c.text);
        // The marker id shows that load() replaces the body even when it fails: afterwards the id
        // is "p".
        body = Rb::Stiffset("before");
        testsupport::LogCapture log("Conductor.Backbone");
        EXPECT_FALSE(load("p", c.checksum));
        EXPECT_EQ(body.getId(), "p");
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, c.message));
        // Only for a wrong checksum is the body required to be without targets; the other rows
        // leave that open.
        if (std::string(c.what) == "other checksum") {
            EXPECT_TRUE(ids().empty());
        }
    }
}

TEST_F(StylusFiles, FileSitsNextToTheTipDatabase)
{
    OpenRBProbe other;
    // The path is only split and joined as text here, so the folder need not exist: the file name
    // is dropped and the probe's name with .spd takes its place.
    other.setTipDbPath("C:/data/styliiDB.dat");
    EXPECT_EQ(other.fileProbeStoredData("probeA"), "C:/data/probeA.spd");
    EXPECT_EQ(model.fileProbeStoredData("x"), dir / "x.spd");
}

}  // namespace
