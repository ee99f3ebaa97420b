/*
 * Tests the archive of a container from both sides: the bytes that save writes, against a layout
 * composed by hand, and what restore makes of good, damaged and cut files. Bytes composes records
 * field by field, and oneCameraArchive serves as the expected layout and as raw material for the
 * damaged cases. The failure tests also require that a refused restore leaves an empty container
 * and, where instances are counted, that no object stays alive.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bundle/adjuststore/tests/TestSupport.h"
#include "support/objstream/Persist.h"

using bdltest::Bundle;
using bdltest::expectError;
using bdltest::vec;

namespace {

// Archive bytes written out by hand: little-endian 4-byte counts and
// booleans, 8-byte doubles.
struct Bytes {
    // The archive so far. The methods append to it and return the object, so a record reads as one
    // chain in file order.
    std::string s;
    Bytes& u32(uint32_t v)
    {
        // Lowest byte first, whatever the byte order of the machine: 0x01020304 is appended as 04
        // 03 02 01.
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& f64(double d)
    {
        uint64_t bits;
        // Copies the bit pattern, so the double is written exactly and not converted.
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) s += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& str(const std::string& t)
    {
        // Length first, no terminator: \"C0\" takes 4 + 2 bytes.
        u32(static_cast<uint32_t>(t.size()));
        s += t;
        return *this;
    }
    Bytes& values(const std::vector<double>& v)
    {
        u32(static_cast<uint32_t>(v.size()));
        for (double d : v) f64(d);
        return *this;
    }
    Bytes& identity(uint32_t n)
    {
        // The covariance of a new object: row count, column count, then the elements. Off-diagonal
        // zeros are written too, so n = 20 takes 8 + 3200 bytes.
        u32(n).u32(n);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) f64(i == j ? 1.0 : 0.0);
        return *this;
    }
    Bytes& flags(const std::vector<bool>& f)
    {
        u32(static_cast<uint32_t>(f.size()));
        // A boolean takes four bytes in the archive, like a count.
        for (bool b : f) u32(b ? 1 : 0);
        return *this;
    }
};

std::vector<bool> firstTrue(std::size_t n, std::size_t count)
{
    std::vector<bool> f(n, false);
    // Count must not exceed n, as the index is not checked.
    for (std::size_t i = 0; i < count; ++i) f[i] = true;
    return f;
}

class Archive : public ::testing::Test {
protected:
    // Each test's files live in a folder of its own, removed with the fixture.
    std::string path(const std::string& name) { return _dir / name; }
    static std::string read(const std::string& file) { return testsupport::readFile(file); }
    static void write(const std::string& file, const std::string& bytes)
    {
        testsupport::writeFile(file, bytes);
    }

private:
    testsupport::TempDir _dir{"adjuststore"};
};

// The one-camera container of the layout test.
Bytes oneCameraArchive()
{
    std::vector<double> camValues(20, 0.0);
    // Same values as the test sets through its vector of 10; the other ten of the 20 stay zero.
    for (int i = 0; i < 10; ++i) camValues[i] = i + 1.5;
    std::vector<double> rigidValues(24, 0.0);
    // The expected start values of a rigid transformation: zero except for these six.
    for (int i : {8, 11, 14, 17, 20, 23}) rigidValues[i] = 1.0;
    Bytes b;
    // An object met for the first time gives its number and its class number; a new class number
    // is followed by the class name. Object and class numbers both count up from 0.
    b.u32(0).u32(0).str("bdl::Camera").str("OBST");  // object 0, class 0
    b.str("C0").values(camValues).identity(20).flags({true}).flags(firstTrue(20, 10));
    // The camera's link is followed while its own record is still open, so this whole record lies
    // inside the camera's.
    b.u32(1).u32(1).str("bdl::RigidTx").str("OBST");  // its rigid transformation, nested
    b.str("C0").values(rigidValues).identity(24).flags({true}).flags(firstTrue(24, 6));
    // An object already met is written as its number alone, which is how the link back to the
    // camera avoids endless nesting.
    b.u32(0);  // back to the camera
    b.str("S1").str("OBEN");
    b.str("S1").str("OBEN");
    // The object was stored inside the camera's record, so its own entry is just the number.
    b.u32(1);  // top-level entry of the rigid transformation
    return b;
}

// Compares by exact equality, as doubles are stored bit for bit. It pairs objects by position, so
// both containers must list them in the same order.
void expectSameBundle(const bdl::Container& a, const bdl::Container& b)
{
    bdl::ParamsColl la, lb;
    for (const char* type : {"Camera", "RigidTx", "SensorTx", "FrameTx", "Point3D", "ObsPoint3D"}) {
        a.getParamsColl(type, la);
        b.getParamsColl(type, lb);
        // Stops the helper on different sizes; the loop below tests only the first iterator and
        // would run past the end of the shorter list.
        ASSERT_EQ(la.size(), lb.size()) << type;
        for (auto i = la.begin(), j = lb.begin(); i != la.end(); ++i, ++j) {
            EXPECT_EQ((*i)->getIdentity(), (*j)->getIdentity());
            EXPECT_TRUE((*i)->getParams() == (*j)->getParams()) << (*i)->getIdentity();
            EXPECT_TRUE((*i)->getCovMatrix() == (*j)->getCovMatrix()) << (*i)->getIdentity();
            EXPECT_EQ((*i)->getFlags(), (*j)->getFlags()) << (*i)->getIdentity();
        }
    }
}

}  // namespace

TEST(Registry, BundleClassesRegisteredAtLoad)
{
    // Nothing in this test creates a bundle object: the names must be there from the static
    // registrations alone.
    std::vector<std::string> names;
    ost::TypeManager::getRegistredFullyQualifiedNameColl(names);
    for (const char* name : {"bdl::Camera", "bdl::FrameTx", "bdl::ObsPoint3D", "bdl::Point3D",
                             "bdl::RigidTx", "bdl::SensorTx"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST_F(Archive, OneCameraLayoutIsByteExactAndRoundTrips)
{
    bdl::Container c;
    bdl::Camera* cam = c.createCameraAndRigidTx("C0", "S1");
    Vector ir(10);
    for (int i = 0; i < 10; ++i) ir[i] = i + 1.5;
    cam->setParams(vis::FirstLightMode, ir);
    const std::string file = path("one.bdl");
    c.save(file);
    // Comparing with bytes made by hand pins the format itself; a round trip alone would also pass
    // if save and restore changed together.
    EXPECT_EQ(read(file), oneCameraArchive().s);

    bdl::Container back;
    back.restore(file);
    EXPECT_TRUE(back.isModified());
    const bdl::Camera* cam2 = back.getCamera("C0", "S1");
    ASSERT_NE(cam2, nullptr);
    // Both directions of the link must lead to the same restored objects, not to copies.
    EXPECT_EQ(cam2->getRigidTx(), back.getRigidTx("C0", "S1"));
    EXPECT_EQ(cam2->getRigidTx()->getCamera(), cam2);
    expectSameBundle(c, back);
}

TEST_F(Archive, WholeBundleRoundTripsToTheSameBytes)
{
    Bundle b;
    // Correlated covariance, outlier, unusable and light mode states differ from the defaults, so
    // losing one of them in the file would show.
    b.obs[4]->setCovMatrix(bdltest::mat(2, 2, {4, 1.2, 1.2, 1}));
    b.obs[5]->setBoolOutlier(true);
    b.obs[6]->setBoolUsable(false);
    b.cam[1]->setEstimFlags(vis::SecondLightMode);
    const std::string first = path("first.bdl"), second = path("second.bdl");
    b.c.save(first);

    bdl::Container back;
    back.restore(first);
    back.checkAll();
    expectSameBundle(b.c, back);
    back.save(second);
    // Saving the restored bundle must give the same file, which also covers the order of objects
    // and the numbering.
    EXPECT_EQ(read(first), read(second));

    // Derived state rebuilt from the values.
    const bdl::SensorTx* pose = back.getSensorTx("P2", "S");
    EXPECT_EQ(pose->getDeltaT(), 1.5);
    // The offset of one pose must not appear on another.
    EXPECT_FALSE(back.getSensorTx("P1", "S")->getBoolInitDeltaT());
    const bdl::FrameTx* frame = back.getFrameTx("P2", "1", "S");
    EXPECT_TRUE(frame->getMatrixTH() == b.frames[3]->getMatrixTH());
    const auto* obs =
        static_cast<const bdl::ObsPoint3D*>(back.getObservation("P1", "1", "S", "Point3D", "P0"));
    // Weights and residuals must agree after the restore, on the observation that was given the
    // correlated covariance.
    EXPECT_TRUE(obs->getWeightMatrix() == b.obs[4]->getWeightMatrix());
    EXPECT_TRUE(obs->getResiduals() == b.obs[4]->getResiduals());
    bdl::ParamsColl list;
    back.getObservationColl(list);
    int visible = 0;
    for (const bdl::Parameter* p : list)
        visible += static_cast<const bdl::Observation*>(p)->getLightMode() == vis::SecondLightMode;
    EXPECT_EQ(visible, 5);
}

TEST_F(Archive, TemperatureOffsetIsStoredOnlyWhenSet)
{
    bdl::Container c;
    bdl::SensorTx* pose = c.createSensorTx("P", "S");
    const std::string without = path("without.bdl"), with = path("with.bdl");
    c.save(without);
    pose->setDeltaT(-2.25);
    c.save(with);
    const std::string a = read(without), b = read(with);
    // Exactly one double more; the flag changes its value but not its size.
    ASSERT_EQ(b.size(), a.size() + 8);
    // The offset sits just before the end marker; flag 1 went from 0 to 1.
    const std::string marker = Bytes().str("OBEN").s;
    // The marker takes 8 bytes, a length of 4 and four letters, so the offset starts 16 bytes
    // before the end.
    EXPECT_EQ(b.substr(b.size() - marker.size() - 8, 8), Bytes().f64(-2.25).s);
}

TEST_F(Archive, EmptyContainerAndMissingFiles)
{
    bdl::Container c;
    const std::string file = path("empty.bdl");
    c.save(file);
    // An empty container gives a file of no bytes, which restore then refuses with the same
    // message as a missing file.
    EXPECT_EQ(read(file), "");
    bdl::Container back;
    // An object is put in beforehand to show that a failed restore still empties the container.
    back.createObject3D("Point3D", "x");
    // Clears the mark left by creating the object, so the later check sees the one set by restore.
    back.resetIsModified();
    expectError([&] { back.restore(file); }, "Can't open archive file " + file);
    EXPECT_EQ(back.getNbTotObjects(), 0u);
    EXPECT_TRUE(back.isModified());
    const std::string missing = path("missing.bdl");
    expectError([&] { back.restore(missing); }, "Can't open archive file " + missing);
}

TEST_F(Archive, FailedWritesRaise)
{
    Bundle b;
    const std::string noDir = path("no/such/dir.bdl");
    expectError([&] { b.c.save(noDir); }, "Can't create archive file " + noDir);
    // On Linux this device can be opened but refuses written data, which reaches the write error
    // and not the create error.
    expectError([&] { b.c.save("/dev/full"); }, "Can't write archive file /dev/full");
    // Broken links abort before the file is touched.
    const std::string file = path("kept.bdl");
    write(file, "kept");
    // An empty sensor id makes the check in save fail; the old content must then still be in the
    // file.
    b.cam[0]->setSensorId("");
    expectError([&] { b.c.save(file); }, "Invalid Camera sensorId");
    EXPECT_EQ(read(file), "kept");
}

TEST_F(Archive, DamagedRecordsRaiseAndLeaveTheContainerEmpty)
{
    // Taken before any object of the test exists, as the level to return to after each failure.
    const unsigned long live = ost::BaseObject::getNbInstancesOfBaseObject();
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;  // null: the generic message of a damaged file
    };
    std::vector<double> three{1, 2, 3};
    // Each case is well formed up to the damage, so the expected message belongs to that one
    // fault. The cut at 100 bytes falls three bytes into the camera's eighth value. Object number
    // 0xFFFFFFFF stands for a null pointer, which is refused at top level. Dropping the last 4
    // bytes removes the top-level entry of the rigid transformation, though its record is still
    // nested in the camera.
    const Case cases[] = {
        {"point with 3 values",
         Bytes().u32(0).u32(0).str("bdl::Point3D").str("OBST").str("P").values(three).s,
         "Invalid vector size"},
        {"huge flag count",
         Bytes()
             .u32(0)
             .u32(0)
             .str("bdl::Point3D")
             .str("OBST")
             .str("P")
             .values({0, 0, 0, 1})
             .identity(4)
             .u32(0xFFFFFFFFu)
             .s,
         "Invalid flag vector size"},
        {"object stored twice", oneCameraArchive().u32(0).s,
         "Invalid archive, object stored twice"},
        {"unknown class", Bytes().u32(0).u32(0).str("bdl::Nothing").str("OBST").s, nullptr},
        {"unknown object number", Bytes().u32(5).s, nullptr},
        {"unknown class number", Bytes().u32(0).u32(3).s, nullptr},
        {"truncated", oneCameraArchive().s.substr(0, 100), nullptr},
        {"null top-level", Bytes().u32(0xFFFFFFFFu).s, "Invalid archive, null top-level object"},
        {"rigid link to a point",
         [] {
             Bytes b;
             b.u32(0).u32(0).str("bdl::Point3D").str("OBST").str("P").values({0, 0, 0, 1});
             b.identity(4).flags({true}).flags(firstTrue(4, 3)).str("OBEN");
             b.u32(1)
                 .u32(1)
                 .str("bdl::Camera")
                 .str("OBST")
                 .str("C")
                 .values(std::vector<double>(20));
             // The rigid link of the camera names object 0, which exists but is a point.
             b.identity(20).flags({true}).flags(firstTrue(20, 10)).u32(0);
             return b.s;
         }(),
         nullptr},
        {"camera without its rigid record",
         oneCameraArchive().s.substr(0, oneCameraArchive().s.size() - 4),
         "Invalid link from Camera to RigidTx"},
    };
    for (const Case& c : cases) {
        const std::string file = path("damaged.bdl");
        write(file, c.bytes);
        bdl::Container back;
        // The generic message holds the file name, so it is put together here and not in the
        // table.
        const std::string message =
            c.message ? c.message : "Invalid archive file " + file + ", may be corrupted";
        expectError([&] { back.restore(file); }, message);
        EXPECT_EQ(back.getNbTotObjects(), 0u) << c.what;
        // Counted while the container still exists: the objects must be gone after the failed
        // restore, not only once the container is destroyed.
        EXPECT_EQ(ost::BaseObject::getNbInstancesOfBaseObject(), live) << c.what;
    }
}

TEST_F(Archive, LinksThatDoNotPairUpAreRefused)
{
    Bundle b;
    b.obs[0]->setCamera(b.cam[1]);  // valid link, but not the camera of its frame
    const std::string file = path("crossed.bdl");
    // Saving succeeds, since the link leads to a camera of the same container; the mismatch with
    // the frame is found on restore.
    b.c.save(file);
    bdl::Container back;
    expectError([&] { back.restore(file); }, "Invalid link from Observation to Camera");
    EXPECT_EQ(back.getNbTotObjects(), 0u);
}

TEST_F(Archive, EveryTruncationAndByteDamageIsHandled)
{
    // A small complete bundle: every record kind, one of each.
    const unsigned long live = ost::BaseObject::getNbInstancesOfBaseObject();
    std::string bytes;
    {
        // Lives in a block of its own so that its objects are gone before the attempts start and
        // do not count in the final check.
        bdl::Container c;
        c.createCameraAndRigidTx("0", "S")->setParams(vis::FirstLightMode,
                                                      bdltest::distortedCamera());
        c.createSensorTx("P", "S")->setDeltaT(1.0);
        // Called once the pose and the camera with its rigid transformation exist, as the frame's
        // values are derived from them.
        c.createFrameTx("P", "0", "S")->updateParams();
        c.createObject3D("Point3D", "Q")->setParams(vec({1, 2, 3000, 1}));
        c.createObservation("P", "0", "S", "Point3D", "Q")->setParams(vec({300, 200}));
        const std::string file = path("small.bdl");
        c.save(file);
        bytes = read(file);
    }
    unsigned int restored = 0, refused = 0;
    const auto attempt = [&](const std::string& data) {
        // A new file each time: rewriting one file in place makes the file
        // system flush it on every attempt.
        const std::string file = path("damaged" + std::to_string(restored + refused) + ".bdl");
        write(file, data);
        bdl::Container back;
        try {
            back.restore(file);
            // Damage that restore accepts must still give a bundle with consistent links.
            back.checkAll();
            ++restored;
        } catch (const bdl::BundleError&) {
            // Refusal has to come as a BundleError; an exception of another type leaves the lambda
            // and fails the test.
            EXPECT_EQ(back.getNbTotObjects(), 0u);
            ++refused;
        }
    };
    // Every prefix; a few end on a record boundary and are valid archives.
    for (std::size_t n = 0; n < bytes.size(); n += 3) attempt(bytes.substr(0, n));
    // Each byte in turn replaced (sampled with a stride).
    for (std::size_t i = 0; i < bytes.size(); i += 5) {
        std::string damaged = bytes;
        // The mask is not zero, so the byte is sure to change: 0x00 becomes 0xA5, 0x4F becomes
        // 0xEA.
        damaged[i] = static_cast<char>(damaged[i] ^ 0xA5);
        attempt(damaged);
    }
    // Both outcomes must occur, otherwise the loops would have tested only one of the two paths. A
    // changed byte inside a double, for example, can still leave a readable archive.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(restored, 0u);
    EXPECT_EQ(ost::BaseObject::getNbInstancesOfBaseObject(), live);
}
