/*
 * Holds three session limits and a diagnostic flag, and converts them to and from text and
 * archives. Unlike the calibration settings, the fields are copied and compared as one set, so a
 * new field has to be added to copy(), differs(), both text functions and serialize().
 */
#include "settings/SurveySettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

SurveySettings::SurveySettings()
    : _maxSessionCount(10),
      _minutesTimeLimitBetweenSessions(5),
      _daysLimitToKeepSessions(30),
      _bDiagnosticMode(false)
{
}

SurveySettings::~SurveySettings() = default;

std::string SurveySettings::toString() const
{
    // The constructor's values print as "10 5 30 0"; the flag is written as a digit.
    return (boost::format("%1$d %2$d %3$d %4$d") % _maxSessionCount %
            _minutesTimeLimitBetweenSessions % _daysLimitToKeepSessions % _bDiagnosticMode)
        .str();
}

void SurveySettings::fromString(const std::string& str)
{
    TextReader in(str);
    // Reads in the order toString() writes; a missing field or trailing text ends in
    // throwNotRecognized().
    if (in.readUnsigned(_maxSessionCount) && in.readUnsigned(_minutesTimeLimitBetweenSessions) &&
        in.readUnsigned(_daysLimitToKeepSessions) && in.readFlag(_bDiagnosticMode) && in.atEnd())
        return;
    throwNotRecognized("SurveySettings", str);
}

void SurveySettings::copy(const Settings& other)
{
    const SurveySettings& o = sameClass<SurveySettings>(&other, "SurveySettings");
    _maxSessionCount = o._maxSessionCount;
    _minutesTimeLimitBetweenSessions = o._minutesTimeLimitBetweenSessions;
    _daysLimitToKeepSessions = o._daysLimitToKeepSessions;
    _bDiagnosticMode = o._bDiagnosticMode;
}

bool SurveySettings::differs(const Settings& other) const
{
    const SurveySettings* o = ofClass<SurveySettings>(&other);
    // The null test must come first, as the comparisons after it dereference the pointer.
    return !o || _maxSessionCount != o->_maxSessionCount ||
           _minutesTimeLimitBetweenSessions != o->_minutesTimeLimitBetweenSessions ||
           _daysLimitToKeepSessions != o->_daysLimitToKeepSessions ||
           _bDiagnosticMode != o->_bDiagnosticMode;
}

template <class Archive>
void SurveySettings::serialize(Archive& ar, unsigned int version)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _maxSessionCount);
    PREFSTORE_ITEM(ar, _minutesTimeLimitBetweenSessions);
    PREFSTORE_ITEM(ar, _daysLimitToKeepSessions);
    // Archives before version 2 do not contain the flag, so loading one leaves its current value
    // in place.
    if (version >= 2) PREFSTORE_ITEM(ar, _bDiagnosticMode);
}

PREFSTORE_ARCHIVE_BODY(SurveySettings)
