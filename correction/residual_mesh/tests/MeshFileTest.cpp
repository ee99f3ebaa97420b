#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>

#include <cstring>
#include <fstream>

#include "correction/residual_mesh/MeshFileCheck.h"
#include "correction/residual_mesh/RegularMeshArchive.h"
#include "correction/residual_mesh/WarpMeshError.h"
#include "testing/LittleEndianBytes.h"
#include "testing/MathTestValues.h"

using rc::Node;
using rc::RegularMesh;
using testsupport::raises;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

using Bytes = testsupport::ArchiveBytes;

// The standard header of a boost binary archive (an archive with nothing in it).
std::string archiveHeader()
{
    std::ostringstream os;
    { boost::archive::binary_oarchive oa(os); }
    return os.str();
}

// A 3 x 3 mesh over 640 x 480 with distinct node values and a header.
void fillSample(RegularMesh& mesh)
{
    mesh.initializeRegularMesh(480, 640, 3, 3);
    for (unsigned k = 0; k < 9; ++k) {
        mesh.setNodeResidual(k / 3, k % 3, 0.25f * k - 1.0f,
                             k % 2 ? rc::Significant : rc::NoSignificant, {k}, false);
        mesh.setNodeResidual(k / 3, k % 3, 1.0f - 0.5f * k, k == 4 ? rc::NoValid : rc::Significant,
                             {k, k}, true);
    }
    rc::HeaderSerializerMesh header;
    header._nCamLowGUID = 0x01020304;
    header._nCamHighGUID = 0xA0B0C0D0;
    header._timeCreation = boost::posix_time::ptime(boost::gregorian::date(2021, 3, 4),
                                                    boost::posix_time::time_duration(5, 6, 7) +
                                                        boost::posix_time::milliseconds(250));
    header._meshDirection = rc::VMeshDirection;
    mesh.setHeaderSerializer(header);
}

std::string xmlFixture(const std::string& name)
{
    return readFile("data/" + name);
}

void loadXml(const std::string& text, RegularMesh& mesh)
{
    std::istringstream is(text);
    boost::archive::xml_iarchive ia(is);
    ia >> boost::serialization::make_nvp("mesh", mesh);
}

std::vector<Node> nodesOf(const RegularMesh& mesh)
{
    std::vector<Node> nodes;
    mesh.getNodeList(nodes);
    return nodes;
}

}  // namespace

// The file of a 3 x 3 mesh, byte by byte: header pointer (a scoped pointer
// holding a tracked pointer), flags and sizes, the node vector.
TEST(MeshFileTest, SavedMeshMatchesTheFormatByteForByte)
{
    TempDir dir;
    RegularMesh mesh;
    fillSample(mesh);
    mesh.save(dir / "mesh.rm");

    Bytes b;
    b.s = archiveHeader();
    b.classInfo(false, 2);                 // RegularMesh
    b.classInfo(false, 0);                 // "_pHeaderSerializer": the scoped pointer
    b.put<std::int16_t>(2);                // "scoped_ptr": class id of the header
    b.classInfo(true, 2);                  // HeaderSerializerMesh, tracked
    b.put<std::uint32_t>(0);               // its object id
    b.put<std::uint32_t>(0x01020304);      // _nCamLowGUID
    b.put<std::uint32_t>(0xA0B0C0D0);      // _nCamHighGUID
    b.text("20210304T050607,250000");      // _timeCreation
    b.put<std::uint32_t>(1);               // _meshDirection
    b.put<std::uint8_t>(1);                // isMeshInitOk
    b.put<std::uint32_t>(640).put<std::uint32_t>(480).put<std::uint32_t>(3).put<std::uint32_t>(3);
    b.put<std::uint8_t>(1);                // isNodeInitOk
    b.classInfo(false, 0);                 // the node vector
    b.put<std::uint64_t>(9);               // count
    b.put<std::uint32_t>(0);               // item version
    b.classInfo(false, 0);                 // Node
    for (unsigned k = 0; k < 9; ++k) {
        b.put<float>(320.0f * (k % 3)).put<float>(240.0f * (k / 3));
        b.put<float>(0.25f * k - 1.0f).put<std::uint32_t>(k % 2);
        b.put<float>(1.0f - 0.5f * k).put<std::uint32_t>(k == 4 ? 3 : 1);
    }
    EXPECT_EQ(readFile(dir / "mesh.rm"), b.s);
}

// Loading gives an equal mesh, with empty index lists and no observations.
TEST(MeshFileTest, RoundTrip)
{
    TempDir dir;
    RegularMesh fresh, sample;
    fresh.initializeRegularMesh(480, 640, 5, 4);
    fillSample(sample);
    sample.setAllObservations({testsupport::vec({1, 2, 3})});
    for (RegularMesh* mesh : {&fresh, &sample}) {
        mesh->save(dir / "mesh.rm");
        RegularMesh loaded;
        loaded.load(dir / "mesh.rm");
        EXPECT_EQ(loaded == *mesh, 1);
        EXPECT_TRUE(loaded.isRegularMeshInitialized());
        EXPECT_FALSE(loaded.areObservationsInRegularMesh());
        rc::HeaderSerializerMesh a, b;
        loaded.getHeaderSerializer(a);
        mesh->getHeaderSerializer(b);
        EXPECT_TRUE(a == b);
        for (const Node& node : nodesOf(loaded)) {
            EXPECT_TRUE(node._vIndexObs.empty());
            EXPECT_TRUE(node._vIndexObsInv.empty());
        }
    }
}

// A new header stores its creation time as 19000101T000000 and direction 2.
TEST(MeshFileTest, DefaultHeaderText)
{
    TempDir dir;
    RegularMesh mesh;
    mesh.save(dir / "empty.rm");
    Bytes b;
    b.s = archiveHeader();
    b.classInfo(false, 2).classInfo(false, 0).put<std::int16_t>(2).classInfo(true, 2);
    b.put<std::uint32_t>(0).put<std::uint32_t>(0).put<std::uint32_t>(0);
    b.text("19000101T000000").put<std::uint32_t>(2);
    b.put<std::uint8_t>(0).put<std::uint8_t>(0);  // neither sizes nor nodes
    EXPECT_EQ(readFile(dir / "empty.rm"), b.s);
}

// A file without sizes or nodes leaves those of the mesh it is loaded into.
TEST(MeshFileTest, AbsentPartsKeepTheMeshsValues)
{
    TempDir dir;
    RegularMesh empty;
    empty.save(dir / "empty.rm");
    RegularMesh sample;
    fillSample(sample);
    const std::vector<Node> before = nodesOf(sample);
    sample.load(dir / "empty.rm");
    EXPECT_FALSE(sample.isRegularMeshInitialized());
    EXPECT_EQ(sample.getWImage(), 640u);
    EXPECT_EQ(sample.getNbRow(), 3u);
    rc::HeaderSerializerMesh header;
    sample.getHeaderSerializer(header);
    EXPECT_TRUE(header == rc::HeaderSerializerMesh());
    // Nodes are kept, index lists included.
    sample.setRegularMeshParams(480, 640, 3, 3);
    EXPECT_EQ(sample.getNodeIndexObs(1, 2), before[5]._vIndexObs);
}

// The mesh of the version 0 and 1 fixtures.
void fillOld(RegularMesh& expected)
{
    expected.initializeRegularMesh(480, 640, 3, 3);
    for (unsigned k = 0; k < 9; ++k) {
        expected.setNodeResidual(k / 3, k % 3, 0.125f * k - 0.5f,
                                 k % 3 ? rc::Significant : rc::NoSignificant, {}, false);
        expected.setNodeResidual(k / 3, k % 3, 0.5f - 0.125f * k,
                                 k != 4 ? rc::Significant : rc::InfThreshold, {}, true);
    }
    rc::HeaderSerializerMesh header;
    header._nCamLowGUID = 287454020;
    header._nCamHighGUID = 1432778632;
    header._timeCreation = boost::posix_time::ptime(boost::gregorian::date(2009, 6, 15),
                                                    boost::posix_time::time_duration(10, 11, 12) +
                                                        boost::posix_time::milliseconds(500));
    header._meshDirection = rc::VMeshDirection;
    expected.setHeaderSerializer(header);
}

// Files of versions 1 and 0: the header starts with "nPhyAdd", the nodes are
// shared pointers under "vvNodes".
TEST(MeshFileTest, OlderVersionsLoad)
{
    RegularMesh expected;
    fillOld(expected);
    for (const char* name : {"mesh_v1.xml", "mesh_v0.xml"}) {
        RegularMesh mesh;
        mesh.initializeRegularMesh(100, 100, 4, 4);
        loadXml(xmlFixture(name), mesh);
        EXPECT_EQ(mesh == expected, 1) << name;
        EXPECT_TRUE(mesh.isRegularMeshInitialized());
    }
}

// The binary form of a version 1 file, as boost lays out shared pointers:
// the first item with the class information of the shared pointer and of the
// node, every item a new node object.
TEST(MeshFileTest, OlderVersionLoadsFromBinaryFiles)
{
    RegularMesh expected;
    fillOld(expected);
    Bytes b;
    b.s = archiveHeader();
    b.classInfo(false, 1).classInfo(false, 0).put<std::int16_t>(2).classInfo(true, 1);
    b.put<std::uint32_t>(0);                                  // object id of the header
    b.put<std::uint16_t>(3);                                  // nPhyAdd
    b.put<std::uint32_t>(287454020).put<std::uint32_t>(1432778632);
    b.text("20090615T101112,500000").put<std::uint32_t>(1);
    b.put<std::uint8_t>(1);
    b.put<std::uint32_t>(640).put<std::uint32_t>(480).put<std::uint32_t>(3).put<std::uint32_t>(3);
    b.put<std::uint8_t>(1);
    b.classInfo(false, 0).put<std::uint64_t>(9).put<std::uint32_t>(1);  // "vvNodes"
    for (unsigned k = 0; k < 9; ++k) {
        if (k == 0) b.classInfo(false, 1);                     // boost::shared_ptr<Node>
        b.put<std::int16_t>(5);                                // "px": class id of Node
        if (k == 0) b.classInfo(true, 0);
        b.put<std::uint32_t>(k + 1);                           // new object
        b.put<float>(320.0f * (k % 3)).put<float>(240.0f * (k / 3));
        b.put<float>(0.125f * k - 0.5f).put<std::uint32_t>(k % 3 ? 1 : 0);
        b.put<float>(0.5f - 0.125f * k).put<std::uint32_t>(k != 4 ? 1 : 2);
    }
    TempDir dir;
    writeFile(dir / "v1.rm", b.s);
    RegularMesh mesh;
    mesh.load(dir / "v1.rm");
    EXPECT_EQ(mesh == expected, 1);
    // A node pointing at an object already read is not a form this reader
    // takes.
    std::string shared = b.s;
    const std::size_t lastId = shared.size() - 24 - 4;
    shared[lastId] = 2;
    writeFile(dir / "shared.rm", shared);
    EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.load(dir / "shared.rm"); },
                                      "Damaged mesh file : " + (dir / "shared.rm") +
                                          ", unexpected object id"));
}

// A damaged archive is an error, never a crash: every truncation and every
// byte set to 0x00 or 0xFF (read from memory, as a file is read).
TEST(MeshFileTest, DamagedArchivesFailCleanly)
{
    RegularMesh source;
    fillSample(source);
    std::ostringstream os;
    {
        boost::archive::binary_oarchive oa(os);
        oa << source;
    }
    const std::string good = os.str();
    // As RegularMesh::load reads a file: the structure first, then boost.
    const auto loads = [](const std::string& bytes) {
        std::string reason;
        if (!rc::detail::isWellFormedMeshArchive(bytes, reason)) return false;
        try {
            std::istringstream is(bytes);
            boost::archive::binary_iarchive ia(is);
            RegularMesh mesh;
            ia >> mesh;
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    EXPECT_TRUE(loads(good));
    for (std::size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(loads(good.substr(0, n))) << n;
    int failures = 0;
    for (std::size_t k = 0; k < good.size(); ++k)
        for (const char value : {'\x00', '\xff'}) {
            std::string bytes = good;
            bytes[k] = value;
            failures += loads(bytes) ? 0 : 1;
        }
    EXPECT_GT(failures, 0);
}

// A file that fails to load leaves the mesh as it was.
TEST(MeshFileTest, FailedLoadLeavesTheMeshUnchanged)
{
    TempDir dir;
    RegularMesh source;
    fillSample(source);
    source.save(dir / "good.rm");
    const std::string good = readFile(dir / "good.rm");
    RegularMesh mesh;
    mesh.initializeRegularMesh(100, 200, 4, 5);
    mesh.setNodeResidual(1, 1, 0.5f, rc::Significant, {7}, false);
    const std::vector<Node> before = nodesOf(mesh);
    const std::string file = dir / "bad.rm";
    // Cut inside the header, the sizes and the nodes; a bad node count.
    std::string badCount = good;
    badCount[good.size() - 9 * 24 - 5 - 4 - 8] = 8;
    for (const std::string& bytes : {good.substr(0, 60), good.substr(0, 100),
                                     good.substr(0, good.size() - 1), badCount}) {
        writeFile(file, bytes);
        EXPECT_ANY_THROW(mesh.load(file));
        const std::vector<Node> now = nodesOf(mesh);
        EXPECT_EQ(mesh.getWImage(), 200u);
        EXPECT_EQ(mesh.getNbCol(), 4u);
        ASSERT_EQ(now.size(), before.size());
        EXPECT_TRUE(now[5] == before[5]);
        EXPECT_EQ(now[5]._vIndexObs, before[5]._vIndexObs);
    }
}

// Counts and sizes that do not fit the grid are refused.
TEST(MeshFileTest, InconsistentFilesAreRefused)
{
    const std::string v1 = xmlFixture("mesh_v1.xml");
    struct Case {
        std::string from, to, message;
    };
    const Case cases[] = {
        {"<count>9</count>", "<count>8</count>", " Node list size is not nbCol x nbRow!"},
        {"<count>9</count>", "<count>4000000000</count>", " Node list size is not nbCol x nbRow!"},
        {"<_nbCol>3</_nbCol>", "<_nbCol>2</_nbCol>", " NbCol must be >2!"},
        {"<_hImage>480</_hImage>", "<_hImage>0</_hImage>", " Image height is 0!"},
        {"20090615T101112,500000", "2009x615", " Bad creation time!"},
    };
    for (const Case& c : cases) {
        std::string text = v1;
        text.replace(text.find(c.from), c.from.size(), c.to);
        RegularMesh mesh;
        EXPECT_TRUE(raises<WarpMeshError>([&] { loadXml(text, mesh); }, c.message)) << c.to;
    }
    // A huge count that matches a huge grid runs out of input instead of
    // allocating for it.
    std::string text = v1;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"<_nbCol>3</_nbCol>", "<_nbCol>65536</_nbCol>"},
             {"<_nbRow>3</_nbRow>", "<_nbRow>65536</_nbRow>"},
             {"<count>9</count>", "<count>4294967296</count>"}})
        text.replace(text.find(from), from.size(), to);
    RegularMesh mesh;
    EXPECT_THROW(loadXml(text, mesh), boost::archive::archive_exception);
}

TEST(MeshFileTest, SpecialTimesRoundTrip)
{
    TempDir dir;
    for (const auto special : {boost::date_time::not_a_date_time, boost::date_time::pos_infin,
                               boost::date_time::neg_infin}) {
        RegularMesh mesh;
        rc::HeaderSerializerMesh header;
        header._timeCreation = boost::posix_time::ptime(special);
        mesh.setHeaderSerializer(header);
        mesh.save(dir / "mesh.rm");
        RegularMesh loaded;
        loaded.load(dir / "mesh.rm");
        rc::HeaderSerializerMesh out;
        loaded.getHeaderSerializer(out);
        EXPECT_EQ(boost::posix_time::to_iso_string(out._timeCreation),
                  boost::posix_time::to_iso_string(header._timeCreation));
    }
}

// Saving replaces the file only once the new one is complete; a failed save
// raises and leaves what was there.
TEST(MeshFileTest, SaveReplacesWholeFilesOnly)
{
    TempDir dir;
    RegularMesh mesh;
    fillSample(mesh);
    const std::string file = dir / "mesh.rm";
    writeFile(file, "old");
    mesh.save(file);
    RegularMesh loaded;
    loaded.load(file);
    EXPECT_EQ(loaded == mesh, 1);

    const std::string missing = dir / "no/such/mesh.rm";
    EXPECT_TRUE(raises<WarpMeshError>([&] { mesh.save(missing); },
                                      "Cant open file for write : " + missing));
    // A folder in the way: the rename fails, the folder stays, nothing is left beside it.
    const std::string folder = dir / "folder";
    boost::filesystem::create_directories(folder + "/inside");
    EXPECT_TRUE(
        raises<WarpMeshError>([&] { mesh.save(folder); }, "Cant write file : " + folder));
    EXPECT_TRUE(boost::filesystem::is_directory(folder + "/inside"));
    int entries = 0;
    for (const auto& e : boost::filesystem::directory_iterator(dir.path)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // mesh.rm and folder

    EXPECT_TRUE(raises<WarpMeshError>([&] { loaded.load(dir / "none.rm"); },
                                      "Cant open file for read : " + (dir / "none.rm")));
    EXPECT_EQ(loaded == mesh, 1);
}

// Both meshes of a pair load, or neither changes.
TEST(MeshFileTest, PairLoadsTogether)
{
    TempDir dir;
    RegularMesh sample;
    fillSample(sample);
    sample.save(dir / "u.rm");
    writeFile(dir / "v.rm", "damaged");
    RegularMesh u, v;
    u.initializeRegularMesh(10, 10, 3, 3);
    EXPECT_ANY_THROW(rc::loadMeshPair(u, dir / "u.rm", v, dir / "v.rm"));
    EXPECT_EQ(u.getWImage(), 10u);
    sample.save(dir / "v.rm");
    rc::loadMeshPair(u, dir / "u.rm", v, dir / "v.rm");
    EXPECT_EQ(u == sample, 1);
    EXPECT_EQ(v == sample, 1);
}
