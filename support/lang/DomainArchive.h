#pragma once

// The reader of domain files (TxtData.cpp only): the library's wide XML input
// archive, with two faults of the library's own mended:
// - the closing tag is read by finish(), where a damaged or missing tag is
//   reported as the archive library's stream error; the library's archive
//   reads it in its destructor, where it can only end the program;
// - an end tag whose name is longer than the item's is a tag mismatch; the
//   library reads past the end of the item's name to compare them.

#include <boost/archive/xml_wiarchive.hpp>

class DomainArchive : public boost::archive::xml_wiarchive_impl<DomainArchive> {
    using Base = boost::archive::xml_wiarchive_impl<DomainArchive>;

public:
    // The header is read here; the flag only keeps the destructor from
    // reading the closing tag.
    explicit DomainArchive(std::wistream& is) : Base(is, boost::archive::no_header) { init(); }
    // Reads the closing tag after the last item.
    void finish();

    void load_start(const char* name);
    void load_end(const char* name);

private:
    unsigned int _depth = 0;  // open named items
};
