#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Limits of the server's session logs and the diagnostic switch. Every field
// is common.
class SurveySettings : public Settings {
public:
    SurveySettings();
    SurveySettings(const SurveySettings& other) = default;
    SurveySettings& operator=(const SurveySettings& other) = default;
    ~SurveySettings() override;

    // "<max sessions> <minutes between sessions> <days kept> <diagnostic>"
    std::string toString() const override;
    void fromString(const std::string& str) override;

    std::uint32_t _maxSessionCount;
    std::uint32_t _minutesTimeLimitBetweenSessions;
    std::uint32_t _daysLimitToKeepSessions;
    bool _bDiagnosticMode;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
