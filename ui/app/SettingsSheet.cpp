/*
 * Shows the settings groups as pages behind tabs and keeps the pages, the server's store, the
 * controller's copies and the local files in step. The pages are made once and held in _pages by
 * type; _tabTypes gives the type behind each tab, so a change of user level rebuilds the tabs and
 * not the pages. For a server group, apply sends the page's text, onModified marks the page
 * applied, onSave asks for the store to be saved and onSaved marks the pages saved. The user
 * settings stay local: apply puts them into the controller and onSave writes their file.
 */
#include "ui/app/SettingsSheet.h"

#include <log4cplus/loggingmacros.h>

#include <functional>
#include <vector>

#include "comm/doortalk/UforSettingsDoorCoder.h"
#include "platform/mishap/Error.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/FonctionalitySettings.h"
#include "settings/ImagePreviewSettings.h"
#include "settings/LogSettings.h"
#include "settings/LogWorkSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "settings/StereoCalibSettings.h"
#include "settings/SurveySettings.h"
#include "settings/TipCalibSettings.h"
#include "settings/UserSettings.h"
#include "support/lang/TxtData.h"
#include "tools/prefpages/CameraSettPage.h"
#include "tools/prefpages/Detect2DSettPage.h"
#include "tools/prefpages/Detect3DSettPage.h"
#include "tools/prefpages/FonctionalitySettPage.h"
#include "tools/prefpages/ImagePreviewSettPage.h"
#include "tools/prefpages/LogSettPage.h"
#include "tools/prefpages/LogWorkSettPage.h"
#include "tools/prefpages/MonitorSettPage.h"
#include "tools/prefpages/OmbrelSettPage.h"
#include "tools/prefpages/ProbeSettPage.h"
#include "tools/prefpages/RBEditSettPage.h"
#include "tools/prefpages/RfDetectSettPage.h"
#include "tools/prefpages/StereoCalibSettPage.h"
#include "tools/prefpages/SurveySettPage.h"
#include "tools/prefpages/TipCalibSettPage.h"
#include "tools/prefpages/UserSettPage.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/TrovixApp.h"

namespace {

// The loops that stop below kUserType cover the other groups and leave the user page out, so this
// has to stay the highest type.
constexpr int kUserType = 17;
constexpr int kConnectionType = OAData::SETTINGS_OIS;
constexpr int kStereoType = OAData::SETTINGS_STEREO_CALIB;
// The pages' place in the tab control.
constexpr int kPageLeft = 3;
constexpr int kPageTop = 80;

afx::DialogTemplate sheetTemplate()
{
    using namespace win;
    // Turns a position and a size into the edges RECT needs: at(7, 7, 381, 281) gives right 388
    // and bottom 288, inside the sheet's 395 by 322.
    const auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    afx::DialogTemplate t;
    t.caption = "Param\xE8tres Ombrel";
    t.rect = RECT{0, 0, 395, 322};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;  // modeless, shown on demand
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {WC_TABCONTROL, CSettingsSheet::IDC_TABS, at(7, 7, 381, 281), WS_CHILD | WS_VISIBLE | WS_TABSTOP, ""},
        {"BUTTON", CSettingsSheet::IDC_APPLY, at(37, 291, 66, 17), button, "Appliquer"},
        {"BUTTON", CSettingsSheet::IDC_SAVE, at(121, 291, 66, 17), button, "Sauvegarder"},
        {"BUTTON", CSettingsSheet::IDC_RELOAD, at(205, 291, 66, 17), button, "Recharger"},
        {"BUTTON", CSettingsSheet::IDC_CLOSE, at(289, 291, 66, 17), button, "Fermer"},
    };
    return t;
}

// The variable exists only so that the template is registered during static initialisation, before
// a sheet is created from kTemplateId.
const bool g_sheetTemplate = (afx::registerDialogTemplate(CSettingsSheet::kTemplateId, sheetTemplate()), true);

// The types each user level sees, in tab order after the user page.
const std::vector<int>& typesOfLevel(int level)
{
    // The index is the user level. Level 0 sees neither the user page (17) nor the detector pages,
    // and only level 4 sees 13 and 15. Types 8 and 14 are in no list, so they get no tab at any
    // level.
    static const std::vector<std::vector<int>> levels = {
        {4, 16},
        {1, 4, 11, 12, 16, 17},
        {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 16, 17},
        {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 16, 17},
        {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 15, 16, 17},
    };
    static const std::vector<int> none;
    // A level outside the table sees no pages instead of reading past its end.
    return level >= 0 && level < static_cast<int>(levels.size()) ? levels[static_cast<std::size_t>(level)] : none;
}

std::string sheetText(unsigned id) { return TxtData::getInstance().gettext(id); }

// A new group of the type's settings class (none for the groups without
// a page of their own).
std::unique_ptr<Settings> groupOfType(int type)
{
    // The numbers are the server's setting types and also the indexes of _pages, so the three must
    // agree. Types 8 and 14 fall to the default, and onSettings then leaves their pages alone.
    switch (type) {
    case 0: return std::make_unique<CameraProcessingSettings>();
    case 1: return std::make_unique<Detector2DSettings>();
    case 2: return std::make_unique<Detector3DSettings>();
    case 3: return std::make_unique<ProbeDetectorSettings>();
    case 4: return std::make_unique<StereoCalibSettings>();
    case 5: return std::make_unique<TipCalibSettings>();
    case 6: return std::make_unique<RFDetectorSettings>();
    case 7: return std::make_unique<RBEditSettings>();
    case 9: return std::make_unique<LogSettings>();
    case 10: return std::make_unique<LogWorkSettings>();
    case 11: return std::make_unique<SurveySettings>();
    case 12: return std::make_unique<OmbrelMonitorSettings>();
    case 13: return std::make_unique<FonctionalitySettings>();
    case 15: return std::make_unique<ImagePreviewSettings>();
    case 16: return std::make_unique<OisSettings>();
    case 17: return std::make_unique<UserSettings>();
    default: return nullptr;
    }
}

// The controller's copy of a group it keeps; false for the others.
bool handToController(OSPCtrl& ctrl, int type, const std::string& text)
{
    // The numbering is that of groupOfType. The connection (16) and user (17) groups have no case,
    // because apply and onReload deal with them on their own paths.
    switch (type) {
    case 0: ctrl.applyCameraProcessingSettings(text); return true;
    case 6: ctrl.applyRFDetectorSettings(text); return true;
    case 7: ctrl.applyRBEditSettings(text); return true;
    case 9: ctrl.applyLogSettings(text); return true;
    case 11: ctrl.applySurveySettings(text); return true;
    case 12: ctrl.applyMonitorSettings(text); return true;
    case 13: ctrl.applyFonctionalitySettings(text); return true;
    default: return false;
    }
}

bool validType(int type) { return type >= 0 && type < CSettingsSheet::kTypeCount; }

OmbrelUserLevel currentLevel()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    // Without a controller nobody can have logged in, so the lowest level applies.
    return ctrl ? ctrl->getPasswdUserLevel() : USER_LEVEL_0;
}

void redraw(CWnd& wnd)
{
    // RDW_UPDATENOW paints before the call returns, so the new state does not wait for the next
    // paint message.
    if (wnd.GetSafeHwnd()) wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

}  // namespace

CSettingsSheet::CSettingsSheet(CWnd* parent) : CDialog(kTemplateId, parent) {}

CSettingsSheet::~CSettingsSheet()
{
    // For an OspSettingsToUCB the window is already gone here, because the derived destructor runs
    // first; the check keeps it from being destroyed twice.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CSettingsSheet::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The tab control has to be attached before createPages runs, as the pages are created as its
    // children.
    _tabCtrl.SubclassDlgItem(IDC_TABS, this);
    // The highest level has 16 tabs, which wrap into rows this way; kPageTop leaves the room for
    // them above the pages.
    _tabCtrl.ModifyStyle(0, TCS_MULTILINE);
    createPages();
    _tabCtrl.SetCurSel(0);
    // The user page is used unchecked because createPages makes it under this same condition, a
    // controller being there.
    if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef()) {
        getPage(kUserType)->Update(ctrl->userSettings().toString());
        getPage(kConnectionType)->Update(ctrl->oisSettings().toString());
    }
    // The texts of the chosen language replace the fixed captions of the template.
    SetDlgItemText(IDC_APPLY, sheetText(178).c_str());
    SetDlgItemText(IDC_SAVE, sheetText(179).c_str());
    SetDlgItemText(IDC_RELOAD, sheetText(180).c_str());
    SetDlgItemText(IDC_CLOSE, sheetText(181).c_str());
    SetWindowText(sheetText(182).c_str());
    return TRUE;
}

void CSettingsSheet::createPages()
{
    _tabTypes.clear();
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    // The page needs the controller for its whole work, so without one this slot stays empty and
    // getPage(kUserType) returns null; callers have to check for that.
    if (ctrl) _pages[kUserType] = std::make_unique<UserSettPage>(*ctrl, *ctrl, &CSettingsSheet::onPasswordConfirm);
    auto stereo = std::make_unique<StereoCalibSettPage>();
    if (const boost::shared_ptr<OSPSettings>& store = theApp.settingsStore())
        stereo->setDefaultDir(store->dataPath() + "\\data\\trajectories\\trajectory.txt");
    _pages[kStereoType] = std::move(stereo);
    const std::vector<std::pair<int, std::function<CSettPage*()>>> others = {
        {5, [] { return new TipCalibSettPage(); }},      {9, [] { return new LogSettPage(); }},
        {10, [] { return new LogWorkSettPage(); }},     {0, [] { return new CameraSettPage(); }},
        {1, [] { return new CDetect2DSettPage(); }},    {2, [] { return new CDetect3DSettPage(); }},
        {3, [] { return new CProbeSettPage(); }},       {6, [] { return new CRfDetectSettPage(); }},
        {7, [] { return new RBEditSettPage(); }},       {11, [] { return new SurveySettPage(); }},
        {12, [] { return new MonitorSettPage(); }},     {13, [] { return new FonctionalitySettPage(); }},
        {14, [] { return new RBEditSettPage(); }},      {15, [] { return new ImagePreviewSettPage(); }},
        {16, [] { return new OmbrelSettPage(); }},      {8, [] { return new RBEditSettPage(); }},
    };
    // Each slot takes ownership of its page. With the user and stereo pages set above, all types
    // from 0 to 17 are covered.
    for (const auto& [type, make] : others) _pages[static_cast<std::size_t>(type)].reset(make());

    // Type 0 has to come first: its client area sets _pageRect, the place given to all pages after
    // it. A client area of 400 by 250 gives left 3, top 80, right 400 and bottom 330.
    for (int type = 0; type < kTypeCount; ++type) {
        CSettPage* p = _pages[static_cast<std::size_t>(type)].get();
        if (!p) continue;
        if (!p->DoCreate(&_tabCtrl)) {
            LOG4CPLUS_ERROR(g_logger, "the settings page of type " << type << " cannot be made");
            // The page object stays in its slot without a window, which is why placePage checks
            // for one.
            continue;
        }
        if (type == 0) {
            RECT client;
            p->GetClientRect(&client);
            _pageRect = RECT{kPageLeft, kPageTop, kPageLeft + client.right - 3, kPageTop + client.bottom};
        }
        placePage(*p);
        p->Update();
    }
    // Until setUserLevel builds the tabs for a level, the user tab is the only one.
    if (CSettPage* user = getPage(kUserType)) {
        const std::string title = settingName(kUserType);
        user->SetWindowText(title.c_str());
        _tabCtrl.InsertItem(0, title.c_str());
        _tabTypes.push_back(kUserType);
        placePage(*user);
        user->Update();
    }
}

void CSettingsSheet::placePage(CSettPage& p)
{
    if (!p.GetSafeHwnd()) return;
    p.MoveWindow(_pageRect.left, _pageRect.top, _pageRect.right - _pageRect.left, _pageRect.bottom - _pageRect.top);
}

bool CSettingsSheet::levelShows(int level, int type)
{
    const std::vector<int>& types = typesOfLevel(level);
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Adds the tab at the same place in the control and in _tabTypes, since a tab's index is used for
// both. The item count taken before the insertion is the index the new last tab will have.
void CSettingsSheet::appendTab(int type, OmbrelUserLevel level, bool first)
{
    CSettPage* p = getPage(type);
    if (!p) return;
    p->SetRights(level);
    const int at = first ? 0 : _tabCtrl.GetItemCount();
    _tabCtrl.InsertItem(at, settingName(type).c_str());
    _tabTypes.insert(first ? _tabTypes.begin() : _tabTypes.end(), type);
    // Comes after both insertions, because it looks up the type in _tabTypes and then writes to
    // the control's item.
    refreshTabTitle(at);
    p->Update();
}

void CSettingsSheet::setUserLevel(OmbrelUserLevel level)
{
    // The shown page is hidden first, while _nCurrentTab and _tabTypes still belong together;
    // after the clearing below the index could not be traced back to its page. Deleting the tabs
    // does not hide the pages, which are windows of their own.
    if (_nCurrentTab >= 0 && _nCurrentTab < static_cast<int>(_tabTypes.size()))
        if (CSettPage* current = getPage(_tabTypes[static_cast<std::size_t>(_nCurrentTab)]))
            current->ShowWindow(SW_HIDE);
    _nCurrentTab = -1;
    if (!_tabCtrl.GetSafeHwnd()) return;
    _tabCtrl.DeleteAllItems();
    _tabTypes.clear();
    // The user tab goes to the front although its type is the highest; the others follow in rising
    // order. Level 1 thus gets 17, 1, 4, 11, 12, 16.
    if (levelShows(level, kUserType)) appendTab(kUserType, level, true);
    for (int type = 0; type < kUserType; ++type)
        if (levelShows(level, type)) appendTab(type, level, false);
    if (!_tabTypes.empty()) {
        // Selecting the tab in the control does not show its page, so the index and the page are
        // set here as well.
        _nCurrentTab = 0;
        _tabCtrl.SetCurSel(0);
        if (CSettPage* first = getPage(_tabTypes.front())) first->ShowWindow(SW_SHOW);
    }
    redraw(_tabCtrl);
    updateButtons();
}

void CSettingsSheet::cancelModifications()
{
    for (const auto& p : _pages)
        if (p) p->CancelModified();
}

CSettPage* CSettingsSheet::getPage(int type) const
{
    return validType(type) ? _pages[static_cast<std::size_t>(type)].get() : nullptr;
}

std::string CSettingsSheet::settingName(int type)
{
    // The index is the type, the value the number of the text: type 4 has text 147 and type 17
    // text 137. An added type needs an entry at its own place.
    static const unsigned ids[kTypeCount] = {198, 146, 170, 150, 147, 148, 151, 152, 290,
                                             149, 169, 153, 154, 217, 227, 271, 155, 137};
    return validType(type) ? sheetText(ids[type]) : std::string();
}

void CSettingsSheet::refreshTabTitle(int tab)
{
    if (tab < 0 || tab >= static_cast<int>(_tabTypes.size())) return;
    const int type = _tabTypes[static_cast<std::size_t>(tab)];
    CSettPage* p = getPage(type);
    std::string title = settingName(type);
    if (p) {
        // An asterisk marks edits not applied yet, and the degree sign values applied but not
        // saved. A page in another state shows its plain name.
        const CSettPage::State state = p->Status();
        if (state == CSettPage::Modified) title += '*';
        if (state == CSettPage::Applied) title += '\xB0';
    }
    TCITEM item;
    item.mask = TCIF_TEXT;
    // pszText is a pointer to writable characters, so the title's own buffer is passed; it has to
    // live until SetItem returns.
    item.pszText = &title[0];
    _tabCtrl.SetItem(tab, &item);
    if (p) redraw(*p);
}

void CSettingsSheet::refreshTabsOf(int type)
{
    for (std::size_t tab = 0; tab < _tabTypes.size(); ++tab)
        if (_tabTypes[tab] == type) refreshTabTitle(static_cast<int>(tab));
}

void CSettingsSheet::updateButtons()
{
    if (!GetSafeHwnd()) return;
    // Apply depends on the current page alone, as it acts on that page only. Save and Reload
    // depend on all pages and on the store's own flag, so they can be enabled while the current
    // page has no changes.
    bool unapplied = false;
    if (_nCurrentTab >= 0 && _nCurrentTab < static_cast<int>(_tabTypes.size()))
        if (CSettPage* current = getPage(_tabTypes[static_cast<std::size_t>(_nCurrentTab)]))
            unapplied = current->Status() == CSettPage::Modified;
    // A page edited again after an apply still holds the applied values.
    bool unsaved = _bStoreUnsaved;
    for (const auto& p : _pages)
        if (p && p->hasUnsavedApplied()) unsaved = true;
    if (CWnd* apply = GetDlgItem(IDC_APPLY)) apply->EnableWindow(unapplied);
    if (CWnd* save = GetDlgItem(IDC_SAVE)) save->EnableWindow(unsaved);
    if (CWnd* reload = GetDlgItem(IDC_RELOAD)) reload->EnableWindow(unsaved);
}

void CSettingsSheet::setStoreUnsaved(bool unsaved)
{
    _bStoreUnsaved = unsaved;
    updateButtons();
}

void CSettingsSheet::show() { ShowWindow(SW_SHOW); }

// The base class would end the dialog; hiding it keeps the window, its pages and their unapplied
// edits for the next show().
void CSettingsSheet::OnCancel() { close(); }

void CSettingsSheet::close() { ShowWindow(SW_HIDE); }

void CSettingsSheet::onPasswordConfirm(int result, MsgWnd* window)
{
    // The callback gets no sheet, so it looks for the current one through the controller. If the
    // sheet or its user page is gone by the time the user answers, the answer is dropped.
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    const boost::shared_ptr<CSettingsSheet> sheet = ctrl ? ctrl->settingsWindow() : nullptr;
    auto* user = sheet ? dynamic_cast<UserSettPage*>(sheet->getPage(kUserType)) : nullptr;
    if (!user) return;
    try {
        user->handlePasswdConfirmWndLessCB(result, window);
    } catch (const Error& e) {
        // The exception ends here and does not reach the message window that made the call.
        LOG4CPLUS_WARN(g_logger, "password confirmation answer refused: " << e.what());
    }
}

BOOL CSettingsSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_APPLY: onApply(); return TRUE;
        case IDC_SAVE: onSave(); return TRUE;
        case IDC_RELOAD: onReload(); return TRUE;
        case IDC_CLOSE: close(); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSettingsSheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Both the control and the code are checked, because other notifications and those of other
    // controls belong to the base class.
    if (header && header->idFrom == IDC_TABS && header->code == TCN_SELCHANGE) {
        onTabChanged();
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CSettingsSheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == CSettPage::WM_CHANGE_PAGE) {
        // The message's parameters are not read: the title refreshed is that of the current tab.
        // With no current tab the index is -1 and refreshTabTitle returns at once.
        refreshTabTitle(_nCurrentTab);
        updateButtons();
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CSettingsSheet::onTabChanged()
{
    // The control has already moved its selection, while _nCurrentTab still names the tab being
    // left, so the old page is hidden before the index is updated.
    if (_nCurrentTab >= 0 && _nCurrentTab < static_cast<int>(_tabTypes.size()))
        if (CSettPage* old = getPage(_tabTypes[static_cast<std::size_t>(_nCurrentTab)])) old->ShowWindow(SW_HIDE);
    _nCurrentTab = _tabCtrl.GetCurSel();
    if (_nCurrentTab >= 0 && _nCurrentTab < static_cast<int>(_tabTypes.size()))
        if (CSettPage* now = getPage(_tabTypes[static_cast<std::size_t>(_nCurrentTab)])) {
            now->ShowWindow(SW_SHOW);
            redraw(*now);
        }
    updateButtons();
}

void CSettingsSheet::onApply()
{
    if (_nCurrentTab < 0 || _nCurrentTab >= static_cast<int>(_tabTypes.size())) return;
    apply(_tabTypes[static_cast<std::size_t>(_nCurrentTab)]);
}

void CSettingsSheet::apply(int type)
{
    CSettPage* p = getPage(type);
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!p || !ctrl) return;
    // The text is taken from the page, so what is applied is what the user sees, not the
    // controller's copy.
    const std::string settings = p->Data()->toString();
    if (type == kConnectionType) {
        // The connection settings are needed before there is a server to ask, so they go to the
        // local file at once and not only on a save. The server gets them too when there is a
        // coder.
        OisSettings connection;
        connection.fromString(settings);
        const boost::shared_ptr<OSPSettings>& store = theApp.settingsStore();
        if (!store || !store->writeSettingsFile(&connection, true))
            LOG4CPLUS_ERROR(g_logger, "the connection settings could not be written to " << g_sConfigSettingsFile);
        p->SetApplied(false);
        if (ctrl->settingsCoder()) ctrl->settingsCoder()->onModify(OAData::SETTINGS_OIS, settings);
        return;
    }
    if (type == kUserType) {
        // Only the controller's copy changes here; the file is written by onSave, so the page is
        // marked applied but not saved.
        ctrl->userSettings().fromString(settings);
        p->SetApplied(false);
        return;
    }
    // The page is not marked here: that happens in onModified, once the server has taken the
    // values.
    if (ctrl->settingsCoder()) ctrl->settingsCoder()->onModify(static_cast<OAData::SettingTypes>(type), settings);
}

void CSettingsSheet::onSave()
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    // What the tabs show is what is saved: edits not applied yet are
    // applied first (the server takes them before the save request).
    for (const int type : std::vector<int>(_tabTypes))
        if (CSettPage* p = getPage(type); p && p->Status() == CSettPage::Modified) apply(type);
    // The user settings are written after the loop above, so edits on the user page have reached
    // the controller's copy by then.
    const boost::shared_ptr<OSPSettings>& store = theApp.settingsStore();
    if (!store || !store->writeSettingsFile(&ctrl->userSettings(), false))
        LOG4CPLUS_ERROR(g_logger, "the user settings could not be written to " << g_sUserSettingsFile);
    if (CSettPage* user = getPage(kUserType)) user->SetApplied(true);
    // The other pages are marked saved only when the server answers with onSaved.
    if (ctrl->settingsCoder()) ctrl->settingsCoder()->onSave();
}

void CSettingsSheet::onReload()
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    const boost::shared_ptr<OSPSettings>& store = theApp.settingsStore();
    if (!ctrl || !store) return;
    try {
        // The two files share one try block: if the user file cannot be read, the connection file
        // is not read either and both pages keep what they show.
        store->readSettingsFile(ctrl->userSettings(), false);
        if (CSettPage* user = getPage(kUserType)) user->Update(ctrl->userSettings().toString());
        // The user tab, where the level shows it, is at index 0.
        refreshTabTitle(0);
        if (std::find(_tabTypes.begin(), _tabTypes.end(), kConnectionType) != _tabTypes.end()) {
            OisSettings connection;
            store->readSettingsFile(connection, true);
            getPage(kConnectionType)->Update(connection.toString());
            refreshTabsOf(kConnectionType);
        }
    } catch (const std::exception& e) {
        // A settings file that cannot be read is shown and left as it is.
        ctrl->showMessage(e.what());
    }
    // Outside the try block, so the server's groups are asked for even when a local file failed.
    // Their pages are filled later, as onSettings receives each group.
    if (ctrl->settingsCoder()) ctrl->settingsCoder()->onGetAll(true);
}

OspSettingsToUCB::OspSettingsToUCB(HWND parent) : CSettingsSheet(CWnd::FromHandle(parent))
{
    // Creating the window runs OnInitDialog, which makes the pages; setUserLevel needs them and
    // therefore comes after it.
    if (!Create(kTemplateId, CWnd::FromHandle(parent)))
        LOG4CPLUS_ERROR(g_logger, "the settings window cannot be made");
    setUserLevel(currentLevel());
}

OspSettingsToUCB::~OspSettingsToUCB()
{
    // Done here and not left to the base class, so that messages sent during the destruction still
    // reach a complete object.
    if (GetSafeHwnd()) DestroyWindow();
}

void OspSettingsToUCB::onSettings(OAData::SettingTypes type, std::string settings)
{
    const int t = static_cast<int>(type);
    if (!validType(t)) return;
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (t == kConnectionType) {
        OisSettings connection;
        connection.fromString(settings);
        // The page keeps the server address known to the controller; the one in the received text
        // is replaced before it is shown.
        if (ctrl) connection._sServerAddress = ctrl->oisSettings()._sServerAddress;
        getPage(t)->Update(connection.toString());
    } else if (std::unique_ptr<Settings> group = groupOfType(t)) {
        // A text the group refuses leaves the page as it is.
        group->fromString(settings);
        getPage(t)->Update(settings);
    }
    refreshTabsOf(t);
    if (ctrl) handToController(*ctrl, t, settings);
    // The level may have changed since the tabs were built. The rebuild also selects the first tab
    // again.
    setUserLevel(currentLevel());
}

void OspSettingsToUCB::onModified(OAData::SettingTypes type, bool modified)
{
    const int t = static_cast<int>(type);
    CSettPage* p = getPage(t);
    if (!p) return;
    // The argument tells whether the values are saved as well: false here, true after a successful
    // save.
    p->SetApplied(false);
    refreshTabsOf(t);
    // Here the flag is true while the store has changes not saved.
    setStoreUnsaved(modified);
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    // The page's values reach the controller only after the server's answer. Log settings are left
    // out here, but onSettings makes no such exception.
    if (ctrl && t != OAData::SETTINGS_LOG) handToController(*ctrl, t, p->Data()->toString());
    setUserLevel(currentLevel());
}

// The flag has the opposite sense to that of the two-argument onModified: true means that nothing
// is left to save.
void OspSettingsToUCB::onModified(bool saved) { setStoreUnsaved(!saved); }

void OspSettingsToUCB::onSaved(bool ok)
{
    if (!ok) {
        // The pages keep their applied marks, and Save stays enabled for another attempt.
        setStoreUnsaved(true);
        if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) ctrl->showMessage(sheetText(145));
        return;
    }
    // The user page is left out because onSave marks it itself when it handles the user file.
    for (int type = 0; type < kUserType; ++type)
        if (CSettPage* p = getPage(type)) p->SetApplied(true);
    for (std::size_t tab = 0; tab < tabTypes().size(); ++tab) refreshTabTitle(static_cast<int>(tab));
    setStoreUnsaved(false);
}

void OspSettingsToUCB::onScaleBarList(std::list<std::string>& names, std::list<std::string>& infos)
{
    // The page takes vectors, the door interface delivers lists.
    std::vector<std::string> nameList(names.begin(), names.end());
    std::vector<std::string> infoList(infos.begin(), infos.end());
    if (auto* stereo = dynamic_cast<StereoCalibSettPage*>(getPage(kStereoType)))
        stereo->setScaleBarList(nameList, infoList);
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    // An empty list means that no scale bar is available. The flag is set before
    // updateServerState, which is given the controller's new value.
    ctrl->setScaleBarsAvailable(!names.empty());
    theApp.updateServerState(ctrl->scaleBarsAvailable(), ctrl->sensorAvailable());
}

void OspSettingsToUCB::onTrajectoryList(std::list<std::string>& trajectories)
{
    std::vector<std::string> list(trajectories.begin(), trajectories.end());
    // The cast gives null when the slot holds no stereo page, and the list is then ignored.
    if (auto* stereo = dynamic_cast<StereoCalibSettPage*>(getPage(kStereoType))) stereo->setTrajectoryList(list);
}
