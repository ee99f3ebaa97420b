#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/TipDirCalibToUCB.h"
#include "ui/app/ServerLoss.h"

class CalibTipAxisWnd;

// The receiver of the tip-axis calibration's events: owns the calibration
// window (shown at once) and forwards the shots and results to it.
class OspTipDirCalibToUCB : public oisa::TipDirCalibToUCB, public ServerLossListener {
public:
    // OmbrelServerPanelError when the window cannot be created.
    OspTipDirCalibToUCB();
    ~OspTipDirCalibToUCB() override;
    void onStart() override;
    void onShotState(int shots, int required) override;
    void onDone(bool ok) override;
    void onFailed() override;
    void onSaved(bool ok) override;
    void onServerLost() override;

    const boost::shared_ptr<CalibTipAxisWnd>& window() const { return _pWnd; }

private:
    boost::shared_ptr<CalibTipAxisWnd> _pWnd;
};
