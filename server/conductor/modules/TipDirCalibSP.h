#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "frame/SensorProcessor.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

class VolumeChecker;
namespace Rb {
class Stiffset;
}

// Sensor processor of the tip direction calibration: on request, records the
// known tip position (probe frame, mm) in the sensor frame for four shots on
// a plane; the plane's normal, turned towards P0 - P3 and expressed in the
// probe frame at the first shot, is the unit tip direction. Server main
// thread only.
class TipDirCalibSP : public SensorProcessor {
public:
    TipDirCalibSP(OmbrelDetection& detection, VolumeChecker& volumeChecker);
    TipDirCalibSP(const TipDirCalibSP& other) = default;
    ~TipDirCalibSP();

    void setAcqCountRequired(unsigned short n) { _nbMeasures = n; }
    void setThresholds(double probeRms) { _probeRmsThreshold = probeRms; }
    void setProbeTargets(const unsigned int& mask, const unsigned short& angle);
    // Raises "pRb.get() && !pRb->getId().empty()".
    void setProbeRB(boost::shared_ptr<Rb::Stiffset> pRb);
    void setTipData(Vector& position, Vector& direction);
    // Raises "state() == AgainSuccess || state() == AgainFailed".
    void useMeasure(bool use);
    bool useMeasure() const { return _useMeasure; }
    unsigned short shotCount() const { return static_cast<unsigned short>(_vPts.size()); }
    unsigned short targetShotCount() const { return _nbMeasures; }
    void cancelLastShot();
    bool isValid() const { return true; }
    // Raises "Not yet estimated or estimation has failed" unless computed.
    void getDirection(double& x, double& y, double& z) const;

    void init() override;

protected:
    bool detect(grabMaster::GrabParams& params, const ImageSample& image0,
                const ImageSample& image1) override;
    bool mustCancel() override { return false; }
    bool canCompute() override;
    // False for degenerate shots (collinear or repeated points).
    bool compute() override;

private:
    VolumeChecker& _rVolumeChecker;
    boost::shared_ptr<Rb::Stiffset> _pRb;
    unsigned short _nbMeasures = 0;
    double _probeRmsThreshold = 0.0;
    unsigned int _mandatoryTargetMask = 0;
    bool _useMeasure = false;
    Vector _tipPosition{3};
    Vector _tipDefaultDirection{3};
    std::vector<Vector> _vPts;
    MatrixTH _referencePose;
    Vector _direction{3};
};
