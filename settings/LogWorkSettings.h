#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Switches of the server's work logs (scale-bar calibration, tip calibration,
// detection: data and status) and the level of the detection status log.
// Every field is common.
class LogWorkSettings : public Settings {
public:
    // Output of a work log: bit 0 its file, bit 1 its copy on the console.
    enum Output : std::int32_t { OUT_NONE = 0, OUT_FILE = 1, OUT_CONSOLE = 2, OUT_BOTH = 3 };

    LogWorkSettings();
    LogWorkSettings(const LogWorkSettings& other) = default;
    LogWorkSettings& operator=(const LogWorkSettings& other) = default;
    ~LogWorkSettings() override;

    // The seven fields in declared order, as numbers.
    std::string toString() const override;
    void fromString(const std::string& str) override;

    Output _sbcCalibData;
    Output _tipCalibData;
    Output _detectionData;
    Output _sbcCalibStatus;
    Output _tipCalibStatus;
    Output _detectionStatus;
    std::uint32_t _detectStatusLevel;  // OAData::LogLevels value

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
