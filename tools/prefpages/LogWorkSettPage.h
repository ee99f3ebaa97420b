#pragma once

#include "settings/LogWorkSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classLogWorkSettPage;

// The page of the work logs: for the stereo calibration, the tip
// calibration and the 3D detection, where their data and their status go
// (none, file, console, both), and the level of the detection status.
// Levels 2 and 3 see the status rows only; Enter acts as Tab.
class LogWorkSettPage : public CSettPage {
public:
    LogWorkSettPage();
    ~LogWorkSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classLogWorkSettPage; }
    BOOL PreTranslateMessage(MSG* msg) override;

    void OnCbnSelchangeDataSbc();
    void OnCbnSelchangeDataTipc();
    void OnCbnSelchangeData3d();
    void OnCbnSelchangeStatSbc();
    void OnCbnSelchangeStatTipc();
    void OnCbnSelchangeStat3d();
    void OnCbnSelchangeStat3dLevel();

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    LogWorkSettings* userData() const;
    LogWorkSettings* appliedData() const;

    CComboBox _cbSbcData;
    CComboBox _cbTipcData;
    CComboBox _cb3dData;
    CComboBox _cbSbcStatus;
    CComboBox _cbTipcStatus;
    CComboBox _cb3dStatus;
    CComboBox _cb3dStatusLevel;

private:
    // The selected entry's item data into `field`, then Update.
    template <class Field>
    void takeChoice(const CComboBox& list, Field& field);
};
