#include "settings/OisSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

OisSettings::OisSettings()
    : _sLanguage("EN"),
      _bLaunchServer(true),
      _nCommPort(8001),
      _sServerAddress("127.0.0.1"),
      _nSensorId(0),
      _nSerialPort(1),
      _allowTipSelect(true)
{
}

OisSettings::~OisSettings() = default;

std::string OisSettings::toString() const
{
    return (boost::format("%1$s; %2$d %3$d %4$s; %5$d %6$d %7$d") % _sLanguage % _nSerialPort %
            _nCommPort % _sServerAddress % static_cast<unsigned>(_nSensorId) % _bLaunchServer %
            _allowTipSelect)
        .str();
}

void OisSettings::fromString(const std::string& str)
{
    TextReader in(str);
    if (in.readText(_sLanguage) && in.readUnsigned(_nSerialPort) && in.readUnsigned(_nCommPort) &&
        in.readText(_sServerAddress) && in.readByte(_nSensorId) && in.readFlag(_bLaunchServer) &&
        in.readFlag(_allowTipSelect) && in.atEnd())
        return;
    throwNotRecognized("OisSettings", str);
}

void OisSettings::setFrom(const Settings* other, bool common, bool, bool)
{
    if (common) copy(sameClass<OisSettings>(other, "OisSettings"));
}

void OisSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                           bool& compensation) const
{
    hardware = false;
    compensation = false;
    common = other ? differs(*other) : true;
}

void OisSettings::copy(const Settings& other)
{
    const OisSettings& o = sameClass<OisSettings>(&other, "OisSettings");
    if (&o == this) return;
    _sLanguage = o._sLanguage;
    _bLaunchServer = o._bLaunchServer;
    _nCommPort = o._nCommPort;
    _sServerAddress = o._sServerAddress;
    _nSensorId = o._nSensorId;
    _nSerialPort = o._nSerialPort;
    _allowTipSelect = o._allowTipSelect;
}

bool OisSettings::differs(const Settings& other) const
{
    const OisSettings* o = ofClass<OisSettings>(&other);
    return !o || _sLanguage != o->_sLanguage || _bLaunchServer != o->_bLaunchServer ||
           _nCommPort != o->_nCommPort || _sServerAddress != o->_sServerAddress ||
           _nSensorId != o->_nSensorId || _nSerialPort != o->_nSerialPort ||
           _allowTipSelect != o->_allowTipSelect;
}

template <class Archive>
void OisSettings::serialize(Archive& ar, unsigned int version)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _sLanguage);
    PREFSTORE_ITEM(ar, _nSerialPort);
    PREFSTORE_ITEM(ar, _nCommPort);
    PREFSTORE_ITEM(ar, _sServerAddress);
    PREFSTORE_ITEM(ar, _nSensorId);
    PREFSTORE_ITEM(ar, _bLaunchServer);
    if (version >= 2) PREFSTORE_ITEM(ar, _allowTipSelect);
}

PREFSTORE_ARCHIVE_BODY(OisSettings)
