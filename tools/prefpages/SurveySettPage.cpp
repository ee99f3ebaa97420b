#include "tools/prefpages/SurveySettPage.h"

#include <cstdlib>

#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/TypedBoxes.h"

using namespace prefpages;

const CRuntimeClass classSurveySettPage{"SurveySettPage", &classCPropertyPage, nullptr};

namespace {

afx::DialogTemplate surveyPageTemplate()
{
    using namespace win;
    const auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_CENTER;
    const DWORD number = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER;
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 220};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {"STATIC", IDC_SESS_MAX_LABEL, at(7, 52, 144, 8), label, "Max Session Count"},
        {"EDIT", IDC_SESS_MAX, at(163, 49, 60, 14), number, ""},
        {"STATIC", IDC_SESS_DAYS_LABEL, at(7, 84, 144, 8), label, "Session days"},
        {"EDIT", IDC_SESS_DAYS, at(163, 81, 60, 14), number, ""},
        {"STATIC", IDC_SESS_TIME_LABEL, at(7, 116, 144, 8), label, "Time Between Sessions"},
        {"EDIT", IDC_SESS_TIME, at(163, 113, 60, 14), number, ""},
        // Shown by the rights.
        {"BUTTON", IDC_SESS_DIAGMODE, at(7, 146, 194, 8), WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT,
         "Diagnostic Mode"},
    };
    return t;
}

const bool g_surveyPageTemplate = addDialogTemplate(IDD_SURVEY_SETT_PAGE, surveyPageTemplate());

}  // namespace

SurveySettPage::SurveySettPage()
{
    Construct(IDD_SURVEY_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<SurveySettings>();
    _pAppliedSett = std::make_shared<SurveySettings>();
    _pModifiedSett = std::make_shared<SurveySettings>();
    _bUpdating = false;
}

SurveySettPage::~SurveySettPage() = default;

unsigned int SurveySettPage::GetId() const { return IDD_SURVEY_SETT_PAGE; }

void SurveySettPage::defineIds()
{
    _vLabelIds = {IDC_SESS_MAX_LABEL, IDC_SESS_DAYS_LABEL, IDC_SESS_TIME_LABEL, IDC_SESS_DIAGMODE};
    _vDataIds = {IDC_SESS_MAX, IDC_SESS_DAYS, IDC_SESS_TIME, IDC_SESS_DIAGMODE};
    _nRights = {0, 15, 15, 15, 15};
}

SurveySettings* SurveySettPage::userData() const { return static_cast<SurveySettings*>(_pModifiedSett.get()); }
SurveySettings* SurveySettPage::appliedData() const { return static_cast<SurveySettings*>(_pAppliedSett.get()); }

BOOL SurveySettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({88, 89, 90, 91});
    return TRUE;
}

void SurveySettPage::Update()
{
    _bUpdating = true;
    const SurveySettings& user = *userData();
    showNumber(IDC_SESS_MAX, user._maxSessionCount);
    showNumber(IDC_SESS_DAYS, user._daysLimitToKeepSessions);
    showNumber(IDC_SESS_TIME, user._minutesTimeLimitBetweenSessions);
    showCheck(IDC_SESS_DIAGMODE, user._bDiagnosticMode);
    endUpdate();
}

BOOL SurveySettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_CHANGE && id == IDC_SESS_MAX) OnEnChangeSessMax();
    else if (code == EN_CHANGE && id == IDC_SESS_DAYS) OnEnChangeSessDays();
    else if (code == EN_CHANGE && id == IDC_SESS_TIME) OnEnChangeSessTime();
    else if (code == BN_CLICKED && id == IDC_SESS_DIAGMODE) OnBnClickedDiagMode();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

void SurveySettPage::takeNumber(unsigned id, std::uint32_t& field)
{
    if (_bUpdating) return;
    field = static_cast<std::uint32_t>(std::atoi(controlText(id).c_str()));
    updateAfterTyping(*this, id);
}

void SurveySettPage::OnEnChangeSessMax() { takeNumber(IDC_SESS_MAX, userData()->_maxSessionCount); }
void SurveySettPage::OnEnChangeSessDays() { takeNumber(IDC_SESS_DAYS, userData()->_daysLimitToKeepSessions); }
void SurveySettPage::OnEnChangeSessTime() { takeNumber(IDC_SESS_TIME, userData()->_minutesTimeLimitBetweenSessions); }

void SurveySettPage::OnBnClickedDiagMode()
{
    if (_bUpdating) return;
    userData()->_bDiagnosticMode = IsDlgButtonChecked(IDC_SESS_DIAGMODE) != 0;
    Update();
}
