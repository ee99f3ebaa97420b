#pragma once

#include "settings/RBEditSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classRBEditSettPage;

// The page of the rigid-body edition: the probe detection radius and the
// confusion threshold of the reflectors (not below 0, parsed when its box
// loses the focus). Levels 2 and 3 see the radius, level 4 both.
class RBEditSettPage : public CSettPage {
public:
    RBEditSettPage();
    ~RBEditSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classRBEditSettPage; }

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnEnChangeRbeditDist();
    void OnEnChangeRbeditConfusedtargetsthreshold();
    void OnEnKillfocusRbeditConfusedtargetsthreshold();

    RBEditSettings* userData() const;
    RBEditSettings* appliedData() const;
};
