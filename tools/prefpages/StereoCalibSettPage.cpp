/*
 * Edits the stereo calibration settings: check boxes, counts, real thresholds and weights, and the
 * choice of a scale bar and a trajectory from lists that the owner supplies. A notification passes
 * through OnCommand to a handler, which changes the user copy and calls Update; Update writes the
 * controls, reselects the list entries and posts the state. The lists can arrive at any time after
 * the window exists, because each setter ends in Update, which looks up the user copy's choice
 * again. The scale bar list shows shortened names, so item data leads from an entry back to the
 * full name and its info text.
 */
#include "tools/prefpages/StereoCalibSettPage.h"

#include <cstdlib>

#include "support/lang/TxtData.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/PageControls.h"

using namespace prefpages;

const CRuntimeClass classStereoCalibSettPage{"StereoCalibSettPage", &classCPropertyPage, nullptr};

namespace {

// Shared by the two RMS thresholds and the two weights, both ends included.
constexpr RealLimits kStereoRealLimits{0.0, 1.0};
// Level 0 sees the scale bar; with the trajectory choice allowed also the
// trajectory (bit 12 stands for no item).
constexpr std::uint32_t kStereoLevel0 = 0x40;
// Bits 11 and 12; bit 11 is the trajectory, the last item of defineIds.
constexpr std::uint32_t kStereoLevel0Choice = 0x1800;

afx::DialogTemplate stereoCalibPageTemplate()
{
    using namespace win;
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_CENTER;
    // The captions and boxes of the real values are created without WS_VISIBLE and stay hidden
    // until SetRights shows them for a level whose mask has their bit.
    const DWORD hiddenLabel = WS_CHILD | SS_CENTER;
    const DWORD count = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER;
    const DWORD real = WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    const DWORD check = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT;
    // CBS_SORT orders the entries by text, so an entry's position says nothing about its place in
    // the vector it came from; setScaleBarList stores that place as item data.
    const DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT;
    // Turns a position and a size into the corners RECT needs: at(184, 20, 70, 14) gives 184, 20,
    // 254, 34.
    const auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 220};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {"BUTTON", IDC_SC_PROCESS_OC, at(7, 7, 210, 8), check, "Process Optical Centers"},
        {"STATIC", IDC_SC_XY_ACQ_LABEL, at(7, 23, 164, 8), label, "XY Acquisition #"},
        {"EDIT", IDC_SC_XY_ACQ, at(184, 20, 70, 14), count, ""},
        {"STATIC", IDC_SC_Z_ACQ_LABEL, at(7, 42, 164, 8), label, "Z Acquisition #"},
        {"EDIT", IDC_SC_Z_ACQ, at(184, 39, 70, 14), count, ""},
        {"STATIC", IDC_SC_RESIGN_ACQ_LABEL, at(7, 61, 164, 8), label, "Resign Acquisition #"},
        {"EDIT", IDC_SC_RESIGN_ACQ, at(184, 58, 70, 14), count, ""},
        {"STATIC", IDC_SC_SB_LABEL, at(7, 79, 107, 8), label, "XY ScaleBar Name"},
        {"COMBOBOX", IDC_SC_SB_LIST, at(118, 77, 70, 140), list, ""},
        {"STATIC", IDC_SC_SB_INFO_LABEL, at(191, 79, 37, 8), label, "calibrated"},
        // The chosen bar's text from the server: shown, not edited.
        {"EDIT", IDC_SC_SB_INFO, at(232, 76, 70, 14),
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, ""},
        {"STATIC", IDC_SC_TJ_LABEL, at(7, 98, 125, 8), label, "Choose trajectory"},
        {"COMBOBOX", IDC_SC_TJ_LIST, at(135, 96, 167, 140), list, ""},
        {"STATIC", IDC_SC_EPIPOLAR_WEIGHT_LABEL, at(7, 116, 184, 8), hiddenLabel, "Epipolar weight"},
        {"EDIT", IDC_SC_EPIPOLAR_WEIGHT, at(193, 113, 51, 14), real, ""},
        {"STATIC", IDC_SC_METRIC_WEIGHT_LABEL, at(7, 135, 184, 8), hiddenLabel, "Metric weight"},
        {"EDIT", IDC_SC_METRIC_WEIGHT, at(193, 132, 51, 14), real, ""},
        {"BUTTON", IDC_SC_ALLOW_FREE, at(7, 151, 210, 8), check, "Allow Free Traj"},
        {"BUTTON", IDC_SC_ALLOW_CHOICE, at(7, 164, 210, 8), check, "Allow Traj Choice"},
        {"STATIC", IDC_SC_EPIPOLAR_RMS_LABEL, at(7, 180, 184, 8), hiddenLabel, "Epipolar RMS Threshold"},
        {"EDIT", IDC_SC_EPIPOLAR_RMS, at(193, 177, 51, 14), real, ""},
        {"STATIC", IDC_SC_METRIC_RMS_LABEL, at(7, 199, 184, 8), hiddenLabel, "Metric MS Threshold"},
        {"EDIT", IDC_SC_METRIC_RMS, at(193, 196, 51, 14), real, ""},
    };
    return t;
}

// Registered during static initialisation, under the same id that GetId returns and DoCreate uses.
const bool g_stereoCalibPageTemplate = addDialogTemplate(IDD_STEREOCALIB_SETT_PAGE, stereoCalibPageTemplate());

}  // namespace

StereoCalibSettPage::StereoCalibSettPage()
{
    Construct(IDD_STEREOCALIB_SETT_PAGE);
    // Must run in this constructor: in the base constructor the virtual call would not yet reach
    // this class.
    defineIds();
    _pDiskSett = std::make_shared<StereoCalibSettings>();
    _pAppliedSett = std::make_shared<StereoCalibSettings>();
    _pModifiedSett = std::make_shared<StereoCalibSettings>();
    _bUpdating = false;
}

StereoCalibSettPage::~StereoCalibSettPage() = default;

unsigned int StereoCalibSettPage::GetId() const { return IDD_STEREOCALIB_SETT_PAGE; }

void StereoCalibSettPage::defineIds()
{
    // Both lists run in parallel, and the bit numbers of the masks are their positions. A check
    // box carries its own caption, so its id stands in both lists. The info box of the scale bar
    // and its label are in neither, so SetRights does not touch them.
    _vLabelIds = {IDC_SC_PROCESS_OC,         IDC_SC_XY_ACQ_LABEL,          IDC_SC_Z_ACQ_LABEL,
                  IDC_SC_RESIGN_ACQ_LABEL,   IDC_SC_EPIPOLAR_RMS_LABEL,    IDC_SC_METRIC_RMS_LABEL,
                  IDC_SC_SB_LABEL,           IDC_SC_EPIPOLAR_WEIGHT_LABEL, IDC_SC_METRIC_WEIGHT_LABEL,
                  IDC_SC_ALLOW_FREE,         IDC_SC_ALLOW_CHOICE,          IDC_SC_TJ_LABEL};
    _vDataIds = {IDC_SC_PROCESS_OC,   IDC_SC_XY_ACQ,          IDC_SC_Z_ACQ,          IDC_SC_RESIGN_ACQ,
                 IDC_SC_EPIPOLAR_RMS, IDC_SC_METRIC_RMS,      IDC_SC_SB_LIST,        IDC_SC_EPIPOLAR_WEIGHT,
                 IDC_SC_METRIC_WEIGHT, IDC_SC_ALLOW_FREE,     IDC_SC_ALLOW_CHOICE,   IDC_SC_TJ_LIST};
    // 0x40 is bit 6, the scale bar. 0xE40 adds bits 9 to 11: the two permissions and the
    // trajectory. 0xE7F is everything except bits 7 and 8, the weights, and 0xFFF is all twelve
    // items. Entry 0 is only a start value, since Update computes it again.
    _nRights = {kStereoLevel0, 0xE40, 0xE7F, 0xE7F, 0xFFF};
}

StereoCalibSettings* StereoCalibSettPage::userData() const
{
    return static_cast<StereoCalibSettings*>(_pModifiedSett.get());
}

StereoCalibSettings* StereoCalibSettPage::appliedData() const
{
    return static_cast<StereoCalibSettings*>(_pAppliedSett.get());
}

void StereoCalibSettPage::DoDataExchange(CDataExchange* dx)
{
    CSettPage::DoDataExchange(dx);
    // Binds the combo members to their windows, which the list setters and Update need before they
    // can work on them.
    DDX_Control(dx, IDC_SC_SB_LIST, _cbSbList);
    DDX_Control(dx, IDC_SC_TJ_LIST, _cbTjList);
}

BOOL StereoCalibSettPage::OnInitDialog()
{
    // The base call comes first, since it runs the data exchange that attaches the combos.
    CSettPage::OnInitDialog();
    // One text id per entry of _vLabelIds, in its order: 80 goes to the optical centers box, 122
    // to the trajectory label.
    setCaptions({80, 81, 82, 69, 83, 84, 85, 86, 87, 120, 121, 122});
    // This label is outside _vLabelIds, so setCaptions cannot reach it.
    SetDlgItemText(IDC_SC_SB_INFO_LABEL, TxtData::getInstance().getDomainText("PrefPages", 123).c_str());
    return TRUE;
}

std::string StereoCalibSettPage::extractNumber(std::string name) const
{
    // Keeps what precedes the first '-', or the whole name when there is none, then drops eight
    // characters: "ABCDEFGH12-7" gives "ABCDEFGH12" and then "12". A part shorter than eight is
    // returned whole; one of exactly eight gives an empty text.
    const std::string part = name.substr(0, name.find('-'));
    return part.size() < 8 ? part : part.substr(8);
}

void StereoCalibSettPage::setScaleBarList(std::vector<std::string>& names, std::vector<std::string>& infos)
{
    _cbSbList.ResetContent();
    for (std::size_t k = 0; k < names.size(); ++k) {
        const int entry = _cbSbList.AddString(extractNumber(names[k]).c_str());
        // k is the index into both `names` and `infos`, and it stays with the entry wherever the
        // sorting puts it.
        if (entry >= 0) _cbSbList.SetItemData(entry, static_cast<DWORD_PTR>(k));
    }
    _vSbNames = names;
    _vSbInfos = infos;
    // Comes last, because it reads _vSbInfos and restores the selection that ResetContent dropped.
    Update();
}

void StereoCalibSettPage::setTrajectoryList(std::vector<std::string>& trajectories)
{
    _cbTjList.ResetContent();
    // The entry's text is itself the value stored in the settings, so no item data is needed here.
    for (const std::string& trajectory : trajectories) _cbTjList.AddString(trajectory.c_str());
    Update();
}

void StereoCalibSettPage::Update()
{
    // Set before the first write, so that the notifications these writes raise change nothing in
    // the user copy.
    _bUpdating = true;
    const StereoCalibSettings& user = *userData();
    showCheck(IDC_SC_PROCESS_OC, user._estimateOpticalCenters);
    showNumber(IDC_SC_XY_ACQ, user._xySbDetectionCount);
    showNumber(IDC_SC_Z_ACQ, user._zSbDetectionCount);
    showNumber(IDC_SC_RESIGN_ACQ, user._maxTryCount);
    showReal(*this, IDC_SC_EPIPOLAR_RMS, user._epipolarRmsThreshold, _bCopiesReplaced);
    showReal(*this, IDC_SC_METRIC_RMS, user._metricRmsThreshold, _bCopiesReplaced);
    showReal(*this, IDC_SC_EPIPOLAR_WEIGHT, user._epipolarWeight, _bCopiesReplaced);
    showReal(*this, IDC_SC_METRIC_WEIGHT, user._metricWeight, _bCopiesReplaced);

    // The list holds shortened names, so the stored name is shortened the same way before the
    // search; -1 starts at the top. If nothing matches, the selection and the info text stay as
    // they are.
    const int bar = _cbSbList.FindStringExact(-1, extractNumber(user._sbName).c_str());
    if (bar >= 0) {
        _cbSbList.SetCurSel(bar);
        // The infos may be fewer than the names: a bar without its text
        // shows none.
        const DWORD_PTR k = _cbSbList.GetItemData(bar);
        showText(IDC_SC_SB_INFO, k < _vSbInfos.size() ? _vSbInfos[k] : std::string());
    }
    showCheck(IDC_SC_ALLOW_FREE, user._bAllowFreeCalib);
    showCheck(IDC_SC_ALLOW_CHOICE, user._bAllowTrajectoryChoice);
    // Follows the applied copy, not the user copy: ticking the box opens the trajectory to level 0
    // only once the edit is applied. The mask is then 0x40 | 0x1800 = 0x1840. This changes no
    // control by itself; the new mask counts from the next SetRights.
    _nRights[0] = kStereoLevel0 | (appliedData()->_bAllowTrajectoryChoice ? kStereoLevel0Choice : 0u);

    const int trajectory = _cbTjList.FindStringExact(-1, user._sTrajectoryFullPath.c_str());
    if (trajectory >= 0) _cbTjList.SetCurSel(trajectory);
    endUpdate();
}

BOOL StereoCalibSettPage::PreTranslateMessage(MSG* msg)
{
    // Must precede the base call, which then handles the key as Tab; leaving a real-valued box
    // this way triggers its kill-focus check.
    enterAsTab(msg);
    return CSettPage::PreTranslateMessage(msg);
}

BOOL StereoCalibSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // The notification code is in the high word and the control id in the low word. Both are
    // tested, since several controls share each code; whatever matches no pair goes to the base
    // class.
    if (code == BN_CLICKED && id == IDC_SC_PROCESS_OC) OnBnClickedProcessOc();
    else if (code == BN_CLICKED && id == IDC_SC_ALLOW_FREE) OnBnClickedAllowFree();
    else if (code == BN_CLICKED && id == IDC_SC_ALLOW_CHOICE) OnBnClickedAllowChoice();
    else if (code == EN_CHANGE && id == IDC_SC_XY_ACQ) OnEnChangeXyAcqCount();
    else if (code == EN_CHANGE && id == IDC_SC_Z_ACQ) OnEnChangeZAcqCount();
    else if (code == EN_CHANGE && id == IDC_SC_RESIGN_ACQ) OnEnChangeResignAcqCount();
    else if (code == EN_CHANGE && id == IDC_SC_EPIPOLAR_RMS) OnEnChangeEpipolarRms();
    else if (code == EN_CHANGE && id == IDC_SC_METRIC_RMS) OnEnChangeMetricRms();
    else if (code == EN_CHANGE && id == IDC_SC_EPIPOLAR_WEIGHT) OnEnChangeEpipolarWeight();
    else if (code == EN_CHANGE && id == IDC_SC_METRIC_WEIGHT) OnEnChangeMetricWeight();
    else if (code == EN_KILLFOCUS && id == IDC_SC_EPIPOLAR_RMS) OnEnKillfocusEpipolarRms();
    else if (code == EN_KILLFOCUS && id == IDC_SC_METRIC_RMS) OnEnKillfocusMetricRms();
    else if (code == EN_KILLFOCUS && id == IDC_SC_EPIPOLAR_WEIGHT) OnEnKillfocusEpipolarWeight();
    else if (code == EN_KILLFOCUS && id == IDC_SC_METRIC_WEIGHT) OnEnKillfocusMetricWeight();
    else if (code == EN_KILLFOCUS && id == IDC_SC_XY_ACQ) OnEnKillfocusXyAcqCount();
    else if (code == EN_KILLFOCUS && id == IDC_SC_Z_ACQ) OnEnKillfocusZAcqCount();
    else if (code == EN_KILLFOCUS && id == IDC_SC_RESIGN_ACQ) OnEnKillfocusResignAcqCount();
    else if (code == CBN_SELCHANGE && id == IDC_SC_SB_LIST) OnCbnSelchangeSbList();
    else if (code == CBN_SELCHANGE && id == IDC_SC_TJ_LIST) OnCbnSelchangeTjList();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

void StereoCalibSettPage::OnBnClickedProcessOc()
{
    if (_bUpdating) return;
    // BS_AUTOCHECKBOX has already toggled the box when BN_CLICKED arrives, so this reads the new
    // state.
    userData()->_estimateOpticalCenters = IsDlgButtonChecked(IDC_SC_PROCESS_OC) != 0;
    Update();
}

void StereoCalibSettPage::OnBnClickedAllowFree()
{
    if (_bUpdating) return;
    userData()->_bAllowFreeCalib = IsDlgButtonChecked(IDC_SC_ALLOW_FREE) != 0;
    Update();
}

void StereoCalibSettPage::OnBnClickedAllowChoice()
{
    if (_bUpdating) return;
    // Changes the user copy only; the level 0 mask waits for the applied copy.
    userData()->_bAllowTrajectoryChoice = IsDlgButtonChecked(IDC_SC_ALLOW_CHOICE) != 0;
    Update();
}

void StereoCalibSettPage::takeCount(unsigned id, std::uint16_t& field)
{
    if (_bUpdating) return;
    // An empty box counts as 0. The field has 16 bits, so 70000 is kept as 4464, and Update shows
    // the stored number.
    field = static_cast<std::uint16_t>(std::atoi(controlText(id).c_str()));
    Update();
}

void StereoCalibSettPage::OnEnChangeXyAcqCount() { takeCount(IDC_SC_XY_ACQ, userData()->_xySbDetectionCount); }
void StereoCalibSettPage::OnEnChangeZAcqCount() { takeCount(IDC_SC_Z_ACQ, userData()->_zSbDetectionCount); }
void StereoCalibSettPage::OnEnChangeResignAcqCount() { takeCount(IDC_SC_RESIGN_ACQ, userData()->_maxTryCount); }

void StereoCalibSettPage::holdReal(double& field)
{
    if (_bUpdating) return;
    // While "0.25" is being typed the field stays at 0, which showRealBox does not write. Storing
    // each partial value would rewrite the box in the "%f" form in the middle of typing.
    field = 0.0;
    Update();
}

void StereoCalibSettPage::OnEnChangeEpipolarRms() { holdReal(userData()->_epipolarRmsThreshold); }
void StereoCalibSettPage::OnEnChangeMetricRms() { holdReal(userData()->_metricRmsThreshold); }
void StereoCalibSettPage::OnEnChangeEpipolarWeight() { holdReal(userData()->_epipolarWeight); }
void StereoCalibSettPage::OnEnChangeMetricWeight() { holdReal(userData()->_metricWeight); }

void StereoCalibSettPage::checkReal(unsigned id, double StereoCalibSettings::*field)
{
    if (_bUpdating) return;
    checkRealBox(*this, id, kStereoRealLimits, userData()->*field, appliedData()->*field);
}

void StereoCalibSettPage::OnEnKillfocusEpipolarRms()
{
    checkReal(IDC_SC_EPIPOLAR_RMS, &StereoCalibSettings::_epipolarRmsThreshold);
}
void StereoCalibSettPage::OnEnKillfocusMetricRms()
{
    checkReal(IDC_SC_METRIC_RMS, &StereoCalibSettings::_metricRmsThreshold);
}
void StereoCalibSettPage::OnEnKillfocusEpipolarWeight()
{
    checkReal(IDC_SC_EPIPOLAR_WEIGHT, &StereoCalibSettings::_epipolarWeight);
}
void StereoCalibSettPage::OnEnKillfocusMetricWeight()
{
    checkReal(IDC_SC_METRIC_WEIGHT, &StereoCalibSettings::_metricWeight);
}

void StereoCalibSettPage::OnCbnSelchangeSbList()
{
    if (_bUpdating) return;
    const int selected = _cbSbList.GetCurSel();
    if (selected < 0) return;
    const DWORD_PTR k = _cbSbList.GetItemData(selected);
    // Also catches the -1 that a failed GetItemData returns, which is the largest value once
    // unsigned.
    if (k >= _vSbNames.size()) return;
    // Stores the full name, not the shortened text of the list; Update shortens it again to find
    // the entry and shows the matching info.
    userData()->_sbName = _vSbNames[k];
    Update();
}

void StereoCalibSettPage::OnCbnSelchangeTjList()
{
    if (_bUpdating) return;
    const int selected = _cbTjList.GetCurSel();
    if (selected < 0) return;
    CString text;
    _cbTjList.GetLBText(selected, text);
    // Stored exactly as listed, so that the search in Update finds the same entry again.
    userData()->_sTrajectoryFullPath = text.str();
    Update();
}
