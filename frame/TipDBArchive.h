#pragma once

// Archive forms of the tip records, for the library's .cpp files and its
// tests: class versions, export keys, and the input archive that reads the
// tip database file.

#include <boost/archive/text_iarchive.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/version.hpp>
#include <cstdint>
#include <istream>
#include <string>

#include "frame/TipDB.h"
#include "support/archive/StreamBound.h"

BOOST_CLASS_VERSION(ProbeTipCalib, 1)
BOOST_CLASS_VERSION(ProbeTip, 2)
BOOST_CLASS_EXPORT_KEY2(ProbeTipCalib, "ProbeTipCalib")
BOOST_CLASS_EXPORT_KEY2(ProbeTip, "ProbeTip")

namespace backbone {

// Reads exactly what the library's text input archive reads, and refuses
// with the library's own exception (input_stream_error) what a damaged tip
// database would make it do blindly:
// - a string length larger than the bytes left in the file is refused before
//   anything is allocated, and a string cut short by the end of the file is
//   refused instead of read in part;
// - the objects of the file are all plain objects (never written through a
//   pointer), so each object id must be the next one: the library leaves an
//   object whose id names an earlier one unread and goes on with the
//   following values.
class TipTextIArchive : public boost::archive::text_iarchive_impl<TipTextIArchive> {
    using Base = boost::archive::text_iarchive_impl<TipTextIArchive>;

public:
    explicit TipTextIArchive(std::istream& is);

    using Base::load;
    using Base::load_override;
    void load(std::string& s);
    void load_override(boost::archive::object_id_type& t);

private:
    archiveguard::StreamBound _bound;
    unsigned int _nextObject = 0;
};

}  // namespace backbone
