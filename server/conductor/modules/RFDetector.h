#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>

#include "comm/doortalk/UtoRFDetectorCB.h"
#include "frame/Action.h"

class DetectionSteps;
class OACtrl;
class OmbrelDetection;
class RBCoordSystem;
class RFDetectorSP;
class RFDetectorSettings;
class VolumeChecker;
namespace oisa {
class RFDetectorToUCB;
}

namespace oapm {

// The reference-frame detection action: averages the frame's pose over a run
// of image pairs and gives it to the reference coordinate system. The user
// side (or the probe's first and third buttons) retries a cancelled run or
// aborts, which makes the sensor frame the reference. Server main thread only.
class RFDetector : public Action, public oisa::UtoRFDetectorCB {
public:
    RFDetector(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
               VolumeChecker& volumeChecker, boost::shared_ptr<oisa::RFDetectorToUCB> pAnswerCB,
               OACtrl& ctrl, const RFDetectorSettings& settings);
    // The same, reaching the detection through `steps`.
    RFDetector(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
               VolumeChecker& volumeChecker, boost::shared_ptr<oisa::RFDetectorToUCB> pAnswerCB,
               OACtrl& ctrl, const RFDetectorSettings& settings,
               std::shared_ptr<DetectionSteps> steps);
    ~RFDetector() override;

    void init(const RFDetectorSettings& settings);
    // The pointer must not be empty; the body must have an id. Then resets.
    void setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs);
    bool rfDetected() const;
    // Raises "rfDetected()" when the frame is not detected.
    bool rfReliable() const;
    int state() const { return _nState; }

    void onAbort() override;
    void onRetry() override;

    void onSensorFailed() override;
    void onVideoFailed() override { onSensorFailed(); }
    void onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                  const ImageSample& image1) override;
    bool canBeDestroyed() const override { return true; }
    void clearCB(bool) override { _pAnswerCB.reset(); }
    void reset() override;

    void onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events) override;
    void onChangeProbe() override {}

private:
    void start(const RFDetectorSettings& settings);
    void stop();

    boost::shared_ptr<oisa::RFDetectorToUCB> _pAnswerCB;
    int _nState = 0;
    OACtrl& _rCtrl;
    boost::shared_ptr<RBCoordSystem> _pTargetCS;
    boost::shared_ptr<RFDetectorSP> _pProcessor;
};

// True when the devices allow a new measurement: sensor connected, video
// ready, not in stand-by.
bool devicesReady(const boost::shared_ptr<GearHub>& hub);

}  // namespace oapm
