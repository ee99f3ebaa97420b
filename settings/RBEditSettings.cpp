/*
 * Keeps the probe detection radius and the confused-targets threshold as one settings group and
 * turns them into a line of text or an archive and back. Text and archive hold the values in the
 * same order, radius first. The assignment and comparison operators of Settings reach these fields
 * through the virtual copy and differs.
 */
#include "settings/RBEditSettings.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <boost/format.hpp>

#include "settings/PrefStoreLogger.h"
#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

RBEditSettings::RBEditSettings()
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "RBEditSettings::RBEditSettings begin");
    _probeDetectRadius = 80;
    _dConfusedTargetsThreshold = 2.0;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "TRBEditSettings::RBEditSettings end");
}

RBEditSettings::~RBEditSettings() = default;

std::string RBEditSettings::toString() const
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "RBEditSettings::toString begin");
    // The defaults give "80 2.00000". Five decimals are kept, so 2.000001 comes back through
    // fromString as 2.0.
    const std::string text =
        (boost::format("%1$d %2$.5f") % _probeDetectRadius % _dConfusedTargetsThreshold).str();
    LOG4CPLUS_TRACE(g_prefStoreLogger, "RBEditSettings::toString end (strRet = '" << text << "'");
    return text;
}

void RBEditSettings::fromString(const std::string& str)
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "RBEditSettings::fromString begin (str = " << str << ")");
    // The whole string has to match: "80 2.00000 7" holds both values but is refused by atEnd for
    // what follows them.
    TextReader in(str);
    if (!(in.readUnsigned(_probeDetectRadius) && in.readReal(_dConfusedTargetsThreshold) &&
          in.atEnd()))
        throwNotRecognized("RBEditSettings", str);
    LOG4CPLUS_TRACE(g_prefStoreLogger,
                    "RBEditSettings::fromString end"
                        << " ( _probeDetectRadius = " << _probeDetectRadius
                        << " / _dConfusedTargetsThreshold = " << _dConfusedTargetsThreshold << ")");
}

void RBEditSettings::copy(const Settings& other)
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "RBEditSettings::copy begin");
    const RBEditSettings& o = sameClass<RBEditSettings>(&other, "RBEditSettings");
    _probeDetectRadius = o._probeDetectRadius;
    _dConfusedTargetsThreshold = o._dConfusedTargetsThreshold;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "RBEditSettings::copy end");
}

bool RBEditSettings::differs(const Settings& other) const
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "RBEditSettings::differs begin");
    const RBEditSettings* o = ofClass<RBEditSettings>(&other);
    // An object of another class counts as different here, whereas copy throws for it. The
    // threshold is compared exactly, without a tolerance.
    const bool res = !o || _probeDetectRadius != o->_probeDetectRadius ||
                     _dConfusedTargetsThreshold != o->_dConfusedTargetsThreshold;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "RBEditSettings::differs end (res = " << res << ")");
    return res;
}

template <class Archive>
void RBEditSettings::serialize(Archive& ar, unsigned int version)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _probeDetectRadius);
    // A version 1 archive ends after the radius, so the threshold keeps the value it had, 2.0 in a
    // newly made object.
    if (version >= 2) PREFSTORE_ITEM(ar, _dConfusedTargetsThreshold);
}

PREFSTORE_ARCHIVE_BODY(RBEditSettings)
