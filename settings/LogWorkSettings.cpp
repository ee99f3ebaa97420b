/*
 * Keeps six output selectors and one status level, and carries them through text and archives.
 * Both forms use the same order: the three data selectors, the three status selectors, then the
 * level. fromString reads all seven as unsigned numbers and turns the first six into Output
 * values. The level joined the archive in version 2, while the text form always requires it.
 */
#include "settings/LogWorkSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

LogWorkSettings::LogWorkSettings()
    : _sbcCalibData(OUT_NONE),
      _tipCalibData(OUT_NONE),
      _detectionData(OUT_NONE),
      _sbcCalibStatus(OUT_BOTH),
      _tipCalibStatus(OUT_BOTH),
      _detectionStatus(OUT_BOTH),
      // Warning: the per-pair information lines of the status log (17 MB an
      // hour at 15 Hz) are written only when asked for.
      _detectStatusLevel(3)
{
}

LogWorkSettings::~LogWorkSettings() = default;

std::string LogWorkSettings::toString() const
{
    return (boost::format("%1$s %2$s %3$s %4$s %5$d %6$d %7$d") % _sbcCalibData % _tipCalibData %
            _detectionData % _sbcCalibStatus % _tipCalibStatus % _detectionStatus %
            _detectStatusLevel)
        .str();
}

void LogWorkSettings::fromString(const std::string& str)
{
    TextReader in(str);
    // The selectors wait here until the whole text has been accepted, so refused text leaves the
    // six members as they were.
    std::uint32_t sel[6] = {};
    for (std::uint32_t& s : sel)
        if (!in.readUnsigned(s)) throwNotRecognized("LogWorkSettings", str);
    if (!in.readUnsigned(_detectStatusLevel) || !in.atEnd())
        throwNotRecognized("LogWorkSettings", str);
    // The index in sel is the position in the text. "1 0 2 0 0 1 3" puts 1 into _sbcCalibData, 2
    // into _detectionData, 1 into _detectionStatus and 3 into the level.
    _sbcCalibData = static_cast<Output>(sel[0]);
    _tipCalibData = static_cast<Output>(sel[1]);
    _detectionData = static_cast<Output>(sel[2]);
    _sbcCalibStatus = static_cast<Output>(sel[3]);
    _tipCalibStatus = static_cast<Output>(sel[4]);
    _detectionStatus = static_cast<Output>(sel[5]);
}

void LogWorkSettings::copy(const Settings& other)
{
    const LogWorkSettings& o = sameClass<LogWorkSettings>(&other, "LogWorkSettings");
    _sbcCalibData = o._sbcCalibData;
    _tipCalibData = o._tipCalibData;
    _detectionData = o._detectionData;
    _sbcCalibStatus = o._sbcCalibStatus;
    _tipCalibStatus = o._tipCalibStatus;
    _detectionStatus = o._detectionStatus;
    _detectStatusLevel = o._detectStatusLevel;
}

bool LogWorkSettings::differs(const Settings& other) const
{
    const LogWorkSettings* o = ofClass<LogWorkSettings>(&other);
    // A null o ends the chain with true before any member is read through it.
    return !o || _sbcCalibData != o->_sbcCalibData || _tipCalibData != o->_tipCalibData ||
           _detectionData != o->_detectionData || _sbcCalibStatus != o->_sbcCalibStatus ||
           _tipCalibStatus != o->_tipCalibStatus || _detectionStatus != o->_detectionStatus ||
           _detectStatusLevel != o->_detectStatusLevel;
}

template <class Archive>
void LogWorkSettings::serialize(Archive& ar, unsigned int version)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _sbcCalibData);
    PREFSTORE_ITEM(ar, _tipCalibData);
    PREFSTORE_ITEM(ar, _detectionData);
    PREFSTORE_ITEM(ar, _sbcCalibStatus);
    PREFSTORE_ITEM(ar, _tipCalibStatus);
    PREFSTORE_ITEM(ar, _detectionStatus);
    // An archive of version 1 ends before this item, and loading it leaves the level as it was: 3
    // in a newly constructed object.
    if (version >= 2) PREFSTORE_ITEM(ar, _detectStatusLevel);
}

PREFSTORE_ARCHIVE_BODY(LogWorkSettings)
