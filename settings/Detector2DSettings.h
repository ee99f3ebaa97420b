#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// 2D target detection in each camera image and the stereo pairing of the 2D
// detections.
//
// Categories: compensation = _pairingThreshold; _binLabelEncoding belongs to
// none (setFrom and diffFrom leave it out); common = every other field.
class Detector2DSettings : public Settings {
public:
    Detector2DSettings();
    Detector2DSettings(const Detector2DSettings& other) = default;
    Detector2DSettings& operator=(const Detector2DSettings& other) = default;
    ~Detector2DSettings() override;

    std::string toString() const override;
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;

    double _binaryThreshold;  // grey level of the binarisation
    std::uint32_t _maxBlobArea;
    std::uint32_t _minBlobArea;
    double _BWRatio;
    double _AspectRatio;
    std::int32_t _binLabelEncoding;  // 0 8-bit labels, 1 16-bit labels
    std::uint32_t _maxBlobCount;
    bool _useGaussModel;
    std::int32_t _eGaussModelType;
    double _pairingThreshold;
    bool _bCorrectResiduals;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    void copyCommon(const Detector2DSettings& o);
    bool differsCommon(const Detector2DSettings& o) const;
};
