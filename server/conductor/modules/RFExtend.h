#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>

#include "comm/doortalk/UtoRFExtendCB.h"
#include "frame/Action.h"
#include "library/processing/math/MatrixTH.h"

class DetectionSteps;
class OmbrelDetection;
class RBCoordSystem;
class RFDetectorSP;
class RFDetectorSettings;
class VolumeChecker;
namespace oisa {
class RFExtendToUCB;
}

namespace oapm {

// The reference-frame extension action: measures the frame where it stands,
// waits for the user to move it, measures it again and moves the base of the
// reference coordinate system by the motion between the two, so that the
// coordinate system stays where it was. Server main thread only.
class RFExtend : public Action, public oisa::UtoRFExtendCB {
public:
    enum RFExtentPart { FirstDetection = 0, WaitMove = 1, SecondDetection = 2, Finished = 3 };

    RFExtend(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
             VolumeChecker& volumeChecker, boost::shared_ptr<oisa::RFExtendToUCB> pAnswerCB,
             const RFDetectorSettings& settings);
    // The same, reaching the detection through `steps`.
    RFExtend(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
             VolumeChecker& volumeChecker, boost::shared_ptr<oisa::RFExtendToUCB> pAnswerCB,
             const RFDetectorSettings& settings, std::shared_ptr<DetectionSteps> steps);
    ~RFExtend() override;

    void init(const RFDetectorSettings& settings);
    // Raises "pTargetCs.get() != NULL"; the body must have an id. Back to
    // the first step, then resets.
    void setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs);
    RFExtentPart step() const { return _eStep; }
    int state() const { return _nState; }
    bool rfDetected() const;
    // Raises "rfDetected()" when the frame is not detected.
    bool rfReliable() const;

    void onAbort() override;
    void onRetry() override;
    void onMoved() override;

    void onSensorFailed() override;
    void onVideoFailed() override { onSensorFailed(); }
    void onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                  const ImageSample& image1) override;
    bool canBeDestroyed() const override { return true; }
    void clearCB(bool) override { _pAnswerCB.reset(); }
    // Measures the current step again.
    void reset() override;

    void onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events) override;
    void onChangeProbe() override {}

private:
    bool measuring() const { return _eStep == FirstDetection || _eStep == SecondDetection; }
    void restartItemLog();

    boost::shared_ptr<oisa::RFExtendToUCB> _pAnswerCB;
    boost::shared_ptr<RBCoordSystem> _pTargetCS;
    int _nState = 0;
    RFExtentPart _eStep = FirstDetection;
    MatrixTH _mFirstRfTransform;
    MatrixTH _mSecondRfTransform;
    boost::shared_ptr<RFDetectorSP> _pProcessor;
};

}  // namespace oapm
