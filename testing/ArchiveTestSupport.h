#pragma once

// Objects through the boost XML and binary archives and back, in memory, and
// an independent reading of the XML text (boost property tree). Tests that
// include this link Boost::serialization.

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <boost/serialization/nvp.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

template <class T>
std::string toXml(const T& value, const char* name = "object")
{
    std::ostringstream os;
    {
        boost::archive::xml_oarchive archive(os);
        archive << boost::serialization::make_nvp(name, value);
    }
    return os.str();
}

template <class T>
void fromXml(const std::string& text, T& value, const char* name = "object")
{
    std::istringstream is(text);
    boost::archive::xml_iarchive archive(is);
    archive >> boost::serialization::make_nvp(name, value);
}

template <class T>
std::string toBinary(const T& value)
{
    std::ostringstream os;
    {
        boost::archive::binary_oarchive archive(os);
        archive << value;
    }
    return os.str();
}

template <class T>
void fromBinary(const std::string& bytes, T& value)
{
    std::istringstream is(bytes);
    boost::archive::binary_iarchive archive(is);
    archive >> value;
}

// The XML text as a tree; attributes sit under "<xmlattr>".
inline boost::property_tree::ptree parseXml(const std::string& text)
{
    std::istringstream is(text);
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(is, tree);
    return tree;
}

// Names of the child elements of a node, in order, attributes left out.
inline std::vector<std::string> childNames(const boost::property_tree::ptree& node)
{
    std::vector<std::string> names;
    for (const auto& child : node)
        if (child.first != "<xmlattr>") names.push_back(child.first);
    return names;
}

}  // namespace testsupport
