#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Grey level that the live image preview aims at and the tolerance around it.
// Every field is common. Writes trace lines to the settings logger.
class ImagePreviewSettings : public Settings {
public:
    ImagePreviewSettings();
    ImagePreviewSettings(const ImagePreviewSettings& other) = default;
    ImagePreviewSettings& operator=(const ImagePreviewSettings& other) = default;
    ~ImagePreviewSettings() override;

    std::string toString() const override;
    // Both fields are read with an optional sign.
    void fromString(const std::string& str) override;

    std::int32_t _nGreyLevelMean;
    std::int32_t _nGreyLevelTolerance;  // grey levels either side of the mean

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
