#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// 3D stage of the detection: measuring volume between two clipping distances,
// parallax and identification thresholds, probe angle threshold.
//
// Categories: common = _probeAngleThreshold; hardware = the clipping values;
// compensation = _parallaxThreshold, _IdentifyDistanceThreshold.
class Detector3DSettings : public Settings {
public:
    Detector3DSettings();
    Detector3DSettings(const Detector3DSettings& other) = default;
    Detector3DSettings& operator=(const Detector3DSettings& other) = default;
    ~Detector3DSettings() override;

    std::string toString() const override;
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;

    double _probeAngleThreshold;
    double _parallaxThreshold;
    double _IdentifyDistanceThreshold;
    std::uint32_t _nearClippingPlane;  // nearest distance of the volume to the sensor
    std::uint32_t _farClippingPlane;   // farthest distance
    bool _bConstrainToClipPlanes;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
