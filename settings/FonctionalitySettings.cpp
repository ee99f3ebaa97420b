/*
 * Keeps five on/off switches and moves them between memory, a line of text and an archive. Text
 * goes out through toString and comes back through fromString, which must agree on the field
 * order; archives go through serialize in both directions. copy and differs take the base class
 * and first bring the other object to this class. A new switch has to be added to the constructor,
 * both text methods, copy, differs and serialize, since each lists the fields by hand.
 */
#include "settings/FonctionalitySettings.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <boost/format.hpp>

#include "settings/PrefStoreLogger.h"
#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

// The fields have no initializers in the class, so these assignments are what gives a new object
// defined values: every switch off.
FonctionalitySettings::FonctionalitySettings()
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::FonctionalitySettings begin");
    _bTargetsPositions = false;
    _bTargetsTracking = false;
    _bPartAlignement = false;
    _bOmbrelControl = false;
    _bLiteOsp = false;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::FonctionalitySettings end");
}

FonctionalitySettings::~FonctionalitySettings()
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::~FonctionalitySettings begin");
    LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::~FonctionalitySettings end");
}

std::string FonctionalitySettings::toString() const
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::toString begin");
    // The order is that of the archive, with _bLiteOsp before _bOmbrelControl, although the class
    // declares them the other way round. Flags print as 0 or 1, so an object with only _bLiteOsp
    // set gives "0 0 0 1 0".
    const std::string text = (boost::format("%1$d %2$d %3$d %4$d %5$d") % _bTargetsPositions %
                              _bTargetsTracking % _bPartAlignement % _bLiteOsp % _bOmbrelControl)
                                 .str();
    LOG4CPLUS_TRACE(g_prefStoreLogger,
                    "FonctionalitySettings::toString end (strRet = " << text << ")");
    return text;
}

void FonctionalitySettings::fromString(const std::string& str)
{
    LOG4CPLUS_TRACE(g_prefStoreLogger,
                    "FonctionalitySettings::fromString begin (str = " << str << ")");
    TextReader in(str);
    // The && chain stops at the first flag that cannot be read. atEnd comes last, so text with
    // something left after the fifth flag is refused as well.
    if (!(in.readFlag(_bTargetsPositions) && in.readFlag(_bTargetsTracking) &&
          in.readFlag(_bPartAlignement) && in.readFlag(_bLiteOsp) && in.readFlag(_bOmbrelControl) &&
          in.atEnd()))
        throwNotRecognized("FonctionalitySettings", str);
    LOG4CPLUS_TRACE(g_prefStoreLogger,
                    "FonctionalitySettings::fromString end (_bTargetsPositions = "
                        << _bTargetsPositions << "_bTargetsTracking = " << _bTargetsTracking
                        << ")");
}

void FonctionalitySettings::copy(const Settings& other)
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::copy begin");
    const FonctionalitySettings& o =
        sameClass<FonctionalitySettings>(&other, "FonctionalitySettings");
    _bTargetsPositions = o._bTargetsPositions;
    _bTargetsTracking = o._bTargetsTracking;
    _bPartAlignement = o._bPartAlignement;
    _bOmbrelControl = o._bOmbrelControl;
    _bLiteOsp = o._bLiteOsp;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::copy end");
}

bool FonctionalitySettings::differs(const Settings& other) const
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::differs begin");
    const FonctionalitySettings* o = ofClass<FonctionalitySettings>(&other);
    // !o stands first so that the || chain ends before o is dereferenced when ofClass gives null;
    // such an object counts as different.
    const bool res = !o || _bTargetsPositions != o->_bTargetsPositions ||
                     _bTargetsTracking != o->_bTargetsTracking ||
                     _bPartAlignement != o->_bPartAlignement ||
                     _bOmbrelControl != o->_bOmbrelControl || _bLiteOsp != o->_bLiteOsp;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::differs end (res = " << res << ")");
    return res;
}

template <class Archive>
void FonctionalitySettings::serialize(Archive& ar, unsigned int version)
{
    if (Archive::is_saving::value)
        LOG4CPLUS_TRACE(g_prefStoreLogger,
                        "FonctionalitySettings::save begin (version =" << version << ")");
    else
        LOG4CPLUS_TRACE(g_prefStoreLogger,
                        "FonctionalitySettings::load start (version =" << version << ")");
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _bTargetsPositions);
    // When loading, version is the one stored in the archive, and a switch newer than that keeps
    // the value it had before the load. An archive of version 3, for example, fills the first
    // three switches and leaves _bLiteOsp and _bOmbrelControl alone. Items are read in the order
    // they were written, so a further one belongs at the end under a higher version.
    if (version >= 2) PREFSTORE_ITEM(ar, _bTargetsTracking);
    if (version >= 3) PREFSTORE_ITEM(ar, _bPartAlignement);
    if (version >= 4) PREFSTORE_ITEM(ar, _bLiteOsp);
    if (version >= 5) PREFSTORE_ITEM(ar, _bOmbrelControl);
    if (Archive::is_saving::value)
        LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::save end");
    else
        LOG4CPLUS_TRACE(g_prefStoreLogger, "FonctionalitySettings::load end");
}

PREFSTORE_ARCHIVE_BODY(FonctionalitySettings)
