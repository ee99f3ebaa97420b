/*
 * Shows and edits the probe detection settings. At load its dialog template is registered under
 * IDD_PROBE_SETT_PAGE, the id the constructor later asks for. Control messages enter at OnCommand,
 * which picks a handler; the handler puts the value into the modified copy of the settings, and
 * Update writes that copy back to the controls. Update raises _bUpdating first, because its own
 * writing sends change messages through the same path. The applied copy supplies the RMS threshold
 * to return to when a typed one is refused.
 */
#include "tools/prefpages/ProbeSettPage.h"

#include "tools/prefpages/PageControls.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"

using namespace prefpages;

const CRuntimeClass classCProbeSettPage{"CProbeSettPage", &classCPropertyPage, nullptr};

namespace {

// Rows from the top: RMS threshold, target mask, laser id, acquisition
// count, resign count, fixed target angle, view angle.
afx::DialogTemplate probePageTemplate()
{
    afx::DialogTemplate t = pageTemplate();
    // Rows are 19 units apart and each control starts 3 units above its label. The RMS box takes
    // free text because it needs a decimal point. The height of 100 for the laser list includes
    // its dropped part.
    t.items = {
        centredText(IDC_PRB_RMS_LABEL, 7, 10, 175, 8, "Probe RMS Threshold"),
        editBox(IDC_PRB_RMS, 183, 7, 73, 14, false),
        centredText(IDC_PRB_MASK_LABEL, 7, 29, 175, 8, "Target Mask"),
        editBox(IDC_PRB_MASK, 183, 26, 110, 14, true),
        centredText(IDC_PRB_LASER_ID_LABEL, 7, 48, 175, 8, "Probe View Angle"),
        dropDownList(IDC_PRB_LASER_ID, 183, 45, 73, 100, false),
        centredText(IDC_PRB_ONESHOT_COUNT_LABEL, 7, 67, 175, 8, "OneShot Acq Count"),
        editBox(IDC_PRB_ONESHOT_COUNT, 183, 64, 73, 14, true),
        centredText(IDC_PRB_RESIGN_COUNT_LABEL, 7, 86, 175, 8, "OneShot Resign Count"),
        editBox(IDC_PRB_RESIGN_COUNT, 183, 83, 73, 14, true),
        centredText(IDC_PRB_TARGET_ANGLE_LABEL, 7, 105, 175, 8, "Fixed Target Angle"),
        editBox(IDC_PRB_TARGET_ANGLE, 183, 102, 73, 14, true),
        centredText(IDC_PRB_VIEW_ANGLE_LABEL, 7, 124, 175, 8, "Probe View Angle"),
        editBox(IDC_PRB_VIEW_ANGLE, 183, 121, 73, 14, true),
    };
    return t;
}

// The variable exists for its initialiser, which registers the template at load, before a page can
// ask for it.
const bool g_probePageTemplate = addDialogTemplate(IDD_PROBE_SETT_PAGE, probePageTemplate());

constexpr DWORD_PTR kLaserIds = 8;

bool isUnitRange(double v) { return v >= 0.0 && v <= 1.0; }

}  // namespace

std::string CProbeSettPage::maskText(std::uint32_t mask)
{
    std::string text;
    // The lowest bit comes first and the text ends at the highest set bit: 6 (binary 110) gives
    // "011", and 0 gives an empty text.
    for (; mask != 0; mask >>= 1) text += (mask & 1u) ? '1' : '0';
    return text;
}

CProbeSettPage::CProbeSettPage()
{
    Construct(IDD_PROBE_SETT_PAGE);
    // A virtual call in a constructor reaches this class's own defineIds, not one of a class
    // derived from it.
    defineIds();
    // The three copies must be ProbeDetectorSettings: userData and appliedData cast the base
    // pointers without a check, so an object of another type put here would be misread.
    _pDiskSett = std::make_shared<ProbeDetectorSettings>();
    _pAppliedSett = std::make_shared<ProbeDetectorSettings>();
    _pModifiedSett = std::make_shared<ProbeDetectorSettings>();
    _bUpdating = false;
}

CProbeSettPage::~CProbeSettPage() = default;

unsigned int CProbeSettPage::GetId() const { return IDD_PROBE_SETT_PAGE; }

void CProbeSettPage::defineIds()
{
    _vLabelIds = {IDC_PRB_RMS_LABEL,          IDC_PRB_MASK_LABEL,         IDC_PRB_ONESHOT_COUNT_LABEL,
                  IDC_PRB_RESIGN_COUNT_LABEL, IDC_PRB_TARGET_ANGLE_LABEL, IDC_PRB_VIEW_ANGLE_LABEL,
                  IDC_PRB_LASER_ID_LABEL};
    _vDataIds = {IDC_PRB_RMS,          IDC_PRB_MASK,       IDC_PRB_ONESHOT_COUNT, IDC_PRB_RESIGN_COUNT,
                 IDC_PRB_TARGET_ANGLE, IDC_PRB_VIEW_ANGLE, IDC_PRB_LASER_ID};
    // One entry for each of the five user levels. As bit masks over the seven ids above, 63 covers
    // the first six and 127 adds the last, the laser id; a new id needs its place in both lists
    // and its bit here.
    _nRights = {0, 0, 63, 63, 127};
}

ProbeDetectorSettings* CProbeSettPage::userData() const
{
    return static_cast<ProbeDetectorSettings*>(_pModifiedSett.get());
}
ProbeDetectorSettings* CProbeSettPage::appliedData() const
{
    return static_cast<ProbeDetectorSettings*>(_pAppliedSett.get());
}

void CProbeSettPage::DoDataExchange(CDataExchange* dx)
{
    CSettPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_PRB_LASER_ID, _cbLaserId);
}

BOOL CProbeSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({70, 71, 72, 69, 73, 74, 75});
    // AddString returns the index at which the entry went in, and the id is tied to that entry as
    // item data, so later code need not rely on positions. The ids are 0 to 7.
    for (DWORD_PTR id = 0; id < kLaserIds; ++id)
        _cbLaserId.SetItemData(_cbLaserId.AddString(std::to_string(id).c_str()), id);
    _cbLaserId.SetCurSel(static_cast<int>(kLaserIds) - 1);
    return TRUE;
}

void CProbeSettPage::Update()
{
    // Writing a box sends EN_CHANGE back through OnCommand at once; the flag must be up before the
    // first write, so that the handlers which test it take this for the page's own writing.
    _bUpdating = true;
    const ProbeDetectorSettings& user = *userData();
    showReal(*this, IDC_PRB_RMS, user._probeRmsThreshold, _bCopiesReplaced);
    showText(IDC_PRB_MASK, maskText(user._mandatoryTargetMask));
    showNumber(IDC_PRB_ONESHOT_COUNT, static_cast<std::int32_t>(user._oneShotAcqCount));
    showNumber(IDC_PRB_RESIGN_COUNT, static_cast<std::int32_t>(user._oneShotAcqCountToResign));
    showNumber(IDC_PRB_TARGET_ANGLE, user._nTargetFixedAngle);
    showNumber(IDC_PRB_VIEW_ANGLE, user._nProbeViewAngleThreshold);
    // An id outside 0 to 7 matches no entry and leaves the list without a selection.
    selectByData(_cbLaserId, user._nLaserLogicalId);
    endUpdate();
}

BOOL CProbeSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Id and code are tested together, since the RMS box sends both its changes and its loss of
    // focus here.
    if (id == IDC_PRB_RMS && code == EN_CHANGE) OnEnChangeProbeRms();
    else if (id == IDC_PRB_RMS && code == EN_KILLFOCUS) OnEnKillfocusProbeRms();
    else if (id == IDC_PRB_MASK && code == EN_CHANGE) OnEnChangeProbeMask();
    else if (id == IDC_PRB_ONESHOT_COUNT && code == EN_CHANGE) OnEnChangeOneshotCount();
    else if (id == IDC_PRB_RESIGN_COUNT && code == EN_CHANGE) OnEnChangeResignCount();
    else if (id == IDC_PRB_TARGET_ANGLE && code == EN_CHANGE) OnEnChangeTargetAngle();
    else if (id == IDC_PRB_VIEW_ANGLE && code == EN_CHANGE) OnEnChangeViewAngle();
    else if (id == IDC_PRB_LASER_ID && code == CBN_SELCHANGE) OnCbnSelchangeLaserid();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

// 0.0 marks the value as still being typed: showReal then leaves the box alone, and the real
// number is read only when the box loses the focus.
void CProbeSettPage::OnEnChangeProbeRms() { store(userData()->_probeRmsThreshold, 0.0); }

void CProbeSettPage::OnEnKillfocusProbeRms()
{
    if (_bUpdating) return;
    // With an applied value of 0.3, "0.5" is stored, while "1.5", "abc" or an empty box brings
    // back 0.3 and the focus. Both 0 and 1 are accepted.
    checkReal(*this, IDC_PRB_RMS, userData()->_probeRmsThreshold, appliedData()->_probeRmsThreshold, isUnitRange);
}

// Digit i sets bit i (mod 32); at the first character other than 0 or 1 the
// mask keeps its value and Update rewrites the box from it.
void CProbeSettPage::OnEnChangeProbeMask()
{
    // Update at the end rewrites the box, which calls this handler again; the test stops that
    // second call.
    if (_bUpdating) return;
    const std::string text = controlText(IDC_PRB_MASK);
    std::uint32_t mask = 0;
    bool digitsOnly = true;
    for (std::size_t i = 0; i < text.size() && digitsOnly; ++i) {
        // "011" sets bits 1 and 2, which gives 6. The box style admits the digits 2 to 9 as well,
        // so "012" must be stopped here.
        if (text[i] == '1') mask |= std::uint32_t(1) << (i % 32);
        else digitsOnly = text[i] == '0';
    }
    // A mask partly built before a wrong character is dropped whole. An empty box counts as valid
    // and gives 0.
    if (digitsOnly) userData()->_mandatoryTargetMask = mask;
    Update();
}

void CProbeSettPage::OnEnChangeOneshotCount()
{
    // An empty box reads as 0, since atoi finds no digits.
    store(userData()->_oneShotAcqCount, typedNumber<std::uint32_t>(*this, IDC_PRB_ONESHOT_COUNT));
}
void CProbeSettPage::OnEnChangeResignCount()
{
    store(userData()->_oneShotAcqCountToResign, typedNumber<std::uint32_t>(*this, IDC_PRB_RESIGN_COUNT));
}
void CProbeSettPage::OnEnChangeTargetAngle()
{
    // The cast keeps the low 16 bits: a typed 70000 becomes 4464 (70000 - 65536).
    store(userData()->_nTargetFixedAngle, typedNumber<std::uint16_t>(*this, IDC_PRB_TARGET_ANGLE));
}
void CProbeSettPage::OnEnChangeViewAngle()
{
    store(userData()->_nProbeViewAngleThreshold, typedNumber<std::uint16_t>(*this, IDC_PRB_VIEW_ANGLE));
}

void CProbeSettPage::OnCbnSelchangeLaserid()
{
    DWORD_PTR data = 0;
    // With nothing selected the field keeps its value; otherwise the id comes from the item data,
    // at most 7, so the cast to 16 bits loses nothing.
    if (selectedData(_cbLaserId, data)) store(userData()->_nLaserLogicalId, static_cast<std::uint16_t>(data));
}
