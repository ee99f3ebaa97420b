#pragma once

#include <cstdint>

namespace boost {
namespace serialization {
class access;
}
}  // namespace boost

// Monitor values of one temperature compensation mode: the compensation
// fields of OmbrelMonitorSettings. A plain value.
class CommonUVCompSettings {
public:
    CommonUVCompSettings();

    bool operator!=(const CommonUVCompSettings& other) const;

    void SetReferenceTemperatureRange(int range) { _nReferenceTemperatureRange = range; }
    int GetReferenceTemperatureRange() const { return _nReferenceTemperatureRange; }
    void SetAllowWarmingMeasure(bool allow) { _bAllowWarmingMeasure = allow; }
    bool GetAllowWarmingMeasure() const { return _bAllowWarmingMeasure; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    std::int32_t _nReferenceTemperatureRange;
    bool _bAllowWarmingMeasure;
};
