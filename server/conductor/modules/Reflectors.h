#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "comm/doortalk/UtoReflectorCB.h"
#include "frame/Action.h"
#include "library/processing/math/Vector.h"

class OmbrelDetection;
class ProbeDetectorSettings;
class RBCoordSystem;
class RBEditSettings;
class RFDetectorSettings;
class TargetSP;
class VolumeChecker;

namespace oapm {

// The measure action in reflector mode: sends the free targets in view with
// the probe's tip every image pair, and measures a chosen target (by request
// 160, or the tip near it and a click of the second button) as the robust
// centroid of its positions over a run of frames, in the reference
// coordinate system. Messages 160 and 162 carry sensor-frame positions,
// 36279 reference-frame ones (mm). Server main thread only.
class Reflectors : public Action, public oisa::UtoReflectorCB {
public:
    Reflectors(boost::shared_ptr<GearHub> devices, OmbrelDetection& detector,
               VolumeChecker& volumeChecker, boost::shared_ptr<oisa::ReflectorToUCB> pAnswerCB,
               const RBEditSettings& rbEditSettings, const ProbeDetectorSettings& probeSettings,
               const RFDetectorSettings& rfSettings);
    ~Reflectors() override;
    Reflectors(const Reflectors&) = delete;
    Reflectors& operator=(const Reflectors&) = delete;

    void init(const RBEditSettings& rbEditSettings, const ProbeDetectorSettings& probeSettings,
              const RFDetectorSettings& rfSettings);
    // Raises "pTargetCs.get() != NULL" for an empty pointer; then resets.
    void setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs);

    void onDetectTarget(double* const position) override;

    void onSensorFailed() override;
    void onVideoFailed() override;
    void onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                  const ImageSample& image1) override;
    bool canBeDestroyed() const override { return true; }
    void clearCB(bool bNotify) override;
    void reset() override;

    void onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events) override;
    void onChangeProbe() override;
    void notifyProbe() {}

    bool isMeasuring() const { return _bMeasuring; }

protected:
    void clearDetect(bool measuring);
    void sendTargets();

private:
    bool probeDefined() const;
    void notifyMeasured(bool ok);
    void sendError(int code);
    void sendNoTargets();

    boost::shared_ptr<oisa::ReflectorToUCB> _pAnswerCB;
    boost::shared_ptr<RBCoordSystem> _pTargetCS;
    VolumeChecker& _rVolumeChecker;
    boost::shared_ptr<TargetSP> _pProcessor;
    unsigned short _nMissCount = 0;
    unsigned short _nAcqCount = 1;
    unsigned short _nAcqCountToResign = 0;
    std::vector<Vector> _vMeasures;
    Vector _vChosenTarget;
    Vector _vTipPos;
    Vector _vTipDir;
    bool _bProbeMeasured = false;
    double _fProbeDetectRadius = 0.0;
    double _fConfusedTargetsThreshold = 0.0;
    bool _bTargetChosen = false;
    bool _bMeasuring = false;
    double _fStaticRmsTh = -1.0;
    double _fDynamicRmsTh = -1.0;
    double _fStaticOutTh = -1.0;
    double _fDynamicOutTh = -1.0;
};

}  // namespace oapm
