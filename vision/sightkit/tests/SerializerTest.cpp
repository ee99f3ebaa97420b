/*
 * Checks the save and restore functions of Serializer.h in both directions. The put helpers build
 * the expected bytes by hand, so a mistake made alike in saving and restoring still shows up
 * against the file content. Round trips then compare the restored values, and the damage tests cut
 * or patch a good file at computed offsets to see which field the error names. The fixture gives
 * each test its own directory, so file names can repeat between tests.
 */
#include "vision/sightkit/Serializer.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::vec;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Little-endian bytes computed by hand, independent of the engine.
void putU32(Bytes& b, uint32_t v)
{
    // The lowest byte goes first whatever the host order: 0x7FFFFFFF becomes FF FF FF 7F.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void putU16(Bytes& b, uint16_t v)
{
    for (int i = 0; i < 2; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void putDouble(Bytes& b, double d)
{
    // Copying the bits into an integer lets the shifts below fix the byte order without changing
    // the value.
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}
void putText(Bytes& b, const std::string& s)
{
    // A text is its length in bytes and then its characters, with no terminator, so "HEAD-01"
    // takes 4 + 7 = 11 bytes.
    putU32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
void putVector(Bytes& b, const Vector& v)
{
    putU32(b, static_cast<uint32_t>(v.getSize()));
    for (int i = 0; i < v.getSize(); ++i) putDouble(b, v[i]);
}

// Values with full mantissas, signs and extremes, to compare bit for bit.
Vector values(int n, double seed)
{
    Vector v(n);
    // The power runs from 1e-3 to 1e3 and repeats after seven entries, so the exponents vary as
    // well as the mantissas.
    for (int i = 0; i < n; ++i) v[i] = std::sin(seed + 1.37 * i) * std::pow(10.0, (i % 7) - 3);
    if (n > 2) {
        // Negative zero equals 0.0 under ==, so only a bit comparison notices a lost sign. The
        // next value is the smallest positive double, which is lost if tiny numbers are flushed to
        // zero.
        v[0] = -0.0;
        v[1] = 5e-324;
    }
    return v;
}

bool sameBits(const Vector& a, const Vector& b)
{
    // The sizes are compared first, so memcmp never reads past the shorter vector.
    return a.getSize() == b.getSize() &&
           std::memcmp(a.data(), b.data(), sizeof(double) * a.getSize()) == 0;
}

struct SerializerTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests apart when they run in parallel processes.
        // Removing the directory first clears anything an earlier run with the same id left
        // behind.
        dir = fs::temp_directory_path() /
              ("sightkit-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const char* name) const { return (dir / name).string(); }

    static Bytes read(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        // The empty second iterator marks the end of the stream. A file that can't be opened gives
        // no bytes.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& name, const Bytes& bytes)
    {
        // The old content is dropped, so writing a shorter version really shortens the file. The
        // stream closes on return, which makes the bytes visible to the restore that follows.
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Expects a restore of `name` to fail with "Invalid archive file <name>, <detail>".
    template <class F>
    static void expectArchiveError(F&& f, const std::string& name, const std::string& detail)
    {
        expectError(f, "Invalid archive file " + name + ", " + detail);
    }
};

std::vector<vis::AcquiCond> conditions()
{
    vis::AcquiCond a;
    a.sensorId = "S1";
    a.camId = "C0";
    a.poseId = "P7";
    // This value has its top bit set and 65535 fills all 16 bits, so a signed or narrower
    // conversion would show. 513 is 0x0201, whose two bytes differ and reveal a swapped order.
    a.number = 0xDEADBEEF;
    a.value0 = 3.25;
    a.value1 = -1e-9;
    a.short0 = 513;
    a.short1 = 65535;
    a.flag = true;
    vis::AcquiCond b = a;
    b.camId = "C1";
    b.flag = false;
    return {a, b};
}

}  // namespace

TEST_F(SerializerTest, SensorFileBytesAndRoundTrip)
{
    const Vector c0 = values(30, 0.1), c1 = values(30, 0.2), model = values(24, 0.3);
    const std::string name = file("sensor.bin");
    vis::saveSensor(name, "HEAD-01", c0, c1, model);

    Bytes expected;
    putText(expected, "HEAD-01");
    putVector(expected, c0);
    putVector(expected, c1);
    putVector(expected, model);
    // The sum is 11 bytes of id, 12 of counts and 672 of doubles, 695 in total. It guards the
    // hand-built bytes themselves before they are used to judge the file.
    EXPECT_EQ(4u + 7 + 3 * 4 + (30 + 30 + 24) * 8, expected.size());
    EXPECT_EQ(expected, read(name));

    std::string id;
    // These start without a size, so restoreSensor has to size them from the file.
    Vector r0, r1, rm;
    vis::restoreSensor(name, id, r0, r1, rm);
    EXPECT_EQ("HEAD-01", id);
    EXPECT_TRUE(sameBits(c0, r0));
    EXPECT_TRUE(sameBits(c1, r1));
    EXPECT_TRUE(sameBits(model, rm));
}

TEST_F(SerializerTest, PoseCameraRigidTxFilesBytesAndRoundTrip)
{
    const Vector pose = values(6, 1.0), cam = values(10, 2.0), tx = values(6, 3.0);
    const std::string poseFile = file("pose.bin"), camFile = file("cam.bin"),
                      txFile = file("tx.bin");
    vis::savePose(poseFile, "pose-3", "HEAD-01", pose);
    vis::saveCamera(camFile, "HEAD-01", "cam-A", vis::SecondLightMode, cam);
    vis::saveRigidTx(txFile, "HEAD-01", tx);

    Bytes p, c, t;
    putText(p, "pose-3");
    putText(p, "HEAD-01");
    putVector(p, pose);
    putText(c, "HEAD-01");
    putText(c, "cam-A");
    // The light mode takes four bytes, and SecondLightMode is stored as 1.
    putU32(c, 1);
    putVector(c, cam);
    putText(t, "HEAD-01");
    putVector(t, tx);
    EXPECT_EQ(4u + 6 + 4 + 7 + 4 + 6 * 8, p.size());
    EXPECT_EQ(p, read(poseFile));
    EXPECT_EQ(c, read(camFile));
    EXPECT_EQ(t, read(txFile));

    std::string a, b;
    Vector v;
    vis::restorePose(poseFile, a, b, v);
    EXPECT_EQ("pose-3", a);
    EXPECT_EQ("HEAD-01", b);
    EXPECT_TRUE(sameBits(pose, v));

    // The mode starts at the other value, so the check below passes only if the restore sets it.
    vis::LightMode mode = vis::FirstLightMode;
    // restoreCamera and restoreRigidTx want a vector that already has the right size, 10 and 6
    // entries here, while restorePose accepts an empty one.
    Vector camOut(10);
    vis::restoreCamera(camFile, a, b, mode, camOut);
    EXPECT_EQ("HEAD-01", a);
    EXPECT_EQ("cam-A", b);
    EXPECT_EQ(vis::SecondLightMode, mode);
    EXPECT_TRUE(sameBits(cam, camOut));

    Vector txOut(6);
    vis::restoreRigidTx(txFile, a, txOut);
    EXPECT_TRUE(sameBits(tx, txOut));
}

TEST_F(SerializerTest, AcquisitionConditionsBytesAndRoundTrip)
{
    const std::string name = file("acq.bin");
    const auto conds = conditions();
    vis::saveAcquiCondColl(name, conds);
    Bytes expected;
    putU32(expected, 2);
    for (const auto& c : conds) {
        putText(expected, c.sensorId);
        putText(expected, c.camId);
        putText(expected, c.poseId);
        putU32(expected, c.number);
        putDouble(expected, c.value0);
        putDouble(expected, c.value1);
        putU16(expected, c.short0);
        putU16(expected, c.short1);
        // The flag is widened to four bytes. With two-character ids a record takes 3 * 6 + 4 + 16
        // + 4 + 4 = 46 bytes, so the two records and the count make 96.
        putU32(expected, c.flag ? 1 : 0);
    }
    EXPECT_EQ(expected, read(name));

    // Five entries go in and two must come out, so the restore has to replace the old content
    // instead of adding to it.
    std::vector<vis::AcquiCond> back(5);
    vis::restoreAcquiCondColl(name, back);
    ASSERT_EQ(2u, back.size());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(conds[i].camId, back[i].camId);
        EXPECT_EQ(conds[i].number, back[i].number);
        EXPECT_EQ(conds[i].value1, back[i].value1);
        EXPECT_EQ(conds[i].short1, back[i].short1);
        EXPECT_EQ(conds[i].flag, back[i].flag);
    }
}

TEST_F(SerializerTest, LightModes)
{
    const std::string name = file("cam.bin");
    vis::saveCamera(name, "S", "C", vis::FirstLightMode, values(10, 0.5));
    std::string s, c;
    vis::LightMode mode = vis::SecondLightMode;
    Vector cam(10);
    vis::restoreCamera(name, s, c, mode, cam);
    EXPECT_EQ(vis::FirstLightMode, mode);

    Bytes bytes = read(name);
    // Each one-letter id takes 4 + 1 bytes, which puts the lowest byte of the mode at offset 10.
    bytes[4 + 1 + 4 + 1] = 2;  // the light mode
    write(name, bytes);
    expectArchiveError([&] { vis::restoreCamera(name, s, c, mode, cam); }, name, "bad lightMode");
}

// Extra bytes, a cut anywhere and a damaged count all raise our error with
// the detail of the field concerned; a huge count allocates nothing.
TEST_F(SerializerTest, DamagedSensorFiles)
{
    const std::string name = file("sensor.bin");
    vis::saveSensor(name, "HEAD-01", values(30, 0.1), values(30, 0.2), values(24, 0.3));
    const Bytes good = read(name);
    std::string id;
    Vector a, b, m;

    Bytes extra = good;
    // A complete file with one byte too many must fail as well, so the restore has to check that
    // nothing follows the last field.
    extra.push_back(0);
    write(name, extra);
    expectArchiveError([&] { vis::restoreSensor(name, id, a, b, m); }, name, "may be corrupted");

    // The id fills bytes 0 to 10, Camera 0 the next 4 + 30 * 8 = 244, Camera 1 another 244, and
    // RigidTx the rest. Keeping 2 bytes cuts the id length, 8 cuts its characters, 11 ends exactly
    // before Camera 0, 115 falls inside its doubles, and 255 ends exactly before Camera 1.
    const struct {
        std::size_t keep;
        const char* detail;
    } cuts[] = {{0, "can't read sensorId"},
                {2, "can't read sensorId"},
                {8, "can't read sensorId"},
                {11, "can't read Camera 0"},
                {11 + 4 + 100, "can't read Camera 0"},
                {11 + 244, "can't read Camera 1"},
                {good.size() - 1, "can't read RigidTx"}};
    for (const auto& cut : cuts) {
        write(name, Bytes(good.begin(), good.begin() + static_cast<long>(cut.keep)));
        expectArchiveError([&] { vis::restoreSensor(name, id, a, b, m); }, name, cut.detail);
    }

    Bytes huge = good;
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;  // id length 4 GiB
    write(name, huge);
    expectArchiveError([&] { vis::restoreSensor(name, id, a, b, m); }, name, "can't read sensorId");
    Bytes wrongCount = good;
    // Byte 11 is the low byte of the Camera 0 count, which drops from 30 to 29. The file still
    // holds enough data for 29 values, so the count itself must be checked against the expected
    // size.
    wrongCount[11] = 29;
    write(name, wrongCount);
    expectArchiveError([&] { vis::restoreSensor(name, id, a, b, m); }, name, "can't read Camera 0");
    Bytes emptyId;
    // An id of length zero is refused on restore too, with the same detail as a cut one.
    putText(emptyId, "");
    write(name, emptyId);
    expectArchiveError([&] { vis::restoreSensor(name, id, a, b, m); }, name, "can't read sensorId");
}

TEST_F(SerializerTest, DamagedOtherFiles)
{
    std::string s, c;
    Vector v, tx(6), cam(10);
    vis::LightMode mode;
    const std::string pose = file("pose.bin"), camFile = file("cam.bin"), txFile = file("tx.bin"),
                      acq = file("acq.bin");
    vis::savePose(pose, "P", "S", values(6, 1));
    vis::saveCamera(camFile, "S", "C", vis::FirstLightMode, values(10, 1));
    vis::saveRigidTx(txFile, "S", values(6, 2));
    vis::saveAcquiCondColl(acq, conditions());

    // Dropping the last byte damages the final field only, so the earlier fields still read well
    // and the error must name the last one. The file must not be empty, because pop_back needs an
    // element.
    const auto cutLast = [&](const std::string& name) {
        Bytes b = read(name);
        b.pop_back();
        write(name, b);
    };
    cutLast(pose);
    cutLast(camFile);
    cutLast(txFile);
    cutLast(acq);
    expectArchiveError([&] { vis::restorePose(pose, s, c, v); }, pose, "can't read Pose");
    expectArchiveError([&] { vis::restoreCamera(camFile, s, c, mode, cam); }, camFile,
                       "can't read Camera parameters");
    expectArchiveError([&] { vis::restoreRigidTx(txFile, s, tx); }, txFile,
                       "can't read RigidTx parameters");
    std::vector<vis::AcquiCond> conds(1);
    // The first record is still whole here, yet conds must not receive it: a failed restore hands
    // over no partial result.
    expectArchiveError([&] { vis::restoreAcquiCondColl(acq, conds); }, acq, "may be corrupted");
    EXPECT_EQ(1u, conds.size());  // left as it was

    Bytes zero;
    // A count of zero is an error on restore, just as saving an empty collection is.
    putU32(zero, 0);
    write(acq, zero);
    expectArchiveError([&] { vis::restoreAcquiCondColl(acq, conds); }, acq, "may be corrupted");
    Bytes many;
    putU32(many, 0x7FFFFFFF);  // far more records than the file holds
    write(acq, many);
    expectArchiveError([&] { vis::restoreAcquiCondColl(acq, conds); }, acq, "may be corrupted");
}

TEST_F(SerializerTest, SaveChecksBeforeCreatingTheFile)
{
    // The refused saves below share this name, so the single exists check after them covers them
    // all.
    const std::string name = file("out.bin");
    const Vector v30 = values(30, 0), v24 = values(24, 0), v6 = values(6, 0), v10 = values(10, 0);
    expectError([&] { vis::saveSensor(name, "", v30, v30, v24); },
                "Invalid sensor id, must not be empty");
    expectError([&] { vis::saveSensor(name, "S", v24, v30, v24); },
                "Invalid vector size for Camera 0 parameters");
    expectError([&] { vis::saveSensor(name, "S", v30, v24, v24); },
                "Invalid vector size for Camera 1 parameters");
    expectError([&] { vis::saveSensor(name, "S", v30, v30, v30); },
                "Invalid vector size for RigidTx parameters");
    expectError([&] { vis::savePose(name, "", "S", v6); }, "Invalid pose id, must not be empty");
    expectError([&] { vis::savePose(name, "P", "", v6); }, "Invalid sensor id, must not be empty");
    expectError([&] { vis::savePose(name, "P", "S", v10); },
                "Invalid vector size for pose parameters");
    expectError([&] { vis::saveCamera(name, "", "C", vis::FirstLightMode, v10); },
                "Invalid sensor id, must not be empty");
    expectError([&] { vis::saveCamera(name, "S", "", vis::FirstLightMode, v10); },
                "Invalid cam id, must not be empty");
    expectError([&] { vis::saveCamera(name, "S", "C", vis::FirstLightMode, v6); },
                "Invalid vector size for Camera parameters");
    expectError([&] { vis::saveRigidTx(name, "", v6); }, "Invalid sensor id, must not be empty");
    expectError([&] { vis::saveRigidTx(name, "S", v10); },
                "Invalid vector size for RigidTx parameters");
    EXPECT_FALSE(fs::exists(name));

    const std::string missing = (dir / "no-such-dir" / "f.bin").string();
    expectError([&] { vis::saveRigidTx(missing, "S", v6); }, "Can't open file " + missing);
    std::string s;
    Vector tx(6), empty;
    expectError([&] { vis::restoreRigidTx(missing, s, tx); }, "Can't open file " + missing);
    // POSIX lets a directory be opened for reading, so a successful open alone does not show that
    // the path is a usable file.
    const std::string folder = dir.string();
    expectError([&] { vis::restoreRigidTx(folder, s, tx); }, "Can't open file " + folder);
    expectError([&] { vis::saveRigidTx(folder, "S", v6); }, "Can't open file " + folder);
    // The file is missing and the vector has the wrong size; the size message shows that the
    // vector is checked before the file is opened.
    expectError([&] { vis::restoreRigidTx(missing, s, empty); },
                "Invalid vector size for rigidTx parameters");
    vis::LightMode mode;
    expectError([&] { vis::restoreCamera(missing, s, s, mode, empty); },
                "Invalid vector size for Camera parameters");
}

TEST_F(SerializerTest, AcquisitionCollectionChecksWhileWriting)
{
    const std::string name = file("acq.bin");
    expectError([&] { vis::saveAcquiCondColl(name, {}); },
                "Empty Acquisition Condition Collection");
    EXPECT_FALSE(fs::exists(name));  // a refused save leaves nothing behind

    auto conds = conditions();
    // Record 0 is still valid, so the error comes from the second record.
    conds[1].poseId.clear();
    expectError([&] { vis::saveAcquiCondColl(name, conds); }, "Invalid pose id, must not be empty");
    // The pose id is put back so that the camera id is the only fault.
    conds[1].poseId = "P";
    conds[1].camId.clear();
    expectError([&] { vis::saveAcquiCondColl(name, conds); },
                "Invalid camera id, must not be empty");
    // Record 1 still lacks its camera id, but the error must name the sensor id, because record 0
    // comes first.
    conds[0].sensorId.clear();
    expectError([&] { vis::saveAcquiCondColl(name, conds); },
                "Invalid sensor id, must not be empty");
}
