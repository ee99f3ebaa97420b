/*
 * Checks how a probe record stores its version block, rigid body and message list. Each test
 * builds a fresh record, fills it through set and the setters, then reads it back through the
 * getters. The getters for the body and the message list throw LineTalkError until a value is
 * stored, while the id getter gives an empty string. Stored values must be independent of the
 * caller's objects, and copying a record must keep that independence.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "serial/LineTalkError.h"
#include "serial/tests/ProbeOnSim.h"
#include "testing/TestSupport.h"

namespace {

using probetest::TestProbeRecord;
using testsupport::raises;

TEST(ProbeStoredDataTest, FreshRecordKnowsOnlyItsOwnVersion)
{
    TestProbeRecord record;
    EXPECT_EQ(record.buildClassVersion(), "1.0");
    EXPECT_FALSE(record.sameVersion()) << "nothing read yet";
    EXPECT_TRUE(raises<LineTalkError>([&] { record.getStiffset(); }, "stiffset not initialized"));
    EXPECT_TRUE(
        raises<LineTalkError>([&] { record.getMessageList(); }, "message list not initialized"));
    EXPECT_EQ(record.getStiffsetId(), "");
}

TEST(ProbeStoredDataTest, VersionBlocksAsTheProbeKeepsThem)
{
    struct Case {
        std::vector<unsigned char> block;
        const char* version;
        unsigned short vr;
        bool same;
        const char* warning;  // "" for none
    };
    // Bytes 4-5 hold the major and bytes 6-7 the minor number, low byte first, and count only
    // behind the exact marker OPVR. In the last row 0, 1 gives 256 and 0x14 gives 20; getVR packs
    // them as 256 << 4 | (20 & 15) = 0x1004, so a minor above 15 loses its upper bits there.
    const Case cases[] = {
        {{0, 0, 0, 0, 9, 9, 9, 9}, "1.0", 0x10, true, ""},  // older than the block
        {{'O', 'P', 'V', 'R', 2, 0, 3, 0}, "2.3", 0x23, false,
         "Probe Version mismatch 2.3 should be >= 1.0"},
        {{'O', 'P', 'V', 'R', 1, 0, 0, 0}, "1.0", 0x10, true, ""},
        {{'O', 'P', 'V', 'r', 2, 0, 3, 0}, "1.0", 0x10, true, ""},
        {{'O', 'P', 'V', 'R', 0, 1, 0x14, 0}, "256.20", 0x1004, false,
         "Probe Version mismatch 256.20 should be >= 1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        testsupport::LogCapture log("LineTalk");
        TestProbeRecord record;
        std::vector<unsigned char> block = c.block;
        record.set(TestProbeRecord::Version, block.data());
        EXPECT_EQ(record.getVersion(), c.version);
        EXPECT_EQ(record.getVR(), c.vr);
        EXPECT_EQ(record.sameVersion(), c.same);
        EXPECT_EQ(log.messages(30000), std::string(c.warning).empty()
                                           ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.warning});
        // The block written always announces this software's version.
        unsigned char out[8] = {};
        record.get(TestProbeRecord::Version, out);
        EXPECT_EQ(std::vector<unsigned char>(out, out + 8),
                  (std::vector<unsigned char>{'O', 'P', 'V', 'R', 1, 0, 0, 0}));
    }
}

TEST(ProbeStoredDataTest, RigidBodyAndMessagesAreOwnCopies)
{
    TestProbeRecord record;
    {
        // The inner scope ends before the getters run, so a record that held a pointer or
        // reference to body would read a changed or destroyed object.
        Rb::Stiffset body("PROBE-7");
        record.setStiffset(body);
        body.setId("CHANGED");
    }
    EXPECT_EQ(record.getStiffset().getId(), "PROBE-7");
    EXPECT_EQ(record.getStiffsetId(), "PROBE-7");
    std::vector<std::string> messages{"HELLO", "MEASURE"};
    record.setMessageList(messages);
    messages.clear();
    EXPECT_EQ(record.getMessageList(), (std::vector<std::string>{"HELLO", "MEASURE"}));
}

TEST(ProbeStoredDataTest, AssignmentThroughTheBaseCopiesTheDerivedRecord)
{
    TestProbeRecord source;
    source.setStiffset(Rb::Stiffset("BODY"));
    source.setMessageList({"A"});
    std::vector<unsigned char> block{'O', 'P', 'V', 'R', 2, 0, 3, 0};
    source.set(TestProbeRecord::Version, block.data());
    source.length = 1234;
    source.name = "tip";
    source.connected = false;

    TestProbeRecord target;
    // The operator is looked up in osc::ProbeStoredData, not in TestProbeRecord, so the checks
    // below show that assignment through the base reference still carries every value set on
    // source.
    osc::ProbeStoredData& base = target;
    base = source;
    EXPECT_EQ(target.length, 1234u);
    EXPECT_EQ(target.name, "tip");
    EXPECT_FALSE(target.connected);
    EXPECT_EQ(target.getVersion(), "2.3");
    EXPECT_EQ(target.getMessageList(), std::vector<std::string>{"A"});
    EXPECT_EQ(target.getStiffsetId(), "BODY");
    EXPECT_NE(&target.getStiffset(), &source.getStiffset()) << "a rigid body of its own";

    // A source without a rigid body brings its flags along.
    TestProbeRecord empty;
    // Target still holds BODY at this point; the assignment has to drop it, or the getter would
    // return a stale body instead of throwing.
    base = empty;
    EXPECT_TRUE(raises<LineTalkError>([&] { target.getStiffset(); }, "stiffset not initialized"));
    EXPECT_EQ(target.getStiffsetId(), "");

    const TestProbeRecord copied(source);
    EXPECT_EQ(copied.length, 1234u);
    EXPECT_EQ(copied.getStiffset().getId(), "BODY");
}

}  // namespace
