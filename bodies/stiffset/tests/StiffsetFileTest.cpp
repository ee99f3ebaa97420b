/*
 * Pins down the binary file format of a Stiffset: what save writes, what restoreStiffset accepts
 * from older and newer versions, and what happens to damaged files and failed writes. Expected
 * files are built by hand with LeBytes as little-endian numbers and length-prefixed strings,
 * independently of the code that saves. Most tests write bytes to a temporary folder, restore a
 * body and compare its getters, or compare saved bytes directly. A body needs its filename set
 * before save, and errors arrive as StiffsetError with a fixed message.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <list>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "testing/LittleEndianBytes.h"
#include "testing/TestSupport.h"

namespace {

using Rb::Stiffset;
using testsupport::LeBytes;
using testsupport::raises;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

std::list<int> idsOf(const Stiffset& body)
{
    std::list<int> ids;
    body.getTargetsList(ids);
    return ids;
}

// Keeps the order and the duplicates of the list as the body holds them, unlike the target ids,
// which come back in ascending order.
std::list<int> toDetect(const Stiffset& body)
{
    std::list<int> ids;
    body.getListTargetsToDetect(ids);
    return ids;
}

// Overwrites the same file on each call, so a test can restore many variants in one folder. An
// exception from restoreStiffset passes through to the caller.
boost::shared_ptr<Stiffset> restoreBytes(const TempDir& dir, const std::string& bytes)
{
    const std::string path = dir / "body.rb";
    writeFile(path, bytes);
    return Stiffset::restoreStiffset(path);
}

// Body "A": target 1 with a position only, target 2 with normal and angle.
Stiffset exampleBody()
{
    Stiffset body("A");
    body.insertTarget(1, 1.5, -2.0, 3.0);
    body.insertTarget(2, 10.0, 20.0, 30.25, 0.0, 0.6, 0.8, 80.0);
    return body;
}

// Header: version 4, id, default size 6, RMS threshold 0.25, minimum of 3 targets, no ids to
// detect, targets type 1 and two records. A record holds id, kind, position, then normal and angle
// if the kind has them, and the size last. Kind 0 is a position only, kind 1 adds a normal, kind 2
// a normal and an angle.
std::string exampleBytes()
{
    LeBytes b;
    b.u32(4).str("A").f64(6.0).f64(0.25).u32(3).u32(0).u32(1).u32(2);
    b.i32(1).i32(0).f64(1.5).f64(-2.0).f64(3.0).f64(6.0);
    b.i32(2).i32(2).f64(10.0).f64(20.0).f64(30.25).f64(0.0).f64(0.6).f64(0.8).f64(80.0).f64(6.0);
    return b.s;
}

TEST(StiffsetFile, ExampleBodySavesByteForByte)
{
    TempDir dir;
    Stiffset body = exampleBody();
    body.setFilename(dir / "a.rb");
    body.save();
    const std::string bytes = readFile(dir / "a.rb");
    // The header takes 41 bytes, the record of target 1 takes 40 and that of target 2 takes 72,
    // because normal and angle add four doubles: 41 + 40 + 72 = 153.
    EXPECT_EQ(bytes.size(), 153u);
    EXPECT_EQ(bytes, exampleBytes());

    const auto restored = Stiffset::restoreStiffset(dir / "a.rb");
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->getId(), "A");
    EXPECT_EQ(restored->getFilename(), dir / "a.rb");
    EXPECT_EQ(idsOf(*restored), (std::list<int>{1, 2}));
    EXPECT_FALSE(restored->hasNormal(1));
    double x, y, z, i, j, k, a;
    restored->getTarget(2, x, y, z, i, j, k, a);
    EXPECT_EQ(std::vector<double>({x, y, z, i, j, k, a}),
              std::vector<double>({10.0, 20.0, 30.25, 0.0, 0.6, 0.8, 80.0}));
    EXPECT_EQ(restored->getNbMinTargets(), 3u);
    EXPECT_TRUE(toDetect(*restored).empty());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(dir.path),
                            boost::filesystem::directory_iterator()),
              1);
}

TEST(StiffsetFile, EverySettingAndTargetKindRoundTrips)
{
    TempDir dir;
    Stiffset body("settings");
    // Set before the insertions, because a new target takes the default size valid at that moment;
    // target 30 is expected to come back with 4.5.
    body.setDefaultTargetsSize(4.5);
    body.insertTarget(30, 1, 2, 3);
    body.insertTarget(-4, 4, 5, 6, 1, 0, 0);
    body.insertTarget(12, 7, 8, 9, 0, 1, 0, 95);
    body.setTargetSize(12, 2.25);
    body.setBestFitRmsThreshold(0.125);
    // Target 12 is listed twice and the ids are unsorted: the file has to keep both the order and
    // the duplicate.
    body.setListTargetsToDetect({12, 30, -4, 12});
    // Comes after the list, since setting four ids to detect raises the minimum to 4; the 5 then
    // replaces it.
    body.setNbMinTargets(5);
    // The type is stored as a plain number, so 7 has to come back as 7.
    body.setTargetsType(static_cast<Stiffset::TargetType>(7));
    body.setFilename(dir / "s.rb");
    body.save();
    const auto back = Stiffset::restoreStiffset(dir / "s.rb");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getDefaultTargetsSize(), 4.5);
    EXPECT_EQ(back->getBestFitRmsThreshold(), 0.125);
    EXPECT_EQ(back->getNbMinTargets(), 5u);
    EXPECT_EQ(back->getTargetsType(), 7u);
    EXPECT_EQ(toDetect(*back), (std::list<int>{12, 30, -4, 12}));
    EXPECT_EQ(idsOf(*back), (std::list<int>{-4, 12, 30}));
    EXPECT_TRUE(back->hasNormal(-4));
    EXPECT_FALSE(back->hasAngle(-4));
    EXPECT_EQ(back->getAngleTarget(12), 95);
    EXPECT_EQ(back->getTargetSize(12), 2.25);
    EXPECT_EQ(back->getTargetSize(30), 4.5);
    // Saved again, the same bytes.
    back->setFilename(dir / "t.rb");
    // Comparing the second file with the first also covers values that no getter above looks at.
    back->save();
    EXPECT_EQ(readFile(dir / "t.rb"), readFile(dir / "s.rb"));
}

// One hand-built file per version; what each version lacks keeps its default.
TEST(StiffsetFile, ReadsEveryVersion)
{
    TempDir dir;
    // Record layout of versions 0 and 1, which have no target size; the default size applies. The
    // ids are written as 3, 1, 2 and must still be listed in ascending order.
    const auto recordsWithoutSize = [](LeBytes& b) {
        b.i32(3).i32(0).f64(1).f64(2).f64(3);
        b.i32(1).i32(2).f64(4).f64(5).f64(6).f64(0).f64(0).f64(1).f64(100);
        b.i32(2).i32(1).f64(7).f64(8).f64(9).f64(1).f64(0).f64(0);
    };
    // Record layout from version 2 on, with the size at the end. For the unknown kind 7 the size
    // follows the position directly; reading a normal there would run past the end of the file.
    const auto recordsWithSize = [](LeBytes& b) {
        b.i32(3).i32(0).f64(1).f64(2).f64(3).f64(2.0);
        b.i32(1).i32(2).f64(4).f64(5).f64(6).f64(0).f64(0).f64(1).f64(100).f64(3.0);
        b.i32(2).i32(7).f64(7).f64(8).f64(9).f64(4.0);  // unknown kind: position only
    };

    struct Case {
        unsigned version;
        std::string bytes;
        double defaultSize;
        double size3;
        uint32_t type;
        // False from version 2 on, because target 2 then has the unknown kind and loses its
        // normal.
        bool normal2;
    };
    std::vector<Case> cases;
    {
        LeBytes b;
        // Only version 0 carries a pose: a flag, six pose values and the RMS, placed between the
        // id and the threshold.
        b.u32(0).str("V0").u32(1).f64(0.1).f64(0.2).f64(0.3).f64(10).f64(20).f64(30).f64(0.05);
        // Threshold 0.5, a minimum of 4 targets, then one id to detect, 9. No record count
        // follows; before version 4 the records simply run to the end of the file.
        b.f64(0.5).u32(4).i32(1).i32(9);
        recordsWithoutSize(b);
        cases.push_back({0, b.s, 6.0, 6.0, 1, true});
    }
    {
        LeBytes b;
        b.u32(1).str("V1").f64(0.5).u32(4).i32(1).i32(9);
        recordsWithoutSize(b);
        cases.push_back({1, b.s, 6.0, 6.0, 1, true});
    }
    {
        LeBytes b;
        // Version 2 adds the default size, here 5, ahead of the threshold.
        b.u32(2).str("V2").f64(5.0).f64(0.5).u32(4).i32(1).i32(9);
        recordsWithSize(b);
        cases.push_back({2, b.s, 5.0, 2.0, 1, false});
    }
    {
        LeBytes b;
        // Version 3 adds the targets type after the ids to detect. The 0 is stored and must
        // replace the default type 1.
        b.u32(3).str("V3").f64(5.0).f64(0.5).u32(4).i32(1).i32(9).u32(0);
        recordsWithSize(b);
        cases.push_back({3, b.s, 5.0, 2.0, 0, false});
    }
    {
        LeBytes b;
        // Version 4 adds the number of records, 3, after the type 2.
        b.u32(4).str("V4").f64(5.0).f64(0.5).u32(4).i32(1).i32(9).u32(2).u32(3);
        recordsWithSize(b);
        cases.push_back({4, b.s, 5.0, 2.0, 2, false});
    }
    {
        LeBytes b;  // a later version reads like version 4
        b.u32(9).str("V9").f64(5.0).f64(0.5).u32(4).i32(1).i32(9).u32(2).u32(3);
        recordsWithSize(b);
        cases.push_back({9, b.s, 5.0, 2.0, 2, false});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        const auto body = restoreBytes(dir, c.bytes);
        ASSERT_TRUE(body);
        EXPECT_EQ(body->getId(), "V" + std::to_string(c.version));
        EXPECT_EQ(body->getDefaultTargetsSize(), c.defaultSize);
        EXPECT_EQ(body->getBestFitRmsThreshold(), 0.5);
        EXPECT_EQ(body->getNbMinTargets(), 4u);
        EXPECT_EQ(toDetect(*body), (std::list<int>{9}));  // no record for 9: kept as read
        EXPECT_EQ(body->getTargetsType(), c.type);
        EXPECT_EQ(idsOf(*body), (std::list<int>{1, 2, 3}));
        EXPECT_EQ(body->getTargetSize(3), c.size3);
        EXPECT_FALSE(body->hasNormal(3));
        EXPECT_EQ(body->hasNormal(2), c.normal2);
        EXPECT_EQ(body->getAngleTarget(1), 100);
        double x, y, z;
        body->getTargetPosition(2, x, y, z);
        EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({7, 8, 9}));
        EXPECT_EQ(body->isPoseValid(), c.version == 0);
    }

    // The pose of version 0 is read, and not written again.
    const auto v0 = restoreBytes(dir, cases[0].bytes);
    double p[6];
    v0->getPose(p[0], p[1], p[2], p[3], p[4], p[5]);
    EXPECT_EQ(std::vector<double>(p, p + 6), std::vector<double>({0.1, 0.2, 0.3, 10, 20, 30}));
    EXPECT_EQ(v0->getRms(), 0.05);
    v0->setFilename(dir / "v0again.rb");
    v0->save();
    const std::string again = readFile(dir / "v0again.rb");
    // The first four bytes are the version: a body read from version 0 is saved as version 4,
    // which has no room for the pose and the RMS.
    EXPECT_EQ(again.substr(0, 4), LeBytes().u32(4).s);
    const auto reread = Stiffset::restoreStiffset(dir / "v0again.rb");
    EXPECT_FALSE(reread->isPoseValid());
    EXPECT_EQ(reread->getRms(), 0.0);
}

TEST(StiffsetFile, OnlyTheValueOneIsATruePoseFlag)
{
    TempDir dir;
    LeBytes b;
    // The pose flag is 2, which is neither 0 nor 1. The seven zeros after it are the six pose
    // values and the RMS.
    b.u32(0).str("F").u32(2);
    for (int i = 0; i < 7; ++i) b.f64(0);
    // No ids to detect and no records: a body without targets is still a valid file.
    b.f64(0.25).u32(3).i32(0);
    EXPECT_FALSE(restoreBytes(dir, b.s)->isPoseValid());
}

TEST(StiffsetFile, DamagedFilesGiveNoBody)
{
    TempDir dir;
    const std::string good = exampleBytes();
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    LeBytes duplicate;
    duplicate.u32(4).str("D").f64(6).f64(0.25).u32(3).u32(0).u32(1).u32(2);
    duplicate.i32(1).i32(0).f64(0).f64(0).f64(0).f64(6);
    duplicate.i32(1).i32(0).f64(1).f64(1).f64(1).f64(6);
    LeBytes manyToDetect;
    // Announces 2147483647 ids to detect but holds one. The huge counts in this test must end in
    // the StiffsetError for a corrupted file, not in a failed allocation, which would be another
    // exception type.
    manyToDetect.u32(4).str("M").f64(6).f64(0.25).u32(3).u32(0x7FFFFFFF).i32(1);
    LeBytes manyRecords;
    manyRecords.u32(4).str("M").f64(6).f64(0.25).u32(3).u32(0).u32(1).u32(0xFFFFFFFF);
    LeBytes longId;
    longId.u32(4).u32(0xFFFFFFF0).raw("abc");
    // The cut by 5 bytes falls into the last 8-byte size. The cut to 10 bytes leaves the version,
    // the 5 bytes of the id and one byte of the default size. One byte too many is an error as
    // well, since version 4 knows where its records end.
    const Case cases[] = {
        {"one byte more", good + '\0', "The file may be corrupted!"},
        {"ends inside a record", good.substr(0, good.size() - 5), "The file may be corrupted!"},
        {"ends inside the header", good.substr(0, 10), "The file may be corrupted!"},
        {"empty", "", "The file may be corrupted!"},
        {"count beyond the records", manyRecords.s, "The file may be corrupted!"},
        {"ids to detect beyond the file", manyToDetect.s, "The file may be corrupted!"},
        {"id longer than the file", longId.s, "The file may be corrupted!"},
        {"same id twice", duplicate.s, "1 exist!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts empty for each case; the exception leaves restoreBytes before the assignment, so
        // the pointer must still be null afterwards.
        boost::shared_ptr<Stiffset> body;
        EXPECT_TRUE(raises<StiffsetError>([&] { body = restoreBytes(dir, c.bytes); }, c.message));
        EXPECT_FALSE(body);
    }
    const std::string missing = dir / "missing.rb";
    EXPECT_TRUE(raises<StiffsetError>([&] { Stiffset::restoreStiffset(missing); },
                                      missing + " invalid rigid body filename "));
}

// Fails while writing, after some bytes went out.
class FailingBody : public Stiffset {
public:
    using Stiffset::Stiffset;

protected:
    // save reaches this through the virtual call. The bad bit stands for a write error, so save
    // has to look at the stream state after writing.
    void writeStream(std::fstream& stream) const override
    {
        stream << "partial";
        stream.setstate(std::ios::badbit);
    }
};

TEST(StiffsetFile, FailedSaveRaisesAndKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir / "keep.rb";
    writeFile(path, "old contents");

    FailingBody failing("F");
    failing.setFilename(path);
    EXPECT_TRUE(raises<StiffsetError>([&] { failing.save(); }, path + " could not be written!"));
    // The word "partial" must not show up here: the old file may be replaced only after the new
    // contents were written completely. The count of one entry below means that no half-written
    // file stays behind either.
    EXPECT_EQ(readFile(path), "old contents");
    EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(dir.path),
                            boost::filesystem::directory_iterator()),
              1);

    // A folder in place of the file cannot be replaced.
    const std::string folder = dir / "folder.rb";
    boost::filesystem::create_directory(folder);
    Stiffset body = exampleBody();
    body.setFilename(folder);
    EXPECT_TRUE(raises<StiffsetError>([&] { body.save(); }, folder + " could not be written!"));
    EXPECT_TRUE(boost::filesystem::is_directory(folder));

    // The folder does not exist, so writing cannot even begin; this gives the "invalid rigid body
    // filename!" message instead of "could not be written!".
    const std::string nowhere = dir / "no/such/folder.rb";
    body.setFilename(nowhere);
    EXPECT_TRUE(
        raises<StiffsetError>([&] { body.save(); }, nowhere + " invalid rigid body filename!"));
    body.setFilename("");
    EXPECT_TRUE(raises<StiffsetError>([&] { body.save(); }, " invalid rigid body filename!"));

    // The same body saves normally after its failed attempts, with unchanged contents and over an
    // existing file.
    body.setFilename(path);
    body.save();
    EXPECT_EQ(readFile(path), exampleBytes());
}

}  // namespace
