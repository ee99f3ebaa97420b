#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "comm/doortalk/UtoTipPosCalibCB.h"
#include "frame/Action.h"
#include "server/conductor/modules/ProbeOrientationTarget.h"

class OmbrelDetection;
class ProbeDetectorSettings;
class TipCalibSettings;
class TipPosCalibSP;
class VolumeChecker;

namespace oapm {

// The tip position calibration (action 2): a pivot of the current tip,
// optionally along a probe trajectory, saved into the tip database at once
// when valid; a bent tip's position is kept pending for the direction
// calibration (action 3). Server main thread only.
class TipPosCalib : public Action, public oisa::UtoTipPosCalibCB {
public:
    enum State { Acquiring = 0, Computing = 1, Computed = 2, Saved = 3, SaveFailed = 4, Ended = 5 };

    TipPosCalib(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                VolumeChecker& volumeChecker, boost::shared_ptr<RBProbe> pProbe,
                boost::shared_ptr<oisa::TipPosCalibToUCB> pAnswerCB,
                const ProbeDetectorSettings& detectorSettings, const TipCalibSettings& tipSettings,
                const std::string& trajectoryPath);
    ~TipPosCalib() override;

    // Configures the processor, loads the trajectory (none for a bent tip)
    // and resets.
    void init(const ProbeDetectorSettings& detectorSettings, const TipCalibSettings& tipSettings,
              const std::string& trajectoryPath);
    void suspend(bool suspend);

    void onSensorFailed() override;
    void onSensorDataSaved() override;
    void onProbeStreamOpened(bool ok) override;
    void onVideoReady() override;
    void onVideoFailed() override;
    void onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                  const ImageSample& image1) override;
    bool canBeDestroyed() const override;
    void clearCB(bool notify) override;
    void reset() override;

    void onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events) override;
    void onChangeProbe() override;

    void onSuspend() override;
    void onAbort() override;
    void onReset() override;
    void onSave(bool) override;

    // For the tests.
    int state() const { return _state; }
    bool usesTrajectory() const { return _useTrajectory; }
    const TipPosCalibSP& processor() const { return *_pProcessor; }

private:
    void onError(int code);
    void history(const char* event) const;
    std::string tipName() const;
    bool tipBent() const;
    void giveMonitorTipStatus(bool withDetection) const;

    boost::shared_ptr<TipPosCalibSP> _pProcessor;
    int _state = Acquiring;
    bool _sensorActive = false;
    bool _useTrajectory = false;
    ProbeOrientationTargetsColl _trajectory;
    boost::shared_ptr<oisa::TipPosCalibToUCB> _pAnswerCB;
};

}  // namespace oapm
