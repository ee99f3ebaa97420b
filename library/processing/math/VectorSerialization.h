#pragma once

// Archive form of Vector for boost serialization, for the .cpp files that
// archive vectors (not part of the Math library itself): class version 0,
// not tracked; "size" (unsigned int: 4 bytes in binary archives), then the
// values (8 raw bytes each in binary, one "item" element each in XML).
// Loading reads the values in bounded blocks, so a damaged size cannot make
// it allocate much more than the archive holds: the archive's own end of
// input error comes first.

#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/version.hpp>

#include <algorithm>
#include <vector>

#include "library/processing/math/Vector.h"

BOOST_CLASS_IMPLEMENTATION(Vector, boost::serialization::object_class_info)
BOOST_CLASS_TRACKING(Vector, boost::serialization::track_never)
BOOST_CLASS_VERSION(Vector, 0)

namespace boost {
namespace serialization {

template <class Archive>
void save(Archive& ar, const Vector& v, const unsigned int /*version*/)
{
    const unsigned int size = v.size();
    ar << boost::serialization::make_nvp("size", size);
    if (size > 0) ar << boost::serialization::make_array(v.data(), size);
}

template <class Archive>
void load(Archive& ar, Vector& v, const unsigned int /*version*/)
{
    constexpr unsigned int kBlock = 4096;
    unsigned int size = 0;
    ar >> boost::serialization::make_nvp("size", size);
    std::vector<double> values;
    values.reserve(std::min(size, kBlock));
    while (values.size() < size) {
        const std::size_t done = values.size();
        const std::size_t n = std::min<std::size_t>(kBlock, size - done);
        values.resize(done + n);
        ar >> boost::serialization::make_array(values.data() + done, n);
    }
    v.init(values.empty() ? nullptr : values.data(), size);
}

template <class Archive>
void serialize(Archive& ar, Vector& v, const unsigned int version)
{
    boost::serialization::split_free(ar, v, version);
}

}  // namespace serialization
}  // namespace boost
