#include "devices/wanddummy/WandDummy.h"

#include <atomic>
#include <memory>

#include "devices/wanddummy/EyeMockDlg.h"
#include "devices/wanddummy/FakeProbeTalvikDlg.h"

namespace {

const UINT g_findDeviceMessage = RegisterWindowMessage("TOLVANE_SIMUDLG_FIND_DEVICE");
const UINT g_buzzMessage = RegisterWindowMessage("TOLVANE_BUZZ");
const UINT g_updateDataFalseMessage = RegisterWindowMessage("TOLVANE_UPDATEDATA3_FALSE");
std::atomic<int> g_chainRegistrations{0};
std::atomic<bool> g_initDone{false};

struct Holders {
    std::shared_ptr<CFakeProbeTalvikDlg> probeDialog;
    std::shared_ptr<EyeMockDlg> sensorDialog;
    ~Holders()
    {
        // Windows left at unload go with the process; only the objects are released.
        if (probeDialog && probeDialog->m_hWnd) probeDialog->Detach();
        if (sensorDialog && sensorDialog->m_hWnd) sensorDialog->Detach();
    }
};

Holders& holders()
{
    static Holders h;
    return h;
}

DialogItemTemplate item(const char* cls, int id, int x, int y, int w, int h, DWORD style, const char* text = "")
{
    DialogItemTemplate i;
    i.className = cls;
    i.id = id;
    i.rect = RECT{x, y, x + w, y + h};
    i.style = WS_CHILD | WS_VISIBLE | style;
    i.text = text;
    return i;
}

constexpr int noId = 0xFFFF;
constexpr DWORD editStyle = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD checkStyle = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD pushStyle = BS_PUSHBUTTON | WS_TABSTOP;

DialogTemplate sensorTemplate()
{
    DialogTemplate t;
    t.caption = "Sensor Simulator";
    t.rect = RECT{0, 0, 280, 89};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        item("BUTTON", IDOK, 223, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK"),
        item("BUTTON", 8100, 18, 12, 87, 10, checkStyle, "Connected Sensor"),
        item("STATIC", noId, 122, 13, 25, 8, SS_LEFT, "@ phys"),
        item("EDIT", 8015, 151, 10, 40, 14, editStyle),
        item("STATIC", noId, 113, 25, 16, 8, SS_LEFT, "data"),
        item("EDIT", 8101, 7, 34, 266, 14, editStyle),
        item("STATIC", noId, 104, 52, 41, 8, SS_LEFT, "temperature"),
        item("EDIT", 8102, 7, 60, 266, 14, editStyle),
    };
    return t;
}

DialogTemplate probeTemplate()
{
    DialogTemplate t;
    t.caption = "Dongles & Probes";
    t.rect = RECT{0, 0, 201, 298};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        item("STATIC", noId, 7, 17, 32, 8, SS_LEFT, "Dongle Id"),
        item("EDIT", 8000, 51, 14, 88, 14, editStyle),
        item("COMBOBOX", 8014, 146, 14, 48, 57, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
        item("BUTTON", 8001, 23, 34, 50, 14, pushStyle, "Connect"),
        item("BUTTON", 8002, 91, 34, 50, 14, pushStyle, "DisConnect"),
        item("STATIC", noId, 7, 65, 28, 8, SS_LEFT, "probe Id"),
        item("EDIT", 8003, 51, 63, 88, 14, editStyle),
        item("BUTTON", 8019, 146, 65, 41, 10, checkStyle, "WireFull"),
        item("BUTTON", 8004, 14, 86, 50, 14, pushStyle, "Attach"),
        item("BUTTON", 8005, 77, 87, 55, 14, pushStyle, "Attach TimeOut"),
        item("BUTTON", 8020, 142, 89, 52, 10, checkStyle | WS_DISABLED, "Requesting"),
        item("BUTTON", 8009, 25, 142, 50, 14, pushStyle, "Shutdown"),
        item("BUTTON", 8010, 86, 142, 50, 14, pushStyle, "Will Shutdown"),
        item("BUTTON", 8012, 151, 143, 41, 10, checkStyle, "Awaken"),
        item("BUTTON", 8011, 32, 175, 50, 14, pushStyle, "Low Battery"),
        item("EDIT", 8013, 93, 175, 40, 14, editStyle),
        item("STATIC", noId, 7, 193, 187, 1, SS_ETCHEDHORZ),
        item("BUTTON", 8018, 7, 198, 45, 10, checkStyle | WS_DISABLED, "All listen."),
        item("EDIT", 8015, 55, 196, 88, 14, editStyle | ES_READONLY),
        item("BUTTON", 8017, 157, 198, 37, 10, checkStyle, "In Use"),
        item("BUTTON", 8021, 7, 220, 65, 10, checkStyle | WS_DISABLED, "Buzzer Enabled"),
        item("STATIC", noId, 141, 220, 14, 8, SS_LEFT, "Port"),
        item("EDIT", 8016, 161, 217, 33, 14, editStyle | ES_READONLY),
        item("BUTTON", IDOK, 174, 274, 20, 17, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK"),
    };
    return t;
}

}  // namespace

void InitWandDummyDLL()
{
    registerDialogTemplate(EyeMockDlg::IDD, sensorTemplate());
    registerDialogTemplate(CFakeProbeTalvikDlg::IDD, probeTemplate());
    ++g_chainRegistrations;
}

void doInitWandDummyDLL()
{
    if (!g_initDone.exchange(true)) InitWandDummyDLL();
}

void create_wandDummy()
{
    doInitWandDummyDLL();
    holders().probeDialog.reset();
    auto dialog = std::make_shared<CFakeProbeTalvikDlg>();
    dialog->Create(CFakeProbeTalvikDlg::IDD, nullptr);
    dialog->ShowWindow(SW_SHOW);
    holders().probeDialog = std::move(dialog);
}

CFakeProbeTalvikDlg* get_wandDummy()
{
    return holders().probeDialog.get();
}

void create_fakesensor()
{
    doInitWandDummyDLL();
    holders().sensorDialog.reset();
    auto dialog = std::make_shared<EyeMockDlg>();
    dialog->ShowWindow(SW_SHOW);
    holders().sensorDialog = std::move(dialog);
}

EyeMockInterface* get_fakesensor()
{
    return holders().sensorDialog.get();
}

namespace wanddummy {

UINT findDeviceMessage() { return g_findDeviceMessage; }
UINT buzzMessage() { return g_buzzMessage; }
UINT updateDataFalseMessage() { return g_updateDataFalseMessage; }
int chainRegistrations() { return g_chainRegistrations; }

void releaseDialogs()
{
    holders().probeDialog.reset();
    holders().sensorDialog.reset();
}

}  // namespace wanddummy
