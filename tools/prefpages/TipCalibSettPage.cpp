#include "tools/prefpages/TipCalibSettPage.h"

#include <cstdlib>

#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/PageControls.h"

using namespace prefpages;

const CRuntimeClass classTipCalibSettPage{"TipCalibSettPage", &classCPropertyPage, nullptr};

namespace {

constexpr RealLimits kTipRealLimits{0.0, 10.0};

afx::DialogTemplate tipCalibPageTemplate()
{
    using namespace win;
    const auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    // One row per item; the rows of items 1, 3 and 4 are shown by the rights.
    struct Row {
        int label, edit;
        int y;
        bool shown, digits;
        const char* caption;
    };
    const Row rows[] = {
        {int(IDC_TC_POS_ACQ_LABEL), int(IDC_TC_POS_ACQ), 34, true, true, "Position Acquisition #"},
        {int(IDC_TC_DIR_ACQ_LABEL), int(IDC_TC_DIR_ACQ), 60, false, true, "Direction Acquisition #"},
        {int(IDC_TC_RESIGN_LABEL), int(IDC_TC_RESIGN), 86, true, true, "Resign Acquisition #"},
        {int(IDC_TC_RMS_LABEL), int(IDC_TC_RMS), 112, false, false, "RMS Detection Threshold"},
        {int(IDC_TC_STDEV_LABEL), int(IDC_TC_STDEV), 138, false, false, "RMS Detection Threshold"},
    };
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 220};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    for (const Row& r : rows) {
        const DWORD visible = r.shown ? WS_VISIBLE : 0;
        t.items.push_back({"STATIC", r.label, at(7, r.y + 3, 165, 8), WS_CHILD | visible | SS_CENTER, r.caption});
        t.items.push_back({"EDIT", r.edit, at(180, r.y, 63, 14),
                           WS_CHILD | visible | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | (r.digits ? ES_NUMBER : 0),
                           ""});
    }
    return t;
}

const bool g_tipCalibPageTemplate = addDialogTemplate(IDD_TIPCALIB_SETT_PAGE, tipCalibPageTemplate());

}  // namespace

TipCalibSettPage::TipCalibSettPage()
{
    Construct(IDD_TIPCALIB_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<TipCalibSettings>();
    _pAppliedSett = std::make_shared<TipCalibSettings>();
    _pModifiedSett = std::make_shared<TipCalibSettings>();
    _bUpdating = false;
}

TipCalibSettPage::~TipCalibSettPage() = default;

unsigned int TipCalibSettPage::GetId() const { return IDD_TIPCALIB_SETT_PAGE; }

void TipCalibSettPage::defineIds()
{
    _vLabelIds = {IDC_TC_POS_ACQ_LABEL, IDC_TC_DIR_ACQ_LABEL, IDC_TC_RESIGN_LABEL, IDC_TC_RMS_LABEL,
                  IDC_TC_STDEV_LABEL};
    _vDataIds = {IDC_TC_POS_ACQ, IDC_TC_DIR_ACQ, IDC_TC_RESIGN, IDC_TC_RMS, IDC_TC_STDEV};
    _nRights = {0, 0, 31, 31, 31};
}

TipCalibSettings* TipCalibSettPage::userData() const { return static_cast<TipCalibSettings*>(_pModifiedSett.get()); }
TipCalibSettings* TipCalibSettPage::appliedData() const
{
    return static_cast<TipCalibSettings*>(_pAppliedSett.get());
}

BOOL TipCalibSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({98, 99, 69, 100, 101});
    return TRUE;
}

void TipCalibSettPage::Update()
{
    _bUpdating = true;
    const TipCalibSettings& user = *userData();
    showNumber(IDC_TC_POS_ACQ, user._posDetectionCount);
    showNumber(IDC_TC_RESIGN, user._maxTryCount);
    showNumber(IDC_TC_DIR_ACQ, user._dirDetectionCount);
    showReal(*this, IDC_TC_RMS, user._posRmsThreshold, _bCopiesReplaced);
    showReal(*this, IDC_TC_STDEV, user._posStDevThreshold, _bCopiesReplaced);
    endUpdate();
}

BOOL TipCalibSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_CHANGE && id == IDC_TC_POS_ACQ) OnEnChangePosAcqCount();
    else if (code == EN_CHANGE && id == IDC_TC_DIR_ACQ) OnEnChangeDirAcqCount();
    else if (code == EN_CHANGE && id == IDC_TC_RESIGN) OnEnChangeResignCount();
    else if (code == EN_CHANGE && id == IDC_TC_RMS) OnEnChangeRms();
    else if (code == EN_CHANGE && id == IDC_TC_STDEV) OnEnChangeStdev();
    else if (code == EN_KILLFOCUS && id == IDC_TC_RMS) OnEnKillfocusRms();
    else if (code == EN_KILLFOCUS && id == IDC_TC_STDEV) OnEnKillfocusStdev();
    else if (code == EN_KILLFOCUS && id == IDC_TC_POS_ACQ) OnEnKillfocusPosAcqCount();
    else if (code == EN_KILLFOCUS && id == IDC_TC_DIR_ACQ) OnEnKillfocusDirAcqCount();
    else if (code == EN_KILLFOCUS && id == IDC_TC_RESIGN) OnEnKillfocusResignCount();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

void TipCalibSettPage::takeCount(unsigned id, std::uint16_t& field)
{
    if (_bUpdating) return;
    field = static_cast<std::uint16_t>(std::atoi(controlText(id).c_str()));
    Update();
}

void TipCalibSettPage::holdReal(double& field)
{
    if (_bUpdating) return;
    field = 0.0;
    Update();
}

void TipCalibSettPage::OnEnChangePosAcqCount() { takeCount(IDC_TC_POS_ACQ, userData()->_posDetectionCount); }
void TipCalibSettPage::OnEnChangeDirAcqCount() { takeCount(IDC_TC_DIR_ACQ, userData()->_dirDetectionCount); }
void TipCalibSettPage::OnEnChangeResignCount() { takeCount(IDC_TC_RESIGN, userData()->_maxTryCount); }
void TipCalibSettPage::OnEnChangeRms() { holdReal(userData()->_posRmsThreshold); }
void TipCalibSettPage::OnEnChangeStdev() { holdReal(userData()->_posStDevThreshold); }

void TipCalibSettPage::OnEnKillfocusRms()
{
    if (_bUpdating) return;
    checkRealBox(*this, IDC_TC_RMS, kTipRealLimits, userData()->_posRmsThreshold, appliedData()->_posRmsThreshold);
}

void TipCalibSettPage::OnEnKillfocusStdev()
{
    if (_bUpdating) return;
    checkRealBox(*this, IDC_TC_STDEV, kTipRealLimits, userData()->_posStDevThreshold, appliedData()->_posStDevThreshold);
}
