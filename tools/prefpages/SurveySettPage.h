#pragma once

#include "settings/SurveySettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classSurveySettPage;

// The page of the server's session logs: the most sessions kept, the days a
// session is kept, the minutes between two sessions (digits only) and the
// diagnostic mode. Level 0 sees nothing, the others everything.
class SurveySettPage : public CSettPage {
public:
    SurveySettPage();
    ~SurveySettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classSurveySettPage; }

    void OnEnChangeSessMax();
    void OnEnChangeSessDays();
    void OnEnChangeSessTime();
    void OnBnClickedDiagMode();

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    SurveySettings* userData() const;
    SurveySettings* appliedData() const;

private:
    void takeNumber(unsigned id, std::uint32_t& field);
};
