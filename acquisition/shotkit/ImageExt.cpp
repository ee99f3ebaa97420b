/*
 * Stores grabbed images with their grab data and moves them to and from boost archives, singly as
 * ImageExt or as a collection in one file. A record holds either a whole image or pieces of one;
 * bPiecewise decides which is archived, and getImg builds a whole image from pieces on demand. The
 * save and load templates of ImageExt mirror each other field by field, with the class version
 * telling load which fields an older archive lacks. ImgColl writes its records as a plain vector
 * and recognises the form by the first bytes on reading. Both load methods read into a local
 * object first and replace the target last.
 */
#include "acquisition/shotkit/ImageExt.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <cmath>
#include <cstring>
#include <fstream>
#include <type_traits>

#include "acquisition/shotkit/ShotKitLogger.h"
#include "acquisition/tilestore/TileStoreArchive.h"
#include "platform/pixops/IImage.h"
#include "platform/win/SafeSave.h"

// The number rises when a field joins the archive form: swChrono is read from version 2 on,
// bPiecewise from version 3 on. save writes the current form whatever version a record was loaded
// from, so a further field needs a higher number here and a matching test in load.
BOOST_CLASS_VERSION(ImageExt, 3)
BOOST_CLASS_EXPORT_KEY2(ImageExt, "ImageExt")

namespace {

// Whole images of at most this many pixels are read.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;

// Tests the raw number from an archive before load casts it to IDataType, because the pixel size
// and the image allocation depend on it.
bool knownDataType(std::int32_t code)
{
    return code == int(IDataType::UChar) || code == int(IDataType::UShort) ||
           code == int(IDataType::Float);
}

}  // namespace

ImageExt::ImageExt() = default;
ImageExt::ImageExt(const ImageExt& other) = default;
ImageExt& ImageExt::operator=(const ImageExt& other) = default;
ImageExt::~ImageExt() = default;

// A null img is accepted and leaves the record empty: getImg then returns null and save raises.
void ImageExt::setImg(const std::shared_ptr<IImage>& img)
{
    image = img;
    piecewiseImg.reset();
    bPiecewise = false;
}

void ImageExt::setImg(IImage& img, const std::vector<RoiDims>& rectangles)
{
    auto pieces = std::make_shared<PiecewiseImg>();
    // The pieces are built in a local object because this call may raise. The fields change only
    // after it has returned.
    pieces->initFromImg(img, std::vector<RoiDims>(rectangles));
    // An image left here would be returned by getImg in place of the new pieces.
    image.reset();
    piecewiseImg = pieces;
    bPiecewise = true;
}

// For a piecewise record the built image is kept in the image field while bPiecewise stays true,
// so a later save still writes the pieces and not this image. Later calls return the same object,
// which means that changes a caller makes to it are seen by the next caller.
std::shared_ptr<IImage> ImageExt::getImg()
{
    if (image) return image;
    if (!bPiecewise || !piecewiseImg) return nullptr;
    image = std::make_shared<IImage>(
        ISize(piecewiseImg->getImgWidth(), piecewiseImg->getImgHeight()), IDataType::UChar);
    // toImage supplies the content of the pieces; the area between them gets its zeros here.
    image->zeroed();
    piecewiseImg->toImage(*image);
    return image;
}

template <class Archive>
void ImageExt::serialize(Archive& archive, const unsigned int version)
{
    // Calls save for an output archive and load for an input archive, as boost decides from the
    // archive type.
    boost::serialization::split_member(archive, *this, version);
}

// The order and the names of the fields are the file format: load must read them in the same
// sequence, and an XML archive also compares the names. The content is checked before the first
// field is written, so an empty record adds none of its fields to the archive.
template <class Archive>
void ImageExt::save(Archive& archive, const unsigned int /*version*/) const
{
    using boost::serialization::make_nvp;
    SHOTKIT_CHECK(bPiecewise ? piecewiseImg != nullptr : image != nullptr,
                  bPiecewise ? "piecewiseImg" : "image");
    if constexpr (std::is_same<Archive, boost::archive::xml_oarchive>::value) {
        // The XML form cannot read back a number that is not finite.
        SHOTKIT_CHECK(std::isfinite(hwChrono), "hwChrono");
        SHOTKIT_CHECK(std::isfinite(swChrono), "swChrono");
        SHOTKIT_CHECK(std::isfinite(temperature), "temperature");
    }
    // Enumerations travel as 32-bit integers, so their width in a binary archive does not depend
    // on the enumeration's underlying type.
    const std::int32_t cam = camStatus;
    archive << make_nvp("camStatus", cam);
    archive << make_nvp("guid_high", guid.nHigh);
    archive << make_nvp("guid_low", guid.nLow);
    archive << make_nvp("grabRequestId", grabRequestId);
    archive << make_nvp("poseId", poseId);
    const std::int32_t light = lightMode;
    archive << make_nvp("lightMode", light);
    archive << make_nvp("shutter", shutter);
    archive << make_nvp("gain", gain);
    archive << make_nvp("hwChrono", hwChrono);
    archive << make_nvp("swChrono", swChrono);
    archive << make_nvp("regulationDone", regulationDone);
    archive << make_nvp("xOffset", xOffset);
    archive << make_nvp("yOffset", yOffset);
    archive << make_nvp("xSz", xSz);
    archive << make_nvp("ySz", ySz);
    archive << make_nvp("temperature", temperature);
    archive << make_nvp("imgCompressed", imgCompressed);
    archive << make_nvp("bPiecewise", bPiecewise);
    if (bPiecewise) {
        // Copies of a record share the pieces but have their own imgCompressed, so the choice is
        // passed on right before each write.
        piecewiseImg->compressOnSerialization(imgCompressed);
        archive << make_nvp("piecewiseImg", piecewiseImg);
        return;
    }
    const std::int32_t type = static_cast<std::int32_t>(image->getDataType());
    const std::int32_t width = image->getWidth(), height = image->getHeight();
    archive << make_nvp("imageDataType", type);
    archive << make_nvp("imgXSz", width);
    archive << make_nvp("imgYSz", height);
    // The pixels row after row, without the rows' padding.
    const std::size_t rowBytes = std::size_t(width) * dataTypeSize(image->getDataType());
    // Packed size: a 640 x 480 image of 2-byte pixels has rows of 1280 bytes and takes 614400
    // bytes here, whatever the row stride in memory.
    std::vector<unsigned char> pixels(rowBytes * std::size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + rowBytes * std::size_t(y), image->row<unsigned char>(y), rowBytes);
    if (imgCompressed) {
        std::vector<char> gz = tilestore::gzipCompress(pixels.data(), pixels.size());
        // The compressed length is stored in 32 bits; a longer block would be cut to a wrong
        // length by the cast below.
        SHOTKIT_CHECK(gz.size() <= 0xffffffffu, "imgCompressedDataSz");
        const std::uint32_t size = static_cast<std::uint32_t>(gz.size());
        archive << make_nvp("imgCompressedDataSz", size);
        const auto data = boost::serialization::make_binary_object(gz.data(), gz.size());
        archive << make_nvp("imgCompressedData", data);
    } else {
        // No length is written for raw pixels, since load derives it from the data type, width and
        // height.
        const auto data = boost::serialization::make_binary_object(pixels.data(), pixels.size());
        archive << make_nvp("imageData", data);
    }
}

template <class Archive>
void ImageExt::load(Archive& archive, const unsigned int version)
{
    using boost::serialization::make_nvp;
    ImageExt r;  // replaces this record once read whole
    std::int32_t cam = 0, light = 0;
    archive >> make_nvp("camStatus", cam);
    archive >> make_nvp("guid_high", r.guid.nHigh);
    archive >> make_nvp("guid_low", r.guid.nLow);
    archive >> make_nvp("grabRequestId", r.grabRequestId);
    archive >> make_nvp("poseId", r.poseId);
    archive >> make_nvp("lightMode", light);
    archive >> make_nvp("shutter", r.shutter);
    archive >> make_nvp("gain", r.gain);
    archive >> make_nvp("hwChrono", r.hwChrono);
    // An archive before version 2 has no swChrono; the value this record already holds then
    // survives the final assignment.
    r.swChrono = swChrono;
    if (version >= 2) archive >> make_nvp("swChrono", r.swChrono);
    archive >> make_nvp("regulationDone", r.regulationDone);
    archive >> make_nvp("xOffset", r.xOffset);
    archive >> make_nvp("yOffset", r.yOffset);
    archive >> make_nvp("xSz", r.xSz);
    archive >> make_nvp("ySz", r.ySz);
    archive >> make_nvp("temperature", r.temperature);
    archive >> make_nvp("imgCompressed", r.imgCompressed);
    // Archives before version 3 hold whole images only.
    r.bPiecewise = false;
    if (version >= 3) archive >> make_nvp("bPiecewise", r.bPiecewise);
    // The two cameras of a head; the enumeration holds no other value.
    SHOTKIT_CHECK(cam == su::Camera0 || cam == su::Camera1, "camStatus");
    r.camStatus = static_cast<su::StereoCamId>(cam);
    r.lightMode = static_cast<vis::LightMode>(light);
    if (r.bPiecewise) {
        tilestore::expectPointer(archive, "PiecewiseImg");
        archive >> make_nvp("piecewiseImg", r.piecewiseImg);
        // A null pointer is a valid archive entry, but a piecewise record without pieces could not
        // be saved again.
        SHOTKIT_CHECK(r.piecewiseImg != nullptr, "piecewiseImg");
    } else {
        std::int32_t type = 0, width = 0, height = 0;
        archive >> make_nvp("imageDataType", type);
        archive >> make_nvp("imgXSz", width);
        archive >> make_nvp("imgYSz", height);
        SHOTKIT_CHECK(knownDataType(type), "imageDataType");
        SHOTKIT_CHECK(width > 0, "imgXSz");
        SHOTKIT_CHECK(height > 0, "imgYSz");
        // The product is formed in 64 bits, so two large 32-bit values cannot overflow before the
        // comparison. 8192 x 8192 is 67108864 pixels and just passes; 8193 x 8192 is refused. Both
        // factors are known to be positive here.
        SHOTKIT_CHECK(std::int64_t(width) * height <= kMaxPixels, "imgXSz * imgYSz");
        const IDataType dataType = static_cast<IDataType>(type);
        // The row copy at the end reads rowBytes * height bytes from pixels, so this size must
        // cover that product.
        const std::size_t size = IDataSize(ISize(width, height), dataType);
        const std::size_t rowBytes = std::size_t(width) * dataTypeSize(dataType);
        std::vector<unsigned char> pixels;
        if (r.imgCompressed) {
            std::uint32_t gzSize = 0;
            archive >> make_nvp("imgCompressedDataSz", gzSize);
            // The length comes from the file and is tested before memory is allocated for it.
            SHOTKIT_CHECK(tilestore::fitsInput(archive, gzSize), "imgCompressedDataSz");
            std::vector<char> gz(gzSize);
            auto data = boost::serialization::make_binary_object(gz.data(), gz.size());
            archive >> make_nvp("imgCompressedData", data);
            // The expected size is passed in from the image header fields, and a refusal by the
            // decompressor raises.
            SHOTKIT_CHECK(tilestore::gzipDecompress(gz, size, pixels), "imgCompressedData");
        } else {
            SHOTKIT_CHECK(tilestore::fitsInput(archive, size), "imageData");
            pixels.resize(size);
            auto data = boost::serialization::make_binary_object(pixels.data(), pixels.size());
            archive >> make_nvp("imageData", data);
        }
        // The image is allocated only after the pixel data has been read. It is filled row by row
        // because its rows may be padded while the archived ones are not.
        r.image = std::make_shared<IImage>(ISize(width, height), dataType);
        for (int y = 0; y < height; ++y)
            std::memcpy(r.image->row<unsigned char>(y), pixels.data() + rowBytes * std::size_t(y),
                        rowBytes);
    }
    *this = r;
}

// ---- ImgColl ----

void ImgColl::save_xml(const std::string& path) const
{
    // The archive must be destroyed inside the lambda: its destructor writes the closing XML tag,
    // which has to reach the stream before safeSave completes the file.
    const win::SaveStatus status = win::safeSave(path, [this](std::ostream& os) {
        boost::archive::xml_oarchive archive(os);
        // The cast archives the collection as its base vector, which is the type load reads back.
        archive << boost::serialization::make_nvp(
            "images", static_cast<const std::vector<ImageExt>&>(*this));
    });
    SHOTKIT_CHECK(status == win::SaveStatus::Ok, "save " + path);
}

void ImgColl::save_binary(const std::string& path) const
{
    const win::SaveStatus status = win::safeSave(path, [this](std::ostream& os) {
        boost::archive::binary_oarchive archive(os);
        archive << static_cast<const std::vector<ImageExt>&>(*this);
    });
    SHOTKIT_CHECK(status == win::SaveStatus::Ok, "save " + path);
}

// Chooses the reader from the first five bytes. A file with fewer bytes, even an empty one, takes
// the binary branch.
void ImgColl::load(const std::string& path)
{
    char start[5] = {};
    std::size_t n = 0;
    {
        // The probe has its own scope, so it is closed before the file is opened again for
        // reading.
        std::ifstream probe(path);
        if (!probe)
            boost::serialization::throw_exception(boost::archive::archive_exception(
                boost::archive::archive_exception::input_stream_error));
        probe.read(start, sizeof start);
        n = static_cast<std::size_t>(probe.gcount());
    }
    std::vector<ImageExt> read;
    if (n == 5 && std::memcmp(start, "<?xml", 5) == 0) {
        std::ifstream is(path);
        // Base64 decoding in the archive library raises an exception type of its own; it is turned
        // into archive_exception so that callers meet the documented one.
        try {
            tilestore::XmlIArchive archive(is);
            archive >> boost::serialization::make_nvp("images", read);
            archive.finish();
        } catch (const boost::archive::iterators::dataflow_exception&) {
            // text that is not base64 where binary data belongs
            boost::serialization::throw_exception(boost::archive::archive_exception(
                boost::archive::archive_exception::input_stream_error));
        }
    } else {
        // Binary mode is essential: text mode on Windows would translate line-end bytes inside the
        // data.
        std::ifstream is(path, std::ios::binary);
        tilestore::BinaryIArchive archive(is);
        archive >> read;
    }
    // Swapping cannot fail halfway, and the collection is untouched until this point. The previous
    // records are released with the local vector.
    std::vector<ImageExt>::swap(read);
}

// The template bodies are visible only in this source file, so each archive type used elsewhere
// needs a line here, or linking fails. Instantiating serialize also brings in save or load for
// that archive.
#define SHOTKIT_INSTANTIATE(Class)                                                       \
    template void Class::serialize(boost::archive::xml_oarchive&, const unsigned int);   \
    template void Class::serialize(boost::archive::xml_iarchive&, const unsigned int);   \
    template void Class::serialize(boost::archive::binary_oarchive&, const unsigned int); \
    template void Class::serialize(boost::archive::binary_iarchive&, const unsigned int); \
    template void Class::serialize(tilestore::BinaryIArchive&, const unsigned int);      \
    template void Class::serialize(tilestore::XmlIArchive&, const unsigned int);

SHOTKIT_INSTANTIATE(ImageExt)

BOOST_CLASS_EXPORT_IMPLEMENT(ImageExt)
