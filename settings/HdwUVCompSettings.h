#pragma once

namespace boost {
namespace serialization {
class access;
}
}  // namespace boost

// Detection and calibration thresholds of one temperature compensation mode;
// each stands for the field of another group named beside it. A plain value.
class HdwUVCompSettings {
public:
    HdwUVCompSettings();

    bool operator!=(const HdwUVCompSettings& other) const;

    void SetPairingThreshold(double value) { _dPairingThreshold = value; }
    double GetPairingThreshold() const { return _dPairingThreshold; }
    void SetParallaxThreshold(double value) { _dParallaxThreshold = value; }
    double GetParallaxThreshold() const { return _dParallaxThreshold; }
    void SetIdentifyDistanceThreshold(double value) { _dIdentifyDistanceThreshold = value; }
    double GetIdentifyDistanceThreshold() const { return _dIdentifyDistanceThreshold; }
    void SetProbeRmsThreshold(double value) { _dProbeRmsThreshold = value; }
    double GetProbeRmsThreshold() const { return _dProbeRmsThreshold; }
    void SetCsRmsThreshold(double value) { _dCsRmsThreshold = value; }
    double GetCsRmsThreshold() const { return _dCsRmsThreshold; }
    void SetEpipolarRmsThreshold(double value) { _dEpipolarRmsThreshold = value; }
    double GetEpipolarRmsThreshold() const { return _dEpipolarRmsThreshold; }
    void SetEpipolarWeight(double value) { _dEpipolarWeight = value; }
    double GetEpipolarWeight() const { return _dEpipolarWeight; }
    void SetMetricRmsThreshold(double value) { _dMetricRmsThreshold = value; }
    double GetMetricRmsThreshold() const { return _dMetricRmsThreshold; }
    void SetMetricWeight(double value) { _dMetricWeight = value; }
    double GetMetricWeight() const { return _dMetricWeight; }
    void SetPosRmsThreshold(double value) { _dPosRmsThreshold = value; }
    double GetPosRmsThreshold() const { return _dPosRmsThreshold; }
    void SetPosStDevThreshold(double value) { _dPosStDevThreshold = value; }
    double GetPosStDevThreshold() const { return _dPosStDevThreshold; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    double _dPairingThreshold;           // _pairingThreshold of Detector2DSettings
    double _dParallaxThreshold;          // _parallaxThreshold of Detector3DSettings
    double _dIdentifyDistanceThreshold;  // _IdentifyDistanceThreshold of Detector3DSettings
    double _dProbeRmsThreshold;          // _probeRmsThreshold of ProbeDetectorSettings
    double _dCsRmsThreshold;             // _csRmsThreshold of RFDetectorSettings
    double _dEpipolarRmsThreshold;       // _epipolarRmsThreshold of StereoCalibSettings
    double _dEpipolarWeight;             // _epipolarWeight of StereoCalibSettings
    double _dMetricRmsThreshold;         // _metricRmsThreshold of StereoCalibSettings
    double _dMetricWeight;               // _metricWeight of StereoCalibSettings
    double _dPosRmsThreshold;            // _posRmsThreshold of TipCalibSettings
    double _dPosStDevThreshold;          // _posStDevThreshold of TipCalibSettings
};
