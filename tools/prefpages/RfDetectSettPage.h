#pragma once

#include "settings/RFDetectorSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classCRfDetectSettPage;

// The page of the reference-frame detection: the acquisitions, the
// acquisitions before giving up and the RMS threshold (0 to 1, parsed when
// its box loses the focus). Levels 0 and 1 see nothing.
class CRfDetectSettPage : public CSettPage {
public:
    CRfDetectSettPage();
    ~CRfDetectSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCRfDetectSettPage; }

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnEnChangeAcqCount();
    void OnEnChangeResignAcqCount();
    void OnEnChangeRms();
    void OnEnKillfocusRms();

    RFDetectorSettings* userData() const;
    RFDetectorSettings* appliedData() const;
};
