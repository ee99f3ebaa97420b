#pragma once

#include "settings/FonctionalitySettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classFonctionalitySettPage;

// The page of the optional functions, each a yes/no list. The lists of the
// targets tracking, the part alignment and the automatic measuring only show
// their value; the light-mode list is locked while the disk copy has the
// light mode on. Only level 4 sees the page, and never the target positions.
class FonctionalitySettPage : public CSettPage {
public:
    FonctionalitySettPage();
    ~FonctionalitySettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classFonctionalitySettPage; }

    void OnCbnSelchangeDataRbTargetPosition();
    void OnCbnSelchangeDataTargetTracking();
    void OnCbnSelchangeDataPartAlignement();
    void OnCbnSelchangeDataLite();
    void OnCbnSelchangeDataOmbrelControl();

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    FonctionalitySettings* userData() const;
    FonctionalitySettings* appliedData() const;

    CComboBox _cbRbTargetPosition;
    CComboBox _cbTargetTracking;
    CComboBox _cbPartAlignement;
    CComboBox _cbLite;
    CComboBox _cbOmbrelControl;
};
