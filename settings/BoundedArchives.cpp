#include "settings/BoundedArchives.h"

// The archive library's templates, made for these archives as the library
// makes them for its own.
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iarchive.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/basic_xml_iarchive.ipp>
#include <boost/archive/impl/text_iarchive_impl.ipp>
#include <boost/archive/impl/xml_iarchive_impl.ipp>
#include <boost/archive/xml_archive_exception.hpp>

namespace boost {
namespace archive {

template class detail::archive_serializer_map<prefstore::BinaryIArchive>;
template class basic_binary_iprimitive<prefstore::BinaryIArchive, char, std::char_traits<char>>;
template class basic_binary_iarchive<prefstore::BinaryIArchive>;
template class binary_iarchive_impl<prefstore::BinaryIArchive, char, std::char_traits<char>>;

template class detail::archive_serializer_map<prefstore::TextIArchive>;
template class basic_text_iarchive<prefstore::TextIArchive>;
template class text_iarchive_impl<prefstore::TextIArchive>;

template class detail::archive_serializer_map<prefstore::XmlIArchive>;
template class basic_xml_iarchive<prefstore::XmlIArchive>;
template class xml_iarchive_impl<prefstore::XmlIArchive>;

}  // namespace archive
}  // namespace boost

namespace prefstore {

using archiveguard::throwDamaged;

StreamBudget::StreamBudget(std::streambuf& buffer) : _bound(buffer) {}

void StreamBudget::check(std::uint64_t count) const { _bound.check(count); }

void StreamBudget::checkClass(const char* name) const
{
    if (_accept && !_accept(name))
        boost::serialization::throw_exception(boost::archive::archive_exception(
            boost::archive::archive_exception::unregistered_class, name));
}

void StreamBudget::checkPointerClass(int id)
{
    if (id < -1 || id > 1) throwDamaged();
}

// ---- binary ----

void BinaryIArchive::load(std::string& s)
{
    std::size_t length = 0;
    load(length);
    _budget.check(length);
    s.resize(length);
    if (length > 0) load_binary(&s[0], length);
}

void BinaryIArchive::load(bool& b)
{
    unsigned char byte = 0;
    load_binary(&byte, 1);
    if (byte > 1) throwDamaged();
    b = byte == 1;
}

void BinaryIArchive::load_override(boost::serialization::collection_size_type& t)
{
    Base::load_override(t);
    _budget.check(t);
}

void BinaryIArchive::load_override(boost::archive::class_name_type& t)
{
    Base::load_override(t);
    _budget.checkClass(t);
}

void BinaryIArchive::load_override(boost::archive::class_id_type& t)
{
    Base::load_override(t);
    StreamBudget::checkPointerClass(t);
}

// ---- text ----

void TextIArchive::load(std::string& s)
{
    std::size_t length = 0;
    *this >> length;
    is.get();  // the blank before the characters
    _budget.check(length);
    s.resize(length);
    if (length == 0) return;
    is.read(&s[0], static_cast<std::streamsize>(length));
    if (static_cast<std::size_t>(is.gcount()) != length) throwDamaged();
}

void TextIArchive::load(boost::serialization::collection_size_type& t)
{
    Base::load(t);
    _budget.check(t);
}

void TextIArchive::load_override(boost::archive::class_name_type& t)
{
    Base::load_override(t);
    _budget.checkClass(t);
}

void TextIArchive::load_override(boost::archive::class_id_type& t)
{
    Base::load_override(t);
    StreamBudget::checkPointerClass(t);
}

// ---- XML ----

void XmlIArchive::finish()
{
    if (!gimpl->windup(is)) throwDamaged();
}

void XmlIArchive::load_override(boost::archive::class_id_type& t)
{
    Base::load_override(t);
    StreamBudget::checkPointerClass(t);
}

void XmlIArchive::load_start(const char* name)
{
    Base::load_start(name);
    if (name) ++_depth;
}

// The library's own check, with the names compared as strings.
void XmlIArchive::load_end(const char* name)
{
    if (!name) return;
    if (!gimpl->parse_end_tag(is)) throwDamaged();
    if (--_depth == 0) return;  // the outermost tag is not checked
    if (gimpl->rv.object_name != name)
        boost::serialization::throw_exception(boost::archive::xml_archive_exception(
            boost::archive::xml_archive_exception::xml_archive_tag_mismatch, name));
}

void XmlIArchive::load(boost::serialization::collection_size_type& t)
{
    Base::load(t);
    _budget.check(t);
}

void XmlIArchive::load_override(boost::archive::class_name_type& t)
{
    Base::load_override(t);
    _budget.checkClass(t);
}

}  // namespace prefstore
