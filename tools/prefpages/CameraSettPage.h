#pragma once

#include <string>

#include "settings/CameraProcessingSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classCameraSettPage;

// The page of the camera processing settings: the compensations, the
// temperature readings, the adaptive shutter with its mean grey level, the
// shutter time base and the default exposure time with its maximum.
class CameraSettPage : public CSettPage {
public:
    CameraSettPage();
    ~CameraSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCameraSettPage; }

    // The range message of the shutter time base: `format` filled with the
    // two limits when it holds exactly two unsigned conversions and no
    // other, else `format` as it is.
    static std::string rangeMessage(const std::string& format, unsigned low, unsigned high);

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnEnChangeSlideTemp();
    void OnEnChangeDelayBurst();
    void OnEnChangePeriodAnalysis();
    void OnEnChangePeriodWorking();
    void OnEnChangeMeanGrey();
    void OnEnChangeDefaultExposure();
    void OnEnChangeMaxExposure();
    void OnEnChangeSTB();
    void OnEnKillSlideTemp();
    void OnEnKillMeanGrey();
    void OnEnKillDefaultExposure();
    void OnEnKillMaxExposure();
    void OnEnKillSTB();
    void OnBnClickedRevert();
    void OnBnClickedCompTemp();
    void OnBnClickedCompEcc();
    void OnBnClickedCompRetro();
    void OnBnClickedCompMask();
    void OnBnClickedAdaptShutter();

    CameraProcessingSettings* userData() const;
    CameraProcessingSettings* appliedData() const;
};
