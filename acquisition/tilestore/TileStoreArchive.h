#pragma once

// Archive forms of the piecewise images, for .cpp files that write or read
// them (this library's and the acquired-image records'): class versions,
// export keys and the bounded binary input archive.

#include <boost/archive/binary_iarchive_impl.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/version.hpp>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <vector>
#include <string>
#include <type_traits>

#include "acquisition/tilestore/PiecewiseImg.h"
#include "acquisition/tilestore/PiecewiseImgColl.h"
#include "acquisition/tilestore/RoiData.h"
#include "support/archive/StreamBound.h"

BOOST_CLASS_VERSION(RoiData, 0)
BOOST_CLASS_VERSION(PiecewiseImg, 1)
BOOST_CLASS_VERSION(PiecewiseImgColl, 1)
BOOST_CLASS_EXPORT_KEY2(RoiData, "RoiData")
BOOST_CLASS_EXPORT_KEY2(PiecewiseImg, "PiecewiseImg")
BOOST_CLASS_EXPORT_KEY2(PiecewiseImgColl, "PiecewiseImgColl")

namespace tilestore {

// What the bounded input archives check of what they read, and refuse with
// the archive library's exception (input_stream_error) before it costs more
// than the file holds or reaches past the library's tables:
// - a string length, a collection count or binary data larger than the bytes
//   left in the stream (fits) is refused before anything is allocated;
// - a pointer is read only after expectPointer names its class: its class id
//   must be the null tag, that class's id once known, or else the next id
//   (the library takes the id as an index into its class table, unchecked);
// - an object id that a pointer reads must be new or name an object that was
//   read through a pointer of the same class (the library hands back the
//   address of whatever object it names); a plain object's id must be new
//   (the library leaves an object that names an old one unread).
// The classes read through pointers must not also be read as plain objects
// of the same archive.
class ReadChecks {
public:
    explicit ReadChecks(std::streambuf& buffer);
    // Drops the orphans.
    ~ReadChecks();
    ReadChecks(const ReadChecks&) = delete;
    ReadChecks& operator=(const ReadChecks&) = delete;

    // Whether `count` more bytes can follow (true for a stream that cannot
    // seek).
    bool fits(std::uint64_t count) const;
    // The next pointer read is one to the class of that export key.
    void expectPointer(const char* key) { _expected = key; }
    // Whether the object whose reading starts now was made by the library
    // for a pointer (asked once, at the start of the object's reading).
    bool takePointee();
    // The library leaks an object it made for a pointer when reading it
    // fails; `drop` deletes it when the archive ends.
    void orphan(std::function<void()> drop);

protected:
    void checkFits(std::uint64_t count) const;
    void onClassId(int id);
    void onTracking(bool tracked);
    void onObjectId(std::size_t oid);

private:
    archiveguard::StreamBound _bound;
    const char* _expected = nullptr;
    std::map<std::string, int> _pointerClasses;  // export key -> class id
    std::vector<bool> _tracked;                  // per class id, in the order met
    std::vector<int> _objects;                   // class id per object id; -1: a plain object
    int _pending = -1;                           // class of a pointer whose object id follows
    int _newClass = -1;                          // class id a pointer just opened
    bool _pointee = false;                       // the next object is a pointer's new object
    std::vector<std::function<void()>> _orphans;
};

// Reads exactly what the library's binary input archive reads, with the
// checks above; a bool or tracking byte other than 0 or 1 is refused too.
class BinaryIArchive
    : public boost::archive::binary_iarchive_impl<BinaryIArchive, char, std::char_traits<char>>,
      public ReadChecks {
    using Base = boost::archive::binary_iarchive_impl<BinaryIArchive, char, std::char_traits<char>>;

public:
    explicit BinaryIArchive(std::istream& is);

    using Base::load;
    using Base::load_override;
    void load(std::string& s);
    void load(bool& b);
    void load_override(boost::serialization::collection_size_type& t);
    void load_override(boost::archive::class_id_type& t);
    void load_override(boost::archive::class_id_reference_type& t);
    void load_override(boost::archive::tracking_type& t);
    void load_override(boost::archive::object_id_type& t);
};

// Reads exactly what the library's XML input archive reads, with the checks
// above. Also:
// - an end tag whose name is longer than the item's is refused as a tag
//   mismatch (the library reads past the item's name to compare them);
// - the closing tag of the archive is read by finish(), where a damaged one
//   can be reported; the library's archive reads it in its destructor, where
//   it can only end the program.
class XmlIArchive : public boost::archive::xml_iarchive_impl<XmlIArchive>, public ReadChecks {
    using Base = boost::archive::xml_iarchive_impl<XmlIArchive>;

public:
    explicit XmlIArchive(std::istream& is);
    void finish();

    using Base::load;
    using Base::load_override;
    void load(boost::serialization::collection_size_type& t);
    void load_override(boost::archive::class_id_type& t);
    void load_override(boost::archive::tracking_type& t);
    void load_override(boost::archive::object_id_type& t);
    void load_start(const char* name);
    void load_end(const char* name);
    // An object made for a pointer has been read; the pointer takes it only
    // after the item's end tag, so `drop` deletes it if that tag is damaged.
    void pointeeRead(std::function<void()> drop) { _unclaimed = std::move(drop); }

private:
    unsigned int _depth = 0;  // open named items
    std::function<void()> _unclaimed;
};

// Whether binary data of `count` bytes can follow in the archive; known only
// to the bounded archives.
template <class Archive>
bool fitsInput(Archive& archive, std::uint64_t count)
{
    if constexpr (std::is_base_of<ReadChecks, Archive>::value)
        return archive.fits(count);
    else
        return true;
}

// Deletes, when the archive ends, an object that the archive library made
// for a pointer and whose reading failed (the library itself leaks it).
// Only the bounded archives know; done() marks the object as read.
template <class Archive, class T>
class PointeeGuard {
public:
    PointeeGuard(Archive& archive, T* object) : _archive(archive), _object(object)
    {
        if constexpr (std::is_base_of<ReadChecks, Archive>::value) _pointee = archive.takePointee();
    }
    PointeeGuard(const PointeeGuard&) = delete;
    PointeeGuard& operator=(const PointeeGuard&) = delete;
    ~PointeeGuard()
    {
        if constexpr (std::is_base_of<ReadChecks, Archive>::value)
            if (_pointee) _archive.orphan([object = _object] { delete object; });
    }
    void done()
    {
        if constexpr (std::is_same<Archive, XmlIArchive>::value)
            if (_pointee) _archive.pointeeRead([object = _object] { delete object; });
        _pointee = false;
    }

private:
    Archive& _archive;
    T* _object;
    bool _pointee = false;
};

template <class Archive>
void expectPointer(Archive& archive, const char* key)
{
    if constexpr (std::is_base_of<ReadChecks, Archive>::value) archive.expectPointer(key);
}

// RFC 1952 gzip data of `size` bytes: the archive library's gzip filter with
// its default parameters and a 4096-byte buffer.
std::vector<char> gzipCompress(const unsigned char* data, std::size_t size);
// Whether the gzip data gives exactly `expected` bytes, then in out. out
// grows with what the data really gives, whatever size is expected.
bool gzipDecompress(const std::vector<char>& gz, std::size_t expected,
                    std::vector<unsigned char>& out);

// A collection of shared pointers in the archive library's collection form,
// read one item at a time (the stored count is not reserved first). A null
// item is refused when the collection cannot hold one.
template <class Archive, class Container>
void loadPointerCollection(Archive& archive, Container& items, bool nullAllowed)
{
    boost::serialization::collection_size_type count;
    archive >> boost::serialization::make_nvp("count", count);
    boost::serialization::item_version_type itemVersion(0);
    if (boost::serialization::library_version_type(3) < archive.get_library_version())
        archive >> boost::serialization::make_nvp("item_version", itemVersion);
    for (std::size_t i = 0; i < count; ++i) {
        typename Container::value_type item;
        expectPointer(archive, boost::serialization::guid<typename Container::value_type::element_type>());
        archive >> boost::serialization::make_nvp("item", item);
        if (!item && !nullAllowed)
            boost::serialization::throw_exception(boost::archive::archive_exception(
                boost::archive::archive_exception::input_stream_error));
        items.insert(items.end(), item);
    }
}

}  // namespace tilestore

BOOST_SERIALIZATION_REGISTER_ARCHIVE(tilestore::BinaryIArchive)
BOOST_SERIALIZATION_USE_ARRAY_OPTIMIZATION(tilestore::BinaryIArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(tilestore::XmlIArchive)
