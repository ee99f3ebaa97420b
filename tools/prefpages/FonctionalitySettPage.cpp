/*
 * Offers five yes/no lists for optional functions and keeps the choices in a settings copy.
 * Choosing an entry sends CBN_SELCHANGE, which OnCommand routes by control id to a handler that
 * hands the matching flag of the modified copy to takeYesNo. Update goes the other way, from that
 * copy to the lists, and consults the disk copy only to lock the light-mode list. DDX_Control must
 * have attached the lists before they are filled or shown.
 */
#include "tools/prefpages/FonctionalitySettPage.h"

#include "tools/prefpages/ChoiceLists.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"

using namespace prefpages;

const CRuntimeClass classFonctionalitySettPage{"FonctionalitySettPage", &classCPropertyPage, nullptr};

namespace {

afx::DialogTemplate fonctionalityPageTemplate()
{
    using namespace win;
    // RECT wants edges, not a size: at(180, 40, 100, 60) gives left 180, top 40, right 280, bottom
    // 100.
    const auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    struct Row {
        int label, list;
        bool enabled;
        const char* caption;
    };
    // The literal is split after \xe8 because a hex escape takes in every hex digit that follows,
    // and the letters c and e would be read as part of it. In the light-mode caption the next
    // letter is g, no hex digit, so no split is needed.
    const Row rows[] = {
        {int(IDC_FONC_RBTARGETPOS_LABEL), int(IDC_FONC_RBTARGETPOS), true, "Position des cibles"},
        {int(IDC_FONC_TARGETTRACKING_LABEL), int(IDC_FONC_TARGETTRACKING), false, "Suivi de cibles"},
        {int(IDC_FONC_PARTALIGN_LABEL), int(IDC_FONC_PARTALIGN), false, "Alignement pi\xe8" "ce"},
        {int(IDC_FONC_LITE_LABEL), int(IDC_FONC_LITE), true, "Mode all\xe9g\xe9"},
        {int(IDC_FONC_OMBRELCONTROL_LABEL), int(IDC_FONC_OMBRELCONTROL), false, "Ombrel Control"},
    };
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 200};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    int y = 40;
    for (const Row& r : rows) {
        t.items.push_back({"STATIC", r.label, at(7, y + 2, 165, 8), WS_CHILD | WS_VISIBLE | SS_CENTER, r.caption});
        // The height of 60 takes in the dropped part of the list, not just the closed box. A row
        // with enabled false is created with WS_DISABLED, so the operator can read its value but
        // not open it.
        t.items.push_back({"COMBOBOX", r.list, at(180, y, 100, 60),
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST |
                               (r.enabled ? 0 : WS_DISABLED),
                           ""});
        y += 26;
    }
    return t;
}

const bool g_fonctionalityPageTemplate = addDialogTemplate(IDD_FONCTIONALITY_SETT_PAGE, fonctionalityPageTemplate());

}  // namespace

FonctionalitySettPage::FonctionalitySettPage()
{
    Construct(IDD_FONCTIONALITY_SETT_PAGE);
    // Virtual, but a call from the constructor runs this class's own version.
    defineIds();
    _pDiskSett = std::make_shared<FonctionalitySettings>();
    _pAppliedSett = std::make_shared<FonctionalitySettings>();
    _pModifiedSett = std::make_shared<FonctionalitySettings>();
    _bUpdating = false;
}

FonctionalitySettPage::~FonctionalitySettPage() = default;

unsigned int FonctionalitySettPage::GetId() const { return IDD_FONCTIONALITY_SETT_PAGE; }

void FonctionalitySettPage::defineIds()
{
    _vLabelIds = {IDC_FONC_RBTARGETPOS_LABEL, IDC_FONC_TARGETTRACKING_LABEL, IDC_FONC_PARTALIGN_LABEL,
                  IDC_FONC_LITE_LABEL, IDC_FONC_OMBRELCONTROL_LABEL};
    _vDataIds = {IDC_FONC_RBTARGETPOS, IDC_FONC_TARGETTRACKING, IDC_FONC_PARTALIGN, IDC_FONC_LITE,
                 IDC_FONC_OMBRELCONTROL};
    // 30 is 11110 in binary: bit 0, the target positions, is clear even for level 4, and the four
    // other rows are set. The bits count along the id lists, so a control must keep the same place
    // in both.
    _nRights = {0, 0, 0, 0, 30};
}

FonctionalitySettings* FonctionalitySettPage::userData() const
{
    return static_cast<FonctionalitySettings*>(_pModifiedSett.get());
}

FonctionalitySettings* FonctionalitySettPage::appliedData() const
{
    return static_cast<FonctionalitySettings*>(_pAppliedSett.get());
}

void FonctionalitySettPage::DoDataExchange(CDataExchange* dx)
{
    CSettPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_FONC_RBTARGETPOS, _cbRbTargetPosition);
    DDX_Control(dx, IDC_FONC_TARGETTRACKING, _cbTargetTracking);
    DDX_Control(dx, IDC_FONC_PARTALIGN, _cbPartAlignement);
    DDX_Control(dx, IDC_FONC_LITE, _cbLite);
    DDX_Control(dx, IDC_FONC_OMBRELCONTROL, _cbOmbrelControl);
}

BOOL FonctionalitySettPage::OnInitDialog()
{
    // The base call comes first: in MFC the dialog initialisation runs DoDataExchange, and the
    // lists have no window to fill until it has.
    CSettPage::OnInitDialog();
    for (CComboBox* list : {&_cbRbTargetPosition, &_cbTargetTracking, &_cbPartAlignement, &_cbLite, &_cbOmbrelControl})
        fillYesNoList(*list);
    setCaptions({41, 44, 45, 46, 47});
    return TRUE;
}

void FonctionalitySettPage::Update()
{
    _bUpdating = true;
    const FonctionalitySettings& user = *userData();
    showYesNo(_cbRbTargetPosition, user._bTargetsPositions);
    showYesNo(_cbTargetTracking, user._bTargetsTracking);
    showYesNo(_cbPartAlignement, user._bPartAlignement);
    showYesNo(_cbLite, user._bLiteOsp);
    showYesNo(_cbOmbrelControl, user._bOmbrelControl);
    // Once the server has the light mode on, the operator cannot leave it here.
    const bool liteStored = static_cast<const FonctionalitySettings&>(*_pDiskSett)._bLiteOsp;
    // With Yes chosen but not yet stored, the disk copy still says No and the list stays open to a
    // change back.
    if (CWnd* lite = GetDlgItem(static_cast<int>(IDC_FONC_LITE))) lite->EnableWindow(!liteStored);
    endUpdate();
}

BOOL FonctionalitySettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != CBN_SELCHANGE) return CSettPage::OnCommand(wParam, lParam);
    if (id == IDC_FONC_RBTARGETPOS) OnCbnSelchangeDataRbTargetPosition();
    else if (id == IDC_FONC_TARGETTRACKING) OnCbnSelchangeDataTargetTracking();
    else if (id == IDC_FONC_PARTALIGN) OnCbnSelchangeDataPartAlignement();
    else if (id == IDC_FONC_LITE) OnCbnSelchangeDataLite();
    else if (id == IDC_FONC_OMBRELCONTROL) OnCbnSelchangeDataOmbrelControl();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

void FonctionalitySettPage::OnCbnSelchangeDataRbTargetPosition()
{
    takeYesNo(*this, _bUpdating, _cbRbTargetPosition, userData()->_bTargetsPositions);
}
void FonctionalitySettPage::OnCbnSelchangeDataTargetTracking()
{
    takeYesNo(*this, _bUpdating, _cbTargetTracking, userData()->_bTargetsTracking);
}
void FonctionalitySettPage::OnCbnSelchangeDataPartAlignement()
{
    takeYesNo(*this, _bUpdating, _cbPartAlignement, userData()->_bPartAlignement);
}
void FonctionalitySettPage::OnCbnSelchangeDataLite() { takeYesNo(*this, _bUpdating, _cbLite, userData()->_bLiteOsp); }
void FonctionalitySettPage::OnCbnSelchangeDataOmbrelControl()
{
    takeYesNo(*this, _bUpdating, _cbOmbrelControl, userData()->_bOmbrelControl);
}
