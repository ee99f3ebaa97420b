#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/doortalk/OAData.h"
#include "settings/Settings.h"

// Log level of each library logger of the server, one module per logger; the
// index of a module is its OAData::LogModules value. Both sequences always
// have the same length. Every field is common.
class LogSettings : public Settings {
public:
    LogSettings();
    LogSettings(const LogSettings& other) = default;
    LogSettings& operator=(const LogSettings& other) = default;
    ~LogSettings() override;

    std::uint32_t moduleCount() const;
    // Throw Error "Invalid module Settings Id <index>" for an index not below moduleCount.
    const std::string& moduleName(std::uint32_t index) const;
    OAData::LogLevels level(OAData::LogModules module) const;
    void setLevel(OAData::LogModules module, OAData::LogLevels level);

    // "<name>;<level>;" per module, nothing between them.
    std::string toString() const override;
    void fromString(const std::string& str) override;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class SettingsInterface;
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
    static void checkIndex(std::uint64_t index, std::size_t count);
    // Refuses (Error) sequences of different lengths read from an archive.
    static void checkLoaded(const std::vector<std::uint32_t>& levels,
                            const std::vector<std::string>& names);

    std::vector<std::uint32_t> _vLevels;     // OAData::LogLevels values
    std::vector<std::string> _vModuleNames;  // logger names
};
