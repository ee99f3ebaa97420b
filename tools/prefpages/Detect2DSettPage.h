#pragma once

#include "settings/Detector2DSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classCDetect2DSettPage;

// The page of the 2D target detector: binarisation threshold, blob areas,
// aspect and black-and-white ratios, label encoding, largest number of
// blobs, sub-pixel detection and its model, pairing threshold, residual
// correction. The real values are read when the operator leaves their box.
class CDetect2DSettPage : public CSettPage {
public:
    CDetect2DSettPage();
    ~CDetect2DSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCDetect2DSettPage; }

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnEnChangeBin();
    void OnEnChangeBlobMax();
    void OnEnChangeBlobMin();
    void OnEnChangeAspectRatio();
    void OnEnChangeBwRatio();
    void OnEnChangeBlobCount();
    void OnEnChangePairingThres();
    void OnCbnSelchangeBinlabelEnc();
    void OnCbnSelchangeGaussModel();
    void OnBnClickedLabsubpixel();
    void OnBnClickedWarpMesh();
    void OnEnKillfocusBin();
    void OnEnKillfocusAspectRatio();
    void OnEnKillfocusBwRatio();
    void OnEnKillfocusPairingThres();
    void OnEnKillfocusBlobCount();

    Detector2DSettings* userData() const;
    Detector2DSettings* appliedData() const;

    CComboBox _cbLabelEncoding;
    CComboBox _cbGaussModel;
};
