#pragma once

// Input archives of the settings files, for the library's .cpp files only
// (through SettingsArchive.h). They read exactly what the library's text,
// XML and binary input archives read, and refuse damaged input with the
// archive library's own exception (input_stream_error unless said) before it
// costs more than the file holds:
// - a string length or a collection count larger than the bytes left in the
//   stream (every item takes at least one byte) is refused before anything
//   is allocated, so memory stays bounded by the size of the file;
// - a binary bool byte other than 0 or 1 is refused;
// - a text string cut short by the end of the file is refused;
// - a class name that the caller does not accept (acceptClasses) is refused
//   as an unregistered class before its object is made;
// - the one pointer a settings archive holds is its first item, read when
//   the only class known is the pointer's own (Settings, class 0), so its
//   class id must be the null tag, 0 or the next class, 1: any other id is
//   refused (the library takes it as an index into its class table,
//   unchecked below 0 and beyond the classes known);
// - (XML) an end tag whose name is longer than the item's is refused as a
//   tag mismatch (the library reads past the item's name to compare them);
// - the XML closing tag is read by finish(), where a damaged or missing tag
//   can be reported; the library's archive reads it in its destructor, where
//   it can only end the program. Without finish() the tag is not checked.

#include <boost/archive/binary_iarchive_impl.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/collection_size_type.hpp>

// The headers of the library's text and XML input archives hold the
// templates these archives derive from. Their own archives are not
// registered here: the settings classes are read through these archives
// only, and a registration would make every class's code for those archives
// too. (A file that includes those headers before this one registers them
// and then fails to link.)
#pragma push_macro("BOOST_SERIALIZATION_REGISTER_ARCHIVE")
#undef BOOST_SERIALIZATION_REGISTER_ARCHIVE
#define BOOST_SERIALIZATION_REGISTER_ARCHIVE(Archive)
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#pragma pop_macro("BOOST_SERIALIZATION_REGISTER_ARCHIVE")
#include <cstdint>
#include <istream>
#include <string>

#include "support/archive/StreamBound.h"

namespace prefstore {

// The bytes of a stream from its current position to its end, and the check
// of counts read from it. A stream that cannot seek gives no bound.
class StreamBudget {
public:
    explicit StreamBudget(std::streambuf& buffer);
    // Throws when `count` items of one byte or more cannot follow.
    void check(std::uint64_t count) const;
    // Throws unless `accept` (when set) takes the class name.
    void checkClass(const char* name) const;
    // Throws unless the class id of the archive's pointer is -1, 0 or 1.
    static void checkPointerClass(int id);
    void acceptClasses(bool (*accept)(const char* name)) { _accept = accept; }

private:
    archiveguard::StreamBound _bound;
    bool (*_accept)(const char* name) = nullptr;
};

class BinaryIArchive
    : public boost::archive::binary_iarchive_impl<BinaryIArchive, char, std::char_traits<char>> {
    using Base = boost::archive::binary_iarchive_impl<BinaryIArchive, char, std::char_traits<char>>;

public:
    explicit BinaryIArchive(std::istream& is) : Base(is, 0), _budget(*is.rdbuf()) { init(0); }
    void acceptClasses(bool (*accept)(const char* name)) { _budget.acceptClasses(accept); }
    void finish() {}

    using Base::load;
    using Base::load_override;
    void load(std::string& s);
    void load(bool& b);
    void load_override(boost::serialization::collection_size_type& t);
    void load_override(boost::archive::class_name_type& t);
    void load_override(boost::archive::class_id_type& t);

private:
    StreamBudget _budget;
};

class TextIArchive : public boost::archive::text_iarchive_impl<TextIArchive> {
    using Base = boost::archive::text_iarchive_impl<TextIArchive>;

public:
    explicit TextIArchive(std::istream& is) : Base(is, 0), _budget(*is.rdbuf()) { init(); }
    void acceptClasses(bool (*accept)(const char* name)) { _budget.acceptClasses(accept); }
    void finish() {}

    using Base::load;
    using Base::load_override;
    void load(std::string& s);
    void load(boost::serialization::collection_size_type& t);
    void load_override(boost::archive::class_name_type& t);
    void load_override(boost::archive::class_id_type& t);

private:
    StreamBudget _budget;
};

class XmlIArchive : public boost::archive::xml_iarchive_impl<XmlIArchive> {
    using Base = boost::archive::xml_iarchive_impl<XmlIArchive>;

public:
    // The header is read here; the flag only keeps the destructor from
    // reading the closing tag.
    explicit XmlIArchive(std::istream& is)
        : Base(is, boost::archive::no_header), _budget(*is.rdbuf())
    {
        init();
    }
    void acceptClasses(bool (*accept)(const char* name)) { _budget.acceptClasses(accept); }
    // Reads the closing tag after the last item.
    void finish();

    using Base::load;
    using Base::load_override;
    void load(boost::serialization::collection_size_type& t);
    void load_override(boost::archive::class_name_type& t);
    void load_override(boost::archive::class_id_type& t);
    void load_start(const char* name);
    void load_end(const char* name);

private:
    StreamBudget _budget;
    unsigned int _depth = 0;  // open named items
};

}  // namespace prefstore

BOOST_SERIALIZATION_REGISTER_ARCHIVE(prefstore::BinaryIArchive)
BOOST_SERIALIZATION_USE_ARRAY_OPTIMIZATION(prefstore::BinaryIArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(prefstore::TextIArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(prefstore::XmlIArchive)
