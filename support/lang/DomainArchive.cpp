#include "support/lang/DomainArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/xml_archive_exception.hpp>
#include <cstring>

// The archive library's templates, made for this archive as the library
// makes them for its own.
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_xml_iarchive.ipp>
#include <boost/archive/impl/xml_wiarchive_impl.ipp>

namespace boost {
namespace archive {

template class detail::archive_serializer_map<DomainArchive>;
template class basic_xml_iarchive<DomainArchive>;
template class xml_wiarchive_impl<DomainArchive>;

}  // namespace archive
}  // namespace boost

namespace {

[[noreturn]] void damaged()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
}

}  // namespace

void DomainArchive::finish()
{
    if (!gimpl->windup(is)) damaged();
}

void DomainArchive::load_start(const char* name)
{
    Base::load_start(name);
    if (name) ++_depth;
}

// The library's own check, with the lengths compared first.
void DomainArchive::load_end(const char* name)
{
    if (!name) return;
    if (!gimpl->parse_end_tag(is)) damaged();
    if (--_depth == 0) return;  // the outermost tag is not checked
    const std::wstring& found = gimpl->rv.object_name;
    const std::size_t length = std::strlen(name);
    bool same = found.size() == length;
    for (std::size_t i = 0; same && i < length; ++i)
        same = found[i] == static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    if (!same)
        boost::serialization::throw_exception(boost::archive::xml_archive_exception(
            boost::archive::xml_archive_exception::xml_archive_tag_mismatch, name));
}
