#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Limits of the system monitor and of the temperature handling, and the
// compression mode of the images the session logs save. Temperatures in
// degrees Celsius, periods in seconds, calibration life in days.
//
// Categories: compensation = _referenceTemperatureRange,
// _bAllowWarmingMeasure; common = every other field.
class OmbrelMonitorSettings : public Settings {
public:
    OmbrelMonitorSettings();
    OmbrelMonitorSettings(const OmbrelMonitorSettings& other) = default;
    OmbrelMonitorSettings& operator=(const OmbrelMonitorSettings& other) = default;
    ~OmbrelMonitorSettings() override;

    std::string toString() const override;
    // The integer fields are read with an optional sign.
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;

    std::int32_t _maxStereoCalibLife;           // days
    std::int32_t _tempAnalysisPeriod;           // seconds
    double _fTemperatureHighGradientThreshold;  // per hour
    double _fTemperatureLowGradientThreshold;   // per hour
    std::int32_t _calibToRefTempDiff;
    std::int32_t _minTemperature;
    std::int32_t _maxTemperature;
    std::int32_t _referenceTemperatureRange;
    std::int32_t _imageCompressionMode;  // image library's compression mode
    bool _bAllowWarmingMeasure;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
