#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Processing of the camera images around the detection: image orientation,
// temperature compensation and its periods, adaptive shutter and exposure,
// and three compensations of the target measurement.
//
// Categories: hardware = _bRevertCameraY, _bTemperatureUVComp,
// _bAdaptativeShutter, _nDefaultExposureTime, _nDefaultExposureMax; common =
// every other field.
class CameraProcessingSettings : public Settings {
public:
    CameraProcessingSettings();
    CameraProcessingSettings(const CameraProcessingSettings& other) = default;
    CameraProcessingSettings& operator=(const CameraProcessingSettings& other) = default;
    ~CameraProcessingSettings() override;

    std::string toString() const override;
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;

    bool _bRevertCameraY;
    bool _bTemperatureUVComp;  // temperature compensation of image coordinates
    std::uint32_t _nSlidingTemperatureValue;
    std::uint32_t _nTemperatureDelay;
    std::uint32_t _nTemperatureAnalysisPeriod;
    std::uint32_t _nTemperatureWorkingPeriod;
    bool _bAdaptativeShutter;
    std::uint32_t _nMeanGreyLevel;
    std::uint32_t _nShutterTimeBase;
    bool _bEccentricityComp;
    bool _bRetroComp;
    bool _bMaskThicknessComp;
    std::uint16_t _nSTBMin;  // bounds of the shutter time base
    std::uint16_t _nSTBMax;
    std::uint16_t _nDefaultExposureTime;
    std::uint16_t _nDefaultExposureMax;

protected:
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    void copyCommon(const CameraProcessingSettings& o);
    void copyHardware(const CameraProcessingSettings& o);
    bool differsCommon(const CameraProcessingSettings& o) const;
    bool differsHardware(const CameraProcessingSettings& o) const;
};
