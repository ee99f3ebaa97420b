#include "settings/OCAutoLightSettings.h"

#include <boost/format.hpp>

#include "settings/PrefStoreLogger.h"
#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

const std::size_t OCAutoLightSettings::s_itemCount;

OCAutoLightSettings::OCAutoLightSettings()
    : _nCommPort(2001),
      _sServerAddress("192.168.0.10"),
      _itemPort{0, 1, 2, 3, 6, 7, 4, 5, 8, 12, 9, 10, 11},
      _sPrinterName("Printer")
{
}

OCAutoLightSettings::~OCAutoLightSettings() = default;

void OCAutoLightSettings::checkItemPorts() const
{
    if (_itemPort.size() != s_itemCount)
        PREFSTORE_THROW("OCAutoLightSettings needs 13 item ports, not " +
                        std::to_string(_itemPort.size()));
}

std::string OCAutoLightSettings::toString() const
{
    checkItemPorts();
    boost::format text(
        "%1$d %2$d %3$d %4$d %5$d %6$d %7$d %8$d %9$d %10$d %11$d %12$d %13$d %14$d %15$s; "
        "%16$s;");
    text % _nCommPort;
    for (std::uint32_t port : _itemPort) text % port;
    return (text % _sServerAddress % _sPrinterName).str();
}

void OCAutoLightSettings::fromString(const std::string& str)
{
    TextReader in(str);
    std::vector<std::uint32_t> ports(s_itemCount);
    bool ok = in.readUnsigned(_nCommPort);
    for (std::size_t i = 0; ok && i < s_itemCount; ++i) ok = in.readUnsigned(ports[i]);
    ok = ok && in.readText(_sServerAddress) && in.readText(_sPrinterName) && in.atEnd();
    if (!ok) throwNotRecognized("OCAutoLightSettings", str);
    _itemPort = std::move(ports);
}

void OCAutoLightSettings::setFrom(const Settings* other, bool common, bool, bool)
{
    const OCAutoLightSettings& o = sameClass<OCAutoLightSettings>(other, "OCAutoLightSettings");
    if (common) copy(o);
}

void OCAutoLightSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                                   bool& compensation) const
{
    common = other ? differs(*other) : true;
    hardware = !other;
    compensation = !other;
}

void OCAutoLightSettings::copy(const Settings& other)
{
    const OCAutoLightSettings& o = sameClass<OCAutoLightSettings>(&other, "OCAutoLightSettings");
    _nCommPort = o._nCommPort;
    _sServerAddress = o._sServerAddress;
    _itemPort = o._itemPort;
    _sPrinterName = o._sPrinterName;
}

bool OCAutoLightSettings::differs(const Settings& other) const
{
    const OCAutoLightSettings* o = ofClass<OCAutoLightSettings>(&other);
    return !o || _nCommPort != o->_nCommPort || _sServerAddress != o->_sServerAddress ||
           _itemPort != o->_itemPort || _sPrinterName != o->_sPrinterName;
}

template <class Archive>
void OCAutoLightSettings::serialize(Archive& ar, unsigned int version)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _nCommPort);
    PREFSTORE_ITEM(ar, _sServerAddress);
    PREFSTORE_ITEM(ar, _itemPort);
    if (Archive::is_loading::value) checkItemPorts();
    if (version >= 2) PREFSTORE_ITEM(ar, _sPrinterName);
}

PREFSTORE_ARCHIVE_BODY(OCAutoLightSettings)
