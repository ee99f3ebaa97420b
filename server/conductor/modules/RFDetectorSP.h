#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <vector>

#include "frame/SensorProcessor.h"
#include "library/processing/math/MatrixTH.h"
#include "server/conductor/modules/DetectionSteps.h"

class VolumeChecker;
namespace Rb {
class Stiffset;
}

// Sensor processor of the reference-frame detection and extension: collects
// the frame's pose (sensor frame; angles in rad, mm) in the image pairs that
// detect it, gives up after a number of counted pairs, and keeps the inverse
// of the mean pose (sensor to frame). Publishes the coordinate-system status
// every pair. Server main thread only.
class RFDetectorSP : public SensorProcessor {
public:
    RFDetectorSP(OmbrelDetection& detector, VolumeChecker& volumeChecker);
    // The same, reaching the detection through `steps`.
    RFDetectorSP(OmbrelDetection& detector, VolumeChecker& volumeChecker,
                 std::shared_ptr<DetectionSteps> steps);
    // Clears the detection's rigid-body search list.
    ~RFDetectorSP();

    // A count of 0 is taken as 1 (logged).
    void setAcqCountNeeded(unsigned short n);
    void setAcqCountToResign(unsigned short n) { _nAcqCountToResign = n; }
    void setThresholds(double rfRmsTh) { _fRfRmsThreshold = rfRmsTh; }
    void handleDetected(bool on) { _handleDetected = on; }
    // Raises unless the body has a non-empty id; the body becomes the
    // detection's only rigid body.
    void setRfRB(boost::shared_ptr<Rb::Stiffset> pRb);

    void init() override;

    bool isDetectionHandled() const { return _handleDetected; }
    bool rfDetected() const { return _bRfDetected; }
    // Raise "rfDetected()" when the frame is not detected.
    bool rfReliable() const;
    void getRfData(MatrixTH& sensorToFrame) const;
    // Percent of the poses collected; -100 while only watching. Raises
    // without a count set.
    int getDetectionProgress() const;

protected:
    bool detect(grabMaster::GrabParams& params, const ImageSample& cam0,
                const ImageSample& cam1) override;
    bool mustCancel() override;
    bool canCompute() override;
    bool compute() override;

private:
    std::shared_ptr<DetectionSteps> _pSteps;
    VolumeChecker& _rVolumeChecker;
    unsigned short _nbDetection = 0;
    unsigned short _nAcqCountToResign = 0;
    unsigned short _nAcqCount = 0;
    bool _handleDetected = true;
    boost::shared_ptr<Rb::Stiffset> _pRfRb;
    double _fRfRmsThreshold = 0.0;
    bool _bRfDetected = false;
    bool _bOutOfVolume = false;
    std::vector<MatrixTH> _vRfPose;
    MatrixTH _mRfTransform;
};
