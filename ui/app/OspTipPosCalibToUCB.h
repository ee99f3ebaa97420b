#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/TipPosCalibToUCB.h"
#include "ui/app/ServerLoss.h"

class CalibTipWnd;

// The receiver of the tip-position calibration's events: owns the
// calibration window (created hidden) and turns each event into its display.
class OspTipPosCalibToUCB : public oisa::TipPosCalibToUCB, public ServerLossListener {
public:
    // OmbrelServerPanelError when the window cannot be created.
    OspTipPosCalibToUCB();
    ~OspTipPosCalibToUCB() override;
    void onStart(bool guided) override;
    void onError(ActionError error) override;
    void onProgress(int percent, bool accepted, bool second, const Euler& first, const Euler& other) override;
    void onSuspended(bool suspended) override;
    void onCompute() override;
    void onDone(bool ok, double value) override;
    void onFailed() override;
    void onSaved(bool ok) override;
    void onResetDone(bool suspended) override;
    void onServerLost() override;

    const boost::shared_ptr<CalibTipWnd>& window() const { return _pWnd; }

private:
    boost::shared_ptr<CalibTipWnd> _pWnd;
};
