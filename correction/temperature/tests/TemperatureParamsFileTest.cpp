/*
 * Checks how the UV and XYZ temperature parameter files are saved and restored. The expected bytes
 * are built here from a Boost archive header, integers, texts and a vector, then compared with
 * what the savers wrote or handed to the readers as input. Invalid and damaged files come from the
 * same builders, given values the savers refuse or altered afterwards. Each test writes into its
 * own TempDir, so no file passes from one test to another.
 */
#include "correction/temperature/TemperatureParamsFile.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/filesystem.hpp>

#include <cmath>
#include <cstring>
#include <limits>

#include "correction/temperature/ThermoKitError.h"
#include "testing/LittleEndianBytes.h"
#include "testing/MathTestValues.h"

using testsupport::raises;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::vec;
using testsupport::writeFile;
using ttool::ThermoKitError;

namespace {

// Boost's binary layout, with Vector's archive form.
struct Bytes : testsupport::BasicArchiveBytes<Bytes> {
    // Writes the class information, then a 32-bit element count, then the raw doubles; an archive
    // is read strictly in sequence, so this order is part of the format. An empty vector ends
    // after a count of 0. Returns the object itself so that calls can be chained.
    Bytes& vector(const Vector& v)
    {
        classInfo(false, 0);
        put<std::uint32_t>(v.size());
        for (unsigned i = 0; i < v.size(); ++i) put<double>(v[i]);
        return *this;
    }
};

// Lets Boost produce the header by opening and closing an archive with nothing in it, so the
// expected bytes follow the Boost library the test is built with.
std::string archiveHeader()
{
    std::ostringstream os;
    { boost::archive::binary_oarchive oa(os); }
    // The archive's scope has ended by now, so anything its destructor flushes is already in the
    // stream.
    return os.str();
}

// Ten values whose bits a text form would not keep.
Vector uvModel()
{
    // Includes the smallest denormal (5e-324), a negative zero and the direct neighbour of 1e-5.
    // Ten elements is the size the UV saver accepts.
    return vec({20.0, 25.5, 0.1, 1.0 / 3.0, -2.5e-7, std::nextafter(1e-5, 1.0), 5e-324, -0.0,
                1e300, -std::sqrt(2.0)});
}

Vector xyzModel()
{
    // Eleven elements, the size the XYZ saver accepts; the ten of uvModel() are refused there.
    return vec({19.5, 20.25, 1e-4, -2e-4, 5e-5, 0.02, -0.01, 0.05, 2e-6, -1e-6, 1.0 / 7.0});
}

// Compares memory instead of using ==, under which -0.0 and 0.0 would pass as equal. The sizes are
// compared first, so memcmp does not run past the shorter vector; 8 is the size of a double.
bool sameBits(const Vector& a, const Vector& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), 8 * a.size()) == 0;
}

// Builds a whole UV file without checking anything. The mode is a plain int and the ids may be
// empty, so a test can build files that the saver would refuse to write.
std::string uvBytes(int version, const std::string& camId, const std::string& sensorId, int mode,
                    const Vector& model)
{
    Bytes b;
    b.s = archiveHeader();
    b.put<std::int32_t>(version).text(camId).text(sensorId).put<std::int32_t>(mode).vector(model);
    return b.s;
}

}  // namespace

// The UV file: version id, camera id, sensor id, light mode, the model; read
// back bit for bit.
TEST(TemperatureParamsFileTest, UVFileLayoutAndRoundTrip)
{
    TempDir dir;
    const std::string file = dir / "cam.tuv";
    ttool::saveTemperatureUVParams(file, "CAM7", "SENSOR", vis::SecondLightMode, uvModel());
    // Comparing the complete file also catches an extra or reordered field. SecondLightMode is
    // stored as 1.
    EXPECT_EQ(readFile(file), uvBytes(0, "CAM7", "SENSOR", 1, uvModel()));
    std::string cam, sensor;
    // Starts at the other mode, so the check below fails if the reader leaves it unset.
    vis::LightMode mode = vis::FirstLightMode;
    Vector model;
    ttool::restoreTemperatureUVParams(file, cam, sensor, mode, model);
    EXPECT_EQ(cam, "CAM7");
    EXPECT_EQ(sensor, "SENSOR");
    EXPECT_EQ(mode, vis::SecondLightMode);
    EXPECT_TRUE(sameBits(model, uvModel()));
}

TEST(TemperatureParamsFileTest, UVSaverChecks)
{
    TempDir dir;
    const std::string file = dir / "cam.tuv";
    struct Case {
        std::string cam, sensor;
        int mode;
        unsigned size;
        const char* message;
    };
    // The first case has both ids empty and expects the sensor message, which pins the order of
    // the checks: sensor id before camera id. Mode 2 is the first value past the two modes, and 11
    // is the size of an XYZ model.
    const Case cases[] = {
        {"", "", 0, 10, "Invalid sensor id, must not be empty"},
        {"", "S", 0, 10, "Invalid cam id, must not be empty"},
        {"C", "S", 2, 10, "Invalid lightMode value"},
        {"C", "S", 0, 11, "Invalid vector size for temperature data parameters"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(raises<ThermoKitError>(
            [&] {
                ttool::saveTemperatureUVParams(file, c.cam, c.sensor,
                                               static_cast<vis::LightMode>(c.mode), Vector(c.size));
            },
            c.message));
        // A refused save must not create the file. The cases share one path, so a file left by an
        // earlier case would show up here too.
        EXPECT_FALSE(boost::filesystem::exists(file));
    }
    // The arguments are valid this time; only the parent folders do not exist, so the failure
    // comes from writing the file.
    const std::string missing = dir / "no/such/cam.tuv";
    EXPECT_TRUE(raises<ThermoKitError>(
        [&] { ttool::saveTemperatureUVParams(missing, "C", "S", vis::FirstLightMode, uvModel()); },
        "Can't save file " + missing));
}

// Each item is checked as it is read; the outputs keep what was read before.
TEST(TemperatureParamsFileTest, UVReaderChecks)
{
    TempDir dir;
    const std::string file = dir / "cam.tuv";
    struct Case {
        std::string bytes, message, cam;
    };
    // The last column is the camera id expected after the failure. A wrong version stops the
    // reader before the id is stored, so "x" stays; an empty id is stored first and then refused,
    // which gives ""; the later failures come after "C" was stored.
    const Case cases[] = {
        {uvBytes(1, "C", "S", 0, uvModel()), "Invalid version id for temperature parameters", "x"},
        {uvBytes(0, "", "S", 0, uvModel()), "Invalid file " + file + ", empty camera id", ""},
        {uvBytes(0, "C", "", 0, uvModel()), "Invalid file " + file + ", empty sensor id", "C"},
        {uvBytes(0, "C", "S", 2, uvModel()), "Invalid file " + file + ", invalid lightMode value",
         "C"},
        {uvBytes(0, "C", "S", 0, Vector(11)),
         "Invalid file " + file + ", invalid vector size for temperature data parameters", "C"},
        {uvBytes(0, "C", "S", 0, uvModel()) + "garbage\n", "Invalid archive file, may be corrupted",
         "C"},
    };
    for (const Case& c : cases) {
        writeFile(file, c.bytes);
        // The marker "x" tells an output that was never written from one that was set to an empty
        // text.
        std::string cam = "x", sensor;
        vis::LightMode mode;
        Vector model;
        EXPECT_TRUE(raises<ThermoKitError>(
            [&] { ttool::restoreTemperatureUVParams(file, cam, sensor, mode, model); }, c.message))
            << c.message;
        EXPECT_EQ(cam, c.cam) << c.message;
    }
    // Blanks and line ends after the model are accepted.
    writeFile(file, uvBytes(0, "C", "S", 0, uvModel()) + " \r\n\n  ");
    std::string cam, sensor;
    vis::LightMode mode;
    Vector model;
    ttool::restoreTemperatureUVParams(file, cam, sensor, mode, model);
    EXPECT_TRUE(sameBits(model, uvModel()));

    // A path that does not exist and a path that is a folder give different messages.
    EXPECT_TRUE(raises<ThermoKitError>(
        [&] { ttool::restoreTemperatureUVParams(dir / "none", cam, sensor, mode, model); },
        "Can't find temperature data file " + (dir / "none")));
    EXPECT_TRUE(raises<ThermoKitError>(
        [&] { ttool::restoreTemperatureUVParams(dir.path, cam, sensor, mode, model); },
        "Invalid temperature data file " + dir.path.string() + ", not a file"));
}

// A damaged file is an error, never a crash or a huge allocation: every
// truncation, and lengths and counts set to huge values.
TEST(TemperatureParamsFileTest, DamagedUVFilesFailCleanly)
{
    TempDir dir;
    const std::string file = dir / "cam.tuv";
    const std::string good = uvBytes(0, "CAM", "S", 0, uvModel());
    // Returns true when the reader throws anything derived from std::exception. The type is left
    // open because a damaged file can fail inside Boost as well as in the reader's own checks.
    const auto fails = [&](const std::string& bytes) {
        writeFile(file, bytes);
        std::string cam, sensor;
        vis::LightMode mode;
        Vector model;
        try {
            ttool::restoreTemperatureUVParams(file, cam, sensor, mode, model);
            return false;
        } catch (const std::exception&) {
            return true;
        }
    };
    // Tries the lengths 0, 3, 6 and so on, beginning with an empty file. The bound stays below the
    // full size, so the undamaged file is not among them.
    for (std::size_t n = 0; n < good.size(); n += 3) EXPECT_TRUE(fails(good.substr(0, n))) << n;
    const std::size_t header = archiveHeader().size();
    // The places hit are the start of the archive header, the length of the camera id (after the
    // 4-byte version), the length of the sensor id (after an 8-byte length and the 3 letters of
    // "CAM"), and the model's element count, which sits 4 bytes before the ten doubles (80 bytes)
    // that end the file.
    const std::size_t offsets[] = {0, header + 4, header + 4 + 8 + 3, good.size() - 80 - 4};
    for (const std::size_t at : offsets) {
        std::string bytes = good;
        // Four bytes of 0x7f read as 2139062143, far more elements or characters than the file
        // holds, yet still positive as a signed number.
        std::memset(&bytes[at], 0x7f, 4);
        EXPECT_TRUE(fails(bytes)) << at;
    }
}

TEST(TemperatureParamsFileTest, XYZFilesBinaryAndXml)
{
    TempDir dir;
    // The same body runs for both formats. The flag must be the same for saving and restoring,
    // since it alone tells the reader which archive type to open.
    for (const bool binary : {true, false}) {
        const std::string file = dir / (binary ? "head.bin" : "head.xml");
        ttool::saveTemperatureXYZParams(file, "SENSOR", "CAM0", "CAM1", vis::FirstLightMode,
                                        xyzModel(), binary);
        std::string sensor, cam0, cam1;
        vis::LightMode mode = vis::SecondLightMode;
        Vector model;
        ttool::restoreTemperatureXYZParams(file, sensor, cam0, cam1, mode, model, binary);
        EXPECT_EQ(sensor, "SENSOR");
        EXPECT_EQ(cam0, "CAM0");
        EXPECT_EQ(cam1, "CAM1");
        EXPECT_EQ(mode, vis::FirstLightMode);
        // Also holds for XML, so the decimal text must carry enough digits to give 1.0 / 7.0 back
        // exactly.
        EXPECT_TRUE(sameBits(model, xyzModel())) << binary;
    }
    // The XML names, in order; the sensor id first.
    const std::string xml = readFile(dir / "head.xml");
    // Each search starts at the previous match, so a name that appears too early is not found and
    // the test fails.
    std::size_t at = 0;
    for (const char* name : {"<ModelVersionId>0<", "<sensorId>SENSOR<", "<camId_0>CAM0<",
                             "<camId_1>CAM1<", "<lightMode>0<", "<model ", "<size>11<", "<item>"}) {
        const std::size_t found = xml.find(name, at);
        // Has to stop the test: going on would make npos the start of the next search.
        ASSERT_NE(found, std::string::npos) << name;
        at = found;
    }
    Bytes b;
    b.s = archiveHeader();
    // The sensor id comes before the two camera ids here, while the UV file starts with the camera
    // id.
    b.put<std::int32_t>(0).text("SENSOR").text("CAM0").text("CAM1").put<std::int32_t>(0);
    b.vector(xyzModel());
    EXPECT_EQ(readFile(dir / "head.bin"), b.s);
}

// The XYZ reader checks the version id only.
TEST(TemperatureParamsFileTest, XYZChecks)
{
    TempDir dir;
    const std::string file = dir / "head.bin";
    EXPECT_TRUE(raises<ThermoKitError>(
        [&] {
            // Only the second camera id is empty, which is enough for the save to be refused.
            ttool::saveTemperatureXYZParams(file, "S", "C0", "", vis::FirstLightMode, xyzModel(),
                                            true);
        },
        "Invalid cam id, must not be empty"));
    EXPECT_TRUE(raises<ThermoKitError>(
        [&] {
            ttool::saveTemperatureXYZParams(file, "S", "C0", "C1", static_cast<vis::LightMode>(2),
                                            xyzModel(), true);
        },
        "Invalid lightMode value"));
    EXPECT_TRUE(raises<ThermoKitError>(
        [&] {
            ttool::saveTemperatureXYZParams(file, "S", "C0", "C1", vis::FirstLightMode, uvModel(),
                                            true);
        },
        "Invalid vector size for temperature data parameters"));
    // None of the three refused saves may have created the file.
    EXPECT_FALSE(boost::filesystem::exists(file));

    Bytes b;
    b.s = archiveHeader();
    // Mode 2 and a ten-element model are both refused by the saver, yet they are read back as they
    // stand.
    b.put<std::int32_t>(0).text("S").text("C0").text("C1").put<std::int32_t>(2).vector(uvModel());
    writeFile(file, b.s);
    std::string sensor, cam0, cam1;
    vis::LightMode mode;
    Vector model;
    ttool::restoreTemperatureXYZParams(file, sensor, cam0, cam1, mode, model, true);
    EXPECT_EQ(static_cast<int>(mode), 2);
    EXPECT_EQ(model.size(), 10u);

    Bytes v1;
    v1.s = archiveHeader();
    // The file stops after the sensor id. A reader that went through all the items before checking
    // the version would fail on the missing data instead of giving the version message.
    v1.put<std::int32_t>(1).text("S");
    writeFile(file, v1.s);
    sensor = "kept";
    EXPECT_TRUE(raises<ThermoKitError>(
        [&] { ttool::restoreTemperatureXYZParams(file, sensor, cam0, cam1, mode, model, true); },
        "Invalid version id for temperature parameters"));
    EXPECT_EQ(sensor, "kept");
    // A foreign header, and an XML element of another name (boost checks the
    // names below the top level).
    writeFile(file, std::string(8, '\xff') + "serialization::archive");
    // Here the caller gets Boost's own exception, not a ThermoKitError.
    EXPECT_THROW(ttool::restoreTemperatureXYZParams(file, sensor, cam0, cam1, mode, model, true),
                 boost::archive::archive_exception);
    ttool::saveTemperatureXYZParams(dir / "head.xml", "S", "C0", "C1", vis::FirstLightMode,
                                    xyzModel(), false);
    std::string xml = readFile(dir / "head.xml");
    // The opening and closing tags are renamed together, so the XML stays well formed and the
    // unexpected name is the only thing left to fail on.
    xml.replace(xml.find("<size>"), 6, "<sizX>");
    xml.replace(xml.find("</size>"), 7, "</sizX>");
    writeFile(dir / "head.xml", xml);
    EXPECT_THROW(
        ttool::restoreTemperatureXYZParams(dir / "head.xml", sensor, cam0, cam1, mode, model, false),
        boost::archive::archive_exception);
}

// A save that fails leaves the file that was there.
TEST(TemperatureParamsFileTest, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    const std::string folder = dir / "taken";
    // The subfolder makes the target a non-empty folder, which cannot be replaced by a file or
    // removed with a plain remove.
    boost::filesystem::create_directories(folder + "/inside");
    EXPECT_TRUE(raises<ThermoKitError>(
        [&] { ttool::saveTemperatureUVParams(folder, "C", "S", vis::FirstLightMode, uvModel()); },
        "Can't save file " + folder));
    EXPECT_TRUE(boost::filesystem::is_directory(folder + "/inside"));
    const std::string file = dir / "cam.tuv";
    ttool::saveTemperatureUVParams(file, "C", "S", vis::FirstLightMode, uvModel());
    // Saving over an existing file replaces it, so "D" is read back below.
    ttool::saveTemperatureUVParams(file, "D", "S", vis::FirstLightMode, uvModel());
    std::string cam, sensor;
    vis::LightMode mode;
    Vector model;
    ttool::restoreTemperatureUVParams(file, cam, sensor, mode, model);
    EXPECT_EQ(cam, "D");
    int entries = 0;
    for (const auto& e : boost::filesystem::directory_iterator(dir.path)) {
        (void)e;
        ++entries;
    }
    // The two entries are the folder "taken" and cam.tuv. A temporary file left behind by the
    // failed save or by the successful ones would be counted as a third.
    EXPECT_EQ(entries, 2);
}
