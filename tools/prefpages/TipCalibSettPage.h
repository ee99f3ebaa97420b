#pragma once

#include "settings/TipCalibSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classTipCalibSettPage;

// The page of the stylus tip calibrations: the detection counts of the
// position and direction calibrations, the tries, and the RMS and standard
// deviation thresholds (0 to 10, parsed when their box loses the focus).
// Levels 0 and 1 see nothing.
class TipCalibSettPage : public CSettPage {
public:
    TipCalibSettPage();
    ~TipCalibSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classTipCalibSettPage; }

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnEnChangePosAcqCount();
    void OnEnChangeDirAcqCount();
    void OnEnChangeResignCount();
    void OnEnChangeRms();
    void OnEnChangeStdev();
    void OnEnKillfocusRms();
    void OnEnKillfocusStdev();
    void OnEnKillfocusPosAcqCount() {}
    void OnEnKillfocusDirAcqCount() {}
    void OnEnKillfocusResignCount() {}

    TipCalibSettings* userData() const;
    TipCalibSettings* appliedData() const;

private:
    void takeCount(unsigned id, std::uint16_t& field);
    void holdReal(double& field);
};
