/*
 * Keeps a list of module names and a parallel list of their levels, where one index addresses
 * both. The constructor fills them from a fixed table, while fromString, copy and a load from an
 * archive replace them as a whole, so the number of modules can change during an object's life.
 * The accessors therefore check each index against the current size. Every path that fills the
 * lists has to keep their lengths equal.
 */
#include "settings/LogSettings.h"

#include <boost/format.hpp>

#include "settings/PrefStoreLogger.h"
#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

namespace {

struct DefaultModule {
    const char* name;
    OAData::LogLevels level;
};

// The position in this table becomes the module's index, so the order matters: "PoseFinder" is
// third and gets index 2. Moving or inserting an entry would attach levels to other modules.
const DefaultModule s_defaultModules[] = {
    {"Conductor", OAData::LOG_INFO},     {"SightKit", OAData::LOG_WARNING},
    {"PoseFinder", OAData::LOG_WARNING}, {"DoorTalk", OAData::LOG_WARNING},
    {"Analyzer", OAData::LOG_WARNING},   {"Stiffset", OAData::LOG_WARNING},
    {"GearHub", OAData::LOG_WARNING},    {"RodGauge", OAData::LOG_WARNING},
    {"GrabMaster", OAData::LOG_WARNING}, {"NetLink", OAData::LOG_WARNING},
    {"SpotKit", OAData::LOG_WARNING},    {"Camfeed", OAData::LOG_WARNING},
};

}  // namespace

LogSettings::LogSettings()
{
    for (const DefaultModule& module : s_defaultModules) {
        _vLevels.push_back(module.level);
        _vModuleNames.push_back(module.name);
    }
}

LogSettings::~LogSettings() = default;

void LogSettings::checkIndex(std::uint64_t index, std::size_t count)
{
    // The count itself is already out of range: with the twelve default modules 11 passes and 12
    // is refused. With a count of 0 every index is refused.
    if (index >= count) PREFSTORE_THROW("Invalid module Settings Id " + std::to_string(index));
}

void LogSettings::checkLoaded(const std::vector<std::uint32_t>& levels,
                              const std::vector<std::string>& names)
{
    if (levels.size() != names.size())
        PREFSTORE_THROW("Log settings hold " + std::to_string(levels.size()) + " levels for " +
                        std::to_string(names.size()) + " modules");
}

std::uint32_t LogSettings::moduleCount() const
{
    return static_cast<std::uint32_t>(_vModuleNames.size());
}

const std::string& LogSettings::moduleName(std::uint32_t index) const
{
    checkIndex(index, _vModuleNames.size());
    return _vModuleNames[index];
}

OAData::LogLevels LogSettings::level(OAData::LogModules module) const
{
    // Negative values come out as large indexes and are refused too.
    const auto index = static_cast<std::uint32_t>(module);
    checkIndex(index, _vLevels.size());
    return static_cast<OAData::LogLevels>(_vLevels[index]);
}

void LogSettings::setLevel(OAData::LogModules module, OAData::LogLevels level)
{
    const auto index = static_cast<std::uint32_t>(module);
    checkIndex(index, _vLevels.size());
    _vLevels[index] = static_cast<std::uint32_t>(level);
}

std::string LogSettings::toString() const
{
    std::string text;
    // The loop is bounded by both sizes, so neither list can be read past its end.
    for (std::size_t i = 0; i < _vModuleNames.size() && i < _vLevels.size(); ++i)
        text += (boost::format("%1$s;%2$d;") % _vModuleNames[i] % _vLevels[i]).str();
    return text;
}

void LogSettings::fromString(const std::string& str)
{
    TextReader in(str);
    std::vector<std::uint32_t> levels;
    std::vector<std::string> names;
    // The body runs before the end is tested, so at least one record is required and empty text is
    // refused. "Conductor;2;SightKit;3;" takes two rounds and gives two names with the levels 2
    // and 3.
    do {
        std::string name;
        std::uint32_t level = 0;
        if (!(in.readText(name) && in.readUnsigned(level) && in.readChar(';')))
            throwNotRecognized("LogSettings", str);
        names.push_back(name);
        levels.push_back(level);
    } while (!in.atEnd());
    // The members are replaced only after the whole text has been read, so refused text leaves the
    // object unchanged. After two records the object has two modules, and index 2 is then out of
    // range.
    _vLevels = std::move(levels);
    _vModuleNames = std::move(names);
}

void LogSettings::copy(const Settings& other)
{
    const LogSettings& o = sameClass<LogSettings>(&other, "LogSettings");
    _vLevels = o._vLevels;
    _vModuleNames = o._vModuleNames;
}

bool LogSettings::differs(const Settings& other) const
{
    const LogSettings* o = ofClass<LogSettings>(&other);
    return !o || _vLevels != o->_vLevels || _vModuleNames != o->_vModuleNames;
}

template <class Archive>
void LogSettings::serialize(Archive& ar, unsigned int)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _vModuleNames);
    PREFSTORE_ITEM(ar, _vLevels);
    // The lengths can be compared only once both lists have been read. Saving skips the test.
    if (Archive::is_loading::value) checkLoaded(_vLevels, _vModuleNames);
}

PREFSTORE_ARCHIVE_BODY(LogSettings)
