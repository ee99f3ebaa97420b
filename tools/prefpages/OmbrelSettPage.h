#pragma once

#include "settings/OisSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classOmbrelSettPage;

// The page of the connection settings: language, whether the operator's
// program starts the server, the server's TCP port and address, the sensor's
// logical id and serial port. Levels 0 and 1 see the language only.
class OmbrelSettPage : public CSettPage {
public:
    OmbrelSettPage();
    ~OmbrelSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classOmbrelSettPage; }

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnCbnSelchangeOisLang();
    void OnBnClickedOisLaunchserver();
    void OnEnChangeOisCommport();
    void OnEnChangeOisTcpipadd();
    void OnEnChangeOisLogid();
    void OnEnChangeOisSerial();
    void OnEnKillfocusOisTcpipadd();

    OisSettings* userData() const;
    OisSettings* appliedData() const;

    CComboBox _cbLanguage;
};
