/*
 * Edits the two acquisition counts and the RMS threshold of the reference-frame detection. The
 * constructor prepares the three copies and the item lists, and OnInitDialog puts in the captions
 * once the controls exist. After that, each handled notification goes through OnCommand to a
 * handler that changes the user copy and ends in Update. Handlers return at once while _bUpdating
 * is set, so the page's own writes are not taken for typing.
 */
#include "tools/prefpages/RfDetectSettPage.h"

#include <cstdlib>

#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/PageControls.h"

using namespace prefpages;

const CRuntimeClass classCRfDetectSettPage{"CRfDetectSettPage", &classCPropertyPage, nullptr};

namespace {

// Both ends are accepted: 0 and 1 pass, 1.01 is refused.
constexpr RealLimits kRfRealLimits{0.0, 1.0};

afx::DialogTemplate rfDetectPageTemplate()
{
    using namespace win;
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_CENTER;
    // Without ES_NUMBER, so that a decimal point can be typed into the RMS box; the two counts add
    // that style.
    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 220};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {"STATIC", IDC_RF_ACQ_LABEL, RECT{7, 37, 7 + 210, 37 + 8}, label, "Acquisition #"},
        {"EDIT", IDC_RF_ACQ, RECT{225, 34, 225 + 69, 34 + 14}, edit | ES_NUMBER, ""},
        {"STATIC", IDC_RF_RESIGN_LABEL, RECT{7, 83, 7 + 212, 83 + 8}, label, "Resign Acquisition #"},
        {"EDIT", IDC_RF_RESIGN, RECT{225, 80, 225 + 69, 80 + 14}, edit | ES_NUMBER, ""},
        {"STATIC", IDC_RF_RMS_LABEL, RECT{7, 129, 7 + 214, 129 + 8}, label, "RMS Detection Threshold"},
        {"EDIT", IDC_RF_RMS, RECT{225, 126, 225 + 69, 126 + 14}, edit, ""},
    };
    return t;
}

const bool g_rfDetectPageTemplate = addDialogTemplate(IDD_RFDETECT_SETT_PAGE, rfDetectPageTemplate());

}  // namespace

CRfDetectSettPage::CRfDetectSettPage()
{
    Construct(IDD_RFDETECT_SETT_PAGE);
    defineIds();
    // Three separate objects of one class: Status compares them with each other, and the casts in
    // userData and appliedData rely on their type.
    _pDiskSett = std::make_shared<RFDetectorSettings>();
    _pAppliedSett = std::make_shared<RFDetectorSettings>();
    _pModifiedSett = std::make_shared<RFDetectorSettings>();
    _bUpdating = false;
}

CRfDetectSettPage::~CRfDetectSettPage() = default;

unsigned int CRfDetectSettPage::GetId() const { return IDD_RFDETECT_SETT_PAGE; }

void CRfDetectSettPage::defineIds()
{
    // Position links the lists: caption i, value i and bit i of a mask belong together, and the
    // text ids in OnInitDialog follow the same order. A new item needs the same place in each.
    _vLabelIds = {IDC_RF_ACQ_LABEL, IDC_RF_RESIGN_LABEL, IDC_RF_RMS_LABEL};
    _vDataIds = {IDC_RF_ACQ, IDC_RF_RESIGN, IDC_RF_RMS};
    // 7 is binary 111, all three items.
    _nRights = {0, 0, 7, 7, 7};
}

RFDetectorSettings* CRfDetectSettPage::userData() const
{
    return static_cast<RFDetectorSettings*>(_pModifiedSett.get());
}

RFDetectorSettings* CRfDetectSettPage::appliedData() const
{
    return static_cast<RFDetectorSettings*>(_pAppliedSett.get());
}

BOOL CRfDetectSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({79, 69, 78});
    return TRUE;
}

void CRfDetectSettPage::Update()
{
    _bUpdating = true;
    const RFDetectorSettings& user = *userData();
    showNumber(IDC_RF_ACQ, static_cast<int>(user._acqCount));
    showNumber(IDC_RF_RESIGN, static_cast<int>(user._acqCountToResign));
    showReal(*this, IDC_RF_RMS, user._csRmsThreshold, _bCopiesReplaced);
    endUpdate();
}

BOOL CRfDetectSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_CHANGE && id == IDC_RF_ACQ) OnEnChangeAcqCount();
    else if (code == EN_CHANGE && id == IDC_RF_RESIGN) OnEnChangeResignAcqCount();
    else if (code == EN_CHANGE && id == IDC_RF_RMS) OnEnChangeRms();
    else if (code == EN_KILLFOCUS && id == IDC_RF_RMS) OnEnKillfocusRms();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

void CRfDetectSettPage::OnEnChangeAcqCount()
{
    if (_bUpdating) return;
    userData()->_acqCount = static_cast<std::uint32_t>(std::atoi(controlText(IDC_RF_ACQ).c_str()));
    Update();
}

void CRfDetectSettPage::OnEnChangeResignAcqCount()
{
    if (_bUpdating) return;
    userData()->_acqCountToResign = static_cast<std::uint32_t>(std::atoi(controlText(IDC_RF_RESIGN).c_str()));
    Update();
}

void CRfDetectSettPage::OnEnChangeRms()
{
    if (_bUpdating) return;
    // A half-typed text such as "0." is not parsed; the field waits at 0 for the kill-focus check.
    userData()->_csRmsThreshold = 0.0;
    Update();
}

void CRfDetectSettPage::OnEnKillfocusRms()
{
    if (_bUpdating) return;
    // With 0.2 applied, a typed "0,3" does not parse: the field returns to 0.2 and the focus to
    // the box.
    checkRealBox(*this, IDC_RF_RMS, kRfRealLimits, userData()->_csRmsThreshold, appliedData()->_csRmsThreshold);
}
