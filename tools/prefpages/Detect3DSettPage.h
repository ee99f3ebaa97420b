#pragma once

#include "settings/Detector3DSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classCDetect3DSettPage;

// The page of the 3D detector: parallax and identification distance
// thresholds, the near and far clipping planes and whether the detection
// keeps between them. Enter moves to the next control as Tab does.
class CDetect3DSettPage : public CSettPage {
public:
    CDetect3DSettPage();
    ~CDetect3DSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCDetect3DSettPage; }
    BOOL PreTranslateMessage(MSG* msg) override;

    void OnEnChangeParalxthres();
    void OnEnKillfocusParalxthres();
    void OnEnChangeDistidthres();
    void OnEnKillfocusDistidthres();
    void OnEnChangeNearplane();
    void OnEnChangeFarplane();
    void OnBnClickedClipZ();

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    Detector3DSettings* userData() const;
    Detector3DSettings* appliedData() const;
};
