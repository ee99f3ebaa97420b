/*
 * Shows the tip list beside the edit fields and turns the operator's actions into requests through
 * the tip-database coder of OSPCtrl. Typing in a field or selecting a row ends in refreshState,
 * which derives the state of the buttons, fields and rows from the texts, the selection and the
 * active tip. After a request, freeze disables the window until wakeUp or the timer ends the wait.
 * createModeless has to run before the list can be filled, since the list control is made while
 * the window is being created. _bSuppress is shared by the code that writes fields, so that its
 * own writes do not count as typing.
 */
#include "ui/app/DlgTipDBEdit.h"

#include <log4cplus/loggingmacros.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "platform/widgetry/MsgWnd.h"
#include "platform/widgetry/ValidName.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/TipListTreeCtrl.h"
#include "ui/app/TrovixApp.h"

namespace {

std::string tipDBText(unsigned id) { return TxtData::getInstance().gettext(id); }

std::string tipDBUpper(std::string s)
{
    // toupper is defined only for unsigned char values and EOF, so a letter such as 0xE8, negative
    // in a signed char, is cast first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Tree styles the list adds (the common-controls values).
constexpr DWORD kNoDragDrop = 0x10, kNoToolTips = 0x80;
// The requests a confirmation sends.
enum { kDelete = 1, kResetTip = 2, kResetAll = 3 };

// A picture of 50 x 50: a stylus shaft down from the top, straight or bent
// at its lower third, ending in a ball.
std::vector<win::DWORD> tipPicture(bool bent)
{
    constexpr int n = 50;
    // Every pixel starts as 0xDDE3E4, that is 221, 227, 228 in red-green-blue order, the same
    // colour as kBackground, so the picture blends into the dialog.
    std::vector<win::DWORD> pixels(n * n, 0xDDE3E4);
    // The loops run over the picture's own pixels and test the distance, so a disc that reaches
    // past the edge is cut off and never writes outside the vector.
    const auto disc = [&](double cx, double cy, double r, win::DWORD colour) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) pixels[std::size_t(y) * n + x] = colour;
    };
    // A thick line is 61 overlapping discs. The 20-pixel shaft from y = 8 to 28 moves a third of a
    // pixel per step, far less than the radius of 2.5, so no gaps show.
    const auto segment = [&](double x0, double y0, double x1, double y1, double r, win::DWORD colour) {
        for (int i = 0; i <= 60; ++i) disc(x0 + (x1 - x0) * i / 60.0, y0 + (y1 - y0) * i / 60.0, r, colour);
    };
    // The probe's body, then the shaft.
    for (int y = 0; y < 8; ++y)
        for (int x = 15; x < 35; ++x) pixels[std::size_t(y) * n + x] = 0x33535B;
    if (bent) {
        segment(25, 8, 25, 28, 2.5, 0x707070);
        segment(25, 28, 39, 40, 2.5, 0x707070);
        disc(40, 41, 5, 0xC01010);
    } else {
        segment(25, 8, 25, 38, 2.5, 0x707070);
        disc(25, 42, 5, 0xC01010);
    }
    return pixels;
}

void registerResources()
{
    // Function statics make the repeated calls from the constructor and createModeless harmless:
    // the pictures are drawn and registered once. The pixel vectors are declared before the
    // registrations that point into them, so they are also destroyed after them.
    static const std::vector<win::DWORD> straight = tipPicture(false), bent = tipPicture(true);
    static const win::BitmapResourceRegistration straightBitmap(AfxGetInstanceHandle(), DlgTipDBEdit::IDB_STRAIGHT,
                                                                50, 50, straight.data());
    static const win::BitmapResourceRegistration bentBitmap(AfxGetInstanceHandle(), DlgTipDBEdit::IDB_BENT, 50, 50,
                                                            bent.data());
    if (!afx::hasDialogTemplate(DlgTipDBEdit::IDD)) afx::registerDialogTemplate(DlgTipDBEdit::IDD, tipDBEditTemplate());
}

}  // namespace

afx::DialogTemplate tipDBEditTemplate()
{
    // Items are written as position and size, while RECT holds the right and bottom edges: at(48,
    // 7, 66, 12) becomes {48, 7, 114, 19}.
    auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    constexpr DWORD edit = child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    // These buttons lack WS_VISIBLE because they are only placeholders: OnInitDialog reads their
    // rectangles and puts a CustomButton with the same id there.
    constexpr DWORD hidden = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
    using Dlg = DlgTipDBEdit;
    afx::DialogTemplate t;
    t.caption = "Base de pointes";
    t.rect = at(0, 0, 200, 240);
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 11;
    // The French texts of the labels are replaced in OnInitDialog by those of the current
    // language. The identifiers here must match the ones OnInitDialog, OnCommand and OnCtlColor
    // look for.
    t.items = {
        {"EDIT", Dlg::IDC_NAME, at(48, 7, 66, 12), edit, ""},
        {"EDIT", Dlg::IDC_DIAMETER, at(67, 23, 28, 12), edit, ""},
        {"BUTTON", Dlg::IDC_NEW, at(129, 7, 50, 14), hidden, "Nouveau"},
        {"BUTTON", Dlg::IDC_DELETE, at(129, 27, 50, 14), hidden, "Supprime"},
        {"BUTTON", Dlg::IDC_CALIBRATION, at(129, 47, 50, 14), hidden, "Calibrage"},
        {"STATIC", Dlg::IDC_NAME_LABEL, at(7, 9, 39, 8), child | SS_LEFT, "Nom"},
        {"STATIC", Dlg::IDC_DIAMETER_LABEL, at(7, 25, 57, 8), child | SS_LEFT, "Diam\xE8tre"},
        {"STATIC", Dlg::IDC_UNIT, at(97, 25, 29, 8), child | SS_LEFT, "mm"},
        {"STATIC", Dlg::IDC_LIST, at(7, 70, 186, 163), child | SS_NOTIFY, "Static"},
        {"BUTTON", Dlg::IDC_STRAIGHT, at(7, 40, 8, 25), child | WS_TABSTOP | BS_AUTORADIOBUTTON, "Droite"},
        {"BUTTON", Dlg::IDC_BENT, at(52, 40, 8, 25), child | WS_TABSTOP | BS_AUTORADIOBUTTON, "Bended"},
        {"STATIC", Dlg::IDC_STRAIGHT_PICTURE, at(16, 39, 25, 25), child | SS_BITMAP | SS_NOTIFY, "#163"},
        {"STATIC", Dlg::IDC_BENT_PICTURE, at(61, 39, 25, 25), child | SS_BITMAP | SS_NOTIFY, "#164"},
    };
    return t;
}

DlgTipDBEdit::DlgTipDBEdit(CWnd* parent) : CDialog(IDD, parent)
{
    registerResources();
    _background.CreateSolidBrush(kBackground);
}

DlgTipDBEdit::~DlgTipDBEdit()
{
    // The window is destroyed here, while the members its messages use, such as the frame, the
    // buttons and the brush, still exist; they are destroyed after this body.
    if (IsWindow()) DestroyWindow();
}

void DlgTipDBEdit::createModeless()
{
    registerResources();
    // Create runs OnInitDialog before it returns, so the list and buttons exist when the columns
    // are set up. refreshState comes last because it reads and writes those columns.
    Create(IDD, nullptr);
    setupColumns();
    refreshState();
}

BOOL DlgTipDBEdit::OnInitDialog()
{
    // The base call comes first; the placeholders, the list holder and the labels are looked up
    // after it.
    CDialog::OnInitDialog();
    const struct {
        int id;
        unsigned caption;
        std::unique_ptr<CustomButton>* button;
    } buttons[] = {{IDC_NEW, 124, &_pNewButton}, {IDC_DELETE, 122, &_pDeleteButton},
                   {IDC_CALIBRATION, 118, &_pCalibrationButton}};
    for (const auto& b : buttons) {
        CRect r;
        if (CWnd* holder = GetDlgItem(b.id)) {
            holder->GetWindowRect(&r);
            ScreenToClient(&r);
        }
        // The button is placed by its centre, 3 pixels lower than the placeholder's. A placeholder
        // from x = 100 to 180 and y = 20 to 44 gives the centre 140, 35.
        b.button->reset(new CustomButton(GetSafeHwnd(), r.left + (r.right - r.left) / 2,
                                         r.top + (r.bottom - r.top) / 2 + 3, static_cast<UINT>(b.id),
                                         tipDBText(b.caption)));
        (*b.button)->SetFontHeight(11);
    }

    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    // Without an OSPCtrl the list gets a null coder, so the dialog can still be built.
    _pList = new CTipListTreeCtrl(ctrl ? ctrl->tipDBCoder() : boost::shared_ptr<oisa::UforTipDBDoorCoder>());
    _pList->setDoubleClick(_dblClick);
    _frame.SetTreeObject(_pList);
    _frame.SubclassDlgItem(IDC_LIST, this);
    if (CNewTreeListCtrl* tree = _frame.GetTreeObject()) tree->SetMultiSelection(FALSE);

    SetWindowText(tipDBText(116).c_str());
    SetDlgItemText(IDC_NAME_LABEL, tipDBText(117).c_str());
    SetDlgItemText(IDC_DIAMETER_LABEL, tipDBText(71).c_str());
    SetDlgItemText(IDC_UNIT, tipDBText(326).c_str());
    CheckRadioButton(IDC_STRAIGHT, IDC_BENT, IDC_STRAIGHT);
    ::win::SendDlgItemMessage(GetSafeHwnd(), IDC_STRAIGHT, BM_SETSTYLE, BS_AUTORADIOBUTTON | BS_BITMAP, TRUE);
    // The button shows the dialog's bitmap, which outlives its window.
    if (!_straightBitmap.GetSafeHandle()) _straightBitmap.LoadBitmap(MAKEINTRESOURCE(IDB_STRAIGHT));
    ::win::SendDlgItemMessage(GetSafeHwnd(), IDC_STRAIGHT, BM_SETIMAGE, IMAGE_BITMAP,
                              reinterpret_cast<LPARAM>(_straightBitmap.GetSafeHandle()));
    // Written through writeField so that the change does not run refreshState here; createModeless
    // calls it once the columns exist.
    writeField(IDC_DIAMETER, "0");
    return TRUE;
}

// Inserts the four columns: name, diameter, calibration state and the mark of the active tip. Each
// width is that of the heading plus "0123" in the list's font, with one pixel added. Does nothing
// before OnInitDialog has made the list.
void DlgTipDBEdit::setupColumns()
{
    if (!_pList) return;
    CFont* font = GetFont();
    _pList->SetFont(font);
    LOGFONT lf{};
    if (font) font->GetLogFont(&lf);
    const std::string samples[4] = {tipDBText(108) + "0123", tipDBText(72) + "0123", tipDBText(68) + "0123", "*01"};
    int w[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        int height = 0;
        computeTextSize(_pList->GetSafeHwnd(), samples[i], font ? &lf : nullptr, w[i], height);
        w[i] += 1;
    }
    CRect holder;
    _frame.GetWindowRect(&holder);
    // When the columns are too wide, the diameter column alone gives way. With a holder of 300 and
    // widths 120, 110, 90 and 20, it shrinks to 300 - 20 - 90 - 120 = 70.
    if (holder.Width() < w[0] + w[1] + w[2] + w[3]) w[1] = holder.Width() - w[3] - w[2] - w[0];
    const std::string headings[4] = {tipDBText(108), tipDBText(72), tipDBText(68), ""};
    for (int i = 0; i < 4; ++i) _pList->InsertColumn(i, headings[i].c_str(), LVCFMT_CENTER, w[i]);
    _pList->SetFillColumn(2);
    _pList->DragAcceptFiles(FALSE);
    // The first argument is removed and the second added: no tree lines, the selection stays
    // visible without focus, and labels can be edited in place.
    _pList->ModifyStyle(TVS_HASLINES | TVS_LINESATROOT, kNoDragDrop | TVS_SHOWSELALWAYS | kNoToolTips | TVS_EDITLABELS);
    _pList->SetBkColor(kBackground);
}

std::string DlgTipDBEdit::fieldText(int id) const
{
    // A control that does not exist reads as an empty text.
    CString s;
    if (CWnd* field = GetDlgItem(id)) field->GetWindowText(s);
    return s.str();
}

void DlgTipDBEdit::writeField(int id, const std::string& value)
{
    // The edit control sends EN_CHANGE before SetDlgItemText returns, so the flag must be set
    // around the call. The former value is put back instead of false because refreshState can come
    // here from OnNotify, which still needs the flag set.
    const bool was = _bSuppress;
    _bSuppress = true;
    SetDlgItemText(id, value.c_str());
    _bSuppress = was;
}

std::string DlgTipDBEdit::threeDecimals(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string s = buffer;
    // Zeros are stripped only after a decimal point: "2.500" becomes "2.5" and "10.000" becomes
    // "10", with the zero of the ten kept because the loop stops at the point.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A small negative value such as -0.0001 prints as "-0.000" and is stripped to "-0", which is
    // shown as "0".
    if (s.empty() || s == "-0") s = "0";
    return s;
}

std::string DlgTipDBEdit::seventeenDigits(double value)
{
    char buffer[64];
    // Seventeen significant digits are enough for any double to be read back unchanged; 0.1 gives
    // "0.10000000000000001".
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// refreshState calls this at each keystroke without reformatting, so a text still being typed has
// to stay as it is when it is usable. Reformatting changes only the field: for "2.34567" it shows
// "2.346" while 2.34567 is returned.
double DlgTipDBEdit::readDiameter(bool reformat)
{
    const std::string typed = diameterText();
    if (typed.empty()) {
        writeField(IDC_DIAMETER, "0");
        return 0.0;
    }
    // The program keeps the C numeric locale: a decimal point.
    double v = std::strtod(typed.c_str(), nullptr);
    char f[512];
    std::snprintf(f, sizeof f, "%f", v);
    if (reformat) writeField(IDC_DIAMETER, threeDecimals(v));
    // The typed text is accepted when it occurs in the "%f" form: "3." and "3.5" are found in
    // "3.000000" and "3.500000". "abc" reads as 0 and is not found in "0.000000", so the field
    // becomes "0"; "-2" fails the sign test and becomes "2".
    if (v >= 0 && std::string(f).find(typed) != std::string::npos) return v;
    v = std::fabs(v);
    writeField(IDC_DIAMETER, seventeenDigits(v));
    return v;
}

HTREEITEM DlgTipDBEdit::findTipItem(const std::string& name) const
{
    if (!_pList) return nullptr;
    // Both sides are compared in upper case, so "BALL" finds "Ball". refreshState relies on this
    // to refuse a new tip whose name differs from an existing one only in case.
    const std::string wanted = tipDBUpper(name);
    for (HTREEITEM item = _pList->GetRootItem(); item; item = _pList->GetNextSiblingItem(item))
        if (tipDBUpper(_pList->GetItemText(item, 0)) == wanted) return item;
    return nullptr;
}

bool DlgTipDBEdit::checkTipAbsent(const std::string& name) const
{
    // An absent list also counts as an absent tip; only a real match is logged and gives false.
    if (!findTipItem(name)) return true;
    LOG4CPLUS_ERROR(g_logger, "Tip DB Item should not exist : " << name);
    return false;
}

// Brings the whole dialog in line with the fields, the selection and the server's active tip. Must
// be called after any change to one of them; it does nothing until the window and list exist.
void DlgTipDBEdit::refreshState()
{
    if (!IsWindow() || !_pList) return;
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    const std::string name = nameText();
    const double d = readDiameter(false);
    HTREEITEM sel = _pList->GetSelectedItem();
    const bool exists = findTipItem(name) != nullptr;
    // A typed name that matches no tip drops the selection, so no row seems to belong to it. The
    // selection is read again because the tests below depend on it.
    if (!exists && sel) {
        _pList->SelectItem(nullptr);
        sel = _pList->GetSelectedItem();
    }
    // The diameter can be entered only for a new name; for an existing tip it shows the stored
    // value. The shape buttons follow the same rule below.
    if (CWnd* w = GetDlgItem(IDC_DIAMETER)) w->EnableWindow(!exists);
    // This comparison is exact, unlike findTipItem: with "Ball" selected and "ball" typed, the tip
    // exists but the name differs.
    const bool nameDiffers = sel && _pList->GetItemText(sel, 0) != name;
    const bool diameterDiffers = sel && d != std::strtod(_pList->GetItemText(sel, 1).c_str(), nullptr);
    const std::string active = ctrl ? ctrl->activeTip() : std::string();
    // The typed name must be the active tip, and a selected row, if there is one, must be that tip
    // too. Calibration needs this to hold, while deletion needs it not to.
    const bool isActive = !name.empty() && name == active && !nameDiffers;
    if (_pCalibrationButton) _pCalibrationButton->Enable(isActive && ctrl && ctrl->tipCalibrationAllowed());
    if (_pDeleteButton) _pDeleteButton->Enable(!isActive && exists && !diameterDiffers);
    if (_pNewButton) _pNewButton->Enable(!exists && d >= 0 && !name.empty());
    const int probe = ctrl ? ctrl->probeStatus() : 0, tip = ctrl ? ctrl->tipStatus() : 0;
    for (HTREEITEM item = _pList->GetRootItem(); item; item = _pList->GetNextSiblingItem(item)) {
        if (_pList->GetItemText(item, 0) == active) {
            _pList->SetItemColor(item, kActiveText, FALSE);
            _pList->SetItemText(item, 3, "*");
            // The active tip's state comes from the live statuses: probe 13 with tip 2 gives text
            // 59, the calibrated one in fillTipList, probe 13 with another tip status gives 60,
            // and any other probe status gives 61.
            _pList->SetItemText(item, 2, tipDBText(probe == 13 ? (tip == 2 ? 59 : 60) : 61).c_str());
        } else {
            _pList->SetItemColor(item, RGB(0, 0, 0), FALSE);
            // Only the mark and colour are reset; the state text of an inactive tip stays as
            // fillTipList wrote it.
            _pList->SetItemText(item, 3, "");
        }
    }
    for (int id : {IDC_STRAIGHT, IDC_BENT})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!exists);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void DlgTipDBEdit::fillTipList(const std::list<ProbeTipProperties>& tips)
{
    if (!_pList) return;
    // Clearing the selection does not touch the fields, because OnNotify ignores a null item. The
    // name can therefore be read below and its row selected again in the new list.
    _pList->SelectItem(nullptr);
    _pList->DeleteAllItems();
    const std::string name = nameText();
    HTREEITEM named = nullptr;
    for (const ProbeTipProperties& tip : tips) {
        HTREEITEM item = _pList->InsertItem(tip.name.c_str());
        // The item data holds the shape, 1 for bent and 0 for straight; OnNotify reads it to set
        // the radio buttons.
        _pList->SetItemData(item, tip.bent ? 1 : 0);
        _pList->SetItemText(item, 1, threeDecimals(tip.diameter).c_str());
        const unsigned state = tip.calibration == ProbeTipProperties::Calibrated      ? 59
                               : tip.calibration == ProbeTipProperties::NotCalibrated ? 60
                                                                                      : 61;
        _pList->SetItemText(item, 2, tipDBText(state).c_str());
        if (!named && tip.name == name) named = item;
    }
    if (named) _pList->SelectItem(named);
    // Needed even after a selection, since no selection message comes when the name is not in the
    // new list.
    refreshState();
}

void DlgTipDBEdit::freeze()
{
    LOG4CPLUS_DEBUG(g_logger, "TipDB Dlg Freeza");
    _bWaiting = true;
    EnableWindow(FALSE);
    // Setting a timer that is already running restarts it, so a second freeze begins a full new
    // wait.
    SetTimer(TIMER_WAIT, WAIT_MS);
}

void DlgTipDBEdit::wakeUp()
{
    LOG4CPLUS_DEBUG(g_logger, "TipDB Dlg WakeUp");
    _bWaiting = false;
    EnableWindow(TRUE);
    // A window timer repeats until it is killed; left running, it would report a missing answer
    // every 8000 ms.
    KillTimer(TIMER_WAIT);
}

void DlgTipDBEdit::OnTimer(UINT_PTR id)
{
    LOG4CPLUS_ERROR(g_logger, "TipDB Window re-enabled as timer goes off, but no acknowledge was received.");
    // With no answer the outcome of the request is unknown, so the program resynchronizes before
    // the operator can use the dialog again.
    theApp.resynchronize();
    wakeUp();
    CDialog::OnTimer(id);
}

void DlgTipDBEdit::activateTip(const std::string& name)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    const auto coder = ctrl ? ctrl->tipDBCoder() : boost::shared_ptr<oisa::UforTipDBDoorCoder>();
    // The argument only decides between no tip and a tip; the name sent is read from the field.
    if (coder) coder->onActivateTip(name.empty() ? std::string() : nameText());
    freeze();
}

void DlgTipDBEdit::askDeleteTip() { confirm(171, kDelete, nameText()); }

void DlgTipDBEdit::askResetTipCalibration(const std::string&) { confirm(320, kResetTip, nameText()); }

void DlgTipDBEdit::askResetAllCalibrations() { confirm(321, kResetAll, std::string()); }

void DlgTipDBEdit::confirm(unsigned textId, int kind, const std::string& name)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    // The callback is static and receives just the answer and the message window, so the request
    // is kept in the dialog. The name is taken when the question is asked, not when it is
    // answered.
    _pendingKind = kind;
    _pendingName = name;
    ctrl->setMsgLess(new MsgWnd(tipDBText(textId), 0, 200, MsgWnd::MSG_CONFIRM, "", &DlgTipDBEdit::onConfirmAnswer, nullptr));
    freeze();
}

void DlgTipDBEdit::onConfirmAnswer(int answer, MsgWnd* window)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    // The dialog is fetched from OSPCtrl and may be gone by now; the shared pointer keeps it alive
    // to the end of this function.
    const boost::shared_ptr<DlgTipDBEdit> dlg = ctrl->tipDBWindow();
    if (dlg) {
        // Ends the wait begun by confirm. On answer 1 a new one starts below for the server's
        // reply; any other answer leaves the dialog enabled.
        dlg->wakeUp();
        if (answer == 1) {
            if (const auto coder = ctrl->tipDBCoder()) {
                if (dlg->_pendingKind == kDelete)
                    coder->onDelTip(dlg->_pendingName);
                else
                    coder->onTipCalibration(dlg->_pendingName, false, 0, 0, 0);
            }
            dlg->freeze();
        }
    }
    ctrl->endMsgLess(answer, window);
    if (dlg) dlg->SetFocus();
}

void DlgTipDBEdit::onNew()
{
    const std::string name = nameText();
    // A bad name sends nothing and does not freeze the dialog. The whole text is selected and
    // focused, so that typing replaces it.
    if (!validName(name)) {
        if (const auto ctrl = OSPCtrl::getInstance()) ctrl->msgBox(tipDBText(289), 0, 200, MsgWnd::MSG_INFO, "", nullptr);
        if (auto* field = static_cast<CEdit*>(GetDlgItem(IDC_NAME))) {
            field->SetSel(0, -1);
            field->SendMessage(EM_SCROLLCARET);
            field->SetFocus();
        }
        return;
    }
    const bool bent = bentChecked();
    const double d = readDiameter(true);
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (const auto coder = ctrl ? ctrl->tipDBCoder() : boost::shared_ptr<oisa::UforTipDBDoorCoder>())
        coder->onAddTip(name, d, bent);
    freeze();
}

void DlgTipDBEdit::onPicture(int radio, int other)
{
    CWnd* button = GetDlgItem(radio);
    // A click on a picture counts only as a change of shape: it is ignored when the other shape is
    // not checked, or when the radio button is disabled because the tip exists.
    if (!button || !button->IsWindowEnabled() || IsDlgButtonChecked(other) != BST_CHECKED) return;
    CheckRadioButton(IDC_STRAIGHT, IDC_BENT, radio);
    refreshState();
}

BOOL DlgTipDBEdit::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
        case IDC_NEW: onNew(); return TRUE;
        case IDC_DELETE: askDeleteTip(); return TRUE;
        case IDC_CALIBRATION:
            if (const auto ctrl = OSPCtrl::getInstance()) ctrl->onAction(OAData::TipPosCalib);
            return TRUE;
        case IDC_NAME:
        case IDC_DIAMETER:
            if (code == EN_CHANGE) {
                // Changes made by the dialog itself are consumed without a refresh; those of the
                // operator refresh at each keystroke.
                if (!_bSuppress) refreshState();
                return TRUE;
            }
            break;
        case IDC_STRAIGHT_PICTURE:
            if (code == STN_CLICKED) onPicture(IDC_STRAIGHT, IDC_BENT);
            return TRUE;
        case IDC_BENT_PICTURE:
            if (code == STN_CLICKED) onPicture(IDC_BENT, IDC_STRAIGHT);
            return TRUE;
        default: break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL DlgTipDBEdit::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // Both the ANSI and the Unicode notification are accepted; only the item handle is read from
    // the structure, not its text.
    if (wParam == IDC_TREE && hdr && (hdr->code == TVN_SELCHANGEDA || hdr->code == TVN_SELCHANGEDW) && _pList) {
        const auto* change = reinterpret_cast<const NMTREEVIEW*>(lParam);
        // Without the flag, writing the name would run refreshState while the diameter field still
        // held the previous tip's value.
        _bSuppress = true;
        // The new item is null when the selection is cleared. The fields then keep their text, so
        // a new name being typed is not lost when refreshState drops the selection.
        if (HTREEITEM item = change->itemNew.hItem) {
            SetDlgItemText(IDC_NAME, _pList->GetItemText(item, 0).c_str());
            SetDlgItemText(IDC_DIAMETER, _pList->GetItemText(item, 1).c_str());
            CheckRadioButton(IDC_STRAIGHT, IDC_BENT, _pList->GetItemData(item) ? IDC_BENT : IDC_STRAIGHT);
            if (result) *result = 1;
            refreshState();
        }
        _bSuppress = false;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL DlgTipDBEdit::PreTranslateMessage(MSG* msg)
{
    // Enter never presses a default button; in the list's label editor it
    // ends the edit (the editor handles it itself).
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        const CEdit* editor = _pList ? _pList->GetEditControl() : nullptr;
        // TRUE swallows the key. The result is FALSE only when the key is meant for the open label
        // editor, so that it still gets there.
        return !(editor && editor->GetSafeHwnd() == msg->hwnd);
    }
    return CDialog::PreTranslateMessage(msg);
}

void DlgTipDBEdit::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, kBackground);
    dc.SetBkMode(TRANSPARENT);
}

BOOL DlgTipDBEdit::OnEraseBkgnd(CDC* dc)
{
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, kBackground);
    // TRUE tells Windows that the background is already painted.
    return TRUE;
}

HBRUSH DlgTipDBEdit::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    const int id = wnd ? wnd->GetDlgCtrlID() : 0;
    if (id == IDC_NAME || id == IDC_DIAMETER) {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        // A stock brush belongs to the system and must not be deleted, so nothing is kept here.
        return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    }
    if (id == IDC_NAME_LABEL || id == IDC_DIAMETER_LABEL || id == IDC_UNIT || id == IDC_LIST || id == IDC_STRAIGHT ||
        id == IDC_BENT) {
        dc->SetBkMode(TRANSPARENT);
        // The dialog's colour under a transparent control.
        return static_cast<HBRUSH>(_background.GetSafeHandle());
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

// The base version would end the dialog; the empty override keeps it open when an OK command
// arrives.
void DlgTipDBEdit::OnOK() {}

// Hiding keeps the window, its list and the typed texts for the next time it is shown.
void DlgTipDBEdit::OnCancel() { ShowWindow(SW_HIDE); }
