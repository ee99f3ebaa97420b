#pragma once

#include <string>

#include "settings/Settings.h"

// Switches of the optional functions. Every field is common. Writes trace
// lines to the settings logger.
class FonctionalitySettings : public Settings {
public:
    FonctionalitySettings();
    FonctionalitySettings(const FonctionalitySettings& other) = default;
    FonctionalitySettings& operator=(const FonctionalitySettings& other) = default;
    ~FonctionalitySettings() override;

    std::string toString() const override;
    void fromString(const std::string& str) override;

    bool _bTargetsPositions;  // rigid-body target positions
    bool _bTargetsTracking;   // targets tracking (TargetsTrackingSettings)
    bool _bPartAlignement;    // part alignment
    bool _bOmbrelControl;     // automatic measuring (OmbrelControlSettings)
    bool _bLiteOsp;           // the server panel runs in its reduced mode

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
