/*
 * Turns the user's choices into requests to the controller or its database coder, then disables
 * the window with freeze until wakeUp is called or the timer fires. Answers reach the list through
 * fill and addOrUpdate. Two names drive the dialog: the one in the text field and the one selected
 * in the list; refresh compares them with the controller's reference frame and sets the buttons,
 * radio buttons and marks accordingly. Typing and selecting both lead to refresh, and two flags
 * keep changes the dialog makes to its own field from starting it again. createDialog comes first,
 * since much of the rest returns early without a window or list.
 */
#include "ui/app/DlgRBDBEdit.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "platform/widgetry/MsgWnd.h"
#include "platform/widgetry/ValidName.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/RbListTreeCtrl.h"
#include "ui/app/TrovixApp.h"
#include "ui/components/tools/CustomButton.h"

namespace {

// Tree styles the common-controls header of the stand-in does not name.
constexpr DWORD kRbTreeNoDragDrop = 0x10, kRbTreeNoToolTips = 0x80;
constexpr int kRbColumnCentred = 2;

std::string dlgText(int id)
{
    return TxtData::getInstance().gettext(id);
}

// Converts a width and height to right and bottom edges, in dialog units: (41, 17, 71, 14) becomes
// right 112, bottom 31.
RECT rbdbUnits(int x, int y, int w, int h)
{
    return RECT{x, y, x + w, y + h};
}

}  // namespace

DialogTemplate DlgRBDBEdit::dialogTemplate()
{
    DialogTemplate t;
    t.caption = "Edition Corps Rigides";
    t.rect = rbdbUnits(0, 0, 222, 181);
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // Without WS_VISIBLE these four buttons are mere placeholders: OnInitDialog reads their
    // rectangles and creates the CustomButtons, with the same ids, in their places.
    const DWORD hiddenButton = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
    t.items = {
        {"STATIC", IDC_NAME_LABEL, rbdbUnits(7, 19, 33, 8), child, "Nom"},
        {"EDIT", IDC_NAME, rbdbUnits(41, 17, 71, 14), child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, ""},
        {"STATIC", IDC_LIST, rbdbUnits(7, 41, 136, 133), child, "Static"},
        {"BUTTON", IDC_EDIT, rbdbUnits(156, 16, 50, 14), hiddenButton, "Editer..."},
        {"BUTTON", IDC_LEARN, rbdbUnits(156, 34, 50, 14), hiddenButton, "Apprendre"},
        {"BUTTON", IDC_COPY, rbdbUnits(156, 67, 50, 14), hiddenButton, "Copier"},
        {"BUTTON", IDC_DELETE, rbdbUnits(156, 84, 50, 14), hiddenButton, "Supprimer"},
        {"BUTTON", IDC_STATIC_RF, rbdbUnits(155, 122, 42, 10), child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, "Statique"},
        {"BUTTON", IDC_DYNAMIC_RF, rbdbUnits(155, 136, 52, 10), child | BS_AUTORADIOBUTTON, "Dynamique"},
        {"BUTTON", IDC_SENSOR_RF, rbdbUnits(155, 149, 52, 10), child | BS_AUTORADIOBUTTON, "Capteur"},
        // Below the radio buttons in the Z order: the group box of the
        // window layer takes the clicks over it (it is not transparent to
        // them), so it comes after them; its group style ends their group.
        {"BUTTON", IDC_RF_GROUP, rbdbUnits(148, 110, 67, 57), child | WS_GROUP | BS_GROUPBOX, "R\xE9" "f\xE9rentiel", WS_EX_TRANSPARENT},
    };
    return t;
}

DlgRBDBEdit::DlgRBDBEdit() : CDialog(IDD, nullptr) {}

// The custom buttons belong to the dialog and are deleted here; the list is left to the frame that
// owns it. The pointers stay null when the window was never created, and deleting null does
// nothing.
DlgRBDBEdit::~DlgRBDBEdit()
{
    delete m_pCopy;
    delete m_pEdit;
    delete m_pDelete;
    delete m_pLearn;
}

void DlgRBDBEdit::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_NAME, m_editName);
}

BOOL DlgRBDBEdit::PreTranslateMessage(MSG* msg)
{
    // Enter never ends the dialog.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) msg->wParam = 0;
    return CDialog::PreTranslateMessage(msg);
}

// The template has to be registered before Create looks it up by id. Create runs OnInitDialog
// before it returns, so the list exists by the time buildColumns and refresh use it.
BOOL DlgRBDBEdit::createDialog()
{
    registerDialogTemplate(IDD, dialogTemplate());
    CTLFrame::RegisterClass();
    if (!Create(IDD, nullptr)) {
        LOG4CPLUS_ERROR(g_logger, "the rigid-body database dialog cannot be created");
        return FALSE;
    }
    buildColumns();
    refresh();
    return TRUE;
}

BOOL DlgRBDBEdit::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    const auto& ctrl = OSPCtrl::getInstanceRef();
    // Without a controller the list gets a null coder.
    m_pList = new CRbListTreeCtrl(ctrl ? ctrl->stiffsetDBCoder() : nullptr);
    m_brush.CreateSolidBrush(kBackground);
    // The French captions of the template are replaced here by the texts of the current language.
    SetWindowText(dlgText(130).c_str());
    SetDlgItemText(IDC_RF_GROUP, dlgText(183).c_str());
    SetDlgItemText(IDC_NAME_LABEL, dlgText(117).c_str());
    SetDlgItemText(IDC_STATIC_RF, dlgText(185).c_str());
    SetDlgItemText(IDC_DYNAMIC_RF, dlgText(186).c_str());
    SetDlgItemText(IDC_SENSOR_RF, dlgText(187).c_str());
    const struct {
        UINT id;
        int textId;
        CustomButton** button;
    } buttons[] = {{IDC_DELETE, 122, &m_pDelete}, {IDC_EDIT, 123, &m_pEdit}, {IDC_LEARN, 175, &m_pLearn},
                   {IDC_COPY, 172, &m_pCopy}};
    // Each button is centred on its placeholder. The rectangle arrives in screen coordinates and
    // must be converted to client ones first; a placeholder from 234 to 310 then gives the centre
    // 234 + 76 / 2 = 272.
    for (const auto& b : buttons) {
        CRect r;
        if (CWnd* place = GetDlgItem(static_cast<int>(b.id))) place->GetWindowRect(&r);
        ScreenToClient(&r);
        *b.button = new CustomButton(m_hWnd, r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2, b.id,
                                     dlgText(b.textId));
        (*b.button)->SetFontHeight(11);
    }
    // The frame is given the list before it takes over the static control, so that it already has
    // its tree when it becomes attached to a window.
    m_frame.SetTreeObject(m_pList);
    m_frame.SubclassDlgItem(IDC_LIST, this);
    // The list paints its texts in each item's colour (black unless set).
    m_pList->SetBkColor(kBackground);
    m_pList->SetMultiSelection(FALSE);
    return TRUE;
}

// Sizes the columns from their titles as measured in the dialog's font, so it needs the window,
// its font and the frame's final size. Called once, after Create; a second call would insert the
// columns again.
void DlgRBDBEdit::buildColumns()
{
    if (!m_pList || !m_pList->GetSafeHwnd()) return;
    CFont* font = GetFont();
    m_pList->SetFont(font);
    LOGFONT lf{};
    if (font) font->GetLogFont(&lf);
    const auto width = [&](const std::string& s) {
        int w = 0, h = 0;
        computeTextSize(m_hWnd, s, &lf, w, h);
        return w + 1;
    };
    // The extra digits widen each column beyond its title, leaving some room for longer contents.
    int w0 = width(dlgText(108) + "0123");
    const int w1 = width(dlgText(173) + "0123");
    const int w2 = width("*01");
    CRect fr;
    m_frame.GetWindowRect(&fr);
    // When the three columns do not fit, the name column alone gives way: with a frame of 200 and
    // widths of 130, 70 and 25, the first becomes 200 - 70 - 25 = 105.
    if (w0 + w1 + w2 > fr.Width()) w0 = fr.Width() - w1 - w2;
    m_pList->InsertColumn(0, dlgText(108).c_str(), kRbColumnCentred, w0);
    m_pList->InsertColumn(1, dlgText(173).c_str(), kRbColumnCentred, w1);
    m_pList->InsertColumn(2, "", kRbColumnCentred, w2);
    m_pList->DragAcceptFiles(FALSE);
    m_pList->SetFillColumn(0);
    // The first argument lists the styles removed, the second those added. TVS_SHOWSELALWAYS keeps
    // the selected body visible while the focus is in the name field or on a button.
    m_pList->ModifyStyle(TVS_HASLINES | TVS_LINESATROOT, kRbTreeNoDragDrop | TVS_SHOWSELALWAYS | kRbTreeNoToolTips | TVS_EDITLABELS);
    m_pList->SetBkColor(kBackground);
}

std::string DlgRBDBEdit::getName() const
{
    if (!m_editName.GetSafeHwnd()) return std::string();
    CString s;
    m_editName.GetWindowText(s);
    return std::string(s);
}

// The selection and the name field may differ: the user can type a new name while a body stays
// selected. An empty result means no list or no selection.
std::string DlgRBDBEdit::getSelectedName() const
{
    if (!m_pList || !m_pList->GetSafeHwnd()) return std::string();
    HTREEITEM sel = m_pList->GetSelectedItem();
    return sel ? m_pList->GetItemText(sel, 0) : std::string();
}

// Walks the top-level items in order and returns null when none matches or the list has no window.
// "Probe" and "PROBE" are the same name here, whereas refresh and fill also compare names exactly.
HTREEITEM DlgRBDBEdit::findItem(const std::string& name) const
{
    if (!m_pList || !m_pList->GetSafeHwnd()) return nullptr;
    const auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (HTREEITEM item = m_pList->GetRootItem(); item; item = m_pList->GetNextSiblingItem(item))
        if (same(m_pList->GetItemText(item, 0), name)) return item;
    return nullptr;
}

bool DlgRBDBEdit::mustNotExist(const std::string& name) const
{
    if (!findItem(name)) return true;
    LOG4CPLUS_ERROR(g_logger, "RB DB Item should not exist : " << name);
    return false;
}

// Called after a request has been handed over. The disabled window takes no mouse or keyboard
// input but still gets timer messages, so the time-out can end the wait. Calling it again restarts
// the full delay, because the timer id is the same.
void DlgRBDBEdit::freeze()
{
    if (!m_hWnd) return;
    LOG4CPLUS_DEBUG(g_logger, "RbDB window frozen until the server answers");
    EnableWindow(FALSE);
    SetTimer(kTimerId, kTimerMs);
}

// Ends the wait begun by freeze. The timer must be stopped too, or it would later report a missing
// answer that had in fact arrived.
void DlgRBDBEdit::wakeUp()
{
    if (!m_hWnd) return;
    LOG4CPLUS_DEBUG(g_logger, "RbDB window woken up");
    EnableWindow(TRUE);
    KillTimer(kTimerId);
}

CustomButton* DlgRBDBEdit::button(UINT id) const
{
    switch (id) {
    case IDC_COPY: return m_pCopy;
    case IDC_EDIT: return m_pEdit;
    case IDC_DELETE: return m_pDelete;
    case IDC_LEARN: return m_pLearn;
    default: return nullptr;
    }
}

// Recomputes the whole state from the field, the selection and the controller, so it may be called
// after any change and in any order. It does nothing until the window, the list and the controller
// all exist.
void DlgRBDBEdit::refresh()
{
    if (!m_hWnd || !m_pList || !m_pList->GetSafeHwnd()) return;
    const auto& ctrl = OSPCtrl::getInstanceRef();
    if (!ctrl) return;
    ++m_nRefreshes;
    std::string name = getName();
    HTREEITEM sel = m_pList->GetSelectedItem();
    // A name typed in another letter case is taken as the listed one: with "Probe" in the list,
    // typing "probe" turns the field into "Probe". From here on the exact comparisons below can be
    // used.
    if (HTREEITEM found = findItem(name)) {
        const std::string listed = m_pList->GetItemText(found, 0);
        if (listed != name) {
            // The field takes the listed letter case; its change needs no second refresh.
            m_bRefreshing = true;
            m_editName.SetWindowText(listed.c_str());
            m_bRefreshing = false;
            // Replacing the text moves the caret to the start; it is put back at the end so that
            // the user can go on typing.
            const int end = static_cast<int>(listed.size());
            m_editName.SetSel(end, end);
            m_editName.SendMessage(EM_SCROLLCARET);
            name = listed;
        }
    }
    const bool nameExists = findItem(name) != nullptr;
    const std::string selName = getSelectedName();
    const std::string& ref = ctrl->referenceFrame();
    const bool dynamic = ctrl->referenceFrameFlag();
    // True when the field no longer names the selected body, for example "A" selected and "B"
    // typed.
    const bool selDiffers = sel && name != selName;
    // An empty name is excluded because an empty reference stands for the sensor frame and would
    // otherwise match an empty field.
    const bool nameIsRef = !name.empty() && name == ref && !selDiffers;
    const bool selIsRef = sel && selName == ref;
    const bool refIsSensor = ref.empty();
    const bool editAllowed = !(nameIsRef && dynamic);
    // Learning is for a name not yet listed or for the reference itself, and not while the
    // reference is dynamic. The controller must also allow measuring and the reference must not be
    // extended.
    const bool learnAllowed = !dynamic && (!nameExists || nameIsRef) && ctrl->measureAllowed() &&
                              !ctrl->referenceFrameExtended();
    if (m_pLearn) m_pLearn->Enable(learnAllowed);
    if (m_pEdit) m_pEdit->Enable(editAllowed);
    if (m_pDelete) m_pDelete->Enable(!nameIsRef && nameExists);
    // Copy needs a selected source and a new name in the field: "A" selected with an unlisted "B"
    // typed enables it. Whether the name is valid is checked later, on the click.
    if (m_pCopy) m_pCopy->Enable(selDiffers && !nameExists);
    // All three radio buttons need a selected item. Action 9 leaves the dynamic and sensor choices
    // open but not the static one.
    const int action = ctrl->currentAction();
    const bool staticOk = sel && (action == OAData::NoAction || action == OAData::Measure);
    const bool otherOk = sel && (action == OAData::NoAction || action == OAData::Measure || action == 9);
    if (CWnd* w = GetDlgItem(IDC_STATIC_RF)) w->EnableWindow(staticOk);
    if (CWnd* w = GetDlgItem(IDC_DYNAMIC_RF)) w->EnableWindow(otherOk);
    if (CWnd* w = GetDlgItem(IDC_SENSOR_RF)) w->EnableWindow(otherOk);
    // The static or dynamic button is checked only while the reference body is the selected one.
    // With "A" as reference and "B" selected the result is 0, which matches no id, so all three
    // are cleared.
    const int checked = refIsSensor ? IDC_SENSOR_RF
                        : selIsRef  ? (dynamic ? IDC_DYNAMIC_RF : IDC_STATIC_RF)
                                    : 0;
    for (const int id : {IDC_STATIC_RF, IDC_DYNAMIC_RF, IDC_SENSOR_RF})
        CheckDlgButton(id, id == checked ? BST_CHECKED : BST_UNCHECKED);
    for (HTREEITEM item = m_pList->GetRootItem(); item; item = m_pList->GetNextSiblingItem(item)) {
        const bool isRef = m_pList->GetItemText(item, 0) == ref;
        m_pList->SetItemColor(item, isRef ? kReferenceColor : RGB(0, 0, 0), FALSE);
        m_pList->SetItemText(item, 2, isRef ? "*" : " ");
    }
    // RDW_UPDATENOW repaints the dialog and its children before the call returns.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Replaces the whole list. The name in the field, not the old selection, decides which item is
// selected afterwards, and here the letter case must match. The loop stops at the shorter list, so
// three ids with two counts give two items.
void DlgRBDBEdit::fill(const std::list<std::string>& ids, const std::list<unsigned>& counts)
{
    if (!m_pList || !m_pList->GetSafeHwnd()) return;
    const std::string name = getName();
    if (HTREEITEM sel = m_pList->GetSelectedItem()) m_pList->SetItemSelect(sel, FALSE, FALSE);
    m_pList->DeleteAllItems();
    HTREEITEM remembered = nullptr;
    auto count = counts.begin();
    for (auto id = ids.begin(); id != ids.end() && count != counts.end(); ++id, ++count) {
        HTREEITEM item = m_pList->InsertItem(id->c_str());
        m_pList->SetItemText(item, 1, std::to_string(*count).c_str());
        m_pList->SetItemText(item, 2, " ");
        if (*id == name) remembered = item;
    }
    // Selecting scrolls the item into view.
    if (remembered) m_pList->SelectItem(remembered);
    refresh();
}

// An existing item keeps its listed spelling and only its count changes; a new one is inserted.
// Either way the item ends up selected.
void DlgRBDBEdit::addOrUpdate(const std::string& id, unsigned count)
{
    if (!m_pList || !m_pList->GetSafeHwnd()) return;
    HTREEITEM item = findItem(id);
    if (item) {
        m_pList->SetItemText(item, 1, std::to_string(count).c_str());
    } else {
        item = m_pList->InsertItem(id.c_str());
        m_pList->SetItemText(item, 1, std::to_string(count).c_str());
    }
    m_pList->SetItemSelect(item, TRUE, TRUE);
}

// A refused name is reported through the controller; without one it is still refused, only
// silently. Selecting the whole field lets the user type a replacement straight away.
bool DlgRBDBEdit::checkName(const std::string& name)
{
    if (validName(name)) return true;
    if (const auto& ctrl = OSPCtrl::getInstanceRef()) ctrl->showMessage(dlgText(289));
    m_editName.SetFocus();
    m_editName.SetSel(0, -1);
    return false;
}

// The field gives the new name and the selection the existing body. The early returns come before
// freeze, so the dialog stays usable when nothing was sent.
void DlgRBDBEdit::onCopy()
{
    const std::string name = getName();
    if (!checkName(name)) return;
    const auto& ctrl = OSPCtrl::getInstanceRef();
    if (!ctrl || !ctrl->stiffsetDBCoder()) return;
    ctrl->stiffsetDBCoder()->onCopyStiffset(name, getSelectedName(), false);
    freeze();
}

// Edit passes true and Learn false. The name and the flag are stored before onAction, so that they
// are in place when the RBEdit action starts.
void DlgRBDBEdit::onEditOrLearn(bool existing)
{
    const std::string name = getName();
    if (!checkName(name)) return;
    const auto& ctrl = OSPCtrl::getInstanceRef();
    if (!ctrl) return;
    ctrl->setStiffsetToEdit(name);
    ctrl->setEditExisting(existing);
    ctrl->onAction(OAData::RBEdit);
    ShowWindow(SW_HIDE);
    freeze();
}

// Only asks the question: nothing is sent until onDeleteAnswer receives the answer 1.
void DlgRBDBEdit::onDelete()
{
    const auto& ctrl = OSPCtrl::getInstanceRef();
    if (!ctrl) return;
    ctrl->setMsgLess(new MsgWnd(dlgText(171), 0, 200, MsgWnd::MSG_QUESTION, "", &DlgRBDBEdit::onDeleteAnswer, nullptr));
    freeze();
}

// Static because MsgWnd takes a plain function, so the dialog is looked up again through the
// controller and may be gone. wakeUp ends the wait for the user; after a yes, freeze starts a new
// one for the server with a full delay. endMsgLess runs for every answer, and the focus goes back
// to the dialog last.
void DlgRBDBEdit::onDeleteAnswer(int answer, MsgWnd* window)
{
    const auto ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    const auto dialog = ctrl->stiffsetDBWindow();
    if (dialog) {
        dialog->wakeUp();
        if (answer == 1 && ctrl->stiffsetDBCoder()) {
            ctrl->stiffsetDBCoder()->onDelStiffset(dialog->getName());
            dialog->freeze();
        }
    }
    ctrl->endMsgLess(answer, window);
    if (dialog) dialog->SetFocus();
}

// An empty name selects the sensor frame, the same convention refresh reads back. The clicked
// radio button has already checked itself; the next refresh sets the marks from the controller's
// actual state.
void DlgRBDBEdit::onReferenceFrame(UINT id)
{
    const auto& ctrl = OSPCtrl::getInstanceRef();
    if (!ctrl) return;
    if (id == IDC_STATIC_RF) {
        ctrl->onSetReferenceFrame(getSelectedName(), false);
        m_frame.SetFocus();
    } else if (id == IDC_DYNAMIC_RF) {
        ctrl->onSetReferenceFrame(getSelectedName(), true);
    } else {
        ctrl->onSetReferenceFrame("", false);
    }
    freeze();
}

BOOL DlgRBDBEdit::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_NAME && code == EN_CHANGE) {
        // Changes made by OnNotify or by refresh itself are skipped here, as a refresh is already
        // under way or about to follow.
        if (!m_bSelChanging && !m_bRefreshing) refresh();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_COPY: onCopy(); return TRUE;
        case IDC_EDIT: onEditOrLearn(true); return TRUE;
        case IDC_LEARN: onEditOrLearn(false); return TRUE;
        case IDC_DELETE: onDelete(); return TRUE;
        case IDC_STATIC_RF:
        case IDC_DYNAMIC_RF:
        case IDC_SENSOR_RF: onReferenceFrame(id); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL DlgRBDBEdit::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == 373 && hdr->code == TVN_SELCHANGEDA) {
        const auto* tv = reinterpret_cast<const NMTREEVIEW*>(lParam);
        // Setting the field sends EN_CHANGE before SetWindowText returns; the flag makes OnCommand
        // ignore it, so that one selection causes one refresh. Without a newly selected item the
        // field keeps its text.
        m_bSelChanging = true;
        if (tv->itemNew.hItem) {
            m_editName.SetWindowText(m_pList->GetItemText(tv->itemNew.hItem, 0).c_str());
            if (result) *result = 0;
            refresh();
        }
        m_bSelChanging = false;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

void DlgRBDBEdit::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, kBackground);
}

// The labels and radio buttons get a null brush and transparent text, so the colour painted by
// OnPaint shows behind them. The group box uses m_brush, which must live as long as the dialog
// since the control paints with it after this returns.
HBRUSH DlgRBDBEdit::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    const int id = wnd ? wnd->GetDlgCtrlID() : 0;
    switch (id) {
    case IDC_NAME_LABEL:
    case IDC_LIST:
    case IDC_STATIC_RF:
    case IDC_DYNAMIC_RF:
    case IDC_SENSOR_RF:
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case IDC_NAME: {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        CDC* own = GetDC();
        const auto brush = static_cast<HBRUSH>(GetCurrentObject(own->GetSafeHdc(), OBJ_BRUSH));
        ReleaseDC(own);
        return brush;
    }
    case IDC_RF_GROUP:
        dc->SetBkColor(kBackground);
        dc->SetBkMode(OPAQUE);
        return static_cast<HBRUSH>(m_brush.m_hObject);
    default: return CDialog::OnCtlColor(dc, wnd, ctlColor);
    }
}

// Reached when no wakeUp came in time. wakeUp also stops the timer, so each freeze times out at
// most once.
void DlgRBDBEdit::OnTimer(UINT_PTR id)
{
    LOG4CPLUS_ERROR(g_logger, "RbDB Window re-enabled as timer goes off, but no acknowledge was received.");
    theApp.resynchronize();
    wakeUp();
    CDialog::OnTimer(id);
}

void DlgRBDBEdit::OnOK()
{
    ShowWindow(SW_HIDE);
}

void DlgRBDBEdit::OnCancel()
{
    ShowWindow(SW_HIDE);
}
