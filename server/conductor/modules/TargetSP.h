#pragma once

#include <bitset>
#include <boost/array.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "frame/SensorProcessor.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "server/conductor/modules/DetectionSteps.h"

class VolumeChecker;
class RBCoordSystem;
class RBProbe;
namespace Rb {
class Stiffset;
}

// Sensor processor shared by the rigid-body editing, the reflector
// measurement and the image preview: runs the detection of one image pair
// with the probe, the reference frame and the owner's rigid bodies, decides
// whether probe and reference frame are detected, publishes their statuses
// to the monitor, and puts the stylus tip into the reference coordinate
// system. Lengths in mm, angles of poses in rad. Server main thread only.
class TargetSP : public SensorProcessor {
public:
    using TargetSearchList = DetectionSteps::TargetSearchList;
    using DetectedTargets = DetectionSteps::DetectedTargets;
    using RbDetectedTargets = DetectionSteps::RbDetectedTargets;
    using Blobs = DetectionSteps::Blobs;

    TargetSP(OmbrelDetection& detector, VolumeChecker& volumeChecker);
    // The same, reaching the detection through `steps`.
    TargetSP(OmbrelDetection& detector, VolumeChecker& volumeChecker,
             std::shared_ptr<DetectionSteps> steps);
    // Clears the detection's rigid-body and target search lists.
    ~TargetSP();
    TargetSP(const TargetSP&) = delete;
    TargetSP& operator=(const TargetSP&) = delete;

    void setThresholds(double probeRmsTh, double rfRmsTh);
    void setMaximalProbeAngle(const double& degrees);
    // The mask takes effect at the next setProbeRB.
    void setProbeTargets(const unsigned int& mask, const unsigned short& nTargetMaxAngle);
    // Tip in the probe's frame.
    void setTipData(Vector& position, Vector& direction);
    void clearTipData();
    void setProbeRB(boost::shared_ptr<Rb::Stiffset> pProbeRb);
    // The probe's body and, when its tip is defined and calibrated, the tip;
    // else no tip.
    void setProbe(const RBProbe& probe);
    // Raises "pTargetRf.get() != NULL" for an empty pointer.
    void setTargetRf(boost::shared_ptr<RBCoordSystem> pTargetRf);
    void setRbToLocalize(std::vector<boost::shared_ptr<Rb::Stiffset>> bodies);
    // Raises "_pTargetRf->isDefined()" for a reference frame to detect that
    // has no body.
    void resetRbToLocalize();
    void setTargetList(const TargetSearchList& targets);

    void init() override;

    bool probeDetected() const { return _bProbeDetected; }
    bool rfDetected() const { return _bRfDetected; }
    bool shouldShutterChange() const { return _bShutterChange; }
    bool isAcquiring() const { return false; }
    bool shouldRfBeDetected() const;
    // Raises "probeDetected()" without a detected probe; answers the last
    // direction check.
    bool probeReliable() const;
    // Tip in the reference coordinate system; raises "probeDetected()".
    void getProbeData(Vector& position, Vector& direction) const;
    // Reference to sensor; raises "rfDetected()".
    void getRfData(MatrixTH& refToSensor) const;
    // Raises "_pProbeRb.get()" without a probe body.
    Rb::Stiffset getProbeRb() const;
    // The body's pose in the sensor frame when identified with a valid pose
    // between the planes; the processor's flags are not touched.
    bool isRfDetected(std::string sId, MatrixTH& pose, std::vector<std::bitset<7>>& targets);
    const DetectedTargets& getDetectedTargets() const;
    const RbDetectedTargets& getRbDetectedTargets();
    std::bitset<7> getTgtDetection(std::string tgtId, boost::array<double, 3>& position,
                                   bool& shared);
    void getBlobs(Blobs& blobs0, Blobs& blobs1);

protected:
    bool detect(grabMaster::GrabParams& params, const ImageSample& cam0,
                const ImageSample& cam1) override;
    bool mustCancel() override { return false; }
    bool canCompute() override { return _nDetectCount == 1; }
    bool compute() override;

private:
    std::shared_ptr<DetectionSteps> _pSteps;
    VolumeChecker& _rVolumeChecker;
    bool _bShutterChange = false;
    unsigned short _nDetectCount = 0;
    double _fProbeRmsThreshold = 0.0;
    double _fRfRmsThreshold = 0.0;
    double _fMaxProbeAngle = 90.0;
    unsigned int _nProbeTargetsMask = 0;
    boost::shared_ptr<Rb::Stiffset> _pProbeRb;
    boost::shared_ptr<Rb::Stiffset> _pRfRb;
    boost::shared_ptr<RBCoordSystem> _pTargetRf;
    Vector _vTipPos;
    Vector _vTipDir;
    bool _bProbeDetected = false;
    bool _bProbeDirOk = false;
    bool _bRfDetected = false;
    MatrixTH _mProbePose;
    MatrixTH _mRfTransform;
    Vector _vProbeTipPos;
    Vector _vProbeTipDir;
    std::vector<boost::shared_ptr<Rb::Stiffset>> _vRbToLocalize;
};
