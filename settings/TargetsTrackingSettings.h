#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Tracking of single targets; stored, transported and edited only. Every field
// is common. Writes trace lines to the settings logger.
class TargetsTrackingSettings : public Settings {
public:
    TargetsTrackingSettings();
    TargetsTrackingSettings(const TargetsTrackingSettings& other) = default;
    TargetsTrackingSettings& operator=(const TargetsTrackingSettings& other) = default;
    ~TargetsTrackingSettings() override;

    std::string toString() const override;
    // The three signed fields are read with an optional sign.
    void fromString(const std::string& str) override;

    bool _bTimer;
    bool _bLogAllTargets;
    bool _bTrigExt;
    bool _bHasLifeTime;
    double _dSearchRaduis;
    std::int32_t _nPrecision;
    std::int32_t _nTimer;
    std::int32_t _nLifeTime;
    bool _bFixedFile;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
