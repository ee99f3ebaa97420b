#include "devices/mockpanel/OmbrelProbeDlg.h"

#include <cstring>
#include <string>

#include "devices/mockpanel/MockPanelLibrary.h"
#include "platform/mfc/Afx.h"
#include "platform/widgetry/FireWnd.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"

using namespace win;

namespace {

constexpr const char* kClassName = "OmbrelProbeDlgWnd";
constexpr COLORREF kGround = RGB(221, 227, 228);
constexpr UINT_PTR kMeasureTimer = 1, kVisionTimer = 2, kAttachTimer = 3;

// A whole unsigned 32-bit decimal number, nothing around it.
bool parseProbeId(const std::string& text, unsigned long& id)
{
    if (text.empty() || text.size() > 10) return false;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFFFFFFull) return false;
    id = static_cast<unsigned long>(value);
    return true;
}

OmbrelProbeDlg* dialogOf(HWND hwnd)
{
    return reinterpret_cast<OmbrelProbeDlg*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
}

}  // namespace

// The window and its controls, shared by the copies; the last one destroys
// them.
struct OmbrelProbeDlg::Panel {
    HWND hwnd = nullptr;
    ColorStatic* label = nullptr;   // owned by its window
    ColorStatic* marker = nullptr;  // owned by its window
    std::unique_ptr<CustomPushButton> push[3];
    std::unique_ptr<CustomButton> standBy, lowBattery, attach;
    std::unique_ptr<FireWnd> measureLamp, visionLamp;
    std::shared_ptr<CFont> editFont;

    ~Panel()
    {
        push[0].reset();
        push[1].reset();
        push[2].reset();
        standBy.reset();
        lowBattery.reset();
        attach.reset();
        measureLamp.reset();
        visionLamp.reset();
        if (hwnd && IsWindow(hwnd)) {
            SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
        UnregisterClass(kClassName, mockpanel::moduleInstance());
    }
};

void OmbrelProbeDlg::BuidClass(const char* className)
{
    mockpanel::registerClass(className, &OmbrelProbeDlg::WindowProc);
}

OmbrelProbeDlg::OmbrelProbeDlg() : m_panel(std::make_shared<Panel>())
{
    BuidClass(kClassName);
    const HINSTANCE instance = mockpanel::moduleInstance();
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST, kClassName, "OmbrelProbeDlg Simulation", WS_CAPTION | WS_SYSMENU, 0, 0,
                               380, 230, nullptr, nullptr, instance, nullptr);
    if (!hwnd) MOCKPANEL_THROW(FormatMessage(GetLastError()));
    m_panel->hwnd = hwnd;
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    HDC dc = GetDC(hwnd);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(hwnd, dc);
    if (dpi > 0) {
        m_largeFont = 1920 / dpi;
        m_smallFont = 1344 / dpi;
    }

    Panel& p = *m_panel;
    p.attach = std::make_unique<CustomButton>(hwnd, 70, 27, attach, "Attacher");
    p.lowBattery = std::make_unique<CustomButton>(hwnd, 190, 27, lowBattery, "Low Battery");
    p.standBy = std::make_unique<CustomButton>(hwnd, 310, 27, standBy, "Veille");
    for (CustomButton* b : {p.attach.get(), p.lowBattery.get(), p.standBy.get()}) {
        b->SetFontHeight(m_smallFont);
        b->Enable(false);
    }
    p.measureLamp = std::make_unique<FireWnd>(hwnd, 63, 37, 15, 15);
    p.visionLamp = std::make_unique<FireWnd>(hwnd, 303, 37, 15, 15);
    for (FireWnd* lamp : {p.measureLamp.get(), p.visionLamp.get()}) {
        lamp->m_round = 1;
        lamp->SetColor(0);
        lamp->Show(true);
    }
    static const char* const texts[3] = {"Accepter", "Mesurer", "Annuler"};
    static const int centres[3] = {70, 190, 310};
    for (int i = 0; i < 3; ++i) {
        p.push[i] = std::make_unique<CustomPushButton>(hwnd, centres[i], 77, static_cast<UINT>(i), texts[i]);
        p.push[i]->SetFontHeight(m_smallFont);
    }
    p.marker = new ColorStatic(hwnd, 20, 90, 50, 40);
    p.marker->SetFontHeight(m_largeFont);
    p.marker->SetBkgndColor(RGB(160, 160, 160));
    p.marker->SetText("", false);
    p.label = new ColorStatic(hwnd, 70, 102, 350, 40);
    p.label->SetFontHeight(m_largeFont);
    p.label->SetText("", false);

    HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 20, 150, 350, 40, hwnd,
                               idToMenu(0), instance, nullptr);
    if (edit) {
        m_edit = std::make_unique<CEdit>();
        m_edit->Attach(edit);
        LOGFONT lf;
        p.label->DefaultFont(lf);
        p.editFont = std::make_shared<CFont>();
        if (p.editFont->CreateFontIndirect(&lf))
            SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*p.editFont)), FALSE);
    }

    DragAcceptFiles(hwnd, TRUE);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetFocus(hwnd);
    SetForegroundWindow(hwnd);
}

OmbrelProbeDlg::OmbrelProbeDlg(OmbrelProbeDlg& other)
    : ProbeHandler(other),
      m_panel(other.m_panel),
      m_edit(std::move(other.m_edit)),
      m_largeFont(other.m_largeFont),
      m_smallFont(other.m_smallFont),
      m_asleep(other.m_asleep),
      m_probeDefined(other.m_probeDefined)
{
    // The window's events go to the holder of the edit box.
    if (m_panel && m_panel->hwnd) SetWindowLongPtr(m_panel->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

OmbrelProbeDlg& OmbrelProbeDlg::operator=(OmbrelProbeDlg& other)
{
    if (this == &other) return *this;
    ProbeHandler::operator=(other);
    if (m_panel && m_panel->hwnd && dialogOf(m_panel->hwnd) == this) SetWindowLongPtr(m_panel->hwnd, GWLP_USERDATA, 0);
    if (m_edit) m_edit->Detach();
    m_panel = other.m_panel;
    m_edit = std::move(other.m_edit);
    m_largeFont = other.m_largeFont;
    m_smallFont = other.m_smallFont;
    m_asleep = other.m_asleep;
    m_probeDefined = other.m_probeDefined;
    if (m_panel && m_panel->hwnd) SetWindowLongPtr(m_panel->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return *this;
}

OmbrelProbeDlg::~OmbrelProbeDlg()
{
    if (m_panel && m_panel->hwnd && IsWindow(m_panel->hwnd) && dialogOf(m_panel->hwnd) == this)
        SetWindowLongPtr(m_panel->hwnd, GWLP_USERDATA, 0);
    if (m_edit) m_edit->Detach();
    m_edit.reset();
    m_panel.reset();
}

HWND OmbrelProbeDlg::GetHandle() const
{
    return m_panel ? m_panel->hwnd : nullptr;
}

bool OmbrelProbeDlg::checkedProbeId(unsigned long& id)
{
    std::string text;
    if (m_edit && m_edit->m_hWnd) {
        const int length = GetWindowTextLength(m_edit->m_hWnd);
        text.resize(static_cast<std::size_t>(length) + 1);
        GetWindowText(m_edit->m_hWnd, &text[0], length + 1);
        text.resize(std::strlen(text.c_str()));
    }
    if (!parseProbeId(text, id)) {
        MessageBox(GetHandle(), "Incorrect Probe Id for event", "", MB_OK);
        return false;
    }
    if (!isListeningAllItems() && id != getCurrentProbe()) return false;
    m_probeDefined = true;
    return true;
}

void OmbrelProbeDlg::sendButton(OPDButtonId b, unsigned int event)
{
    unsigned long id = 0;
    if (!checkedProbeId(id)) return;
    if (b > cancel) return;
    const bool wasAsleep = m_asleep;
    m_panel->standBy->Enable(true);
    m_panel->lowBattery->Enable(true);
    m_asleep = false;
    ButtonsStatus status{{1, 1, 1}};
    ButtonsEvents events{{0, 0, 0}};
    if (event == BE_Pressed) status.button[b] = 0;
    events.button[b] = event;
    const auto cb = getCB();
    if (!cb) return;
    if (wasAsleep)
        cb->onWakeUp(id, status, events);
    else
        cb->onButton(id, status, events);
}

void OmbrelProbeDlg::onButtonClick(OPDButtonId b)
{
    if (b <= cancel) {
        sendButton(b, BE_Clicked);
        return;
    }
    unsigned long id = 0;
    if (!checkedProbeId(id)) return;
    const auto cb = getCB();
    switch (b) {
    case standBy:
        m_panel->standBy->Enable(false);
        m_panel->lowBattery->Enable(false);
        m_asleep = true;
        if (cb) cb->onShutdown(id);
        break;
    case lowBattery:
        if (cb) cb->onLowBattery(id, 70);
        break;
    case attach:
        KillTimer(GetHandle(), kAttachTimer);
        m_panel->attach->Enable(false);
        if (cb) cb->onAttachement(id);
        break;
    default: break;
    }
}

void OmbrelProbeDlg::onButtonPush(OPDButtonId b)
{
    sendButton(b, BE_Pressed);
}

void OmbrelProbeDlg::onButtonRelease(OPDButtonId b)
{
    sendButton(b, BE_Released);
}

void OmbrelProbeDlg::setCurrentProbe(unsigned long id)
{
    ProbeHandler::setCurrentProbe(id);
    m_panel->label->SetText(std::to_string(id), false);
}

void OmbrelProbeDlg::listenExcl(unsigned long id)
{
    ProbeHandler::listenExcl(id);
    m_panel->label->SetText(std::to_string(id), false);
    m_panel->marker->SetBkgndColor(RGB(255, 128, 0));
    m_panel->marker->SetText("X", false);
}

void OmbrelProbeDlg::listenAllItems()
{
    ProbeHandler::listenAllItems();
    m_panel->marker->SetBkgndColor(kGround);
    m_panel->marker->SetText("", false);
}

void OmbrelProbeDlg::attachProbeToDongle() const
{
    m_panel->attach->Enable(true);
    SetTimer(GetHandle(), kAttachTimer, 5000);
}

void OmbrelProbeDlg::stopAttachement()
{
    m_panel->attach->Enable(false);
    KillTimer(GetHandle(), kAttachTimer);
    if (const auto cb = getCB()) cb->onAttachementFailed();
}

void OmbrelProbeDlg::notifyMeasured(bool ok)
{
    m_panel->measureLamp->SetColor(ok ? 2 : 1);
    SetTimer(GetHandle(), kMeasureTimer, 3000);
}

void OmbrelProbeDlg::stopNotifyMeasure()
{
    KillTimer(GetHandle(), kMeasureTimer);
    m_panel->measureLamp->SetColor(0);
}

void OmbrelProbeDlg::notifyVisibleState(bool visible)
{
    m_panel->visionLamp->SetColor(visible ? 2 : 1);
    SetTimer(GetHandle(), kVisionTimer, 3000);
}

void OmbrelProbeDlg::stopNotifyVision()
{
    KillTimer(GetHandle(), kVisionTimer);
    m_panel->visionLamp->SetColor(0);
}

bool OmbrelProbeDlg::isProbeDefined() const
{
    return m_probeDefined;
}

LRESULT OmbrelProbeDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    OmbrelProbeDlg* self = dialogOf(hwnd);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        HBRUSH brush = CreateSolidBrush(kGround);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_COMMAND: {
        const WORD code = HIWORD(wParam);
        const WORD id = LOWORD(wParam);
        if (code == 0) {
            if (self && id <= attach) self->onButtonClick(static_cast<OPDButtonId>(id));
            return 0;
        }
        if (code == 2) {
            if (self && id <= cancel) self->onButtonPush(static_cast<OPDButtonId>(id));
            return 0;
        }
        if (code == 3 && id <= cancel && self) self->onButtonRelease(static_cast<OPDButtonId>(id));
        break;
    }
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE) {
            ShowWindow(hwnd, SW_HIDE);
            return 0;
        }
        break;
    case WM_DROPFILES:
        // Drops have no effect here.
        DragFinish(reinterpret_cast<HDROP>(wParam));
        break;
    case WM_TIMER:
        if (self) {
            if (wParam == kMeasureTimer) self->stopNotifyMeasure();
            else if (wParam == kVisionTimer) self->stopNotifyVision();
            else if (wParam == kAttachTimer) self->stopAttachement();
        }
        break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
