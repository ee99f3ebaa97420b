#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/StatusToUCB.h"

class CMainWindow;
class CWndProbeDetection;

// The receiver of the status service's events: each value goes to the
// controller's status model, then to the main window's lines, the probe
// detection window and the two database dialogs. Keeps nothing but the two
// windows.
class OspStatusToUCB : public oisa::StatusToUCB {
public:
    OspStatusToUCB();
    ~OspStatusToUCB() override;

    void setWindows(const boost::shared_ptr<CMainWindow>& mainWindow,
                    const boost::shared_ptr<CWndProbeDetection>& detectionWindow);

    void onProbeStatus(StatusData::ProbeStatus status) override;
    void onProbeDetectStatus(StatusData::ProbeDetectStatus status) override;
    void onSensorStatus(StatusData::SensorStatus status) override;
    void onTipStatus(StatusData::TipStatus status) override;
    void onCSStatus(StatusData::CSStatus status, unsigned short count) override;
    void onWarming(int minutes) override;
    void onLowBattery(unsigned long id, unsigned short level) override;

private:
    // The tip database dialog's state and the rigid-body dialog's refresh.
    static void refreshDialogs();
    static void refreshRigidBodyDialog();

    boost::shared_ptr<CMainWindow> _pMainWindow;
    boost::shared_ptr<CWndProbeDetection> _pDetectionWindow;
};
