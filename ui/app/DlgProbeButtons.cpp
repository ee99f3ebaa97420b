/*
 * Builds the panel's dialog template in code and registers it under its id the first time a panel
 * is constructed, so later panels find it in place. Clicks on the three buttons end in OnCommand.
 */
#include "ui/app/DlgProbeButtons.h"

namespace {

void registerProbeButtonsTemplate()
{
    if (!afx::hasDialogTemplate(CDlgProbeButtons::IDD))
        afx::registerDialogTemplate(CDlgProbeButtons::IDD, probeButtonsTemplate());
}

}  // namespace

afx::DialogTemplate probeButtonsTemplate()
{
    // Turns a width and height into right and bottom edges: at(79, 7, 42, 35) gives right 121 and
    // bottom 42.
    auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    afx::DialogTemplate t;
    t.caption = "Boutons stylet";
    t.rect = at(0, 0, 128, 89);
    t.style = WS_POPUP | WS_CAPTION;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {"BUTTON", CDlgProbeButtons::IDC_BUTTON1, at(7, 7, 42, 35), button, ""},
        {"BUTTON", CDlgProbeButtons::IDC_BUTTON2, at(79, 7, 42, 35), button, ""},
        {"BUTTON", CDlgProbeButtons::IDC_BUTTON3, at(43, 47, 42, 35), button, ""},
    };
    return t;
}

CDlgProbeButtons::CDlgProbeButtons(CWnd* parent) : CDialog(IDD, parent) { registerProbeButtonsTemplate(); }

CDlgProbeButtons::~CDlgProbeButtons()
{
    // Destroyed here, while the object is still a CDlgProbeButtons: in the base destructor its
    // overrides would no longer be called.
    if (IsWindow()) DestroyWindow();
}

BOOL CDlgProbeButtons::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_BUTTON1:
    case IDC_BUTTON2:
    case IDC_BUTTON3:
        // The stylus buttons' stand-ins trigger nothing.
        return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}
