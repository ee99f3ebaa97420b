/*
 * Lets the operator choose a log level for each of twelve modules and puts the applied levels into
 * force in log4cplus. A choice goes from OnCommand through a small handler to takeLevel, which
 * stores it in the modified copy and calls Update. Update shows that copy in the lists, then
 * considerLoglevels sets the loggers from the applied copy, so a choice does not change the
 * logging until it reaches the applied copy. kLevelListIds, the handler table and _cbLevels share
 * one index, the module number.
 */
#include "tools/prefpages/LogSettPage.h"

#include <log4cplus/appender.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>

#include <algorithm>

#include "tools/prefpages/ChoiceLists.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/PageControls.h"

using namespace prefpages;

const CRuntimeClass classLogSettPage{"LogSettPage", &classCPropertyPage, nullptr};

namespace {

// The level list of each module, in module order.
constexpr win::UINT kLevelListIds[LogSettPage::kShownModules] = {
    IDC_LOGL_CTRL, IDC_LOGL_VISTLS, IDC_LOGL_RBLOC, IDC_LOGL_OISCOMM, IDC_LOGL_OISPRSSCG, IDC_LOGL_RB,
    IDC_LOGL_RBSENS, IDC_LOGL_SBCAL, IDC_LOGL_STEREO, IDC_LOGL_TCIPCOMM, IDC_LOGL_TRGTLS, IDC_LOGL_VIDEO};

// Levels 0 and 1 (fatal) stand for off, as does any other value.
log4cplus::LogLevel loggerLevel(unsigned level)
{
    // The numbers run the opposite way to log4cplus, where a higher value is more severe: 2 gives
    // ERROR (40000) and 6 gives TRACE (0), while OFF lies above them all and silences the logger.
    switch (level) {
        case 2: return log4cplus::ERROR_LOG_LEVEL;
        case 3: return log4cplus::WARN_LOG_LEVEL;
        case 4: return log4cplus::INFO_LOG_LEVEL;
        case 5: return log4cplus::DEBUG_LOG_LEVEL;
        case 6: return log4cplus::TRACE_LOG_LEVEL;
        default: return log4cplus::OFF_LOG_LEVEL;
    }
}

afx::DialogTemplate logPageTemplate()
{
    using namespace win;
    const auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    // From the top of the page; the tab order follows the rows.
    struct Row {
        int label, list;
        const char* caption;
    };
    // The rows are in display order, not module order: the first row here is module 3. Only the
    // control id ties a row to its module, so rows can move without touching the handlers.
    const Row rows[] = {
        {int(IDC_LOGL_OISCOMM_LABEL), int(IDC_LOGL_OISCOMM), "Ombrel Communication"},
        {int(IDC_LOGL_OISPRSSCG_LABEL), int(IDC_LOGL_OISPRSSCG), "Ombrel Processing"},
        {int(IDC_LOGL_SBCAL_LABEL), int(IDC_LOGL_SBCAL), "ScaleBar Calib"},
        {int(IDC_LOGL_TRGTLS_LABEL), int(IDC_LOGL_TRGTLS), "spotKit"},
        {int(IDC_LOGL_VISTLS_LABEL), int(IDC_LOGL_VISTLS), "SightKit"},
        {int(IDC_LOGL_CTRL_LABEL), int(IDC_LOGL_CTRL), "Console"},
        {int(IDC_LOGL_VIDEO_LABEL), int(IDC_LOGL_VIDEO), "Camfeed"},
        {int(IDC_LOGL_RBSENS_LABEL), int(IDC_LOGL_RBSENS), "RBSensor"},
        {int(IDC_LOGL_RB_LABEL), int(IDC_LOGL_RB), "Rigid Body"},
        {int(IDC_LOGL_RBLOC_LABEL), int(IDC_LOGL_RBLOC), "PoseFinder"},
        {int(IDC_LOGL_STEREO_LABEL), int(IDC_LOGL_STEREO), "StereoSensor"},
        {int(IDC_LOGL_TCIPCOMM_LABEL), int(IDC_LOGL_TCIPCOMM), "TCP/IP Communication"},
    };
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 220};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    // Twelve rows 17 units apart start at 8 and end at 195, inside the page's height of 220.
    int y = 8;
    for (const Row& r : rows) {
        t.items.push_back({"STATIC", r.label, at(7, y + 3, 150, 8), WS_CHILD | WS_VISIBLE | SS_CENTER, r.caption});
        t.items.push_back({"COMBOBOX", r.list, at(165, y, 100, 100),
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, ""});
        y += 17;
    }
    return t;
}

const bool g_logPageTemplate = addDialogTemplate(IDD_LOG_SETT_PAGE, logPageTemplate());

}  // namespace

LogSettPage::LogSettPage()
{
    Construct(IDD_LOG_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<LogSettings>();
    _pAppliedSett = std::make_shared<LogSettings>();
    _pModifiedSett = std::make_shared<LogSettings>();
    _bUpdating = false;
}

LogSettPage::~LogSettPage() = default;

unsigned int LogSettPage::GetId() const { return IDD_LOG_SETT_PAGE; }

void LogSettPage::defineIds()
{
    _vLabelIds = {IDC_LOGL_CTRL_LABEL,  IDC_LOGL_VISTLS_LABEL, IDC_LOGL_RBLOC_LABEL,  IDC_LOGL_OISCOMM_LABEL,
                  IDC_LOGL_OISPRSSCG_LABEL, IDC_LOGL_SBCAL_LABEL, IDC_LOGL_TRGTLS_LABEL, IDC_LOGL_VIDEO_LABEL,
                  IDC_LOGL_RBSENS_LABEL, IDC_LOGL_RB_LABEL,     IDC_LOGL_STEREO_LABEL, IDC_LOGL_TCIPCOMM_LABEL};
    // From the sixth entry on, this order differs from kLevelListIds: IDC_LOGL_SBCAL stands here
    // where IDC_LOGL_RB stands there. It must match _vLabelIds, since the rights bits count along
    // both; the module numbers follow the other table.
    _vDataIds = {IDC_LOGL_CTRL,   IDC_LOGL_VISTLS, IDC_LOGL_RBLOC, IDC_LOGL_OISCOMM,
                 IDC_LOGL_OISPRSSCG, IDC_LOGL_SBCAL, IDC_LOGL_TRGTLS, IDC_LOGL_VIDEO,
                 IDC_LOGL_RBSENS, IDC_LOGL_RB,     IDC_LOGL_STEREO, IDC_LOGL_TCIPCOMM};
    // Levels 2 and 3 get bit 0, the first list only; 4095 is twelve set bits, so level 4 gets
    // every list.
    _nRights = {0, 0, 1, 1, 4095};
}

LogSettings* LogSettPage::userData() const { return static_cast<LogSettings*>(_pModifiedSett.get()); }
LogSettings* LogSettPage::appliedData() const { return static_cast<LogSettings*>(_pAppliedSett.get()); }

void LogSettPage::DoDataExchange(CDataExchange* dx)
{
    CSettPage::DoDataExchange(dx);
    for (unsigned k = 0; k < kShownModules; ++k) DDX_Control(dx, static_cast<int>(kLevelListIds[k]), _cbLevels[k]);
}

BOOL LogSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    // The captions keep the template's texts.
    for (CComboBox& list : _cbLevels) fillLevelList(list, false);
    return TRUE;
}

void LogSettPage::Update()
{
    _bUpdating = true;
    const LogSettings& user = *userData();
    // The settings may hold fewer modules than the page shows, and a level must not be asked for
    // beyond their count.
    const unsigned shown = std::min<unsigned>(kShownModules, user.moduleCount());
    for (unsigned k = 0; k < kShownModules; ++k) {
        // 7, one past the last level, marks a list with no module behind it. Cast to unsigned, a
        // negative level also fails the test below and shows as no selection.
        const unsigned level = k < shown ? static_cast<unsigned>(user.level(static_cast<OAData::LogModules>(k))) : 7u;
        _cbLevels[k].SetCurSel(level < 7 ? static_cast<int>(level) : -1);
    }
    considerLoglevels();
    endUpdate();
}

void LogSettPage::considerLoglevels()
{
    const LogSettings& applied = *appliedData();
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    log4cplus::Hierarchy& hierarchy = root.getHierarchy();
    const unsigned count = applied.moduleCount();
    // The console threshold below reads module 0 without a test of its own, so an empty group has
    // to leave here.
    if (count == 0) return;
    const auto levelOf = [&applied](unsigned i) {
        return loggerLevel(static_cast<unsigned>(applied.level(static_cast<OAData::LogModules>(i))));
    };
    // getAppender gives a null pointer when the root has no appender of that name, and the
    // threshold is then skipped. Otherwise the console drops events below the level of module 0,
    // whatever their own logger lets through.
    if (log4cplus::SharedAppenderPtr console = root.getAppender("OmbrelViewerConsoleAppender"))
        console->setThreshold(levelOf(0));
    // Runs over the whole applied copy, including modules that have no list on the page.
    for (unsigned i = 0; i < count; ++i) {
        // Module 0 is the operator's program itself.
        const std::string name = i == 0 ? std::string("OmbrelSP") : applied.moduleName(i);
        // Asked first, so that no logger is made.
        if (hierarchy.exists(name)) hierarchy.getInstance(name).setLogLevel(levelOf(i));
    }
}

BOOL LogSettPage::PreTranslateMessage(MSG* msg)
{
    enterAsTab(msg);
    return CSettPage::PreTranslateMessage(msg);
}

BOOL LogSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == CBN_SELCHANGE) {
        using Handler = void (LogSettPage::*)();
        // Same order as kLevelListIds: the k found by control id picks handlers[k]. With the two
        // out of step, a choice would be stored under another module.
        static constexpr Handler handlers[kShownModules] = {
            &LogSettPage::OnCbnSelchangeLoglCtrl,    &LogSettPage::OnCbnSelchangeLoglVistls,
            &LogSettPage::OnCbnSelchangeLoglRBLoc,   &LogSettPage::OnCbnSelchangeLoglOiscomm,
            &LogSettPage::OnCbnSelchangeLoglOisprsscg, &LogSettPage::OnCbnSelchangeLoglRb,
            &LogSettPage::OnCbnSelchangeLoglRbsens,  &LogSettPage::OnCbnSelchangeLoglSbcal,
            &LogSettPage::OnCbnSelchangeLoglStereo,  &LogSettPage::OnCbnSelchangeLoglTcipcomm,
            &LogSettPage::OnCbnSelchangeLoglTrgtls,  &LogSettPage::OnCbnSelchangeLoglVideo};
        for (unsigned k = 0; k < kShownModules; ++k) {
            if (LOWORD(wParam) == kLevelListIds[k]) {
                (this->*handlers[k])();
                return TRUE;
            }
        }
    }
    return CSettPage::OnCommand(wParam, lParam);
}

void LogSettPage::takeLevel(unsigned module)
{
    if (_bUpdating) return;
    _bUpdating = true;
    // GetCurSel gives -1 when nothing is selected, which must not be stored as a level.
    const int selected = _cbLevels[module].GetCurSel();
    // A module the group does not hold has nothing to store.
    if (selected >= 0 && module < userData()->moduleCount())
        userData()->setLevel(static_cast<OAData::LogModules>(module), static_cast<OAData::LogLevels>(selected));
    // Runs even when nothing was stored, so that a list without a module goes back to blank.
    Update();
    _bUpdating = false;
}

void LogSettPage::OnCbnSelchangeLoglCtrl() { takeLevel(0); }
void LogSettPage::OnCbnSelchangeLoglVistls() { takeLevel(1); }
void LogSettPage::OnCbnSelchangeLoglRBLoc() { takeLevel(2); }
void LogSettPage::OnCbnSelchangeLoglOiscomm() { takeLevel(3); }
void LogSettPage::OnCbnSelchangeLoglOisprsscg() { takeLevel(4); }
void LogSettPage::OnCbnSelchangeLoglRb() { takeLevel(5); }
void LogSettPage::OnCbnSelchangeLoglRbsens() { takeLevel(6); }
void LogSettPage::OnCbnSelchangeLoglSbcal() { takeLevel(7); }
void LogSettPage::OnCbnSelchangeLoglStereo() { takeLevel(8); }
void LogSettPage::OnCbnSelchangeLoglTcipcomm() { takeLevel(9); }
void LogSettPage::OnCbnSelchangeLoglTrgtls() { takeLevel(10); }
void LogSettPage::OnCbnSelchangeLoglVideo() { takeLevel(11); }
