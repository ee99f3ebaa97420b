#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Settings of the automatic measuring function (the auto-measure settings of
// the settings interface). Every field is common.
class OmbrelControlSettings : public Settings {
public:
    OmbrelControlSettings();
    OmbrelControlSettings(const OmbrelControlSettings& other) = default;
    OmbrelControlSettings& operator=(const OmbrelControlSettings& other) = default;
    ~OmbrelControlSettings() override;

    std::string toString() const override;
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;

    std::uint16_t _nDetectionCount;  // detections of one automatic measure
    std::uint16_t _maxTryCount;
    std::string _sInputPath;
    std::string _sOutputPath;
    double _fRadiusThreshold;
    std::uint32_t _nLimitPercentage;
    std::string _sLastPartIdPath;  // file that keeps the last part identifier
    std::string _sClientName;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
