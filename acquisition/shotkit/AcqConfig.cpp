#include "acquisition/shotkit/AcqConfig.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/impl/basic_xml_grammar.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/vector.hpp>
#include <cstring>
#include <fstream>
#include <set>

#include "acquisition/grabmaster/GrabMasterArchive.h"
#include "acquisition/shotkit/ShotKitLogger.h"
#include "platform/win/SafeSave.h"

BOOST_CLASS_VERSION(GrabRequest, 0)
BOOST_CLASS_VERSION(AcqConfig, 0)
BOOST_CLASS_EXPORT_KEY2(GrabRequest, "GrabRequest")

namespace {

[[noreturn]] void acqConfigDamaged()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
}

// The library's XML input archive, but the closing tag of the archive is read
// by finish(), where a damaged one can be reported (the library reads it in
// its destructor, where it can only end the program), and end tags are not
// compared with the item names (the library reads past an item's name to
// compare them when the tag is longer).
class AcqConfigXmlReader : public boost::archive::xml_iarchive {
public:
    explicit AcqConfigXmlReader(std::istream& is)
        : boost::archive::xml_iarchive(
              is, boost::archive::no_header | boost::archive::no_xml_tag_checking)
    {
        init();
    }
    void finish()
    {
        if (!gimpl->windup(is)) acqConfigDamaged();
    }

private:
    // Every class of the file brings its class number once, in order, and
    // the regulator pointer's own class takes one at the first pointer: the
    // library takes a pointer's class number for an index of the classes
    // known so far, unchecked, so a number past them is refused here, and so
    // is the number of a class that no pointer brought (the library would
    // make an object of that class and lose it when it cannot be a
    // regulator).
    void vload(boost::archive::class_id_optional_type& t) override
    {
        static_cast<boost::archive::xml_iarchive&>(*this) >> t;
        ++_nClasses;
    }
    void vload(boost::archive::class_id_type& t) override
    {
        if (!_bPointerRead) _pointerClasses.insert(_nClasses++);
        _bPointerRead = true;
        static_cast<boost::archive::xml_iarchive&>(*this) >> t;
        if (t == BOOST_SERIALIZATION_NULL_POINTER_TAG) return;
        _bPointerObject = true;
        const int id = t;
        if (id < 0 || id > _nClasses) acqConfigDamaged();
        if (id == _nClasses)
            _pointerClasses.insert(_nClasses++);
        else if (_pointerClasses.count(id) == 0)
            acqConfigDamaged();
    }

    // Class names come with a pointer's new class: the library would make an
    // object of any class it knows by that name, so only regulators pass.
    void vload(boost::archive::class_name_type& t) override
    {
        static_cast<boost::archive::xml_iarchive&>(*this) >> t;
        const char* name = t;
        if (std::strcmp(name, "LedRegulator") != 0 &&
            std::strcmp(name, "grabMaster::CamVideoPrmsRegulator") != 0)
            acqConfigDamaged();
    }

    // Objects are numbered in the order they are read. A pointer's number is
    // either the next one (a new regulator) or that of a regulator read
    // before (a shared one): the library would hand out any object read
    // before under that number, whatever its class.
    void vload(boost::archive::object_id_type& t) override
    {
        static_cast<boost::archive::xml_iarchive&>(*this) >> t;
        const unsigned int id = t;
        if (!_bPointerObject) {
            ++_nObjects;
            return;
        }
        _bPointerObject = false;
        if (id == _nObjects)
            _regulatorObjects.insert(_nObjects++);
        else if (_regulatorObjects.count(id) == 0)
            acqConfigDamaged();
    }

    int _nClasses = 0;
    bool _bPointerRead = false;
    bool _bPointerObject = false;
    unsigned int _nObjects = 0;
    std::set<unsigned int> _regulatorObjects;
    std::set<int> _pointerClasses;
};

// The library's collection form of the requests, read one request at a time:
// a damaged count ends with the data instead of reserving room for it.
struct acqConfigRequestsIn {
    std::vector<GrabRequest>* items;

    template <class Archive>
    void serialize(Archive& archive, const unsigned int)
    {
        using boost::serialization::make_nvp;
        boost::serialization::collection_size_type count;
        archive >> make_nvp("count", count);
        boost::serialization::item_version_type itemVersion(0);
        if (boost::serialization::library_version_type(3) < archive.get_library_version())
            archive >> make_nvp("item_version", itemVersion);
        for (std::size_t i = 0; i < count; ++i) {
            GrabRequest item;
            archive >> make_nvp("item", item);
            items->push_back(item);
            archive.reset_object_address(&items->back(), &item);
        }
    }
};

}  // namespace

// Read where the vector was written: its class information (version 0, not
// tracked) is that of the vector, which no other stored class holds.
BOOST_CLASS_TRACKING(acqConfigRequestsIn, boost::serialization::track_never)

// ---- GrabRequest ----

GrabRequest::GrabRequest() = default;
GrabRequest::GrabRequest(const GrabRequest& other) = default;
GrabRequest& GrabRequest::operator=(const GrabRequest& other) = default;
GrabRequest::~GrabRequest() = default;

template <class Archive>
void GrabRequest::serialize(Archive& archive, const unsigned int)
{
    using boost::serialization::make_nvp;
    archive& make_nvp("GrabParams", boost::serialization::base_object<grabMaster::GrabParams>(*this));
    std::int32_t light = _lightMode;
    archive& make_nvp("lightMode", light);
    if (light != vis::FirstLightMode && light != vis::SecondLightMode)
        boost::serialization::throw_exception(boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error));
    _lightMode = static_cast<vis::LightMode>(light);
}

// ---- AcqConfig ----

AcqConfig::AcqConfig() : _strId("no_name") {}
AcqConfig::AcqConfig(const AcqConfig& other) = default;
AcqConfig& AcqConfig::operator=(const AcqConfig& other) = default;
AcqConfig::~AcqConfig() = default;

template <class Archive>
void AcqConfig::serialize(Archive& archive, const unsigned int version)
{
    boost::serialization::split_member(archive, *this, version);
}

template <class Archive>
void AcqConfig::save(Archive& archive, const unsigned int) const
{
    using boost::serialization::make_nvp;
    archive << make_nvp("id", _strId);
    archive << make_nvp("previewAcqParams", _previewAcqParams);
    archive << make_nvp("freerunAcqParams", _freerunAcqParams);
    archive << make_nvp("grabRequests", _grabRequests);
}

template <class Archive>
void AcqConfig::load(Archive& archive, const unsigned int)
{
    using boost::serialization::make_nvp;
    AcqConfig read;  // replaces this configuration once read whole
    archive >> make_nvp("id", read._strId);
    archive >> make_nvp("previewAcqParams", read._previewAcqParams);
    archive >> make_nvp("freerunAcqParams", read._freerunAcqParams);
    acqConfigRequestsIn requests{&read._grabRequests};
    archive >> make_nvp("grabRequests", requests);
    *this = read;
}

void AcqConfig::save(const std::string& path) const
{
    const win::SaveStatus status = win::safeSave(path, [this](std::ostream& os) {
        boost::archive::xml_oarchive archive(os);
        archive << boost::serialization::make_nvp("acqConfig", *this);
    });
    SHOTKIT_CHECK_FROM(status == win::SaveStatus::Ok, "save " + path, "AcqConfig");
}

void AcqConfig::load(const std::string& path)
{
    std::ifstream is(path);
    if (!is) acqConfigDamaged();
    AcqConfig read;
    AcqConfigXmlReader archive(is);
    archive >> boost::serialization::make_nvp("acqConfig", read);
    archive.finish();
    *this = read;
}

#define SHOTKIT_INSTANTIATE_ACQ(Class)                                                   \
    template void Class::serialize(boost::archive::xml_oarchive&, const unsigned int);   \
    template void Class::serialize(boost::archive::xml_iarchive&, const unsigned int);   \
    template void Class::serialize(boost::archive::binary_oarchive&, const unsigned int); \
    template void Class::serialize(boost::archive::binary_iarchive&, const unsigned int);

SHOTKIT_INSTANTIATE_ACQ(GrabRequest)
SHOTKIT_INSTANTIATE_ACQ(AcqConfig)

BOOST_CLASS_EXPORT_IMPLEMENT(GrabRequest)
