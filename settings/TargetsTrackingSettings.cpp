#include "settings/TargetsTrackingSettings.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <boost/format.hpp>

#include "settings/PrefStoreLogger.h"
#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

TargetsTrackingSettings::TargetsTrackingSettings()
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "TargetsTrackingSettings::TargetsTrackingSettings begin");
    _bTimer = false;
    _bLogAllTargets = false;
    _bTrigExt = false;
    _bHasLifeTime = true;
    _dSearchRaduis = 20.0;
    _nPrecision = 3;
    _nTimer = 0;
    _nLifeTime = 0;
    _bFixedFile = false;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "TargetsTrackingSettings::TargetsTrackingSettings end");
}

TargetsTrackingSettings::~TargetsTrackingSettings()
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "TargetsTrackingSettings::~TargetsTrackingSettings begin");
    LOG4CPLUS_TRACE(g_prefStoreLogger, "TargetsTrackingSettings::~TargetsTrackingSettings end");
}

std::string TargetsTrackingSettings::toString() const
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "TargetsTrackingSettings::toString begin");
    const std::string text = (boost::format("%1$d %2$d %3$d %4$d %5$.5f %6$d %7$d %8$d %9$d") %
                              _bTimer % _bLogAllTargets % _bTrigExt % _bHasLifeTime %
                              _dSearchRaduis % _nPrecision % _nTimer % _nLifeTime % _bFixedFile)
                                 .str();
    LOG4CPLUS_TRACE(g_prefStoreLogger,
                    "TargetsTrackingSettings::toString end (strRet = " << text << ")");
    return text;
}

void TargetsTrackingSettings::fromString(const std::string& str)
{
    LOG4CPLUS_TRACE(g_prefStoreLogger,
                    "TargetsTrackingSettings::fromString begin (str = " << str << ")");
    TextReader in(str);
    if (!(in.readFlag(_bTimer) && in.readFlag(_bLogAllTargets) && in.readFlag(_bTrigExt) &&
          in.readFlag(_bHasLifeTime) && in.readReal(_dSearchRaduis) &&
          in.readSignedField(_nPrecision) && in.readSignedField(_nTimer) &&
          in.readSignedField(_nLifeTime) && in.readFlag(_bFixedFile) && in.atEnd()))
        throwNotRecognized("TargetsTrackingSettings", str);
    LOG4CPLUS_TRACE(g_prefStoreLogger,
                    "TargetsTrackingSettings::fromString end (_bTimer = "
                        << _bTimer << " / _bLogAllTargets = " << _bLogAllTargets
                        << " / _bTrigExt = " << _bTrigExt << " / _bHasLifeTime = " << _bHasLifeTime
                        << " / _dSearchRaduis = " << _dSearchRaduis
                        << " / _nPrecision = " << _nPrecision << " / _nTimer = " << _nTimer
                        << " / _nLifeTime = " << _nLifeTime << " / _bFixedFile = " << _bFixedFile
                        << ")");
}

void TargetsTrackingSettings::copy(const Settings& other)
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "TargetsTrackingSettings::copy begin");
    const TargetsTrackingSettings& o =
        sameClass<TargetsTrackingSettings>(&other, "TargetsTrackingSettings");
    _bTimer = o._bTimer;
    _bLogAllTargets = o._bLogAllTargets;
    _bTrigExt = o._bTrigExt;
    _bHasLifeTime = o._bHasLifeTime;
    _dSearchRaduis = o._dSearchRaduis;
    _nPrecision = o._nPrecision;
    _nTimer = o._nTimer;
    _nLifeTime = o._nLifeTime;
    _bFixedFile = o._bFixedFile;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "TargetsTrackingSettings::copy end");
}

bool TargetsTrackingSettings::differs(const Settings& other) const
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "TargetsTrackingSettings::differs begin");
    const TargetsTrackingSettings* o = ofClass<TargetsTrackingSettings>(&other);
    const bool res = !o || _bTimer != o->_bTimer || _bLogAllTargets != o->_bLogAllTargets ||
                     _bTrigExt != o->_bTrigExt || _bHasLifeTime != o->_bHasLifeTime ||
                     _dSearchRaduis != o->_dSearchRaduis || _nPrecision != o->_nPrecision ||
                     _nTimer != o->_nTimer || _nLifeTime != o->_nLifeTime ||
                     _bFixedFile != o->_bFixedFile;
    LOG4CPLUS_TRACE(g_prefStoreLogger,
                    "TargetsTrackingSettings::differs end (res = " << res << ")");
    return res;
}

template <class Archive>
void TargetsTrackingSettings::serialize(Archive& ar, unsigned int version)
{
    if (Archive::is_saving::value)
        LOG4CPLUS_TRACE(g_prefStoreLogger,
                        "TargetsTrackingSettings::save begin (version =" << version << ")");
    else
        LOG4CPLUS_TRACE(g_prefStoreLogger,
                        "TargetsTrackingSettings::load begin (version =" << version << ")");
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _bTimer);
    PREFSTORE_ITEM(ar, _bLogAllTargets);
    PREFSTORE_ITEM(ar, _bTrigExt);
    PREFSTORE_ITEM(ar, _dSearchRaduis);
    PREFSTORE_ITEM(ar, _nPrecision);
    PREFSTORE_ITEM(ar, _nTimer);
    if (version >= 2) {
        PREFSTORE_ITEM(ar, _bHasLifeTime);
        PREFSTORE_ITEM(ar, _nLifeTime);
    }
    if (version >= 3) PREFSTORE_ITEM(ar, _bFixedFile);
    if (Archive::is_saving::value)
        LOG4CPLUS_TRACE(g_prefStoreLogger, "TargetsTrackingSettings::save end");
    else
        LOG4CPLUS_TRACE(g_prefStoreLogger, "TargetsTrackingSettings::load end");
}

PREFSTORE_ARCHIVE_BODY(TargetsTrackingSettings)
