/*
 * Keeps a language code and a directory, and converts them to and from text and archives. toString
 * closes each of the two strings with ";", and fromString expects the same two fields in the same
 * order.
 */
#include "settings/LangSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

LangSettings::LangSettings()
    : _sLanguage("EN"),
      _sDataPath("C:\\Documents and Settings\\All Users\\Application Data\\Wendrix")
{
}

LangSettings::~LangSettings() = default;

std::string LangSettings::toString() const
{
    // Both strings go out as they are, without escaping: "FR" and "D:\lang" give "FR; D:\lang;".
    return (boost::format("%1$s; %2$s;") % _sLanguage % _sDataPath).str();
}

void LangSettings::fromString(const std::string& str)
{
    TextReader in(str);
    // Success returns here; a missing field or anything left after the second one falls through to
    // the throw.
    if (in.readText(_sLanguage) && in.readText(_sDataPath) && in.atEnd()) return;
    throwNotRecognized("LangSettings", str);
}

void LangSettings::copy(const Settings& other)
{
    const LangSettings& o = sameClass<LangSettings>(&other, "LangSettings");
    _sLanguage = o._sLanguage;
    _sDataPath = o._sDataPath;
}

bool LangSettings::differs(const Settings& other) const
{
    const LangSettings* o = ofClass<LangSettings>(&other);
    return !o || _sLanguage != o->_sLanguage || _sDataPath != o->_sDataPath;
}

template <class Archive>
void LangSettings::serialize(Archive& ar, unsigned int)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _sLanguage);
    PREFSTORE_ITEM(ar, _sDataPath);
}

PREFSTORE_ARCHIVE_BODY(LangSettings)
