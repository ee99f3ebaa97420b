/*
 * Writes and reads pixel rectangles, the images made of them and collections of those images
 * through Boost archives, and implements two input archives that check what they read. Sizes,
 * class ids, tracking flags and object ids reach ReadChecks through the load overloads. Its state
 * depends on stream order: expectPointer, the class id, a tracking flag if the class is new, then
 * an object id if the class is tracked. The serialize methods read fields in the order they were
 * written, so both sides must change together. Pixels are stored raw or as gzip data.
 */
#include "acquisition/tilestore/TileStoreArchive.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/vector.hpp>
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

// The archive library's templates, made for the bounded archive as the
// library makes them for its own.
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iarchive.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>
#include <boost/archive/impl/basic_xml_iarchive.ipp>
#include <boost/archive/impl/xml_iarchive_impl.ipp>
#include <boost/archive/xml_archive_exception.hpp>

#include "acquisition/tilestore/TileStoreLogger.h"

// The library's own archives keep the serializer maps that the library made
// for them: a copy made here would be a second map, where the classes of
// other libraries would register and the library would not look.
namespace boost {
namespace archive {
extern template class detail::archive_serializer_map<binary_iarchive>;
extern template class detail::archive_serializer_map<binary_oarchive>;
extern template class detail::archive_serializer_map<xml_iarchive>;
extern template class detail::archive_serializer_map<xml_oarchive>;
template class detail::archive_serializer_map<tilestore::BinaryIArchive>;
template class basic_binary_iprimitive<tilestore::BinaryIArchive, char, std::char_traits<char>>;
template class basic_binary_iarchive<tilestore::BinaryIArchive>;
template class binary_iarchive_impl<tilestore::BinaryIArchive, char, std::char_traits<char>>;
template class detail::archive_serializer_map<tilestore::XmlIArchive>;
template class basic_xml_iarchive<tilestore::XmlIArchive>;
template class xml_iarchive_impl<tilestore::XmlIArchive>;
}  // namespace archive
}  // namespace boost

namespace tilestore {

using archiveguard::throwDamaged;

// ---- checks ----

ReadChecks::ReadChecks(std::streambuf& buffer) : _bound(buffer) {}

// The drops run in the order they were added. One that threw would end the program, because a
// destructor does not let an exception out.
ReadChecks::~ReadChecks()
{
    for (const auto& drop : _orphans) drop();
}

bool ReadChecks::fits(std::uint64_t count) const { return _bound.fits(count); }

void ReadChecks::checkFits(std::uint64_t count) const { _bound.check(count); }

// Answers once and clears the flag, so an object nested in the one being read is not mistaken for
// the pointer's own. It has to be asked before the first nested read, because the next class id
// resets the flag as well.
bool ReadChecks::takePointee()
{
    const bool pointee = _pointee;
    _pointee = false;
    return pointee;
}

void ReadChecks::orphan(std::function<void()> drop) { _orphans.push_back(std::move(drop)); }

// Only pointers read class ids.
void ReadChecks::onClassId(int id)
{
    // Each class id uses up the expected key, so a pointer read without a new expectPointer call
    // finds null here and is refused. The other fields are reset so that nothing left from the
    // previous pointer applies to this one.
    const char* key = _expected;
    _expected = nullptr;
    _pending = -1;
    _newClass = -1;
    _pointee = false;
    if (!key) throwDamaged();
    if (id == -1) return;  // null pointer
    const auto known = _pointerClasses.find(key);
    if (known != _pointerClasses.end()) {
        if (id != known->second) throwDamaged();
        // For a tracked class an object id comes next, and only that id tells whether a new object
        // follows. An untracked class has no object id, so its object starts at once.
        if (_tracked[std::size_t(id)])
            _pending = id;
        else
            _pointee = true;
        return;
    }
    // First pointer to this class. With two classes met so far, ids 0 and 1 are taken and only 2
    // is accepted. A class already met as a plain object has a lower id and is refused, since its
    // key is not in the map.
    if (id != int(_tracked.size())) throwDamaged();
    _pointerClasses.emplace(key, id);
    _newClass = id;  // its tracking flag follows
}

// Each class reads its tracking flag once, when it is met first; classes are
// numbered in that order.
void ReadChecks::onTracking(bool tracked)
{
    // The flag's position in _tracked is the class id. It decides what follows only if a pointer
    // has just opened that id; for a plain object's class, _pending and _pointee stay as they are.
    const int id = int(_tracked.size());
    _tracked.push_back(tracked);
    if (id == _newClass) {
        if (tracked)
            _pending = id;
        else
            _pointee = true;
    }
    _newClass = -1;
}

void ReadChecks::onObjectId(std::size_t oid)
{
    // Example: with _objects holding {-1, 2}, a pointer of class 2 may name id 1, is refused for
    // id 0 (a plain object), and with id 2 gets a new entry. A plain object comes with cls -1, so
    // an old id is refused for it.
    const int cls = _pending;
    _pending = -1;
    if (oid < _objects.size()) {
        // A reference: only a pointer's own class may be named again. A plain
        // object is never written twice, and a reference would leave it unread.
        if (cls < 0 || _objects[oid] != cls) throwDamaged();
        return;
    }
    _objects.push_back(cls);
    if (cls >= 0) _pointee = true;
}

// ---- binary ----

BinaryIArchive::BinaryIArchive(std::istream& is)
    : Base(is, boost::archive::no_header), ReadChecks(*is.rdbuf())
{
    // The base was given no_header, so the header is read here instead, when both bases are built.
    // Header values that pass through this class's overloads then find ReadChecks ready.
    init(0);
}

void BinaryIArchive::load(std::string& s)
{
    std::size_t length = 0;
    load(length);
    // Checked before the resize, so a huge stored length in a short file fails without the
    // allocation.
    checkFits(length);
    s.resize(length);
    if (length > 0) load_binary(&s[0], length);
}

void BinaryIArchive::load(bool& b)
{
    // Read into a byte first, because a bool holding a value such as 2 would be undefined
    // behaviour.
    unsigned char byte = 0;
    load_binary(&byte, 1);
    if (byte > 1) throwDamaged();
    b = byte == 1;
}

void BinaryIArchive::load_override(boost::serialization::collection_size_type& t)
{
    Base::load_override(t);
    // The count is compared with the bytes left as if an item took one byte: 5000 items with 100
    // bytes left are refused.
    checkFits(t);
}

void BinaryIArchive::load_override(boost::archive::class_id_type& t)
{
    Base::load_override(t);
    onClassId(t);
}

void BinaryIArchive::load_override(boost::archive::class_id_reference_type& t)
{
    // The cast selects the overload above, so an id of this type gets the same check.
    load_override(static_cast<boost::archive::class_id_type&>(t));
}

void BinaryIArchive::load_override(boost::archive::tracking_type& t)
{
    // One byte in every library version; the library takes any byte as a bool.
    unsigned char byte = 0;
    load_binary(&byte, 1);
    if (byte > 1) throwDamaged();
    t = boost::archive::tracking_type(byte == 1);
    onTracking(t);
}

void BinaryIArchive::load_override(boost::archive::object_id_type& t)
{
    Base::load_override(t);
    onObjectId(t);
}

// ---- XML ----

XmlIArchive::XmlIArchive(std::istream& is)
    : Base(is, boost::archive::no_header), ReadChecks(*is.rdbuf())
{
    // As in the binary archive, the header is read once ReadChecks exists. The no_header flag also
    // keeps the library's destructor from reading the closing tag, so the caller has to call
    // finish() after the last item.
    init();
}

void XmlIArchive::finish()
{
    if (!gimpl->windup(is)) throwDamaged();
}

void XmlIArchive::load(boost::serialization::collection_size_type& t)
{
    // The count is the content of an element of its own, so it is checked in load, between its
    // tags. The ids and flags below are attributes of a start tag and come through load_override.
    Base::load(t);
    checkFits(t);
}

void XmlIArchive::load_override(boost::archive::class_id_type& t)
{
    Base::load_override(t);
    onClassId(t);
}

void XmlIArchive::load_override(boost::archive::tracking_type& t)
{
    Base::load_override(t);
    onTracking(t);
}

void XmlIArchive::load_override(boost::archive::object_id_type& t)
{
    Base::load_override(t);
    onObjectId(t);
}

void XmlIArchive::load_start(const char* name)
{
    Base::load_start(name);
    // Counted only after the start tag has parsed; load_end uses the count to recognise the
    // outermost item.
    if (name) ++_depth;
}

// The library's own check, with the names compared as strings.
void XmlIArchive::load_end(const char* name)
{
    if (!name) return;
    // Taken out before parsing, so the drop covers this one end tag, the first after pointeeRead.
    // If the tag is good, the local copy is discarded without being run and the pointer owns the
    // object. The explicit null is needed because a moved-from std::function has an unspecified
    // value.
    std::function<void()> unclaimed = std::move(_unclaimed);
    _unclaimed = nullptr;
    try {
        if (!gimpl->parse_end_tag(is)) throwDamaged();
        if (--_depth == 0) return;  // the outermost tag is not checked
        if (gimpl->rv.object_name != name)
            boost::serialization::throw_exception(boost::archive::xml_archive_exception(
                boost::archive::xml_archive_exception::xml_archive_tag_mismatch, name));
    } catch (...) {
        // The pointer has not taken the object yet, so it is handed over for deletion when the
        // archive ends.
        if (unclaimed) orphan(std::move(unclaimed));
        throw;
    }
}

}  // namespace tilestore

namespace tilestore {

namespace {
constexpr std::size_t kGzipBuffer = 4096;
}

std::vector<char> gzipCompress(const unsigned char* data, std::size_t size)
{
    namespace io = boost::iostreams;
    std::vector<char> out;
    out.reserve(size);
    {
        io::filtering_ostream os;
        os.push(io::gzip_compressor(io::gzip_params(io::gzip::default_compression), kGzipBuffer));
        os.push(io::back_inserter(out));
        if (size > 0) os.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        // Closing the chain makes the compressor write out what it still holds; out is complete
        // only after this.
        os.reset();
    }
    return out;
}

bool gzipDecompress(const std::vector<char>& gz, std::size_t expected,
                    std::vector<unsigned char>& out)
{
    namespace io = boost::iostreams;
    out.clear();
    bool more = false;
    try {
        io::filtering_istream in;
        in.push(io::gzip_decompressor(15, kGzipBuffer));
        in.push(io::array_source(gz.data(), gz.size()));
        // An exception thrown inside a filter is turned into badbit by the stream. With this mask
        // it is thrown again, so damaged gzip data reaches the catch below instead of looking like
        // a short read.
        in.exceptions(std::ios::badbit);
        constexpr std::size_t kStep = 1 << 16;
        while (out.size() < expected) {
            const std::size_t done = out.size();
            // Grows by at most 65536 bytes ahead of the data: 150000 expected bytes give sizes
            // 65536, 131072 and 150000. A false expected size therefore costs one step, not the
            // whole amount.
            out.resize(std::min(expected, done + kStep));
            const std::size_t want = out.size() - done;
            in.read(reinterpret_cast<char*>(out.data() + done), std::streamsize(want));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            if (got != want) {
                out.resize(done + got);
                break;
            }
        }
        // Skipped after a short read, which has already set failbit. Otherwise one more byte is
        // tried: data that yields 11 bytes where 10 are expected is refused.
        if (in) {
            char extra;
            more = static_cast<bool>(in.read(&extra, 1)) && in.gcount() == 1;
        }
    } catch (const std::exception&) {
        // Also reached when an allocation fails. out may then hold part of the data, so callers
        // use it only after a true result.
        return false;
    }
    return out.size() == expected && !more;
}

}  // namespace tilestore

namespace {

std::vector<char> compress(const unsigned char* data, std::size_t size)
{
    return tilestore::gzipCompress(data, size);
}

// Exactly `expected` bytes out of gzip data, or Error.
std::unique_ptr<unsigned char[]> decompress(const std::vector<char>& gz, std::size_t expected)
{
    std::vector<unsigned char> out;
    TILESTORE_CHECK(tilestore::gzipDecompress(gz, expected, out), "compressedBuffer");
    // Stays null when no bytes are expected, as in the raw branch of RoiData::load.
    std::unique_ptr<unsigned char[]> pixels;
    if (expected > 0) {
        pixels.reset(new unsigned char[expected]);
        std::memcpy(pixels.get(), out.data(), expected);
    }
    return pixels;
}

}  // namespace

// ---- RoiData ----

template <class Archive>
void RoiData::serialize(Archive& archive, const unsigned int version)
{
    // Calls save for an output archive and load for an input archive.
    boost::serialization::split_member(archive, *this, version);
}

template <class Archive>
void RoiData::save(Archive& archive, const unsigned int /*version*/) const
{
    using boost::serialization::make_nvp;
    archive << make_nvp("xOrg", _dims._xOrg);
    archive << make_nvp("yOrg", _dims._yOrg);
    archive << make_nvp("xSz", _dims._xSz);
    archive << make_nvp("ySz", _dims._ySz);
    archive << make_nvp("bCompressed", _bCompressed);
    if (_bCompressed) {
        std::vector<char> gz = compress(_buffer.get(), _buffer ? byteSize() : 0);
        // The size field is a signed 32-bit number, so gzip data above 2147483647 bytes is refused
        // rather than stored with a wrong size.
        TILESTORE_CHECK(gz.size() <= std::size_t(std::numeric_limits<std::int32_t>::max()),
                        "compressedBufferSz");
        const std::int32_t size = static_cast<std::int32_t>(gz.size());
        archive << make_nvp("compressedBufferSz", size);
        // The binary object holds only a pointer and a size, so gz has to live until the write is
        // done.
        const auto data = boost::serialization::make_binary_object(gz.data(), gz.size());
        archive << make_nvp("compressedBuffer", data);
    } else {
        const auto data =
            boost::serialization::make_binary_object(_buffer.get(), _buffer ? byteSize() : 0);
        archive << make_nvp("pBuffer", data);
    }
}

template <class Archive>
void RoiData::load(Archive& archive, const unsigned int /*version*/)
{
    // Comes before any field is read, as takePointee requires. If anything below throws, the guard
    // passes this object on for deletion, provided the library made it for a pointer.
    tilestore::PointeeGuard<Archive, RoiData> guard(archive, this);
    using boost::serialization::make_nvp;
    RoiDims dims;
    bool compressed = true;
    archive >> make_nvp("xOrg", dims._xOrg);
    archive >> make_nvp("yOrg", dims._yOrg);
    archive >> make_nvp("xSz", dims._xSz);
    archive >> make_nvp("ySz", dims._ySz);
    archive >> make_nvp("bCompressed", compressed);
    // Widened before multiplying: 65535 x 65535 is 4294836225, which would overflow the int that
    // both factors are promoted to.
    const std::size_t size = std::size_t(dims._xSz) * dims._ySz;
    std::unique_ptr<unsigned char[]> pixels;
    if (compressed) {
        std::int32_t gzSize = 0;
        archive >> make_nvp("compressedBufferSz", gzSize);
        // The sign is tested first, since -1 would turn into a huge unsigned number. With the
        // library's own archives fitsInput is always true, so only the sign counts there.
        TILESTORE_CHECK(gzSize >= 0 && tilestore::fitsInput(archive, std::uint64_t(gzSize)),
                        "compressedBufferSz");
        std::vector<char> gz(static_cast<std::size_t>(gzSize));
        auto data = boost::serialization::make_binary_object(gz.data(), gz.size());
        archive >> make_nvp("compressedBuffer", data);
        pixels = decompress(gz, size);
    } else {
        // Raw pixels take at least one stream byte each (base64 in XML takes more), so the size
        // can be checked against the input before allocating. In the compressed branch it cannot,
        // as gzip data expands.
        TILESTORE_CHECK(tilestore::fitsInput(archive, size), "pBuffer");
        if (size > 0) pixels.reset(new unsigned char[size]);
        auto data = boost::serialization::make_binary_object(pixels.get(), size);
        archive >> make_nvp("pBuffer", data);
    }
    // The members change only here, after everything has been read, so a failed read leaves the
    // piece as it was.
    _dims = dims;
    _bCompressed = compressed;
    _buffer = std::move(pixels);
    guard.done();
}

// ---- PiecewiseImg ----

template <class Archive>
void PiecewiseImg::serialize(Archive& archive, const unsigned int /*version*/)
{
    tilestore::PointeeGuard<Archive, PiecewiseImg> guard(archive, this);
    using boost::serialization::make_nvp;
    archive& make_nvp("nImgWidth", _nImgWidth);
    archive& make_nvp("nImgHeight", _nImgHeight);
    archive& make_nvp("bCompressOnSerialization", _bCompressOnSerialization);
    if constexpr (Archive::is_saving::value) {
        // Written by hand in the form that loadPointerCollection reads: count, item version, then
        // the items.
        const boost::serialization::collection_size_type count(roiColl.size());
        archive << make_nvp("count", count);
        const boost::serialization::item_version_type itemVersion(
            boost::serialization::version<std::shared_ptr<RoiData>>::value);
        archive << make_nvp("item_version", itemVersion);
        for (const auto& roi : roiColl) archive << make_nvp("item", roi);
    } else {
        // Read into a local collection and swapped in at the end, so a failure part-way keeps the
        // old pieces. A null piece is refused.
        RoiColl pieces;
        tilestore::loadPointerCollection(archive, pieces, false);
        roiColl.swap(pieces);
    }
    guard.done();
}

// ---- PiecewiseImgColl ----

template <class Archive>
void PiecewiseImgColl::serialize(Archive& archive, const unsigned int /*version*/)
{
    using boost::serialization::make_nvp;
    if constexpr (Archive::is_saving::value) {
        const boost::serialization::collection_size_type count(size());
        archive << make_nvp("count", count);
        const boost::serialization::item_version_type itemVersion(
            boost::serialization::version<std::shared_ptr<PiecewiseImg>>::value);
        archive << make_nvp("item_version", itemVersion);
        for (const auto& img : *this) archive << make_nvp("item", img);
    } else {
        std::vector<std::shared_ptr<PiecewiseImg>> images;
        // Unlike a piece of an image, a null image is accepted and keeps its place in the
        // collection.
        tilestore::loadPointerCollection(archive, images, true);
        std::vector<std::shared_ptr<PiecewiseImg>>::swap(images);
    }
}

// The serialize templates are defined in this .cpp, so other sources can link only to the archive
// types listed here. A further archive type needs its own line.
#define TILESTORE_INSTANTIATE(Class)                                                     \
    template void Class::serialize(boost::archive::xml_oarchive&, const unsigned int);   \
    template void Class::serialize(boost::archive::xml_iarchive&, const unsigned int);   \
    template void Class::serialize(boost::archive::binary_oarchive&, const unsigned int); \
    template void Class::serialize(boost::archive::binary_iarchive&, const unsigned int); \
    template void Class::serialize(tilestore::BinaryIArchive&, const unsigned int);      \
    template void Class::serialize(tilestore::XmlIArchive&, const unsigned int);

TILESTORE_INSTANTIATE(RoiData)
TILESTORE_INSTANTIATE(PiecewiseImg)
TILESTORE_INSTANTIATE(PiecewiseImgColl)

BOOST_CLASS_EXPORT_IMPLEMENT(RoiData)
BOOST_CLASS_EXPORT_IMPLEMENT(PiecewiseImg)
BOOST_CLASS_EXPORT_IMPLEMENT(PiecewiseImgColl)
