#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/StereoCalibToUCB.h"

class FirstCalibTxWnd;

// The receiver of the stereo calibration's events: opens the window of the
// mode the server confirms, hands it the events and shows the service's
// errors. The guided window is not built yet: a guided mode is logged and
// the calibration aborted.
class OspStereoCalibToUCB : public oisa::StereoCalibToUCB {
public:
    OspStereoCalibToUCB();
    ~OspStereoCalibToUCB() override;

    void onStart() override;
    void onError(StereoCalibData::Error error) override;
    void onModeSet(OAData::SensorCalibMode mode, const double first[3], const double second[3]) override;
    void onProgress(int percent, bool ok, std::vector<Vector>& first, std::vector<Vector>& second, bool all) override;
    void onSuspended(bool suspended) override;
    void onChangeBar(std::string bar, int step) override;
    void onCompute() override;
    void onDone(bool ok, double value, double second) override;
    void onFailed() override;
    void onSaved(bool ok) override;
    void onResetDone(bool suspended) override;
    void onEnd() override;

    const boost::shared_ptr<FirstCalibTxWnd>& freeVolumeWindow() const { return _pFreeWnd; }

private:
    boost::shared_ptr<FirstCalibTxWnd> _pFreeWnd;
};

// Brings a new receiver to the state of a calibration already under way:
// for a state of 0 or more onStart, then 0 onSuspended(false), 1 onCompute,
// 2 onDone(true, 0, 0), 4 onSaved(true), 5 onSaved(false), 6 onFailed,
// 7 onEnd; nothing for the others.
void replayStereoCalibState(oisa::StereoCalibToUCB& receiver, int state);
