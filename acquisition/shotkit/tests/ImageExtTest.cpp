/*
 * Checks image records and their collections: how a record holds a whole or a piecewise image, and
 * how collections are written and read in binary and XML. Small functions assemble the expected
 * binary file byte by byte, and the tests use these bytes in both directions, as the result a save
 * must give and as input for a load. The same bytes with one part changed serve as damaged files,
 * each of which must be refused with the collection unchanged. Many tests use the same 3 x 2
 * image, so its pixel values come back in the expected numbers.
 */
#include "acquisition/shotkit/ImageExt.h"

#include <zlib.h>

#include <boost/archive/archive_exception.hpp>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "acquisition/tilestore/PiecewiseImg.h"
#include "platform/pixops/IImage.h"
#include "testing/TestSupport.h"

namespace {

using Bytes = std::string;
using testsupport::readFile;
using testsupport::writeFile;

// Keeps the low 8 bits only. The wider functions build on it with the low byte first, so
// u32(0x55667788) gives the bytes 88 77 66 55.
Bytes u8(unsigned v) { return Bytes(1, char(v)); }
Bytes u16(unsigned v) { return u8(v & 0xff) + u8(v >> 8); }
Bytes u32(std::uint32_t v) { return u16(v & 0xffff) + u16(v >> 16); }
Bytes u64(std::uint64_t v) { return u32(std::uint32_t(v)) + u32(std::uint32_t(v >> 32)); }
Bytes f64(double d)
{
    Bytes b(8, '\0');
    std::memcpy(&b[0], &d, 8);  // IEEE 754, little-endian machine
    return b;
}
// An 8-byte length and then the characters, with no terminating zero: "req" takes 11 bytes.
Bytes str(const std::string& s) { return u64(s.size()) + s; }
Bytes header()
{
    // 8 + 22 + 2 + 4 + 4 makes 40 bytes, and 22 is the length of the signature text. The case that
    // patches the camera number counts from this 40.
    return u64(22) + "serialization::archive" + u16(18) + u8(4) + u8(8) + u8(4) + u8(8) + u32(1);
}

std::shared_ptr<IImage> smallImage(IDataType type = IDataType::UChar)
{
    auto img = std::make_shared<IImage>(ISize(3, 2), type);
    // The rows are 1 2 3 and 11 12 13. No pixel is 0, so one that was never painted can be told
    // from one that was copied.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) img->setPixel(x, y, 1 + x + 10 * y);
    return img;
}

ImageExt sampleRecord()
{
    ImageExt r;
    r.setImg(smallImage());
    r.camStatus = su::Camera1;
    r.guid = su::CamGUID(0x11223344, 0x55667788);
    r.grabRequestId = "req";
    r.poseId = "pose7";
    r.lightMode = vis::SecondLightMode;
    r.shutter = 1500;
    // A negative gain, so that the sign has to survive the 4 bytes it is stored in.
    r.gain = -20;
    r.hwChrono = 1234.5;
    r.swChrono = 99.25;
    r.regulationDone = true;
    r.xOffset = 1;
    r.yOffset = 2;
    r.xSz = 3;
    r.ySz = 2;
    r.temperature = 31.5;
    // Keeps the pixels raw in the file, which lets the expected bytes be written out by hand.
    // Tests of the compressed form switch it on themselves.
    r.imgCompressed = false;
    return r;
}

// The fields of sampleRecord up to bPiecewise; swChrono and bPiecewise only
// from class version 2 and 3.
Bytes sampleFields(unsigned version)
{
    // The second argument of CamGUID is written first, as the high half, so 0x55667788 comes
    // before 0x11223344. Both light mode and camera status are stored as 4-byte numbers.
    Bytes b = u32(1) + u32(0x55667788) + u32(0x11223344) + str("req") + str("pose7") + u32(1) +
              u32(1500) + u32(std::uint32_t(-20)) + f64(1234.5);
    if (version >= 2) b += f64(99.25);
    // In order: regulation done, the two offsets, the two sizes, temperature and the compression
    // flag.
    b += u8(1) + u32(1) + u32(2) + u32(3) + u32(2) + f64(31.5) + u8(0);
    if (version >= 3) b += u8(0);
    return b;
}

// A one-record binary collection: the vector (untracked, version 0), count,
// item version, the record's class information and object id, its fields,
// then the whole 3 x 2 image.
Bytes oneRecordFile(unsigned version, const Bytes& image)
{
    // The item version stays 3 for older records too; only the version in the class information
    // follows the argument, and the fields are chosen to match it.
    return header() + u8(0) + u32(0) + u64(1) + u32(3) + u8(1) + u32(version) + u32(0) +
           sampleFields(version) + image;
}
// Data type 2 for 8-bit pixels, width 3, height 2 and the six pixels row by row. The explicit
// length 6 sets the end of the bytes, independent of a terminating zero.
const Bytes kImage = u32(2) + u32(3) + u32(2) + Bytes("\x01\x02\x03\x0b\x0c\x0d", 6);

TEST(ImageExtTest, NewRecord)
{
    ImageExt r;
    EXPECT_EQ(r.image, nullptr);
    EXPECT_EQ(r.piecewiseImg, nullptr);
    EXPECT_FALSE(r.bPiecewise);
    EXPECT_FALSE(r.guid);
    EXPECT_EQ(r.hwChrono, -1.0);
    EXPECT_EQ(r.swChrono, -1.0);
    EXPECT_TRUE(r.grabRequestId.empty());
    EXPECT_EQ(r.getImg(), nullptr);
}

TEST(ImageExtTest, PiecewiseImageIsPaintedOnce)
{
    auto whole = smallImage();
    ImageExt r;
    r.setImg(whole);
    // The rectangle starts at (1, 1) and reaches far beyond the 3 x 2 image, so only the pixels
    // (1, 1) and (2, 1), with values 12 and 13, belong to it. Everything else is painted as 0.
    r.setImg(*whole, {RoiDims(1, 1, 5, 5)});
    EXPECT_TRUE(r.bPiecewise);
    // Setting pieces drops the whole image at once. A new one appears only when getImg is called.
    EXPECT_EQ(r.image, nullptr);
    const auto painted = r.getImg();
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(painted->getDataType(), IDataType::UChar);
    EXPECT_EQ(painted->getWidth(), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(painted->getPixel(x, y), x >= 1 && y >= 1 ? 1 + x + 10 * y : 0);
    // Marks the painted image with a value no painting would give, so a second painting would lose
    // the 77.
    painted->setPixel(0, 0, 77);
    EXPECT_EQ(r.getImg(), painted);  // the same image, not painted again
    EXPECT_EQ(r.getImg()->getPixel(0, 0), 77);

    // A refused rectangle leaves the record as it was.
    EXPECT_TRUE(testsupport::raises([&] { r.setImg(*whole, {RoiDims(2, 0, 1, 1)}); },
                                    "xorg < img.getXsize()-1"));
    // The rectangle starts at column 2, which is not below 3 - 1 = 2, and is refused. The image
    // painted earlier is still held, so the check comes before anything is replaced.
    EXPECT_EQ(r.image, painted);

    // Back to a whole image.
    r.setImg(whole);
    EXPECT_FALSE(r.bPiecewise);
    EXPECT_EQ(r.piecewiseImg, nullptr);
    EXPECT_EQ(r.getImg(), whole);
}

TEST(ImageExtTest, CopiesShareImageAndPieces)
{
    ImageExt a = sampleRecord();
    ImageExt b;
    b = a;
    // Writes through the first record and reads through the second: assignment copies the pointer,
    // not the pixels.
    a.image->setPixel(0, 0, 200);
    EXPECT_EQ(b.getImg()->getPixel(0, 0), 200);
    a.setImg(*smallImage(), {RoiDims(0, 0, 2, 2)});
    const ImageExt c(a);
    EXPECT_EQ(c.piecewiseImg, a.piecewiseImg);
    EXPECT_EQ(c.poseId, "pose7");
}

TEST(ImgCollTest, BinaryLayoutOfOneRecord)
{
    testsupport::TempDir dir;
    ImgColl coll;
    coll.push_back(sampleRecord());
    coll.save_binary(dir / "one.img");
    // Compares the whole file, so a changed field order, width or version is noticed even if the
    // library could read its own new form back.
    EXPECT_EQ(readFile(dir / "one.img"), oneRecordFile(3, kImage));
}

TEST(ImgCollTest, OlderRecordsRead)
{
    testsupport::TempDir dir;
    for (unsigned version : {1u, 2u}) {
        writeFile(dir / "old.img", oneRecordFile(version, kImage));
        ImgColl coll;
        coll.load(dir / "old.img");
        ASSERT_EQ(coll.size(), 1u);
        const ImageExt& r = coll[0];
        // A field that the stored version does not have keeps the value of a new record, here -1
        // for version 1.
        EXPECT_EQ(r.swChrono, version >= 2 ? 99.25 : -1.0);
        EXPECT_FALSE(r.bPiecewise);
        EXPECT_EQ(r.poseId, "pose7");
        EXPECT_EQ(r.gain, -20);
        EXPECT_EQ(r.temperature, 31.5);
        ASSERT_NE(r.image, nullptr);
        EXPECT_EQ(r.image->getPixel(2, 1), 13);
    }
}

std::string gunzip(const std::string& gz)
{
    z_stream zs{};
    // 15 is the largest window, and adding 16 makes zlib expect a gzip header and trailer.
    EXPECT_EQ(inflateInit2(&zs, 15 + 16), Z_OK);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    zs.avail_in = uInt(gz.size());
    // The output has to fit in 4096 bytes, because inflate is called once with Z_FINISH; more data
    // would not end in Z_STREAM_END.
    std::string out(4096, '\0');
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = uInt(out.size());
    // Inflating stops at the end of the gzip data, so the caller may pass the rest of the file
    // along with it.
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return out;
}

TEST(ImgCollTest, BothFormsRoundTrip)
{
    testsupport::TempDir dir;
    ImgColl coll;
    coll.push_back(sampleRecord());
    coll.push_back(sampleRecord());
    // The records cover the forms one by one: raw 8-bit, compressed 16-bit, compressed pieces, and
    // a second record with the same pieces.
    coll[1].imgCompressed = true;
    coll[1].image = smallImage(IDataType::UShort);
    coll.push_back(sampleRecord());
    coll[2].setImg(*smallImage(), {RoiDims(0, 0, 2, 1), RoiDims(1, 1, 2, 1)});
    coll[2].imgCompressed = true;
    coll.push_back(coll[2]);  // shares the pieces

    // The compressed whole image is gzip that zlib restores.
    coll.save_binary(dir / "all.img");
    const Bytes file = readFile(dir / "all.img");
    // Record 0 is stored raw, so the first gzip signature in the file belongs to record 1. Its six
    // 16-bit pixels unpack to 12 bytes, low byte first.
    const Bytes gz = gunzip(file.substr(file.find("\x1f\x8b\x08")));
    EXPECT_EQ(gz, Bytes("\x01\x00\x02\x00\x03\x00\x0b\x00\x0c\x00\x0d\x00", 12));

    coll.save_xml(dir / "all.xml");
    EXPECT_EQ(readFile(dir / "all.xml").substr(0, 5), "<?xml");
    for (const char* name : {"all.img", "all.xml"}) {
        ImgColl back;
        back.load(dir / name);
        ASSERT_EQ(back.size(), 4u) << name;
        EXPECT_EQ(back[0].guid, coll[0].guid);
        EXPECT_EQ(back[0].camStatus, su::Camera1);
        EXPECT_EQ(back[0].lightMode, vis::SecondLightMode);
        EXPECT_EQ(back[0].shutter, 1500u);
        EXPECT_EQ(back[0].image->getPixel(1, 1), 12);
        EXPECT_EQ(back[1].image->getDataType(), IDataType::UShort);
        EXPECT_EQ(back[1].image->getPixel(2, 1), 13);
        EXPECT_TRUE(back[2].bPiecewise);
        // Both records must point to one object after loading, not to two equal ones.
        EXPECT_EQ(back[2].piecewiseImg, back[3].piecewiseImg) << name;
        EXPECT_TRUE(back[2].piecewiseImg->isCompressedOnSerialization());
        const auto painted = back[2].getImg();
        // The pieces cover (0, 0) to (1, 0) and (1, 1) to (2, 1). Pixel (0, 1) lies in neither and
        // stays 0.
        EXPECT_EQ(painted->getPixel(1, 0), 2);
        EXPECT_EQ(painted->getPixel(0, 1), 0);
        EXPECT_EQ(painted->getPixel(2, 1), 13);
    }
}

TEST(ImgCollTest, RecordWithoutImageHasNoArchiveForm)
{
    testsupport::TempDir dir;
    ImgColl coll;
    coll.resize(1);
    EXPECT_TRUE(testsupport::raises([&] { coll.save_binary(dir / "x.img"); }, "image"));
    // The refusal must not leave a file behind under the requested name.
    EXPECT_FALSE(boost::filesystem::exists(dir / "x.img"));
}

// The XML form reads no number that is not finite back; the binary form keeps it.
TEST(ImgCollTest, XmlFormRefusesNumbersItCannotReadBack)
{
    testsupport::TempDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* field;
        double ImageExt::*member;
        double value;
    } cases[] = {{"hwChrono", &ImageExt::hwChrono, nan},
                 {"swChrono", &ImageExt::swChrono, inf},
                 {"temperature", &ImageExt::temperature, -inf}};
    for (const auto& c : cases) {
        ImgColl coll;
        coll.push_back(sampleRecord());
        coll[0].*c.member = c.value;
        // The message has to name the field that holds the number, and no file may remain.
        EXPECT_TRUE(testsupport::raises([&] { coll.save_xml(dir / "x.xml"); }, c.field));
        EXPECT_FALSE(boost::filesystem::exists(dir / "x.xml"));
        coll.save_binary(dir / "x.img");
        ImgColl again;
        again.load(dir / "x.img");
        ASSERT_EQ(again.size(), 1u);
        // NaN is unequal even to itself, so the comparison is made on isnan and not on the values.
        EXPECT_EQ(std::isnan(again[0].*c.member), std::isnan(c.value)) << c.field;
    }
}

// Loading bytes fails with the archive library's exception ("") or Error
// with `text`, and leaves the collection as it was ("nothing": loads).
::testing::AssertionResult refused(const Bytes& bytes, const std::string& text)
{
    testsupport::TempDir dir;
    writeFile(dir / "bad.img", bytes);
    ImgColl coll;
    // Two records, the first one marked, stand for the old content. The files loaded here hold
    // other counts or ids, so a partly replaced collection shows.
    coll.resize(2);
    coll[0].poseId = "kept";
    std::string got = "nothing";
    try {
        coll.load(dir / "bad.img");
    } catch (const boost::archive::archive_exception&) {
        got = "";
    } catch (const Error& e) {
        got = testsupport::messageOf(e);
    }
    if (got != text) return ::testing::AssertionFailure() << "raised \"" << got << "\"";
    // After a successful load the old records are rightly gone, so the comparison applies to
    // refused files only.
    if (got != "nothing" && (coll.size() != 2 || coll[0].poseId != "kept"))
        return ::testing::AssertionFailure() << "collection changed";
    return ::testing::AssertionSuccess();
}

// Overwrites as many bytes as it inserts, so the length of the file and all later positions stay
// the same.
Bytes patched(Bytes bytes, std::size_t at, const Bytes& with) { return bytes.replace(at, with.size(), with); }

TEST(ImgCollTest, DamagedFilesAreRefused)
{
    // A version 3 record whose image part is chosen freely, while all fields before it are valid.
    const auto image = [](std::uint32_t type, std::uint32_t w, std::uint32_t h, const Bytes& rest) {
        return oneRecordFile(3, u32(type) + u32(w) + u32(h) + rest);
    };
    const Bytes pixels("\x01\x02\x03\x0b\x0c\x0d", 6);
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
    };
    // The camera number lies at byte 66: 40 for the header, 5 for the vector, 8 for the count, 4
    // for the item version, 5 for the class information and 4 for the object id. The huge image
    // has 65536 x 65536 = 2 to the power 32 pixels, a product that would wrap to 0 in 32 bits. The
    // 16-bit image needs 12 bytes and gets 6. An empty text stands for an exception of the archive
    // library.
    const Case cases[] = {
        {"shorter than 5 characters", "<?xm", ""},
        {"empty", "", ""},
        {"unknown data type", image(5, 3, 2, pixels), "imageDataType"},
        {"camera 2", patched(image(2, 3, 2, pixels), 40 + 5 + 8 + 4 + 5 + 4, u32(2)), "camStatus"},
        {"zero width", image(2, 0, 2, pixels), "imgXSz"},
        {"negative height", image(2, 3, std::uint32_t(-2), pixels), "imgYSz"},
        {"huge image", image(2, 65536, 65536, pixels), "imgXSz * imgYSz"},
        {"pixels missing", image(2, 3, 2, pixels.substr(0, 5)), "imageData"},
        {"16-bit pixels missing", image(8, 3, 2, pixels), "imageData"},
        {"huge record count", header() + u8(0) + u32(0) + u64(1ull << 60) + u32(3), ""},
        {"second record names the first",
         header() + u8(0) + u32(0) + u64(2) + u32(3) + u8(1) + u32(3) + u32(0) + sampleFields(3) +
             kImage + u32(0),
         ""},
        {"damaged XML", "<?xml version=\"1.0\"?><boost_serialization", ""},
        {"not base64", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                       "<!DOCTYPE boost_serialization>\n"
                       "<boost_serialization signature=\"serialization::archive\" version=\"18\">\n"
                       "<images class_id=\"0\" tracking_level=\"0\" version=\"0\"><count>1</count>"
                       "<item_version>3</item_version>"
                       "<item class_id=\"1\" tracking_level=\"1\" version=\"3\" object_id=\"_0\">"
                       "<camStatus>0</camStatus><guid_high>0</guid_high><guid_low>0</guid_low>"
                       "<grabRequestId></grabRequestId><poseId></poseId><lightMode>0</lightMode>"
                       "<shutter>0</shutter><gain>0</gain><hwChrono>0</hwChrono><swChrono>0</swChrono>"
                       "<regulationDone>0</regulationDone><xOffset>0</xOffset><yOffset>0</yOffset>"
                       "<xSz>0</xSz><ySz>0</ySz><temperature>0</temperature>"
                       "<imgCompressed>0</imgCompressed><bPiecewise>0</bPiecewise>"
                       "<imageDataType>2</imageDataType><imgXSz>2</imgXSz><imgYSz>1</imgYSz>"
                       "<imageData>!!!!</imageData></item></images></boost_serialization>\n", ""},
    };
    for (const Case& c : cases) EXPECT_TRUE(refused(c.bytes, c.text)) << c.what;

    // Compressed pixels that are not exactly the image.
    ImgColl coll;
    coll.push_back(sampleRecord());
    coll[0].imgCompressed = true;
    testsupport::TempDir dir;
    coll.save_binary(dir / "gz.img");
    const Bytes good = readFile(dir / "gz.img");
    // Shows that the undamaged file loads, so the refusals that follow come from the changed bytes
    // alone.
    ASSERT_TRUE(refused(good, "nothing"));
    const std::size_t at = good.find("\x1f\x8b\x08");
    Bytes crc = good;
    // Gzip ends with a 4-byte checksum and a 4-byte length, so the sixth byte from the end belongs
    // to the checksum. The pixels themselves unpack correctly.
    crc[crc.size() - 6] ^= 1;
    EXPECT_TRUE(refused(crc, "imgCompressedData"));
    Bytes wider = good;
    // Width, height and compressed size stand directly before the gzip data, 4 bytes each, so the
    // width starts 12 bytes ahead of it. A 4 x 2 image needs 8 bytes and the data holds 6.
    wider.replace(at - 12, 4, u32(4));  // imgXSz 4: the data is too short
    EXPECT_TRUE(refused(wider, "imgCompressedData"));
    Bytes beyond = good;
    // Claims 2 to the power 30 bytes of compressed data, far more than the file has left.
    beyond.replace(at - 4, 4, u32(1u << 30));
    EXPECT_TRUE(refused(beyond, "imgCompressedDataSz"));
    // Cut anywhere.
    for (std::size_t n = 0; n + 1 < good.size(); ++n) {
        testsupport::TempDir d;
        writeFile(d / "cut.img", good.substr(0, n));
        ImgColl c;
        // The type of the exception depends on where the cut falls, so each one is accepted; the
        // length of the cut file is printed on failure.
        EXPECT_ANY_THROW(c.load(d / "cut.img")) << n;
    }
}

}  // namespace
