#include "tools/prefpages/TargetsTrackingSettPage.h"

#include <cstdlib>

#include "tools/prefpages/ChoiceLists.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/TypedBoxes.h"
#include "tools/prefpages/PageControls.h"

using namespace prefpages;

const CRuntimeClass classTargetsTrackingSettPage{"TargetsTrackingSettPage", &classCPropertyPage,
                                                 &TargetsTrackingSettPage::CreateObject};

namespace {

afx::DialogTemplate targetsTrackingPageTemplate()
{
    using namespace win;
    const auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
    const DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 200};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {"STATIC", IDC_TT_TIMER_LABEL, at(14, 33, 86, 10), label, "Label Timer"},
        {"COMBOBOX", IDC_TT_TIMER, at(116, 33, 106, 80), list, ""},
        {"STATIC", IDC_TT_LOGALL_LABEL, at(14, 57, 93, 9), label, "Label Traingule all targets"},
        {"COMBOBOX", IDC_TT_LOGALL, at(116, 57, 106, 80), list, ""},
        {"STATIC", IDC_TT_TRIGEXT_LABEL, at(14, 80, 85, 9), label, "Label Trig externe"},
        {"COMBOBOX", IDC_TT_TRIGEXT, at(116, 80, 106, 80), list, ""},
        {"STATIC", IDC_TT_RADIUS_LABEL, at(14, 103, 85, 9), label, "Label Search Raduis"},
        {"EDIT", IDC_TT_RADIUS, at(116, 103, 106, 12), edit, ""},
        {"STATIC", IDC_TT_PRECISION_LABEL, at(14, 126, 85, 9), label, "Label Precision"},
        {"EDIT", IDC_TT_PRECISION, at(116, 126, 106, 12), edit, ""},
        {"STATIC", IDC_TT_TIMERTIME_LABEL, at(15, 146, 85, 9), label, "Label Precision"},
        {"EDIT", IDC_TT_TIMERTIME, at(117, 146, 106, 12), edit, ""},
    };
    return t;
}

const bool g_targetsTrackingPageTemplate =
    addDialogTemplate(IDD_TARGETSTRACKING_SETT_PAGE, targetsTrackingPageTemplate());

}  // namespace

TargetsTrackingSettPage::TargetsTrackingSettPage()
{
    Construct(IDD_TARGETSTRACKING_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<TargetsTrackingSettings>();
    _pAppliedSett = std::make_shared<TargetsTrackingSettings>();
    _pModifiedSett = std::make_shared<TargetsTrackingSettings>();
    _bUpdating = false;
}

TargetsTrackingSettPage::~TargetsTrackingSettPage() = default;

CWnd* TargetsTrackingSettPage::CreateObject() { return new TargetsTrackingSettPage; }

unsigned int TargetsTrackingSettPage::GetId() const { return IDD_TARGETSTRACKING_SETT_PAGE; }

void TargetsTrackingSettPage::defineIds()
{
    _vLabelIds = {IDC_TT_TIMER_LABEL,  IDC_TT_LOGALL_LABEL,    IDC_TT_TRIGEXT_LABEL,
                  IDC_TT_RADIUS_LABEL, IDC_TT_PRECISION_LABEL, IDC_TT_TIMERTIME_LABEL};
    _vDataIds = {IDC_TT_TIMER, IDC_TT_LOGALL, IDC_TT_TRIGEXT, IDC_TT_RADIUS, IDC_TT_PRECISION, IDC_TT_TIMERTIME};
    _nRights = {0, 0, 0, 0, 63};
}

TargetsTrackingSettings* TargetsTrackingSettPage::userData() const
{
    return static_cast<TargetsTrackingSettings*>(_pModifiedSett.get());
}

TargetsTrackingSettings* TargetsTrackingSettPage::appliedData() const
{
    return static_cast<TargetsTrackingSettings*>(_pAppliedSett.get());
}

void TargetsTrackingSettPage::DoDataExchange(CDataExchange* dx)
{
    CSettPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_TT_TIMER, _cbTimer);
    DDX_Control(dx, IDC_TT_LOGALL, _cbLogAllTargets);
    DDX_Control(dx, IDC_TT_TRIGEXT, _cbTrigExt);
}

BOOL TargetsTrackingSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    fillYesNoList(_cbTimer);
    fillYesNoList(_cbLogAllTargets);
    fillYesNoList(_cbTrigExt);
    setCaptions({92, 93, 94, 95, 96, 97});
    return TRUE;
}

void TargetsTrackingSettPage::Update()
{
    // Set as on every page: the rewritten boxes do not come back through
    // their change handlers, so a received radius keeps all its decimals.
    _bUpdating = true;
    const TargetsTrackingSettings& user = *userData();
    showYesNo(_cbTimer, user._bTimer);
    showYesNo(_cbLogAllTargets, user._bLogAllTargets);
    showYesNo(_cbTrigExt, user._bTrigExt);
    showText(IDC_TT_RADIUS, realText(user._dSearchRaduis));
    showNumber(IDC_TT_PRECISION, user._nPrecision);
    showNumber(IDC_TT_TIMERTIME, user._nTimer);
    endUpdate();
}

BOOL TargetsTrackingSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == CBN_SELCHANGE && id == IDC_TT_TIMER) OnCbnSelchangeDataTargetstrackingTimer();
    else if (code == CBN_SELCHANGE && id == IDC_TT_LOGALL) OnCbnSelchangeDataTargetstrackingLogAllTargets();
    else if (code == CBN_SELCHANGE && id == IDC_TT_TRIGEXT) OnCbnSelchangeDataTargetstrackingTrigext();
    else if (code == EN_CHANGE && id == IDC_TT_RADIUS) OnEnChangeDataTargetstrackingSearchraduis();
    else if (code == EN_CHANGE && id == IDC_TT_PRECISION) OnEnChangeDataTargetstrackingPrecision();
    else if (code == EN_CHANGE && id == IDC_TT_TIMERTIME) OnEnChangeDataTargetstrackingTimertime();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

void TargetsTrackingSettPage::OnCbnSelchangeDataTargetstrackingTimer()
{
    takeYesNo(*this, _bUpdating, _cbTimer, userData()->_bTimer);
}
void TargetsTrackingSettPage::OnCbnSelchangeDataTargetstrackingLogAllTargets()
{
    takeYesNo(*this, _bUpdating, _cbLogAllTargets, userData()->_bLogAllTargets);
}
void TargetsTrackingSettPage::OnCbnSelchangeDataTargetstrackingTrigext()
{
    takeYesNo(*this, _bUpdating, _cbTrigExt, userData()->_bTrigExt);
}

void TargetsTrackingSettPage::OnEnChangeDataTargetstrackingSearchraduis()
{
    if (_bUpdating) return;
    userData()->_dSearchRaduis = std::atof(controlText(IDC_TT_RADIUS).c_str());
    updateAfterTyping(*this, IDC_TT_RADIUS);
}

void TargetsTrackingSettPage::takeNumber(unsigned id, std::int32_t& field)
{
    if (_bUpdating) return;
    field = std::atoi(controlText(id).c_str());
    updateAfterTyping(*this, id);
}

void TargetsTrackingSettPage::OnEnChangeDataTargetstrackingPrecision()
{
    takeNumber(IDC_TT_PRECISION, userData()->_nPrecision);
}
void TargetsTrackingSettPage::OnEnChangeDataTargetstrackingTimertime()
{
    takeNumber(IDC_TT_TIMERTIME, userData()->_nTimer);
}
