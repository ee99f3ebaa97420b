#include "settings/Settings.h"

#include <boost/serialization/extended_type_info_typeid.hpp>
#include <boost/serialization/singleton.hpp>
#include <boost/serialization/void_cast.hpp>

#include "settings/PrefStoreLogger.h"
#include "settings/SettingsArchive.h"

Settings::~Settings() = default;

std::string Settings::toString() const
{
    return "";
}

void Settings::fromString(const std::string&) {}

void Settings::setFrom(const Settings* other, bool common, bool, bool)
{
    if (common && other != this) copy(sameClass<Settings>(other, "Settings"));
}

void Settings::diffFrom(const Settings* other, bool& common, bool& hardware,
                        bool& compensation) const
{
    common = other ? differs(*other) : true;
    hardware = false;
    compensation = false;
}

void Settings::copy(const Settings&) {}

bool Settings::differs(const Settings&) const
{
    return false;
}

Settings& Settings::operator=(const Settings& other)
{
    if (&other != this) copy(other);
    return *this;
}

bool Settings::operator!=(const Settings& other) const
{
    return differs(other);
}

void Settings::throwOtherClass(const char* className)
{
    PREFSTORE_THROW(std::string("Settings of another class given to ") + className);
}

void Settings::throwNotRecognized(const char* className, const std::string& str)
{
    PREFSTORE_THROW(std::string("Input string for ") + className + " not recognized " + str);
}

template <class Archive>
void Settings::serialize(Archive&, unsigned int)
{
}

PREFSTORE_ARCHIVE_BODY(Settings)

namespace {

template <class OArchive>
void savePointer(std::ostream& os, const Settings* settings)
{
    OArchive ar(os);
    ar << boost::serialization::make_nvp("pSettings", settings);
}

// Whether the class an archive names for its pointer can stand behind it.
// A name is read only for a class new to the archive, and Settings itself is
// known from the start (the archive library then indexes past its class
// table); the plain classes of the registry (the settings interface and the
// compensation sets) are no settings groups.
bool isSettingsGroup(const char* name)
{
    namespace bs = boost::serialization;
    const bs::extended_type_info* type = bs::extended_type_info::find(name);
    if (!type) return true;  // the archive refuses an unknown name itself
    const bs::extended_type_info& base =
        bs::singleton<bs::extended_type_info_typeid<Settings>>::get_const_instance();
    if (*type == base) return false;
    static const int probe = 0;  // any address: a cast to the base only moves it
    return bs::void_upcast(*type, base, &probe) != nullptr;
}

template <class IArchive>
void loadPointer(std::istream& is, Settings*& settings)
{
    Settings* loaded = nullptr;
    try {
        IArchive ar(is);
        ar.acceptClasses(&isSettingsGroup);
        ar >> boost::serialization::make_nvp("pSettings", loaded);
        ar.finish();
    } catch (...) {
        // An object made before the archive failed (say at the closing tag) is ours.
        delete loaded;
        throw;
    }
    settings = loaded;
}

}  // namespace

void save(std::ostream& os, ArchiveType type, const Settings* settings)
{
    switch (type) {
        case TEXT_ARCHIVE:
            savePointer<boost::archive::text_oarchive>(os, settings);
            break;
        case BINARY_ARCHIVE:
            savePointer<boost::archive::binary_oarchive>(os, settings);
            break;
        case XML_ARCHIVE:
            savePointer<boost::archive::xml_oarchive>(os, settings);
            break;
    }
}

void load(std::istream& is, ArchiveType type, Settings*& settings)
{
    settings = nullptr;
    switch (type) {
        case TEXT_ARCHIVE:
            loadPointer<prefstore::TextIArchive>(is, settings);
            break;
        case BINARY_ARCHIVE:
            loadPointer<prefstore::BinaryIArchive>(is, settings);
            break;
        case XML_ARCHIVE:
            loadPointer<prefstore::XmlIArchive>(is, settings);
            break;
    }
}
