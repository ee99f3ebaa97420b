#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "comm/doortalk/UtoTipDirCalibCB.h"
#include "frame/Action.h"

class OmbrelDetection;
class ProbeDetectorSettings;
class TipCalibSettings;
class TipDirCalibSP;
class VolumeChecker;

namespace oapm {

// The tip direction calibration (action 3): four shots of a bent tip on a
// plane give its direction, saved at once with the pending position of the
// tip position calibration. Server main thread only.
class TipDirCalib : public Action, public oisa::UtoTipDirCalibCB {
public:
    enum State { Acquiring = 0, Computing = 1, Computed = 2, Saved = 3, SaveFailed = 4, Ended = 5 };

    TipDirCalib(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                VolumeChecker& volumeChecker, boost::shared_ptr<RBProbe> pProbe,
                boost::shared_ptr<oisa::TipDirCalibToUCB> pAnswerCB,
                const ProbeDetectorSettings& detectorSettings, const TipCalibSettings& tipSettings);
    ~TipDirCalib() override;

    // Configures the processor and resets (the shots are lost).
    void init(const ProbeDetectorSettings& detectorSettings, const TipCalibSettings& tipSettings);

    void onSensorDataSaved() override;
    void onSensorDataError() override;
    void onProbeStreamOpened(bool ok) override;
    void onVideoReady() override;
    void onVideoFailed() override;
    void onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                  const ImageSample& image1) override;
    bool canBeDestroyed() const override;
    void clearCB(bool notify) override;
    void reset() override;

    void onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events) override;

    void onShot() override;
    void onCancelLastShot() override;
    void onAbort() override;
    void onReset() override;
    void onSave(bool) override;

    // For the tests.
    int state() const { return _state; }
    const TipDirCalibSP& processor() const { return *_pProcessor; }

private:
    void onError(int code);
    void history(const char* event) const;
    void sendShotState();

    boost::shared_ptr<TipDirCalibSP> _pProcessor;
    int _state = Acquiring;
    bool _sensorActive = false;
    boost::shared_ptr<oisa::TipDirCalibToUCB> _pAnswerCB;
};

}  // namespace oapm
