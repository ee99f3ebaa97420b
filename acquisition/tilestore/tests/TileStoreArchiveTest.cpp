/*
 * Pins the stored form of pieces, images and collections byte by byte, checks that saving and
 * loading restores them with their shared pointers, and that damaged files are refused without
 * changing the target. Expected files are put together by hand from little-endian fields, and gzip
 * data is made and unpacked by zlib directly, independently of the code under test. The damage
 * tests cut or patch such a file at fixed offsets, so a change of layout in onePieceFile moves
 * those numbers too.
 */
#include <zlib.h>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/tilestore/PiecewiseImg.h"
#include "acquisition/tilestore/PiecewiseImgColl.h"
#include "acquisition/tilestore/TileStoreArchive.h"
#include "acquisition/tilestore/tests/TileStoreTestImages.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using namespace tilestoretest;
using Bytes = std::string;

// Little-endian fields of the archive's binary form.
Bytes u8(unsigned v) { return Bytes(1, char(v)); }
// The low byte goes first: 0x0102 becomes 02 01. Wider fields are built from this one, low half
// first.
Bytes u16(unsigned v) { return u8(v & 0xff) + u8(v >> 8); }
Bytes u32(std::uint32_t v) { return u16(v & 0xffff) + u16(v >> 16); }
Bytes u64(std::uint64_t v) { return u32(std::uint32_t(v)) + u32(std::uint32_t(v >> 32)); }

// The archive library's binary header: signature, library version 18, the
// sizes of int, long, float and double, and the int 1.
Bytes header()
{
    // These fields take 8 + 22 + 2 + 4 + 4 = 40 bytes, so the image's own data starts at offset
    // 40.
    return u64(22) + "serialization::archive" + u16(18) + u8(4) + u8(8) + u8(4) + u8(8) + u32(1);
}
// Class information the first time a class is met: tracking flag, version;
// then the object id of a tracked object.
Bytes classInfo(bool tracked, unsigned version) { return u8(tracked) + u32(version); }

std::string gunzip(const std::string& gz)
{
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, 15 + 16), Z_OK);  // gzip wrapper only
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    zs.avail_in = uInt(gz.size());
    // Everything is inflated in one call, so the output must fit these 65536 bytes; the largest
    // piece here has 300 x 200 = 60000.
    std::string out(1 << 16, '\0');
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = uInt(out.size());
    // Z_STREAM_END also means that the checksum and length in the gzip trailer matched. The check
    // after it rules out stray bytes behind the stream.
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(zs.avail_in, 0u);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return out;
}

template <class T>
Bytes binaryOf(const T& object, unsigned flags = boost::archive::no_header)
{
    std::ostringstream os;
    {
        // The inner block ends the archive before the stream's contents are read.
        boost::archive::binary_oarchive archive(os, flags);
        archive << object;
    }
    return os.str();
}

// The values around 0x80 and the zero would expose signed handling or text that stops at a null
// byte. The braced list keeps that zero; a plain string literal would end there. The 12 bytes fill
// the 4 x 3 sample piece.
const Bytes kPixels = {1, 2, 3, 4, 5, 6, '\x7f', '\x80', '\xff', 0, 11, 12};

std::shared_ptr<RoiData> samplePiece(bool compressed)
{
    auto roi = std::make_shared<RoiData>(0x0102, 0x0304, 4, 3,
                                         reinterpret_cast<unsigned char*>(const_cast<char*>(kPixels.data())));
    roi->compressBufferOnSerialization(compressed);
    return roi;
}

TEST(TileStoreArchiveTest, BinaryLayoutOfAPiece)
{
    const Bytes fields = u16(0x0102) + u16(0x0304) + u16(4) + u16(3);
    EXPECT_EQ(binaryOf(*samplePiece(false)), classInfo(true, 0) + u32(0) + fields + u8(0) + kPixels);

    const Bytes packed = binaryOf(*samplePiece(true));
    const Bytes start = classInfo(true, 0) + u32(0) + fields + u8(1);
    // Four bytes hold the gzip size, and a gzip stream needs at least 18 more for its 10-byte
    // header and 8-byte trailer.
    ASSERT_GT(packed.size(), start.size() + 4 + 18);
    EXPECT_EQ(packed.substr(0, start.size()), start);
    const Bytes gz = packed.substr(start.size() + 4);
    EXPECT_EQ(packed.substr(start.size(), 4), u32(std::uint32_t(gz.size())));
    EXPECT_EQ(gz.substr(0, 3), "\x1f\x8b\x08");  // gzip, deflate
    // The deflated bytes may differ between zlib builds, so only the leading bytes and the
    // unpacked pixels are compared.
    EXPECT_EQ(gunzip(gz), kPixels);
}

TEST(TileStoreArchiveTest, GzipOfALargePieceInflates)
{
    // The fixed seed keeps the test repeatable, and random pixels hardly compress, so the gzip
    // data stays large.
    std::mt19937 rng(7);
    auto image = randomImage(300, 200, rng);
    RoiData roi(0, 0, 300, 200, *image);
    const Bytes packed = binaryOf(roi);
    // Class information and object id take 5 + 4 bytes, the four fields 8, the flag 1 and the gzip
    // size 4.
    const std::size_t start = 9 + 8 + 1 + 4;
    const std::string pixels(reinterpret_cast<const char*>(roi.getBuffer()), 300 * 200);
    EXPECT_EQ(gunzip(packed.substr(start)), pixels);
}

TEST(TileStoreArchiveTest, XmlFormNamesTheFields)
{
    for (bool compressed : {false, true}) {
        std::ostringstream os;
        {
            // The archive writes its closing tag when it is destroyed, so it must go out of scope
            // before the text is taken.
            boost::archive::xml_oarchive archive(os);
            archive << boost::serialization::make_nvp("roi", *samplePiece(compressed));
        }
        const std::string xml = os.str();
        std::vector<std::string> names = {"<xOrg>258</xOrg>", "<yOrg>772</yOrg>", "<xSz>4</xSz>",
                                          "<ySz>3</ySz>"};
        names.push_back(compressed ? "<bCompressed>1</bCompressed>" : "<bCompressed>0</bCompressed>");
        if (compressed) {
            names.push_back("<compressedBufferSz>");
            names.push_back("<compressedBuffer>");
        } else {
            names.push_back("<pBuffer>");
        }
        // Each search starts where the last name was found, so the order of the fields is checked
        // as well.
        std::size_t at = 0;
        for (const auto& name : names) {
            const auto found = xml.find(name, at);
            ASSERT_NE(found, std::string::npos) << name << " in " << xml;
            at = found;
        }
        if (!compressed) {
            EXPECT_NE(xml.find("AQIDBAUGf4D/AAsM"), std::string::npos) << xml;
        }

        // A new piece has the flag set, so reading back false proves that it comes from the
        // archive.
        RoiData back;
        std::istringstream is(xml);
        {
            boost::archive::xml_iarchive archive(is);
            archive >> boost::serialization::make_nvp("roi", back);
        }
        EXPECT_EQ(Bytes(reinterpret_cast<const char*>(back.getBuffer()), 12), kPixels);
        EXPECT_EQ(back.isBufferCompressedOnSerialization(), compressed);
    }
}

// A one-piece image file, the piece uncompressed, byte by byte.
Bytes onePieceFile(const Bytes& pieceTail, bool imageFlag = false)
{
    // Offsets used by the damage tests: image class information 40, image flag 53, piece count 54,
    // class id of the piece 71, its width 86, its height 88 and its flag 90. Behind that flag come
    // the pixels at 91, or the gzip size at 91 and the gzip data at 95.
    return header() + classInfo(true, 1) + u32(0) + u16(640) + u16(480) + u8(imageFlag) + u64(1) +
           u32(1)                       // count, item version of the shared pointers
           + classInfo(false, 1)        // the shared pointer
           + u16(2)                     // class id of RoiData
           + classInfo(true, 0) + u32(1)  // the piece, object 1
           + u16(0x0102) + u16(0x0304) + u16(4) + u16(3) + pieceTail;
}

TEST(TileStoreArchiveTest, ImageFileLayoutAndRoundTrip)
{
    testsupport::TempDir dir;
    PiecewiseImg img;
    img.setImgSz(640, 480);
    const auto roi = samplePiece(true);
    img.addRoi(roi);
    img.save(dir / "one.pwi");
    // Saving gives the pieces the image's flag.
    EXPECT_FALSE(roi->isBufferCompressedOnSerialization());
    EXPECT_EQ(testsupport::readFile(dir / "one.pwi"), onePieceFile(u8(0) + kPixels));

    for (bool compressed : {false, true}) {
        img.compressOnSerialization(compressed);
        // The image gains one more entry each round, and after loading all of them must again
        // point to a single piece.
        img.addRoi(roi);  // the same piece twice: one object in the file
        img.save(dir / "img.pwi");
        PiecewiseImg back;
        back.load(dir / "img.pwi");
        EXPECT_EQ(back.getImgWidth(), 640);
        EXPECT_EQ(back.getImgHeight(), 480);
        EXPECT_EQ(back.isCompressedOnSerialization(), compressed);
        ASSERT_EQ(back.getRoiColl().size(), img.getRoiColl().size());
        const RoiData& first = **back.getRoiColl().begin();
        EXPECT_EQ(first.isBufferCompressedOnSerialization(), compressed);
        EXPECT_EQ(Bytes(reinterpret_cast<const char*>(first.getBuffer()), 12), kPixels);
        for (const auto& p : back.getRoiColl()) EXPECT_EQ(p.get(), &first);
    }
}

TEST(TileStoreArchiveTest, CollectionFileRoundTrip)
{
    testsupport::TempDir dir;
    auto a = std::make_shared<PiecewiseImg>();
    a->setImgSz(10, 20);
    a->addRoi(samplePiece(true));
    // Copying the image copies the pointers, not the pieces. The list thus has a piece shared by
    // two images, an image listed twice and a null entry, and loading must restore all three.
    auto b = std::make_shared<PiecewiseImg>(*a);  // shares a's piece
    b->setImgSz(30, 40);
    PiecewiseImgColl coll;
    coll.push_back(a);
    coll.push_back(b);
    coll.push_back(a);
    coll.push_back(nullptr);
    for (bool flag : {false, true}) {
        coll.save(dir / "coll.pwc", flag);
        PiecewiseImgColl back;
        back.load(dir / "coll.pwc");
        ASSERT_EQ(back.size(), 4u);
        EXPECT_EQ(back[0], back[2]);
        EXPECT_EQ(back[3], nullptr);
        EXPECT_EQ(back[1]->getImgWidth(), 30);
        EXPECT_EQ(*back[0]->getRoiColl().begin(), *back[1]->getRoiColl().begin());
        EXPECT_EQ(Bytes(reinterpret_cast<const char*>((*back[1]->getRoiColl().begin())->getBuffer()), 12),
                  kPixels);
    }
    // The flag changes nothing of what is written.
    coll.save(dir / "other.pwc", false);
    coll.save(dir / "again.pwc", true);
    EXPECT_EQ(testsupport::readFile(dir / "other.pwc"), testsupport::readFile(dir / "again.pwc"));
}

// Whether loading `bytes` fails with the archive library's exception or the
// library's Error with `text` ("" for the archive exception), leaving the
// image as it was ("nothing": loads).
::testing::AssertionResult refused(const Bytes& bytes, const std::string& text)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "bad.pwi", bytes);
    PiecewiseImg img;
    // The target starts with a recognisable size and one piece, so that a load which fails halfway
    // and leaves traces is noticed.
    img.setImgSz(7, 8);
    img.addRoi(std::const_pointer_cast<RoiData>(flatPiece(1, 1, 1, 1, 5)));
    std::string got = "nothing";
    try {
        img.load(dir / "bad.pwi");
    } catch (const boost::archive::archive_exception&) {
        got = "";
    } catch (const Error& e) {
        got = testsupport::messageOf(e);
    }
    if (got != text) return ::testing::AssertionFailure() << "raised \"" << got << "\"";
    if (got != "nothing" && (img.getImgWidth() != 7 || img.getRoiColl().size() != 1))
        return ::testing::AssertionFailure() << "image changed";
    if (got != text) return ::testing::AssertionFailure() << "raised \"" << got << "\"";
    return ::testing::AssertionSuccess();
}

// The gzip data of `data`, made by zlib itself.
Bytes gzipOf(const Bytes& data)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = uInt(data.size());
    // deflateBound gives room for the worst case, which lets a single deflate call finish the
    // stream.
    std::string out(deflateBound(&zs, uLong(data.size())), '\0');
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

Bytes packedFile(const Bytes& gz, std::int64_t size)
{
    // The size is passed apart from the data so that a false one can be written; -1 is stored as
    // 0xffffffff.
    return onePieceFile(u8(1) + u32(std::uint32_t(size)) + gz);
}

Bytes patched(Bytes bytes, std::size_t at, const Bytes& with)
{
    // Overwrites without changing the length, so the offsets behind the patch stay valid.
    return bytes.replace(at, with.size(), with);
}

TEST(TileStoreArchiveTest, DamagedFilesAreRefused)
{
    const Bytes plain = onePieceFile(u8(0) + kPixels);
    const Bytes gz = gzipOf(kPixels);
    const Bytes packed = packedFile(gz, gz.size());
    ASSERT_TRUE(refused(plain, "nothing"));  // both load
    ASSERT_TRUE(refused(packed, "nothing"));

    // Cut anywhere: the framing is the archive library's, missing pixels or
    // gzip data the library's own.
    for (std::size_t n = 0; n < plain.size(); ++n)
        ASSERT_TRUE(refused(plain.substr(0, n), n < 91 ? "" : "pBuffer")) << "cut at " << n;
    // Here the limit is 95 because the four-byte size must be read before missing gzip data can be
    // noticed.
    for (std::size_t n = 0; n < packed.size(); ++n)
        ASSERT_TRUE(refused(packed.substr(0, n), n < 95 ? "" : "compressedBufferSz")) << "cut at " << n;

    Bytes badCrc = gz;
    // The last eight bytes of gzip data are the checksum and the length, four each, so this flips
    // one bit inside the checksum.
    badCrc[badCrc.size() - 6] ^= 1;
    Bytes badHeader = gz;
    badHeader[0] = 0x1e;
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
    };
    // An empty text expects the archive library's exception. Offset 86 changes the width only, so
    // the data no longer fits: width 5 needs 5 x 3 = 15 pixels and width 3 needs 9, while 12 are
    // stored; width 4000 asks for 12000 bytes the file does not have.
    const Case cases[] = {
        {"bool byte 2", patched(plain, 53, u8(2)), ""},
        {"tracking byte 0x40", patched(plain, 40, u8(0x40)), ""},
        {"piece flag byte 7", patched(plain, 90, u8(7)), ""},
        {"huge piece count", patched(plain, 54, u64(~0ull)), ""},
        {"piece count beyond the file", patched(plain, 54, u64(1000)), ""},
        {"class id below the null tag", patched(plain, 71, u16(0xfffe)), ""},
        {"class id of the image", patched(plain, 71, u16(0)), ""},
        {"class id past the next", patched(plain, 71, u16(3)), ""},
        {"class id far past the table", patched(plain, 71, u16(0x7fff)), ""},
        {"null piece", plain.substr(0, 71) + u16(0xffff), ""},
        {"piece larger than the file", patched(plain, 86, u16(4000)), "pBuffer"},
        {"negative gzip size", packedFile(gz, -1), "compressedBufferSz"},
        {"gzip size beyond the file", packedFile(gz, 1 << 30), "compressedBufferSz"},
        {"gzip data damaged", packedFile(badCrc, badCrc.size()), "compressedBuffer"},
        {"no gzip header", packedFile(badHeader, badHeader.size()), "compressedBuffer"},
        {"gzip data too short", patched(packed, 86, u16(5)), "compressedBuffer"},
        {"gzip data too long", patched(packed, 86, u16(3)), "compressedBuffer"},
        {"gzip data of nothing", packedFile(gzipOf(""), gzipOf("").size()), "compressedBuffer"},
    };
    for (const Case& c : cases) EXPECT_TRUE(refused(c.bytes, c.text)) << c.what;
}

TEST(TileStoreArchiveTest, PointersNameOnlyObjectsOfTheirClass)
{
    // Two pieces, the second a reference to the first (object 1).
    PiecewiseImg img;
    img.setImgSz(640, 480);
    const auto roi = samplePiece(false);
    img.addRoi(roi);
    img.addRoi(roi);
    testsupport::TempDir dir;
    img.save(dir / "two.pwi");
    const Bytes two = testsupport::readFile(dir / "two.pwi");
    const Bytes first = onePieceFile(u8(0) + kPixels);
    // Apart from the count at offset 54, the file begins exactly like the one-piece file. What
    // remains is the second pointer alone.
    ASSERT_EQ(two.substr(0, 54) + u64(1) + two.substr(62, first.size() - 62), first);
    const Bytes second = two.substr(first.size());
    // A repeated piece costs six bytes, without class information or pixels. Its object id
    // therefore starts two bytes behind the first part, where the patches below go.
    ASSERT_EQ(second, u16(2) + u32(1));  // class id, object id
    ASSERT_TRUE(refused(two, "nothing"));
    // Object 0 is the image itself.
    EXPECT_TRUE(refused(patched(two, first.size() + 2, u32(0)), ""));
    // A new object id simply reads a new piece.
    EXPECT_TRUE(refused(patched(two, first.size() + 2, u32(2)), ""));  // ... with no bytes left
}

TEST(TileStoreArchiveTest, MissingFile)
{
    testsupport::TempDir dir;
    PiecewiseImg img;
    EXPECT_THROW(img.load(dir / "none.pwi"), boost::archive::archive_exception);
    PiecewiseImgColl coll;
    // The entry is there to show that a failed load does not empty the collection.
    coll.push_back(nullptr);
    EXPECT_THROW(coll.load(dir / "none.pwc"), boost::archive::archive_exception);
    EXPECT_EQ(coll.size(), 1u);
    // A failed save is reported with the path in its text, unlike a failed load, which passes on
    // the archive library's exception.
    EXPECT_TRUE(raises([&] { img.save(dir / "no/such/folder.pwi"); },
                       "save " + (dir / "no/such/folder.pwi")));
}

}  // namespace
