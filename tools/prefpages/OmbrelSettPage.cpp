#include "tools/prefpages/OmbrelSettPage.h"

#include <boost/regex.hpp>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstdlib>

#include "support/lang/TxtData.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesLog.h"
#include "tools/prefpages/PrefPagesResources.h"

using namespace prefpages;

const CRuntimeClass classOmbrelSettPage{"OmbrelSettPage", &classCPropertyPage, nullptr};

namespace {

afx::DialogTemplate connectionPageTemplate()
{
    using namespace win;
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_CENTER;
    const DWORD number = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER;
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 220};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {"BUTTON", IDC_OIS_LAUNCHSERVER, RECT{62, 14, 62 + 154, 14 + 8},
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT, "Lancement serveur"},
        {"STATIC", IDC_OIS_COMMPORT_LABEL, RECT{7, 44, 7 + 154, 44 + 8}, label, "Port de communication"},
        {"EDIT", IDC_OIS_COMMPORT, RECT{169, 42, 169 + 85, 42 + 12}, number, ""},
        {"STATIC", IDC_OIS_LANG_LABEL, RECT{7, 74, 7 + 154, 74 + 8}, label, "Langage"},
        {"COMBOBOX", IDC_OIS_LANG, RECT{169, 72, 169 + 85, 72 + 54},
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, ""},
        {"STATIC", IDC_OIS_SERIAL_LABEL, RECT{7, 104, 7 + 185, 104 + 8}, label, "Port S\xE9rie Capteur"},
        {"EDIT", IDC_OIS_SERIAL, RECT{195, 102, 195 + 29, 102 + 12}, number, ""},
        {"STATIC", IDC_OIS_TCPIPADD_LABEL, RECT{7, 134, 7 + 154, 134 + 8}, label, "Adresse TcpIp Serveur"},
        {"EDIT", IDC_OIS_TCPIPADD, RECT{169, 132, 169 + 85, 132 + 12},
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, ""},
        {"STATIC", IDC_OIS_LOGID_LABEL, RECT{7, 164, 7 + 154, 164 + 8}, label, "Identifiant logique du capteur"},
        {"EDIT", IDC_OIS_LOGID, RECT{169, 162, 169 + 85, 162 + 12}, number, ""},
    };
    return t;
}

const bool g_connectionPageTemplate = addDialogTemplate(IDD_OMBREL_SETT_PAGE, connectionPageTemplate());

// Four groups of one to three digits between single dots (a group is not
// limited to 255).
const boost::regex& addressPattern()
{
    static const boost::regex pattern("(([0-9]{1,3})([.])){3}([0-9]{1,3})");
    return pattern;
}

}  // namespace

OmbrelSettPage::OmbrelSettPage()
{
    Construct(IDD_OMBREL_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<OisSettings>();
    _pAppliedSett = std::make_shared<OisSettings>();
    _pModifiedSett = std::make_shared<OisSettings>();
    _bUpdating = false;
}

OmbrelSettPage::~OmbrelSettPage() = default;

unsigned int OmbrelSettPage::GetId() const { return IDD_OMBREL_SETT_PAGE; }

void OmbrelSettPage::defineIds()
{
    _vLabelIds = {IDC_OIS_LANG_LABEL,     IDC_OIS_LAUNCHSERVER,  IDC_OIS_COMMPORT_LABEL,
                  IDC_OIS_TCPIPADD_LABEL, IDC_OIS_LOGID_LABEL,   IDC_OIS_SERIAL_LABEL};
    _vDataIds = {IDC_OIS_LANG, IDC_OIS_LAUNCHSERVER, IDC_OIS_COMMPORT,
                 IDC_OIS_TCPIPADD, IDC_OIS_LOGID, IDC_OIS_SERIAL};
    _nRights = {1, 1, 63, 63, 63};
}

OisSettings* OmbrelSettPage::userData() const { return static_cast<OisSettings*>(_pModifiedSett.get()); }
OisSettings* OmbrelSettPage::appliedData() const { return static_cast<OisSettings*>(_pAppliedSett.get()); }

void OmbrelSettPage::DoDataExchange(CDataExchange* dx)
{
    CSettPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_OIS_LANG, _cbLanguage);
}

BOOL OmbrelSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({0, 1, 2, 3, 4, 5});
    std::vector<std::string> languages;
    try {
        TxtData::getInstance().getLang(languages);
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_PrefPagesLogger, "the language list stays empty: " << errorMessage(e));
        languages.clear();
    }
    for (const std::string& language : languages) _cbLanguage.AddString(language.c_str());
    _cbLanguage.SetCurSel(0);
    return TRUE;
}

void OmbrelSettPage::Update()
{
    _bUpdating = true;
    const OisSettings& user = *userData();
    const int selected = _cbLanguage.GetCurSel();
    CString selectedText;
    if (selected >= 0) _cbLanguage.GetLBText(selected, selectedText);
    if (selected < 0 || selectedText.str() != user._sLanguage) {
        int found = -1;
        for (int i = 0; i < _cbLanguage.GetCount(); ++i) {
            CString item;
            _cbLanguage.GetLBText(i, item);
            if (item.str() == user._sLanguage) found = i;
        }
        _cbLanguage.SetCurSel(found);
    }
    showCheck(IDC_OIS_LAUNCHSERVER, user._bLaunchServer);
    showNumber(IDC_OIS_COMMPORT, static_cast<int>(user._nCommPort));
    showText(IDC_OIS_TCPIPADD, user._sServerAddress);
    showNumber(IDC_OIS_LOGID, user._nSensorId);
    showNumber(IDC_OIS_SERIAL, static_cast<int>(user._nSerialPort));
    endUpdate();
}

BOOL OmbrelSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_OIS_LANG && code == CBN_SELCHANGE) OnCbnSelchangeOisLang();
    else if (id == IDC_OIS_LAUNCHSERVER && code == BN_CLICKED) OnBnClickedOisLaunchserver();
    else if (id == IDC_OIS_COMMPORT && code == EN_CHANGE) OnEnChangeOisCommport();
    else if (id == IDC_OIS_TCPIPADD && code == EN_CHANGE) OnEnChangeOisTcpipadd();
    else if (id == IDC_OIS_LOGID && code == EN_CHANGE) OnEnChangeOisLogid();
    else if (id == IDC_OIS_SERIAL && code == EN_CHANGE) OnEnChangeOisSerial();
    else if (id == IDC_OIS_TCPIPADD && code == EN_KILLFOCUS) OnEnKillfocusOisTcpipadd();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

void OmbrelSettPage::OnCbnSelchangeOisLang()
{
    if (_bUpdating) return;
    const int selected = _cbLanguage.GetCurSel();
    if (selected < 0) return;
    CString text;
    _cbLanguage.GetLBText(selected, text);
    userData()->_sLanguage = text.str();
    Update();
}

void OmbrelSettPage::OnBnClickedOisLaunchserver()
{
    if (_bUpdating) return;
    userData()->_bLaunchServer = IsDlgButtonChecked(IDC_OIS_LAUNCHSERVER) != 0;
    Update();
}

void OmbrelSettPage::OnEnChangeOisCommport()
{
    if (_bUpdating) return;
    userData()->_nCommPort = static_cast<std::uint32_t>(std::atoi(controlText(IDC_OIS_COMMPORT).c_str()));
    Update();
}

void OmbrelSettPage::OnEnChangeOisTcpipadd()
{
    if (_bUpdating) return;
    std::string text = controlText(IDC_OIS_TCPIPADD);
    text.erase(std::remove(text.begin(), text.end(), ';'), text.end());
    userData()->_sServerAddress = text;
    Update();
}

void OmbrelSettPage::OnEnChangeOisLogid()
{
    if (_bUpdating) return;
    userData()->_nSensorId = static_cast<std::uint8_t>(std::atoi(controlText(IDC_OIS_LOGID).c_str()) & 0xFF);
    Update();
}

void OmbrelSettPage::OnEnChangeOisSerial()
{
    if (_bUpdating) return;
    userData()->_nSerialPort = static_cast<std::uint32_t>(std::atoi(controlText(IDC_OIS_SERIAL).c_str()));
    Update();
}

void OmbrelSettPage::OnEnKillfocusOisTcpipadd()
{
    if (_bUpdating) return;
    const std::string text = controlText(IDC_OIS_TCPIPADD);
    const bool valid = boost::regex_match(text, addressPattern());
    userData()->_sServerAddress = valid ? text : appliedData()->_sServerAddress;
    Update();
    if (!valid) GotoDlgCtrl(GetDlgItem(IDC_OIS_TCPIPADD));
}
