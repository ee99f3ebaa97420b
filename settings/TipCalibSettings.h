#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Calibration of the stylus tip: position (pivot) and direction.
// Categories: common = the three counts; compensation = the two thresholds.
class TipCalibSettings : public Settings {
public:
    TipCalibSettings();
    TipCalibSettings(const TipCalibSettings& other) = default;
    TipCalibSettings& operator=(const TipCalibSettings& other) = default;
    ~TipCalibSettings() override;

    std::string toString() const override;
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;

    std::uint16_t _posDetectionCount;  // acquisitions of the position calibration
    std::uint16_t _dirDetectionCount;  // acquisitions of the direction calibration
    std::uint16_t _maxTryCount;        // acquisitions before the position calibration gives up
    double _posStDevThreshold;
    double _posRmsThreshold;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
