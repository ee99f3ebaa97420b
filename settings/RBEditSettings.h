#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Rigid-body edition: probe detection radius and confused-targets distance.
// Every field is common. Writes trace lines to the settings logger.
class RBEditSettings : public Settings {
public:
    RBEditSettings();
    RBEditSettings(const RBEditSettings& other) = default;
    RBEditSettings& operator=(const RBEditSettings& other) = default;
    ~RBEditSettings() override;

    std::string toString() const override;
    void fromString(const std::string& str) override;

    std::uint32_t _probeDetectRadius;
    double _dConfusedTargetsThreshold;  // below it two targets count as confused

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
