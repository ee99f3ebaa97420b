#include "tools/prefpages/LogWorkSettPage.h"

#include "support/lang/TxtData.h"
#include "tools/prefpages/ChoiceLists.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/PageControls.h"

using namespace prefpages;

const CRuntimeClass classLogWorkSettPage{"LogWorkSettPage", &classCPropertyPage, nullptr};

namespace {

afx::DialogTemplate logWorkPageTemplate()
{
    using namespace win;
    const auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    const DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    struct Row {
        int label, list;
        const char* caption;
    };
    const Row rows[] = {
        {int(IDC_LW_SBC_DATA_LABEL), int(IDC_LW_SBC_DATA), "Donn\xe9" "es Calibrage St\xe9r\xe9o"},
        {int(IDC_LW_TIPC_DATA_LABEL), int(IDC_LW_TIPC_DATA), "Donn\xe9" "es Calibrage Pointe de touche"},
        {int(IDC_LW_3D_DATA_LABEL), int(IDC_LW_3D_DATA), "Donn\xe9" "es d\xe9tection 3D"},
        {int(IDC_LW_SBC_STAT_LABEL), int(IDC_LW_SBC_STAT), "Statut Calibrage St\xe9r\xe9o"},
        {int(IDC_LW_TIPC_STAT_LABEL), int(IDC_LW_TIPC_STAT), "Statut Calibrage pointe de touche"},
        {int(IDC_LW_3D_STAT_LABEL), int(IDC_LW_3D_STAT), "Statut d\xe9tection 3D"},
    };
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 220};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    int y = 30;
    for (const Row& r : rows) {
        t.items.push_back({"STATIC", r.label, at(7, y + 3, 145, 8), WS_CHILD | WS_VISIBLE | SS_CENTER, r.caption});
        t.items.push_back({"COMBOBOX", r.list, at(158, y, 72, 80), list, ""});
        y += 26;
    }
    // The level of the detection status, on its row.
    t.items.push_back({"COMBOBOX", int(IDC_LW_3D_STAT_LEVEL), at(236, y - 26, 66, 100), list, ""});
    return t;
}

const bool g_logWorkPageTemplate = addDialogTemplate(IDD_LOGWORK_SETT_PAGE, logWorkPageTemplate());

}  // namespace

LogWorkSettPage::LogWorkSettPage()
{
    Construct(IDD_LOGWORK_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<LogWorkSettings>();
    _pAppliedSett = std::make_shared<LogWorkSettings>();
    _pModifiedSett = std::make_shared<LogWorkSettings>();
    _bUpdating = false;
}

LogWorkSettPage::~LogWorkSettPage() = default;

unsigned int LogWorkSettPage::GetId() const { return IDD_LOGWORK_SETT_PAGE; }

void LogWorkSettPage::defineIds()
{
    // The level list is its own caption.
    _vLabelIds = {IDC_LW_SBC_DATA_LABEL, IDC_LW_TIPC_DATA_LABEL, IDC_LW_3D_DATA_LABEL, IDC_LW_SBC_STAT_LABEL,
                  IDC_LW_TIPC_STAT_LABEL, IDC_LW_3D_STAT_LABEL, IDC_LW_3D_STAT_LEVEL};
    _vDataIds = {IDC_LW_SBC_DATA, IDC_LW_TIPC_DATA, IDC_LW_3D_DATA, IDC_LW_SBC_STAT,
                 IDC_LW_TIPC_STAT, IDC_LW_3D_STAT, IDC_LW_3D_STAT_LEVEL};
    _nRights = {0, 0, 120, 120, 127};
}

LogWorkSettings* LogWorkSettPage::userData() const { return static_cast<LogWorkSettings*>(_pModifiedSett.get()); }
LogWorkSettings* LogWorkSettPage::appliedData() const
{
    return static_cast<LogWorkSettings*>(_pAppliedSett.get());
}

void LogWorkSettPage::DoDataExchange(CDataExchange* dx)
{
    CSettPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_LW_SBC_DATA, _cbSbcData);
    DDX_Control(dx, IDC_LW_TIPC_DATA, _cbTipcData);
    DDX_Control(dx, IDC_LW_3D_DATA, _cb3dData);
    DDX_Control(dx, IDC_LW_SBC_STAT, _cbSbcStatus);
    DDX_Control(dx, IDC_LW_TIPC_STAT, _cbTipcStatus);
    DDX_Control(dx, IDC_LW_3D_STAT, _cb3dStatus);
    DDX_Control(dx, IDC_LW_3D_STAT_LEVEL, _cb3dStatusLevel);
}

BOOL LogWorkSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    TxtData& texts = TxtData::getInstance();
    // Where a work log goes: none, file, console, both.
    const unsigned outputTexts[] = {50, 109, 110, 111};
    for (CComboBox* list : {&_cbSbcData, &_cbTipcData, &_cb3dData, &_cbSbcStatus, &_cbTipcStatus, &_cb3dStatus}) {
        for (DWORD_PTR output = 0; output < 4; ++output) {
            const int entry = list->AddString(texts.getDomainText("PrefPages", outputTexts[output]).c_str());
            if (entry >= 0) list->SetItemData(entry, output);
        }
    }
    setCaptions({112, 113, 114, 115, 116, 117});
    fillLevelList(_cb3dStatusLevel, true);
    return TRUE;
}

void LogWorkSettPage::Update()
{
    _bUpdating = true;
    const LogWorkSettings& user = *userData();
    selectByItemData(_cbSbcData, static_cast<DWORD_PTR>(user._sbcCalibData));
    selectByItemData(_cbTipcData, static_cast<DWORD_PTR>(user._tipCalibData));
    selectByItemData(_cb3dData, static_cast<DWORD_PTR>(user._detectionData));
    selectByItemData(_cbSbcStatus, static_cast<DWORD_PTR>(user._sbcCalibStatus));
    selectByItemData(_cbTipcStatus, static_cast<DWORD_PTR>(user._tipCalibStatus));
    selectByItemData(_cb3dStatus, static_cast<DWORD_PTR>(user._detectionStatus));
    _cb3dStatusLevel.SetCurSel(user._detectStatusLevel < 7 ? static_cast<int>(user._detectStatusLevel) : -1);
    endUpdate();
}

BOOL LogWorkSettPage::PreTranslateMessage(MSG* msg)
{
    enterAsTab(msg);
    return CSettPage::PreTranslateMessage(msg);
}

BOOL LogWorkSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != CBN_SELCHANGE) return CSettPage::OnCommand(wParam, lParam);
    if (id == IDC_LW_SBC_DATA) OnCbnSelchangeDataSbc();
    else if (id == IDC_LW_TIPC_DATA) OnCbnSelchangeDataTipc();
    else if (id == IDC_LW_3D_DATA) OnCbnSelchangeData3d();
    else if (id == IDC_LW_SBC_STAT) OnCbnSelchangeStatSbc();
    else if (id == IDC_LW_TIPC_STAT) OnCbnSelchangeStatTipc();
    else if (id == IDC_LW_3D_STAT) OnCbnSelchangeStat3d();
    else if (id == IDC_LW_3D_STAT_LEVEL) OnCbnSelchangeStat3dLevel();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

template <class Field>
void LogWorkSettPage::takeChoice(const CComboBox& list, Field& field)
{
    if (_bUpdating) return;
    _bUpdating = true;
    const int selected = list.GetCurSel();
    if (selected >= 0) field = static_cast<Field>(list.GetItemData(selected));
    Update();
    _bUpdating = false;
}

void LogWorkSettPage::OnCbnSelchangeDataSbc() { takeChoice(_cbSbcData, userData()->_sbcCalibData); }
void LogWorkSettPage::OnCbnSelchangeDataTipc() { takeChoice(_cbTipcData, userData()->_tipCalibData); }
void LogWorkSettPage::OnCbnSelchangeData3d() { takeChoice(_cb3dData, userData()->_detectionData); }
void LogWorkSettPage::OnCbnSelchangeStatSbc() { takeChoice(_cbSbcStatus, userData()->_sbcCalibStatus); }
void LogWorkSettPage::OnCbnSelchangeStatTipc() { takeChoice(_cbTipcStatus, userData()->_tipCalibStatus); }
void LogWorkSettPage::OnCbnSelchangeStat3d() { takeChoice(_cb3dStatus, userData()->_detectionStatus); }
void LogWorkSettPage::OnCbnSelchangeStat3dLevel()
{
    takeChoice(_cb3dStatusLevel, userData()->_detectStatusLevel);
}
