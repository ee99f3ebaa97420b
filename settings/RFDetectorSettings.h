#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Detection and extension of a reference frame.
// Categories: hardware = the two counts; compensation = the RMS threshold.
class RFDetectorSettings : public Settings {
public:
    RFDetectorSettings();
    RFDetectorSettings(const RFDetectorSettings& other) = default;
    RFDetectorSettings& operator=(const RFDetectorSettings& other) = default;
    ~RFDetectorSettings() override;

    std::string toString() const override;
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;

    std::uint32_t _acqCount;          // acquisitions of a detection
    std::uint32_t _acqCountToResign;  // acquisitions before it gives up
    double _csRmsThreshold;           // RMS threshold of the frame fit

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
