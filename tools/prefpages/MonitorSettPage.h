#pragma once

#include "settings/OmbrelMonitorSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classMonitorSettPage;

// The page of the system monitor: the largest age of a stereo calibration,
// the temperature analysis period and limits, the allowed deviation from the
// reference temperature, the image compression, measuring while warming and
// the two thresholds of the temperature gradient (above 0).
class MonitorSettPage : public CSettPage {
public:
    MonitorSettPage();
    ~MonitorSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classMonitorSettPage; }

    void OnEnChangeScMaxLife();
    void OnEnChangeAnalysisSec();
    void OnEnChangeTempMin();
    void OnEnChangeTempMax();
    void OnEnChangeTempRefDiff();
    void OnCbnSelchangeImCompMode();
    void OnBnClickedWarmMeasure();
    void OnEnChangeHighGradient();
    void OnEnChangeLowGradient();
    void OnEnKillfocusHighGradient();
    void OnEnKillfocusLowGradient();

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    OmbrelMonitorSettings* userData() const;
    OmbrelMonitorSettings* appliedData() const;

    CComboBox _cbCompression;
};
