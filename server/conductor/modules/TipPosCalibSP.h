#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "frame/SensorProcessor.h"
#include "library/processing/math/Euler.h"

class InterfacePivotCalibration;
class ProbeOrientationTargetsColl;
class VolumeChecker;
namespace Rb {
class Stiffset;
}

// Sensor processor of the tip position calibration: collects the probe's
// poses (sensor to probe frame) while the tip pivots on a fixed point,
// optionally only in the orientations of a probe trajectory, and estimates
// the tip position in the probe frame (mm). Starts suspended. Server main
// thread only.
class TipPosCalibSP : public SensorProcessor {
public:
    // `name` titles the pivot estimator's logs (the tip's name).
    TipPosCalibSP(OmbrelDetection& detection, VolumeChecker& volumeChecker,
                  const std::string& name);
    // The copy takes the estimator over; the source is left without one.
    TipPosCalibSP(TipPosCalibSP& other);
    ~TipPosCalibSP();

    // Not owned; null for none.
    void setTrajectory(ProbeOrientationTargetsColl* pTrajectory) { _pTrajectory = pTrajectory; }
    void setAcqCountRequired(unsigned short n) { _nbDetection = n; }
    void setAcqCountToResign(unsigned short n) { _acqCountToResign = n; }
    // probeRms reaches the rigid body at the next setProbeRB.
    void setThresholds(double probeRms, double posStDev, double posRms);
    void setProbeTargets(const unsigned int& mask, const unsigned short& angle);
    // Raises "pRb.get() && ! pRb->getId().empty()".
    void setProbeRB(boost::shared_ptr<Rb::Stiffset> pRb);
    // Raises unless in Initialized, AgainFailed or AgainSuccess.
    void suspend(bool suspend);
    bool isSuspended() const { return _suspended; }
    void getLastDetectionResult(bool& ok, Euler& measured, Euler& target) const;
    // Percentage of the count, truncated; 0 for a count of 0.
    int progress();
    bool isValid();
    // Both raise "Not yet estimated or estimation has failed" unless computed.
    double getRMS() const;
    void getPivotPoint(double& x, double& y, double& z) const;

    void init() override;

protected:
    bool detect(grabMaster::GrabParams& params, const ImageSample& image0,
                const ImageSample& image1) override;
    bool mustCancel() override;
    bool canCompute() override;
    bool compute() override;

private:
    VolumeChecker& _rVolumeChecker;
    boost::shared_ptr<Rb::Stiffset> _pRb;
    bool _suspended = true;
    bool _lastDetectionOk = false;
    Euler _measuredOrientation{0.0, 0.0, 0.0};
    Euler _targetOrientation{0.0, 0.0, 0.0};
    unsigned short _nbDetection = 0;
    unsigned short _acqCountToResign = 0;
    unsigned short _acqCount = 0;
    double _probeRmsThreshold = 0.0;
    double _posStDevThreshold = 0.0;
    double _posRmsThreshold = 0.0;
    unsigned int _mandatoryTargetMask = 0;
    ProbeOrientationTargetsColl* _pTrajectory = nullptr;
    std::unique_ptr<InterfacePivotCalibration> _pAlgorithm;
};

namespace tipcalib {

// The probe's rigid body prepared for a tip calibration: targets of the mask
// (bit id % 32), view angles off, the RMS threshold, and the detection
// searching it alone. Raises `refusal` for an empty body or id.
void prepareProbeBody(OmbrelDetection& detection, const boost::shared_ptr<Rb::Stiffset>& pRb,
                      unsigned int mask, double rmsThreshold, const char* refusal);
// Probe located: identified, pose valid, between the depth planes.
bool probeLocated(unsigned long bits);
// The probe detection status for the monitor.
int probeDetectStatus(unsigned long bits, bool dazzled);

}  // namespace tipcalib
