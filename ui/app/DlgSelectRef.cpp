/*
 * Lets the user choose the reference frame: the sensors' own, or one tied to a rigid body, static
 * or dynamic. Each choice passes through onChoice, which reads the radio buttons into _nRefKind
 * and lets updateControls enable the body list and OK to match. OnOK checks the choice again and
 * hands it to the controller. The template and background picture are registered by the
 * constructor, while fillBodies has an effect only once the window exists.
 */
#include "ui/app/DlgSelectRef.h"

#include <log4cplus/loggingmacros.h>

#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/components/tools/CustomButton.h"

namespace {

// A pale blue-grey gradient from the top down, as 0x00RRGGBB rows.
std::vector<DWORD> selectRefPicture()
{
    constexpr int w = CDlgSelectRef::kBackgroundWidth, h = CDlgSelectRef::kBackgroundHeight;
    std::vector<DWORD> pixels(static_cast<std::size_t>(w) * h);
    const auto rgb = [](int r, int g, int b) { return static_cast<DWORD>((r << 16) | (g << 8) | b); };
    // Each row has one colour, darker further down. Multiplying before dividing keeps the integer
    // steps: halfway down, red is 238 - 15 = 223, green 242 - 13 = 229 and blue 246 - 10 = 236.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y) * w + x] =
                rgb(238 - 30 * y / h, 242 - 26 * y / h, 246 - 20 * y / h);
    return pixels;
}

void registerSelectRefResources()
{
    // Both statics are built on the first call only. The picture comes first because the
    // registration is given a pointer to its pixels; statics are destroyed in reverse order, so
    // the pixels outlive it.
    static const std::vector<DWORD> picture = selectRefPicture();
    static const win::BitmapResourceRegistration background(AfxGetInstanceHandle(), CDlgSelectRef::IDB_BACKGROUND,
                                                            CDlgSelectRef::kBackgroundWidth,
                                                            CDlgSelectRef::kBackgroundHeight, picture.data());
    if (!afx::hasDialogTemplate(CDlgSelectRef::IDD)) afx::registerDialogTemplate(CDlgSelectRef::IDD, selectRefTemplate());
}

constexpr unsigned kOkText = 6, kCancelText = 7;

std::string selectRefText(unsigned id) { return TxtData::getInstance().gettext(id); }

}  // namespace

afx::DialogTemplate selectRefTemplate()
{
    auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    constexpr DWORD radio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
    using Dlg = CDlgSelectRef;
    afx::DialogTemplate t;
    t.caption = "S\xE9lection du r\xE9""f\xE9rentiel";
    t.rect = at(0, 0, 231, 102);
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 14;
    t.items = {
        {"BUTTON", Dlg::IDC_SENSOR, at(7, 7, 217, 15), radio | WS_GROUP, "R\xE9""f\xE9rentiel capteurs"},
        {"BUTTON", Dlg::IDC_STATIC_FRAME, at(7, 22, 217, 15), radio,
         "R\xE9""f\xE9rentiel \"pinnules optiques\" statique"},
        {"BUTTON", Dlg::IDC_DYNAMIC_FRAME, at(7, 37, 217, 15), radio,
         "R\xE9""f\xE9rentiel \"pinnules optiques\" dynamique"},
        {"STATIC", Dlg::IDC_BODY_LABEL, at(10, 62, 70, 14), WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT,
         "corps rigide utilis\xE9:"},
        {"COMBOBOX", Dlg::IDC_BODY, at(82, 61, 142, 70),
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, ""},
    };
    return t;
}

// The hollow brush is a stock object, so nobody has to delete it.
CDlgSelectRef::CDlgSelectRef(CWnd* parent)
    : CDialog(IDD, parent), _hollow(static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)))
{
    registerSelectRefResources();
}

CDlgSelectRef::~CDlgSelectRef()
{
    if (IsWindow()) DestroyWindow();
}

void CDlgSelectRef::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_BODY, _combo);
    // Starts at the button with WS_GROUP and numbers the group: 0 sensors, 1 static, 2 dynamic, -1
    // none. The label's own WS_GROUP ends the group.
    DDX_Radio(dx, IDC_SENSOR, _nRefKind);
}

BOOL CDlgSelectRef::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(selectRefText(1).c_str());
    for (const auto& [id, textId] : {std::pair<int, unsigned>{IDC_SENSOR, 2}, {IDC_STATIC_FRAME, 3},
                                     {IDC_DYNAMIC_FRAME, 4}, {IDC_BODY_LABEL, 5}})
        SetDlgItemText(id, selectRefText(textId).c_str());
    CRect client;
    GetClientRect(&client);
    // The buttons are placed from the client size: at 400 by 200 they go to x 100 and 300, y 170.
    const int w = client.Width(), h = client.Height();
    // Texts 6 and 7 of the language files hold the single-instance message's
    // lines: the buttons' captions have ids of their own.
    _pOk.reset(new CustomButton(m_hWnd, w / 2 - 100, h - 30, IDOK, selectRefText(kOkText)));
    _pCancel.reset(new CustomButton(m_hWnd, w / 2 + 100, h - 30, IDCANCEL, selectRefText(kCancelText)));
    UpdateData(FALSE);
    // Nothing chosen yet: OK waits for a choice.
    updateControls();
    return TRUE;
}

// Keeps the chosen body by its text, since the sorted list may give it another index: "B" at 1
// among "A", "B" moves to 2 once "A2" is added. If the body is gone, the search yields -1, which
// clears the selection, and updateControls then disables OK for the body frames.
void CDlgSelectRef::fillBodies(const std::vector<std::string>& names)
{
    if (!_combo.GetSafeHwnd()) return;
    CString selected;
    const int current = _combo.GetCurSel();
    if (current >= 0) _combo.GetLBText(current, selected);
    _combo.ResetContent();
    for (const std::string& name : names) _combo.AddString(name.c_str());
    // The exact search keeps "Body1" from matching "Body10".
    if (current >= 0) _combo.SetCurSel(_combo.FindStringExact(-1, selected));
    updateControls();
}

BOOL CDlgSelectRef::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case IDC_SENSOR:
    case IDC_STATIC_FRAME:
    case IDC_DYNAMIC_FRAME:
        if (code == BN_CLICKED) onChoice();
        return TRUE;
    case IDC_BODY:
        if (code == CBN_SELCHANGE) onChoice();
        return TRUE;
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

void CDlgSelectRef::onChoice()
{
    // Must come first, as updateControls works from _nRefKind and not from the buttons.
    UpdateData(TRUE);
    updateControls();
}

// With nothing chosen (-1) the body list is enabled but OK is not; the sensor frame (0) disables
// the list and enables OK; the other two need a selected body as well.
void CDlgSelectRef::updateControls()
{
    const bool sensor = _nRefKind == 0;
    _combo.EnableWindow(!sensor);
    if (_pOk) _pOk->Enable(sensor || (_nRefKind > 0 && _combo.GetCurSel() >= 0));
}

void CDlgSelectRef::OnOK()
{
    UpdateData(TRUE);
    const int current = _combo.GetCurSel();
    // A frame of targets needs its rigid body (Return reaches here too).
    if (_nRefKind < 0 || (_nRefKind > 0 && current < 0)) return;
    const bool dynamic = IsDlgButtonChecked(IDC_DYNAMIC_FRAME) == BST_CHECKED;
    CString name;
    // For the sensor frame the name stays empty even if a body is still selected in the disabled
    // list.
    if (_nRefKind != 0) _combo.GetLBText(current, name);
    LOG4CPLUS_DEBUG(g_logger, "reference selection: \"" << name.GetString() << "\" dynamic " << dynamic);
    if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef())
        ctrl->onSetReferenceFrame(std::string(name.GetString()), dynamic);
    EndDialog(IDOK);
}

void CDlgSelectRef::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDlgSelectRef::OnEraseBkgnd(CDC* dc)
{
    CDC picture;
    picture.CreateCompatibleDC(dc);
    CBitmap bitmap;
    bitmap.LoadBitmap(IDB_BACKGROUND);
    CBitmap* old = picture.SelectObject(&bitmap);
    dc->BitBlt(0, 0, kBackgroundWidth, kBackgroundHeight, &picture, 0, 0, SRCCOPY);
    // The bitmap has to be out of the DC before both are destroyed, because a selected bitmap
    // cannot be deleted.
    picture.SelectObject(old);
    // Tells Windows the background is done, so it does not erase over the picture.
    return TRUE;
}

// The radio buttons and the label paint no background of their own, so the picture shows through;
// the body list keeps the default colours.
HBRUSH CDlgSelectRef::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    const int id = wnd ? wnd->GetDlgCtrlID() : 0;
    if (id == IDC_SENSOR || id == IDC_STATIC_FRAME || id == IDC_DYNAMIC_FRAME || id == IDC_BODY_LABEL) {
        dc->SetBkMode(TRANSPARENT);
        return _hollow;
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}
