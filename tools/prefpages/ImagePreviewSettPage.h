#pragma once

#include "settings/ImagePreviewSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classImagePreviewSettPage;

// The page of the image preview: the mean grey level and the grey-level
// tolerance under which two reflectors are confused, digits only. Only
// level 4 sees them.
class ImagePreviewSettPage : public CSettPage {
public:
    ImagePreviewSettPage();
    ~ImagePreviewSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classImagePreviewSettPage; }

    void OnEnChangeImagepreviewpageDataGreylevelmean();
    void OnEnChangeImagepreviewpageDataGreytolerance();

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    ImagePreviewSettings* userData() const;
    ImagePreviewSettings* appliedData() const;

    CEdit _edGreyLevelMean;
    CEdit _edGreyTolerance;

private:
    void takeNumber(unsigned id, std::int32_t& field);
};
