#pragma once

#include <boost/shared_ptr.hpp>
#include <functional>

#include "comm/doortalk/StereoCalibToUCB.h"
#include "ui/app/ServerLoss.h"

class CalibTxWnd;
class ResultPacer;
class FirstCalibTxWnd;

// The receiver of the stereo calibration's events: opens the window of the
// mode the server confirms (the free-volume window for mode 0, the guided
// one for the others), hands it the events and shows the service's errors.
// The main and detection windows hide while it runs; without a system tray
// the main window comes back when it ends.
class OspStereoCalibToUCB : public oisa::StereoCalibToUCB, public ServerLossListener {
public:
    OspStereoCalibToUCB();
    ~OspStereoCalibToUCB() override;

    void onStart() override;
    void onError(StereoCalibData::Error error) override;
    void onInfo(double value) override;
    void onModeSet(OAData::SensorCalibMode mode, const double first[3], const double second[3]) override;
    void onProgress(int percent, bool ok, std::vector<Vector>& first, std::vector<Vector>& second, bool all) override;
    void OnNewMeasure(bool detected, unsigned int calibPercent, unsigned int brickPercent, bool in1,
                      const Vector& brick1, double size1, bool in2, const Vector& brick2, double size2, Vector a,
                      Vector b, Vector c, Vector d, bool dazzled) override;
    void onSuspended(bool suspended) override;
    void onChangeBar(std::string bar, int step) override;
    void onCompute() override;
    void onDone(bool ok, double value, double second) override;
    void onFailed() override;
    void onSaved(bool ok) override;
    void onResetDone(bool suspended) override;
    void onEnd() override;
    void onServerLost() override;

    const boost::shared_ptr<FirstCalibTxWnd>& freeVolumeWindow() const { return _pFreeWnd; }
    const boost::shared_ptr<CalibTxWnd>& guidedWindow() const { return _pGuidedWnd; }

    // The pacer of the calibration window, or null before the mode event.
    ResultPacer* pacer() const;

private:
    // Runs a display step through the window's pacer (at once without one).
    void pace(std::function<void()> step, bool result);

    boost::shared_ptr<CalibTxWnd> _pGuidedWnd;
    boost::shared_ptr<FirstCalibTxWnd> _pFreeWnd;
};

// Brings a new receiver to the state of a calibration already under way:
// for a state of 0 or more onStart, then 0 onSuspended(false), 1 onCompute,
// 2 onDone(true, 0, 0), 4 onSaved(true), 5 onSaved(false), 6 onFailed,
// 7 onEnd; nothing for the others.
void replayStereoCalibState(oisa::StereoCalibToUCB& receiver, int state);
