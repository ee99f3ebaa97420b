#pragma once

#include <cstdint>
#include <string>

#include "settings/ProbeDetectorSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classCProbeSettPage;

// The page of the probe detection: the RMS threshold (0 to 1), the mask of
// the mandatory targets as binary digits lowest bit first, the one-shot
// acquisition counts, the fixed target angle, the view angle threshold and
// the laser's logical id.
class CProbeSettPage : public CSettPage {
public:
    CProbeSettPage();
    ~CProbeSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCProbeSettPage; }

    // "011" for 6: one digit per bit, lowest first, up to the highest set bit.
    static std::string maskText(std::uint32_t mask);

    void OnEnChangeProbeRms();
    void OnEnKillfocusProbeRms();
    void OnEnChangeProbeMask();
    void OnEnChangeOneshotCount();
    void OnEnChangeResignCount();
    void OnEnChangeTargetAngle();
    void OnEnChangeViewAngle();
    void OnCbnSelchangeLaserid();

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    ProbeDetectorSettings* userData() const;
    ProbeDetectorSettings* appliedData() const;

    CComboBox _cbLaserId;
};
