/*
 * Shows one modeless About box, its texts taken from the TxtData table and its OK button drawn by
 * the program. showAboutBox creates the dialog, OnInitDialog fills in the texts and makes the
 * button, layout then sizes everything to the measured texts, and only after that is the box
 * placed and shown. The live dialog is owned by a single static holder, which closeAboutBox
 * empties. The paint and colour handlers fill with one shared background colour, so icon, text and
 * client area look like one surface.
 */
#include "ui/app/AboutDlg.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <vector>

#include "platform/mfc/Gui.h"
#include "platform/win/Module.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/TextFormat.h"
#include "ui/components/tools/CustomButton.h"

namespace {

std::string aboutText(unsigned id) { return TxtData::getInstance().gettext(id); }

// Called by the constructor, so the template is known before Create looks it up by IDD; later
// boxes find it registered already.
void registerAboutTemplate()
{
    if (!afx::hasDialogTemplate(CAboutDlg::IDD)) afx::registerDialogTemplate(CAboutDlg::IDD, aboutTemplate());
}

// The About box of tray command 29.
std::unique_ptr<CAboutDlg>& aboutHolder()
{
    // The holder itself is never deleted, so static destruction at exit does not destroy a box
    // that is still open.
    static std::unique_ptr<CAboutDlg>* holder = new std::unique_ptr<CAboutDlg>();
    return *holder;
}

constexpr int kButtonFont = 11;
constexpr UINT kAboutIconId = 128;

}  // namespace

afx::DialogTemplate aboutTemplate()
{
    // Takes a position and a size: at(40, 10, 170, 8) gives the rectangle 40, 10, 210, 18.
    auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    afx::DialogTemplate t;
    t.caption = "A propos de Korvo";
    t.rect = at(0, 0, 217, 96);
    // Without WS_VISIBLE the window stays hidden until showAboutBox has laid it out.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {"STATIC", CAboutDlg::IDC_ICON, at(7, 7, 21, 20), WS_CHILD | WS_VISIBLE | SS_ICON, "#128"},
        {"STATIC", CAboutDlg::IDC_VERSION, at(40, 10, 170, 8), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
         "Korvo Version X.X.X"},
        {"EDIT", CAboutDlg::IDC_INFO, at(7, 34, 203, 36),
         WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, ""},
        // The place of the OK button, which is drawn by the program.
        {"BUTTON", CAboutDlg::IDC_OK, at(83, 75, 50, 14), WS_CHILD | BS_PUSHBUTTON, "OK"},
    };
    return t;
}

CAboutDlg::CAboutDlg() : CDialog(IDD, nullptr) { registerAboutTemplate(); }

CAboutDlg::~CAboutDlg()
{
    // The button goes and the controls are unsubclassed while their windows still exist; the brush
    // is deleted last, once no window can paint with it.
    _pOk.reset();
    if (_info.GetSafeHwnd()) _info.UnsubclassWindow();
    if (_icon.GetSafeHwnd()) _icon.UnsubclassWindow();
    if (IsWindow()) DestroyWindow();
    _brush.DeleteObject();
}

std::string CAboutDlg::versionString()
{
    return korvo::format("32-bit Edition Version %d.%d Build %d %s %s", {1, 1, 1112, "2010-02-08", ""});
}

std::string CAboutDlg::versionLabel(const std::string& text189)
{
    static const std::string kPlaceholder = "X.X.X";
    std::string label = text189;
    // Only the first placeholder is replaced; a text without one is returned unchanged.
    const std::size_t at = label.find(kPlaceholder);
    if (at != std::string::npos) label.replace(at, kPlaceholder.size(), versionString());
    return label;
}

// A multi-line edit control breaks lines at CR LF only, so LF and CR LF endings are both brought
// to that form. "a\nb" becomes "a\r\nb\r\n", and an empty text stays empty.
std::string CAboutDlg::infoText(const std::string& text190)
{
    std::string out;
    std::size_t from = 0;
    while (from < text190.size()) {
        std::size_t to = text190.find('\n', from);
        if (to == std::string::npos) to = text190.size();
        std::string piece = text190.substr(from, to - from);
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        out += piece + "\r\n";
        from = to + 1;
    }
    return out;
}

void CAboutDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_INFO, _info);
    DDX_Control(dx, IDC_ICON, _icon);
}

void CAboutDlg::IconControl::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, kBackground);
    int w = 0, h = 0;
    std::vector<DWORD> pixels;
    HICON icon = ::win::LoadIcon(::win::GetModuleHandle(nullptr), MAKEINTRESOURCE(kAboutIconId));
    // Without a readable icon the control shows plain background.
    if (!icon || !mfc::iconPixels(icon, &w, &h, &pixels)) return;
    const int x0 = (r.Width() - w) / 2, y0 = (r.Height() - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels are stored row by row with red in bits 16 to 23, while a COLORREF keeps red
            // in the lowest byte, hence the reordering. The top byte is dropped, so there is no
            // blending.
            const DWORD p = pixels[static_cast<std::size_t>(y) * w + x];
            dc.SetPixel(x0 + x, y0 + y, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
}

BOOL CAboutDlg::OnInitDialog()
{
    // The base class runs the data exchange that attaches _info and _icon, so it must come before
    // _info is used.
    CDialog::OnInitDialog();
    SetWindowText(aboutText(188).c_str());
    SetDlgItemText(IDC_VERSION, versionLabel(aboutText(189)).c_str());
    UpdateData(FALSE);
    _info.SetWindowText(infoText(aboutText(190)).c_str());
    _info.SetSel(-1, 0);
    _info.SendMessage(EM_SCROLLCARET);
    UpdateData(FALSE);
    CRect place;
    if (CWnd* placeholder = GetDlgItem(IDC_OK)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    // The button is given the centre of the hidden placeholder and the id that OnCommand closes
    // on.
    _pOk.reset(new CustomButton(m_hWnd, place.left + place.Width() / 2, place.top + place.Height() / 2, IDC_OK,
                                aboutText(6)));
    _pOk->SetFontHeight(kButtonFont);
    _pOk->SetFocus();
    _brush.CreateSolidBrush(kBackground);
    // The focus is the button's.
    return FALSE;
}

// Needs the texts and the button from OnInitDialog, since it measures what the controls currently
// hold.
void CAboutDlg::layout()
{
    CFont* font = GetFont();
    LOGFONT logFont{};
    if (font) font->GetLogFont(&logFont);
    const auto measure = [&](const std::string& text, int& w, int& h) { computeTextSize(m_hWnd, text, &logFont, w, h); };
    const auto childRect = [&](int id) {
        CRect r;
        if (CWnd* child = GetDlgItem(id)) {
            child->GetWindowRect(&r);
            ScreenToClient(&r);
        }
        return r;
    };
    const auto windowText = [&](int id) {
        CString text;
        if (CWnd* child = GetDlgItem(id)) child->GetWindowText(text);
        return std::string(text.GetString());
    };

    int w = 0, lineHeight = 0;
    // Only the height is used, as the spacing between the blocks.
    measure("Ne", w, lineHeight);
    const CRect icon = childRect(IDC_ICON);

    CRect label = childRect(IDC_VERSION);
    int w1 = 0, h1 = 0;
    measure(windowText(IDC_VERSION), w1, h1);
    label.right = label.left + w1;
    label.bottom = label.top + h1;
    if (CWnd* control = GetDlgItem(IDC_VERSION))
        control->SetWindowPos(nullptr, label.left, label.top, w1, h1, SWP_NOZORDER | SWP_NOACTIVATE);

    const int bottom = std::max<int>(label.bottom, icon.bottom);
    // A width counted from the icon's left edge, not a coordinate, so it can be compared with w2.
    const int right = label.right - icon.left;

    int w2 = 0, h2 = 0;
    measure(windowText(IDC_INFO), w2, h2);
    if (_info.GetSafeHwnd())
        _info.SetWindowPos(nullptr, icon.left, bottom + lineHeight, w2, h2, SWP_NOZORDER | SWP_NOACTIVATE);

    const int width = std::max(w2, right);
    // One line lies above the info text and one below it: with bottom 40, h2 100 and lineHeight 13
    // the text spans 53 to 153 and the button starts at 166.
    int buttonBottom = bottom + h2 + 2 * lineHeight;
    if (_pOk && _pOk->GetHandle()) {
        win::RECT b{};
        win::GetWindowRect(_pOk->GetHandle(), &b);
        const int bw = b.right - b.left, bh = b.bottom - b.top;
        const int x = width / 2 - (bw + 1) / 2 + icon.left;
        const int y = bottom + h2 + 2 * lineHeight;
        win::SetWindowPos(_pOk->GetHandle(), nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        buttonBottom = y + bh;
    }

    CRect client(0, 0, width + icon.left + 6, buttonBottom + 1);
    // Grows the client size by caption and borders, as SetWindowPos expects the outer size.
    CalcWindowRect(&client);
    ::win::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, client.Width(), client.Height(), SWP_NOMOVE);
}

BOOL CAboutDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The drawn button takes the same path as Escape.
    if (LOWORD(wParam) == IDC_OK) {
        OnCancel();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CAboutDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, kBackground);
    dc.SetBkMode(TRANSPARENT);
}

BOOL CAboutDlg::OnEraseBkgnd(CDC* dc)
{
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, kBackground);
    return TRUE;
}

HBRUSH CAboutDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    const int id = wnd ? wnd->GetDlgCtrlID() : 0;
    // The hollow brush leaves the dialog's own background showing behind the label.
    if (id == IDC_VERSION) {
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    }
    if (id == IDC_ICON || id == IDC_INFO) {
        dc->SetBkColor(kBackground);
        dc->SetBkMode(OPAQUE);
        if (id == IDC_INFO && _info.GetSafeHwnd()) {
            // The text is only read: no selection, the caret in view.
            int start = 0, end = 0;
            _info.GetSel(start, end);
            // Resetting only a non-empty selection keeps this colour request, which comes with
            // each repaint, from causing further repaints endlessly.
            if (start != end) {
                _info.SetSel(-1, 0);
                _info.SendMessage(EM_SCROLLCARET);
            }
        }
        return static_cast<HBRUSH>(_brush.GetSafeHandle());
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

void showAboutBox()
{
    std::unique_ptr<CAboutDlg>& holder = aboutHolder();
    // The old box is destroyed first, so two never coexist; if creation then fails, the holder
    // stays empty and aboutBox returns null.
    holder.reset();
    std::unique_ptr<CAboutDlg> dialog(new CAboutDlg());
    if (!dialog->Create(CAboutDlg::IDD, nullptr)) {
        LOG4CPLUS_ERROR(g_logger, "the About box cannot be created");
        return;
    }
    // Placement needs the final size, so layout comes first.
    dialog->layout();
    if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef()) ctrl->placeInFreeWorkArea(dialog->m_hWnd);
    dialog->ShowWindow(SW_SHOW);
    holder = std::move(dialog);
}

void closeAboutBox() { aboutHolder().reset(); }

// The pointer is borrowed and dies with the next showAboutBox or closeAboutBox.
CAboutDlg* aboutBox() { return aboutHolder().get(); }
