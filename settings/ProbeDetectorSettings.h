#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Detection of the hand-held probe: one-shot acquisition counts, RMS
// threshold of the probe fit, mandatory targets, angles, laser, rigid body,
// one-shot acceptance limits.
//
// Categories: hardware = the two acquisition counts; compensation =
// _probeRmsThreshold; common = every other field.
class ProbeDetectorSettings : public Settings {
public:
    ProbeDetectorSettings();
    ProbeDetectorSettings(const ProbeDetectorSettings& other) = default;
    ProbeDetectorSettings& operator=(const ProbeDetectorSettings& other) = default;
    ~ProbeDetectorSettings() override;

    std::string toString() const override;
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;

    std::uint32_t _oneShotAcqCount;
    std::uint32_t _oneShotAcqCountToResign;
    double _probeRmsThreshold;
    std::uint32_t _mandatoryTargetMask;  // bit i: target i must be seen
    std::uint16_t _nTargetFixedAngle;
    std::uint16_t _nProbeViewAngleThreshold;
    std::uint16_t _nLaserLogicalId;  // 0 to 7
    std::string _rbFileName;
    // One-shot acceptance limits: inlier RMS (mm) and outlier fraction, with
    // a static reference and with a reference frame detected in the images.
    double _oneShotStaticRmsLimit;
    double _oneShotDynamicRmsLimit;
    double _oneShotStaticOutlierLimit;
    double _oneShotDynamicOutlierLimit;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
