/*
 * Runs the stylus dialog: it connects to the dongle, shows the probe that reports itself, and
 * edits four buzz sequences and the low-battery warning. User input arrives through OnCommand(),
 * OnNotify() and OnHScroll(), dongle events as window messages through onDongleMessage(), and both
 * end in the same helpers for pictures, sliders and fields. A value lives in up to three places,
 * the slider, the text field and the member, and UpdateData() moves it only between the last two,
 * so handlers read the sliders back themselves. _probeNode holds the probe the device calls go to,
 * and current() gives the sequence of the checked kind. Pages share the frequency, intensity and
 * duration sliders, which is why changing page or kind reloads them.
 */
#include "tools/stylusprefs/WandGen2UserConfigDlg.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <utility>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "devices/dudovoz/dudovoz.h"
#include "platform/win/ShellExecute.h"
#include "settings/BuzzParam.h"
#include "settings/DirectorySettings.h"
#include "support/lang/TxtData.h"
#include "tools/stylusprefs/BuzzSequence.h"
#include "tools/stylusprefs/DongleCallbacks.h"
#include "tools/stylusprefs/StylusPictures.h"
#include "tools/wanddialog/WandDialogDlg.h"

namespace {

log4cplus::Logger logger() { return log4cplus::Logger::getInstance("StylusPrefs"); }

using Dlg = CWandGen2UserConfigDlg;

// The controls shown with the "OSP settings" radio button. Controls in none of the three lists,
// such as the frequency, intensity and duration sliders, stay visible on all pages.
const std::vector<int>& pageA()
{
    static const std::vector<int> ids{Dlg::IDC_SUCCESS, Dlg::IDC_FAILED,     Dlg::IDC_APPEAR,
                                      Dlg::IDC_DISAPPEAR, Dlg::IDC_LABEL_POSITION, Dlg::IDC_POSITION,
                                      Dlg::IDC_SPIN,    Dlg::IDC_CLEAR,      Dlg::IDC_ADD,
                                      Dlg::IDC_DEL,     Dlg::IDC_TEST_SEQUENCE, Dlg::IDC_SET_OSP_BUZZ,
                                      Dlg::IDC_RATE};
    return ids;
}
const std::vector<int>& pageB()
{
    static const std::vector<int> ids{Dlg::IDC_LABEL_THRESHOLD, Dlg::IDC_LABEL_PERIOD, Dlg::IDC_SLIDER_THRESHOLD,
                                      Dlg::IDC_SLIDER_PERIOD,   Dlg::IDC_THRESHOLD,    Dlg::IDC_PERIOD,
                                      Dlg::IDC_SET_LOW_BATTERY, Dlg::IDC_SET_DEFAULT};
    return ids;
}
const std::vector<int>& pageC()
{
    static const std::vector<int> ids{Dlg::IDC_LABEL_BUTTON, Dlg::IDC_LABEL_BATTERY, Dlg::IDC_BUTTON_EVENT,
                                      Dlg::IDC_BATTERY};
    return ids;
}

// Controls and the ids of their texts.
const std::vector<std::pair<int, unsigned>>& captions()
{
    // The texts 33, 34 and 36 are not here because they belong to no fixed caption: showError(),
    // showRate() and the window title fetch them. A new control with a translated caption needs a
    // row, or it keeps the text of the template.
    static const std::vector<std::pair<int, unsigned>> table{
        {Dlg::IDC_RADIO_PROBE, 0},       {Dlg::IDC_RADIO_OSP, 1},         {Dlg::IDC_RADIO_TEST, 2},
        {Dlg::IDC_ASSOCIATE, 3},         {Dlg::IDC_BUZZ, 4},              {Dlg::IDC_SUCCESS, 5},
        {Dlg::IDC_FAILED, 6},            {Dlg::IDC_APPEAR, 7},            {Dlg::IDC_DISAPPEAR, 8},
        {Dlg::IDC_SET_OSP_BUZZ, 9},      {Dlg::IDC_CLEAR, 10},            {Dlg::IDC_ADD, 11},
        {Dlg::IDC_DEL, 12},              {Dlg::IDC_LABEL_FREQUENCY, 13},  {Dlg::IDC_LABEL_INTENSITY, 14},
        {Dlg::IDC_LABEL_DURATION, 15},   {Dlg::IDC_LABEL_THRESHOLD, 16},  {Dlg::IDC_LABEL_PERIOD, 17},
        {Dlg::IDC_SET_LOW_BATTERY, 18},  {Dlg::IDC_LABEL_BUTTON, 19},     {Dlg::IDC_LABEL_BATTERY, 20},
        {Dlg::IDC_HELP_BUTTON, 21},      {Dlg::IDC_TEST_SEQUENCE, 31},    {Dlg::IDC_SET_DEFAULT, 32},
        {Dlg::IDC_LABEL_POSITION, 35}};
    return table;
}

std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

using stylusprefs::unlessBusy;

}  // namespace

// Builds the dialog in code. The captions given here are placeholders for the controls listed in
// captions(), since OnInitDialog() replaces them. The four buttons that need a probe start
// disabled, and enableProbeButtons() turns them on.
afx::DialogTemplate wandGen2UserConfigTemplate()
{
    // Turns a position and a size into the corners a RECT holds: at(5, 22, 60, 30) gives left 5,
    // top 22, right 65, bottom 52.
    auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    constexpr DWORD push = child | WS_TABSTOP | BS_PUSHBUTTON;
    constexpr DWORD field = child | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
    constexpr DWORD label = child | SS_LEFT;
    constexpr DWORD radio = child | WS_TABSTOP | BS_AUTORADIOBUTTON;
    constexpr DWORD slider = child | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS;
    afx::DialogTemplate t;
    t.caption = "WandGen2UserConfig";
    t.rect = at(0, 0, 380, 190);
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    // The order of the items counts. WS_GROUP starts each radio group, and the spin control
    // follows the position field directly because UDS_AUTOBUDDY takes the control before it as its
    // buddy. The value fields placed at 0, 0 get their real place when OnInitDialog() makes them
    // buddies of their sliders.
    t.items = {
        {"BUTTON", Dlg::IDC_RADIO_TEST, at(5, 5, 50, 12), radio | WS_GROUP, "Test"},
        {"BUTTON", Dlg::IDC_RADIO_OSP, at(60, 5, 75, 12), radio, "OSP settings"},
        {"BUTTON", Dlg::IDC_RADIO_PROBE, at(140, 5, 75, 12), radio, "Probe settings"},
        {"BUTTON", Dlg::IDC_BUTTON_CONNECT, at(5, 22, 60, 30),
         child | WS_TABSTOP | WS_GROUP | BS_OWNERDRAW, "IDC_BUTTON_CONNECT"},
        {"BUTTON", Dlg::IDC_PROBESTAT, at(70, 22, 40, 30), child | WS_TABSTOP | BS_OWNERDRAW,
         "PROBESTAT"},
        {"BUTTON", Dlg::IDC_ASSOCIATE, at(115, 22, 50, 14), push, "Associate"},
        {"BUTTON", Dlg::IDC_BUZZ, at(115, 38, 50, 14), push | WS_DISABLED, "Buzz"},
        {"BUTTON", Dlg::IDC_HELP_BUTTON, at(350, 5, 25, 14), push, "?"},
        {"STATIC", Dlg::IDC_LABEL_FREQUENCY, at(5, 62, 60, 10), label, "Frequency (Hz)"},
        {"STATIC", Dlg::IDC_LABEL_INTENSITY, at(5, 80, 60, 10), label, "Intensity"},
        {"STATIC", Dlg::IDC_LABEL_DURATION, at(5, 98, 60, 10), label, "Duration (ms)"},
        {"msctls_trackbar32", Dlg::IDC_SLIDER_FREQUENCY, at(68, 60, 150, 14), slider, ""},
        {"EDIT", Dlg::IDC_FREQUENCY, at(0, 0, 36, 12), field, ""},
        {"msctls_trackbar32", Dlg::IDC_SLIDER_INTENSITY, at(68, 78, 150, 14), slider, ""},
        {"EDIT", Dlg::IDC_INTENSITY, at(0, 0, 36, 12), field, ""},
        {"msctls_trackbar32", Dlg::IDC_SLIDER_DURATION, at(68, 96, 150, 14), slider, ""},
        {"EDIT", Dlg::IDC_DURATION, at(0, 0, 36, 12),
         child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, ""},
        // Page A.
        {"BUTTON", Dlg::IDC_SUCCESS, at(268, 24, 60, 10), radio | WS_GROUP, "Success"},
        {"BUTTON", Dlg::IDC_FAILED, at(268, 36, 60, 10), radio, "Failed"},
        {"BUTTON", Dlg::IDC_APPEAR, at(268, 48, 60, 10), radio, "Appear"},
        {"BUTTON", Dlg::IDC_DISAPPEAR, at(268, 60, 60, 10), radio, "Disappear"},
        {"STATIC", Dlg::IDC_LABEL_POSITION, at(268, 78, 35, 10), label | WS_GROUP, "Position"},
        {"EDIT", Dlg::IDC_POSITION, at(305, 76, 30, 12), child | WS_BORDER | WS_TABSTOP | ES_NUMBER,
         ""},
        {"msctls_updown32", Dlg::IDC_SPIN, at(0, 0, 10, 12),
         child | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, ""},
        {"BUTTON", Dlg::IDC_CLEAR, at(268, 94, 34, 14), push, "Clear"},
        {"BUTTON", Dlg::IDC_ADD, at(304, 94, 34, 14), push, "Add"},
        {"BUTTON", Dlg::IDC_DEL, at(340, 94, 34, 14), push, "Del"},
        {"BUTTON", Dlg::IDC_TEST_SEQUENCE, at(268, 112, 40, 14), push | WS_DISABLED, "Test"},
        {"BUTTON", Dlg::IDC_SET_OSP_BUZZ, at(312, 112, 62, 14), push, "Set OSP Buzz"},
        {"EDIT", Dlg::IDC_RATE, at(268, 130, 106, 12), field, ""},
        // Page B.
        {"STATIC", Dlg::IDC_LABEL_THRESHOLD, at(5, 124, 60, 10), label, "Threshold (%)"},
        {"STATIC", Dlg::IDC_LABEL_PERIOD, at(5, 142, 60, 10), label, "Period (s)"},
        {"msctls_trackbar32", Dlg::IDC_SLIDER_THRESHOLD, at(68, 122, 150, 14), slider, ""},
        {"EDIT", Dlg::IDC_THRESHOLD, at(0, 0, 36, 12), field, ""},
        {"msctls_trackbar32", Dlg::IDC_SLIDER_PERIOD, at(68, 140, 150, 14), slider, ""},
        {"EDIT", Dlg::IDC_PERIOD, at(0, 0, 36, 12), field, ""},
        {"BUTTON", Dlg::IDC_SET_LOW_BATTERY, at(268, 122, 80, 14), push | WS_DISABLED,
         "Set Low Battery"},
        {"BUTTON", Dlg::IDC_SET_DEFAULT, at(268, 140, 80, 14), push | WS_DISABLED,
         "setDefault Cfg"},
        // Page C.
        {"STATIC", Dlg::IDC_LABEL_BUTTON, at(5, 124, 80, 10), label, "Last button event"},
        {"STATIC", Dlg::IDC_LABEL_BATTERY, at(5, 142, 80, 10), label, "Battery %"},
        {"EDIT", Dlg::IDC_BUTTON_EVENT, at(90, 122, 170, 12), field, ""},
        {"EDIT", Dlg::IDC_BATTERY, at(90, 140, 40, 12), field, ""},
        {"EDIT", Dlg::IDC_ERROR, at(5, 172, 300, 12), field, ""},
        {"BUTTON", IDOK, at(325, 170, 50, 14), push | BS_DEFPUSHBUTTON, "OK"},
    };
    return t;
}

// Prepares everything that needs no window: the settings, the four sequences, the help path and
// the icon. The settings object is borrowed and must outlive the dialog, which uses it again when
// it saves a sequence or runs the wand dialog.
CWandGen2UserConfigDlg::CWandGen2UserConfigDlg(DirectorySettings* settings, const std::string& language,
                                               CWnd* parent)
    : CDialog(IDD, parent), _settings(settings)
{
    // Range, nature, domain and write mode are state of the shared settings object, so they are
    // set before the first readBuzzParam() and still hold when onSetOspBuzz() saves.
    _settings->setRange(admin::WendrixProductReg::CURRENT_USER);
    _settings->setNature(admin::WendrixProductReg::SOFTWARE);
    _settings->setDomain(admin::WendrixProductReg::PARAMS);
    // The sequences are created when missing and saved by the program.
    _settings->setModeReadOnly(false);
    for (int kind = 0; kind < 4; ++kind) {
        // The try block is inside the loop, so a sequence that cannot be read is logged and the
        // others are still loaded.
        try {
            readBuzzParam(*_settings, static_cast<BuzzParamTypes>(kind), _sequences[static_cast<std::size_t>(kind)]);
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(logger(), "the buzz sequence " << kind << " cannot be read: " << e.what());
        }
    }
    _helpFile = _settings->getRootPath() + "/lang/" + language + "/StylusPrefs.chm";
    // The icon has to be registered before LoadIcon() can find it under its id.
    stylusprefs::registerIcon();
    _icon = ::win::LoadIcon(::win::GetModuleHandle(nullptr), MAKEINTRESOURCE(stylusprefs::kIconId));
}

// UpdateData(TRUE) runs this to copy the fields into the members, UpdateData(FALSE) to copy them
// back. It covers all seven fields each time, so a handler that changes one member and writes back
// also rewrites the other six fields. The battery has to lie in 0 to 100 for a read to succeed,
// and handlers that test the result do nothing when it fails.
void CWandGen2UserConfigDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_FREQUENCY, _frequency);
    DDX_Text(dx, IDC_INTENSITY, _intensity);
    DDX_Text(dx, IDC_DURATION, _duration);
    DDX_Text(dx, IDC_THRESHOLD, _threshold);
    DDX_Text(dx, IDC_PERIOD, _period);
    DDX_Text(dx, IDC_POSITION, _position);
    DDX_Text(dx, IDC_BATTERY, _battery);
    DDV_MinMaxUInt(dx, _battery, 0, 100);
}

// Brings the controls to their first state. The order is fixed by what each step needs: the base
// class first, then the subclassing, then the pictures and ranges, and the dongle callbacks last,
// when each control they may touch is ready.
BOOL CWandGen2UserConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Attaches the slider members to the windows made from the template. Calls such as SetRange()
    // and GetPos() need this, so it comes before any use of a slider.
    for (auto [control, slider] : {std::pair<int, CSliderCtrl*>{IDC_SLIDER_FREQUENCY, &_sliderFrequency},
                                   {IDC_SLIDER_INTENSITY, &_sliderIntensity},
                                   {IDC_SLIDER_DURATION, &_sliderDuration},
                                   {IDC_SLIDER_THRESHOLD, &_sliderThreshold},
                                   {IDC_SLIDER_PERIOD, &_sliderPeriod}})
        slider->SubclassWindow(::win::GetDlgItem(m_hWnd, control));
    _spin.SubclassWindow(::win::GetDlgItem(m_hWnd, IDC_SPIN));
    SetIcon(_icon, TRUE);
    SetIcon(_icon, FALSE);
    SetWindowText(text(36).c_str());
    for (const auto& [control, id] : captions()) SetDlgItemText(control, text(id).c_str());

    RECT connectRect{}, statusRect{};
    ::win::GetClientRect(::win::GetDlgItem(m_hWnd, IDC_BUTTON_CONNECT), &connectRect);
    ::win::GetClientRect(::win::GetDlgItem(m_hWnd, IDC_PROBESTAT), &statusRect);
    // The pictures are drawn to the client size of the buttons, and LoadBitmaps() below finds them
    // by name, so they are registered first.
    stylusprefs::registerButtonPictures(connectRect.right, connectRect.bottom, statusRect.right,
                                        statusRect.bottom);
    for (auto [button, id, name] : {std::tuple<CBitmapButton*, int, const char*>{
                                        &_connect, IDC_BUTTON_CONNECT, "IDC_BUTTON_CONNECT"},
                                    {&_status, IDC_PROBESTAT, "PROBESTAT"}}) {
        // The name is the stem of the picture names: "PROBESTAT" gives "PROBESTATU" for up,
        // "PROBESTATD" for pressed and "PROBESTATX" for disabled. There is no picture for the
        // focus, hence the null argument.
        const std::string n(name);
        if (!button->SubclassDlgItem(static_cast<UINT>(id), this) ||
            !button->LoadBitmaps((n + "U").c_str(), (n + "D").c_str(), nullptr, (n + "X").c_str()))
            LOG4CPLUS_ERROR(logger(), "the pictures " << n << " cannot be loaded");
        button->SetButtonStyle(BS_PUSHLIKE | BS_OWNERDRAW);
    }
    // The connect button starts up and the status button pressed, which are the two pictures for
    // "not connected" and "no probe".
    _connect.SetState(FALSE);
    _status.SetState(TRUE);

    // These two ranges are fixed, while the ranges of the other three sliders come from the probe
    // in readProbe().
    _sliderThreshold.SetRange(0, 100, TRUE);
    _sliderThreshold.SetPos(0);
    _sliderPeriod.SetRange(1, 60, TRUE);
    _sliderPeriod.SetPos(1);
    // FALSE puts the field on the right of a horizontal slider, and the slider control moves it
    // there.
    _sliderFrequency.SetBuddy(GetDlgItem(IDC_FREQUENCY), FALSE);
    _sliderIntensity.SetBuddy(GetDlgItem(IDC_INTENSITY), FALSE);
    _sliderDuration.SetBuddy(GetDlgItem(IDC_DURATION), FALSE);
    _sliderThreshold.SetBuddy(GetDlgItem(IDC_THRESHOLD), FALSE);
    _sliderPeriod.SetBuddy(GetDlgItem(IDC_PERIOD), FALSE);
    _threshold = 0;
    _period = 1;

    _spin.EnableWindow(TRUE);
    checkOneOf({IDC_RADIO_PROBE, IDC_RADIO_OSP, IDC_RADIO_TEST}, IDC_RADIO_TEST);
    showPage(IDC_RADIO_TEST);
    // The kind is checked before showSequence(), which asks the radio buttons through current()
    // which sequence to show.
    checkOneOf({IDC_SUCCESS, IDC_FAILED, IDC_APPEAR, IDC_DISAPPEAR}, IDC_SUCCESS);
    showSequence();
    // The window is set before the callbacks are registered, and OnDestroy() undoes the two in the
    // reverse order.
    stylusprefs::setCallbackWindow(m_hWnd);
    stylusprefs::registerDongleCallbacks();
    LOG4CPLUS_DEBUG(logger(), "the dialog is open");
    return TRUE;
}

void CWandGen2UserConfigDlg::OnDestroy()
{
    stylusprefs::registerNullCallbacks();
    // The target is cleared only while it is still this window, so a window set since then is left
    // alone.
    if (stylusprefs::callbackWindow() == m_hWnd) stylusprefs::setCallbackWindow(nullptr);
    CDialog::OnDestroy();
}

// Takes the dongle messages before the normal dispatch and answers them with 0; everything else
// goes to CDialog.
BOOL CWandGen2UserConfigDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (onDongleMessage(message, wParam, lParam)) {
        *result = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

// Handles a dongle message and returns false for any other. The test relies on the message numbers
// forming one unbroken range from WM_DONGLE_CONNECTED to WM_PROBE_WAKE_UP, so a new message has to
// be placed between these two.
bool CWandGen2UserConfigDlg::onDongleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace stylusprefs;
    if (message < WM_DONGLE_CONNECTED || message > WM_PROBE_WAKE_UP) return false;
    ++_messagesHandled;
    const auto node = static_cast<std::uint32_t>(wParam);
    // Button and wake-up messages carry a heap record in lParam, and this handler owns it. It is
    // taken before the switch so that it is freed on every way out, also for a wake-up, whose
    // record is not read. For the other messages lParam is not treated as a pointer.
    std::unique_ptr<ButtonRecord> record;
    if (message == WM_PROBE_BUTTON || message == WM_PROBE_WAKE_UP)
        record.reset(reinterpret_cast<ButtonRecord*>(lParam));
    switch (message) {
        case WM_DONGLE_DISCONNECTED:
            // Undoes what onConnect() did on success, so that the button can be used again.
            // _probeNode is kept, so the buzz sliders stay enabled if a probe was read earlier.
            connectPictures(nullptr);
            _connect.EnableWindow(TRUE);
            _connect.SetState(FALSE);
            _status.SetState(TRUE);
            enableProbeButtons(false);
            enableBuzzSliders();
            break;
        case WM_PROBE_CONNECTED:
        case WM_PROBE_WAKE_UP:
            probeSeen(node);
            setStatus(true, false);
            break;
        case WM_PROBE_BUTTON: {
            probeSeen(node);
            // A missing record or an event without a text gives a negative id, and the field is
            // then emptied instead of keeping the previous event.
            const int id = record ? buttonEventTextId(record->events) : -1;
            SetDlgItemText(IDC_BUTTON_EVENT, id < 0 ? "" : text(static_cast<unsigned>(id)).c_str());
            setStatus(true, false);
            break;
        }
        case WM_PROBE_SHUTDOWN_NOTICE:
            // Only the probe in _probeNode changes the status picture; the notice of another probe
            // leaves it alone.
            if (node == _probeNode) setStatus(false, false);
            break;
        case WM_PROBE_SHUTDOWN:
            if (node == _probeNode) setStatus(true, true);
            enableProbeButtons(false);
            break;
        default:
            break;  // dongle connected, time-out and low battery: nothing
    }
    return true;
}

// The two flags choose the picture: enabled and not pressed is green, enabled and pressed is red,
// and not enabled is grey.
void CWandGen2UserConfigDlg::setStatus(bool enabled, bool pressed)
{
    _status.EnableWindow(enabled ? TRUE : FALSE);
    _status.SetState(pressed ? TRUE : FALSE);
}

// The connected picture as up and disabled one; null: the pictures of a
// button that can connect.
void CWandGen2UserConfigDlg::connectPictures(const char* connected)
{
    // The connected picture also fills the disabled slot because onConnect() disables the button
    // right after loading it, and the disabled picture is then the one drawn.
    const BOOL loaded = connected
                            ? _connect.LoadBitmaps(connected, nullptr, nullptr, connected)
                            : _connect.LoadBitmaps("IDC_BUTTON_CONNECTU", "IDC_BUTTON_CONNECTD",
                                                   nullptr, "IDC_BUTTON_CONNECTX");
    if (!loaded) LOG4CPLUS_ERROR(logger(), "the connect pictures cannot be loaded");
    // Loading pictures does not repaint the button by itself.
    _connect.Invalidate();
}

void CWandGen2UserConfigDlg::enableProbeButtons(bool enabled)
{
    for (int id : {IDC_BUZZ, IDC_SET_LOW_BATTERY, IDC_TEST_SEQUENCE, IDC_SET_DEFAULT})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enabled ? TRUE : FALSE);
}

// The three buzz sliders can be moved only once a probe has been read, since their ranges come
// from it.
void CWandGen2UserConfigDlg::enableBuzzSliders()
{
    const BOOL on = _probeNode != kNoProbe ? TRUE : FALSE;
    for (CSliderCtrl* c : {&_sliderFrequency, &_sliderIntensity, &_sliderDuration})
        c->EnableWindow(on);
}

// Shows text 33 in the error line, or empties the line, so each handler that reports success also
// removes an older error.
void CWandGen2UserConfigDlg::showError(bool failed)
{
    SetDlgItemText(IDC_ERROR, failed ? text(33).c_str() : "");
}

// Builds a buzz from the members, so callers run UpdateData(TRUE) first. The members are 32 bits
// wide and the buzz has 16, so larger values are held at the limit instead of wrapping: 70000
// becomes 65535, not 4464.
BuzzPrms CWandGen2UserConfigDlg::fieldsBuzz() const
{
    const auto clamp16 = [](UINT v) {
        return static_cast<std::uint16_t>(std::min<UINT>(v, 0xFFFF));
    };
    return BuzzPrms{clamp16(_frequency), clamp16(_intensity), clamp16(_duration)};
}

void CWandGen2UserConfigDlg::readSliders()
{
    _frequency = static_cast<UINT>(_sliderFrequency.GetPos());
    _intensity = static_cast<UINT>(_sliderIntensity.GetPos());
    _duration = static_cast<UINT>(_sliderDuration.GetPos());
}

// Looks for the dongle and shows how it is connected. Each step runs only if the one before
// succeeded, and one error code covers them all. On success the button stays disabled until
// WM_DONGLE_DISCONNECTED enables it again.
void CWandGen2UserConfigDlg::onConnect()
{
    _connect.SetState(TRUE);
    ErrorCode err = unlessBusy([] { return scanPorts(); });
    bool wireless = true;
    if (err == DE_Success) {
        err = unlessBusy([&] { return isConnectionWireless(&wireless); });
        // On a cable the probe is asked for here. Up to five nodes are listed, but a probe is
        // taken only when there is exactly one; with none or several, _probeNode stays as it is.
        // For a new probe, probeSeen() runs the modal wand dialog before it returns.
        if (err == DE_Success && !wireless) {
            std::uint32_t nodes[5] = {};
            std::uint32_t count = 0;
            err = unlessBusy([&] { return getAvailableNodesColl(nodes, 5, &count); });
            if (err == DE_Success && count == 1) probeSeen(nodes[0]);
            _status.SetState(FALSE);
        }
    }
    _connect.SetState(FALSE);
    if (err != DE_Success) {
        LOG4CPLUS_WARN(logger(), "no connection to the dongle: " << err);
        return;
    }
    connectPictures(wireless ? "IDC_BUTTON_CONNECTX" : "IDC_FULLCONNECTX");
    _connect.EnableWindow(FALSE);
}

// Asks whether the current probe can be reached. A call that fails counts as "not available", so
// both cases show the button pressed.
void CWandGen2UserConfigDlg::onStatus()
{
    bool available = false;
    const ErrorCode err = unlessBusy([&] { return isNodeAvailable(_probeNode, &available); });
    _status.SetState(err != DE_Success || !available ? TRUE : FALSE);
}

// Only the start of the request is checked here. A probe that connects is handled in
// onDongleMessage() under WM_PROBE_CONNECTED.
void CWandGen2UserConfigDlg::onAssociate()
{
    const ErrorCode err = unlessBusy([] { return startRequestProbeConnection(nullptr); });
    if (err != DE_Success)
        LOG4CPLUS_WARN(logger(), "startRequestProbeConnection() failed: " << err);
}

bool CWandGen2UserConfigDlg::readProbe(std::uint32_t node)
{
    // Everything is read before anything changes: a failing call leaves the dialog as it was.
    using Range = ErrorCode (*)(uint32_t, unsigned short*, unsigned short*, unsigned short*);
    // The three range calls share one signature, so a table serves them all, with the name kept
    // for the log. Its order (frequency, intensity, duration) must match the arrays of sliders and
    // values further down, because the index i ties them together.
    const std::pair<Range, const char*> calls[] = {
        {&getBuzzFrequencyRange, "getBuzzFrequencyRange"},
        {&getBuzzIntensityRange, "getBuzzIntensityRange"},
        {&getBuzzDurationRange, "getBuzzDurationRange"}};
    unsigned short low[3] = {}, high[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        unsigned short step = 0;
        const ErrorCode err =
            unlessBusy([&] { return calls[i].first(node, &low[i], &high[i], &step); });
        if (err != DE_Success) {
            LOG4CPLUS_WARN(logger(),
                           calls[i].second << "() of probe " << node << " failed: " << err);
            return false;
        }
    }
    unsigned char threshold = 0;
    unsigned short period = 0, level = 0;
    BuzzPrms lowBattery{0, 0, 0};
    ErrorCode err =
        unlessBusy([&] { return getLowBatteryBuzzPrms(node, &threshold, &lowBattery, &period); });
    if (err == DE_Success) err = unlessBusy([&] { return getBatteryStatus(node, &level); });
    if (err != DE_Success) {
        LOG4CPLUS_WARN(logger(), "the low-battery warning or the battery of probe "
                                     << node << " cannot be read: " << err);
        return false;
    }

    CSliderCtrl* sliders[3] = {&_sliderFrequency, &_sliderIntensity, &_sliderDuration};
    UINT* values[3] = {&_frequency, &_intensity, &_duration};
    // The range is set before the position, as a slider holds its position within its range. The
    // value from the field is brought into the new range too: with a range of 20 to 200, a field
    // of 0 becomes 20.
    for (std::size_t i = 0; i < 3; ++i) {
        sliders[i]->SetRange(low[i], high[i], TRUE);
        *values[i] = stylusprefs::clampInto(*values[i], low[i], high[i]);
        sliders[i]->SetPos(static_cast<int>(*values[i]));
    }
    // Period and threshold go through their sliders and are read back, which limits them to the
    // slider's range. A period of 90 seconds is shown as 60.
    _sliderPeriod.SetPos(period);
    _period = static_cast<UINT>(_sliderPeriod.GetPos());
    _sliderThreshold.SetPos(threshold);
    _threshold = static_cast<UINT>(_sliderThreshold.GetPos());
    // Kept so that showPage() can load the low-battery buzz whenever its page is opened. If that
    // page is already open, the sliders are set here, since no page change will do it.
    _lowBattery = lowBattery;
    if (IsDlgButtonChecked(IDC_RADIO_PROBE) == BST_CHECKED) {
        _sliderFrequency.SetPos(lowBattery.frequency);
        _sliderIntensity.SetPos(lowBattery.intensity);
        _sliderDuration.SetPos(lowBattery.duration);
        readSliders();
    }
    _battery = level;
    return true;
}

// Runs the wand dialog for the current probe and returns when it is closed. An empty configFile
// means that no configuration is passed on. _probeNode must be set before the call.
void CWandGen2UserConfigDlg::runWandDialog(const std::string& configFile, const std::string& output)
{
    CWaitCursor wait;
    bool wireless = true;
    CWandDialogDlg wand(this);
    if (unlessBusy([&] { return isConnectionWireless(&wireless); }) == DE_Success)
        wand.useWireless(wireless);
    if (!configFile.empty()) wand.setConfigFrom(configFile);
    wand.getOutputTo(output);
    wand.setProbeId(_probeNode);
    wand.DoModal();
    // The callbacks are registered again after the modal dialog, so that this program's are in
    // place whatever was registered meanwhile.
    stylusprefs::registerDongleCallbacks();
}

// Called for each sign of life from a probe. A probe other than the current one is read in full,
// shown, and handed to the wand dialog; the current one only has its status, buttons and fields
// refreshed.
void CWandGen2UserConfigDlg::probeSeen(std::uint32_t node)
{
    if (node != _probeNode) {
        // Takes the typed values into the members first, because readProbe() fits them into the
        // new ranges and UpdateData(FALSE) then writes them all back.
        UpdateData(TRUE);
        const bool read = readProbe(node);
        showError(!read);
        // _probeNode is still the old one here, so the next message from this probe tries the
        // reading again.
        if (!read) return;
        // The low-battery buzz stays in the sliders while its page is shown.
        if (IsDlgButtonChecked(IDC_RADIO_PROBE) != BST_CHECKED) showSequence();
        UpdateData(FALSE);
        // Grey while the wand dialog has the probe.
        setStatus(false, false);
        // Set before the dump: a message of the same probe handled meanwhile only refreshes.
        _probeNode = node;
        runWandDialog("", _settings->getSurveyPath());
        setStatus(true, true);
    }
    showError(false);
    setStatus(true, false);
    enableProbeButtons(true);
    enableBuzzSliders();
    UpdateData(FALSE);
}

void CWandGen2UserConfigDlg::onBuzz()
{
    if (!UpdateData(TRUE)) return;
    const BuzzPrms b = fieldsBuzz();
    const ErrorCode err = unlessBusy([&] { return buzz(_probeNode, b); });
    if (err != DE_Success) LOG4CPLUS_WARN(logger(), "buzz() failed: " << err);
    showError(err != DE_Success);
}

// Plays the whole sequence of the checked kind on the probe.
void CWandGen2UserConfigDlg::playSequence()
{
    if (!UpdateData(TRUE)) return;
    std::vector<BuzzPrms>& s = current();
    // The sequence only points into the vector and copies nothing, so the vector must not change
    // during the call. An empty one is passed as a null pointer with length 0.
    BuzzSequence sequence{s.empty() ? nullptr : s.data(), static_cast<uint32_t>(s.size())};
    const ErrorCode err = unlessBusy([&] { return buzz_(_probeNode, &sequence); });
    if (err != DE_Success)
        LOG4CPLUS_WARN(logger(), "buzz_() of " << s.size() << " buzzes failed: " << err);
    showError(err != DE_Success);
}

// Sends the three buzz values with threshold and period to the probe, then runs the wand dialog
// whether or not that worked.
void CWandGen2UserConfigDlg::onSetLowBattery()
{
    if (!UpdateData(TRUE)) return;
    BuzzPrms b = fieldsBuzz();
    const ErrorCode err = unlessBusy([&] {
        // The masks lose nothing with the values the sliders give: the threshold is at most 100
        // and the period at most 60.
        return setLowBatteryBuzzPrms(_probeNode, static_cast<unsigned char>(_threshold & 0xFF), &b,
                                     static_cast<unsigned short>(_period & 0xFFFF));
    });
    if (err != DE_Success) {
        LOG4CPLUS_WARN(logger(), "setLowBatteryBuzzPrms() failed: " << err);
        showError(true);
    } else {
        showError(false);
        setStatus(true, false);
        // Plays the buzz just stored, so that the user hears it.
        onBuzz();
    }
    runWandDialog("", _settings->getSurveyPath());
}

void CWandGen2UserConfigDlg::onSetDefault()
{
    // Reads the configuration from the default file and writes the output to the custom file,
    // unlike the other callers, which pass no configuration and write to the survey path.
    runWandDialog(_settings->getWandGen2DefaultConfigFilePath(),
                  _settings->getWandGen2CustomConfigFilePath());
}

// The ids of a radio group are not contiguous, so each is set on its own.
void CWandGen2UserConfigDlg::checkOneOf(std::initializer_list<int> group, int id)
{
    for (int member : group) CheckDlgButton(member, member == id ? BST_CHECKED : BST_UNCHECKED);
}

// Turns the checked radio button into the kind that indexes the sequences. Success is the answer
// when none of the other three is checked, so there is a valid kind even with no button set.
int CWandGen2UserConfigDlg::currentKind() const
{
    if (IsDlgButtonChecked(IDC_FAILED) == BST_CHECKED) return BuzzFailed;
    if (IsDlgButtonChecked(IDC_APPEAR) == BST_CHECKED) return BuzzVisible;
    if (IsDlgButtonChecked(IDC_DISAPPEAR) == BST_CHECKED) return BuzzNotVisible;
    return BuzzSuccess;
}

// Shows the controls of one page and reloads the shared sliders for it. The test page leaves the
// sliders as they are.
void CWandGen2UserConfigDlg::showPage(int radio)
{
    const auto show = [this](const std::vector<int>& ids, bool visible) {
        for (int id : ids)
            if (CWnd* w = GetDlgItem(id)) w->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    };
    // OnHScroll() changes only the text of a field, not the member. Without this read, the
    // UpdateData(FALSE) in showSequence() would put the old threshold and period back into fields
    // the user has just changed.
    if (radio == IDC_RADIO_OSP) UpdateData(TRUE);
    // Hiding all three first means the page left behind needs no record of its own.
    show(pageA(), false);
    show(pageB(), false);
    show(pageC(), false);
    if (radio == IDC_RADIO_TEST) {
        show(pageC(), true);
    } else if (radio == IDC_RADIO_PROBE) {
        show(pageB(), true);
        // The positions are read back because a slider limits what it is given; the fields then
        // show what the sliders show.
        _sliderFrequency.SetPos(_lowBattery.frequency);
        _sliderIntensity.SetPos(_lowBattery.intensity);
        _sliderDuration.SetPos(_lowBattery.duration);
        _frequency = static_cast<UINT>(_sliderFrequency.GetPos());
        _intensity = static_cast<UINT>(_sliderIntensity.GetPos());
        _duration = static_cast<UINT>(_sliderDuration.GetPos());
        UpdateData(FALSE);
    } else {
        show(pageA(), true);
        showSequence();
    }
}

// Positions count from 1, so the range is 1 to length, or 0 to 0 for an empty sequence. _position
// must be set before the call, as it becomes the position of the spin control.
void CWandGen2UserConfigDlg::setSpin(std::size_t length)
{
    _spin.SetRange32(length ? 1 : 0, static_cast<int>(length));
    _spin.SetPos32(static_cast<int>(_position));
}

// Shows the sequence of the checked kind from its last buzz: with three buzzes, position 3 and
// element 2. An empty one gets position 0 and keeps the slider values as a start for the next
// buzz.
void CWandGen2UserConfigDlg::showSequence()
{
    const std::vector<BuzzPrms>& s = current();
    if (!s.empty()) {
        _position = static_cast<UINT>(s.size());
        setSpin(s.size());
        showElement(s.size() - 1);
        return;
    }
    _position = 0;
    setSpin(0);
    // Sliders that all stand at 0 hold no values worth keeping, so they go to the lowest values of
    // their ranges.
    if (_sliderFrequency.GetPos() == 0 && _sliderIntensity.GetPos() == 0 && _sliderDuration.GetPos() == 0) {
        for (CSliderCtrl* c : {&_sliderFrequency, &_sliderIntensity, &_sliderDuration}) c->SetPos(c->GetRangeMin());
    }
    _frequency = static_cast<UINT>(_sliderFrequency.GetPos());
    _intensity = static_cast<UINT>(_sliderIntensity.GetPos());
    _duration = static_cast<UINT>(_sliderDuration.GetPos());
    UpdateData(FALSE);
    showRate();
}

// Loads one buzz into sliders and fields. The index counts from 0 and must be below the length,
// which the callers make sure of.
void CWandGen2UserConfigDlg::showElement(std::size_t index)
{
    BuzzPrms& b = current()[index];
    const auto put = [](CSliderCtrl& slider, std::uint16_t& value) {
        // A value below the slider's range is raised in the sequence itself, while one above it is
        // only shown at the limit. With a range of 100 to 1000, a stored 50 becomes 100, but a
        // stored 2000 stays 2000 and shows as 1000.
        if (value < slider.GetRangeMin()) value = static_cast<std::uint16_t>(slider.GetRangeMin());
        slider.SetPos(std::min<int>(value, slider.GetRangeMax()));
    };
    put(_sliderFrequency, b.frequency);
    put(_sliderIntensity, b.intensity);
    put(_sliderDuration, b.duration);
    _frequency = static_cast<UINT>(_sliderFrequency.GetPos());
    _intensity = static_cast<UINT>(_sliderIntensity.GetPos());
    _duration = static_cast<UINT>(_sliderDuration.GetPos());
    _position = static_cast<UINT>(index + 1);
    UpdateData(FALSE);
    showRate();
}

void CWandGen2UserConfigDlg::showRate()
{
    SetDlgItemText(IDC_RATE, stylusprefs::repetitionRateText(text(34), current()).c_str());
}

// Brings the display in line after an insertion or a deletion. The flag is true when a deletion
// took the last buzz, and the sliders then go back to their lowest values.
void CWandGen2UserConfigDlg::afterEdit(bool emptied)
{
    std::vector<BuzzPrms>& s = current();
    if (s.empty()) {
        _position = 0;
        setSpin(0);
        if (emptied)
            for (CSliderCtrl* c : {&_sliderFrequency, &_sliderIntensity, &_sliderDuration}) c->SetPos(c->GetRangeMin());
        _frequency = static_cast<UINT>(_sliderFrequency.GetPos());
        _intensity = static_cast<UINT>(_sliderIntensity.GetPos());
        _duration = static_cast<UINT>(_sliderDuration.GetPos());
        UpdateData(FALSE);
        showRate();
        return;
    }
    // Holds the position within 1 to the length, so that the index passed on is valid: position 3
    // with two buzzes left becomes 2 and shows element 1.
    _position = std::max<UINT>(1, std::min<UINT>(_position, static_cast<UINT>(s.size())));
    setSpin(s.size());
    showElement(_position - 1);
}

void CWandGen2UserConfigDlg::onAdd()
{
    if (!UpdateData(TRUE)) return;
    const BuzzPrms b = fieldsBuzz();
    // The returned position replaces the old one, so the display moves to where the insertion left
    // it.
    _position = static_cast<UINT>(stylusprefs::insertBuzz(current(), _position, b));
    afterEdit(false);
}

void CWandGen2UserConfigDlg::onDel()
{
    if (!UpdateData(TRUE)) return;
    // The position goes through a local std::size_t and is taken back after the call. When nothing
    // was erased, the display is left untouched.
    std::size_t position = _position;
    if (!stylusprefs::eraseBuzz(current(), position)) return;
    _position = static_cast<UINT>(position);
    afterEdit(current().empty());
}

// Saves the sequence of the checked kind and then plays it. A failed save is logged and does not
// stop the playing.
void CWandGen2UserConfigDlg::onSetOspBuzz()
{
    try {
        saveBuzzParam(*_settings, static_cast<BuzzParamTypes>(currentKind()), current());
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(logger(), "the buzz sequence " << currentKind() << " cannot be saved: " << e.what());
    }
    playSequence();
}

void CWandGen2UserConfigDlg::onHelp()
{
    const auto answer = reinterpret_cast<std::uintptr_t>(
        ::win::ShellExecute(m_hWnd, "open", _helpFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute() reports success with a value above 32; 32 and below are error codes.
    if (answer <= 32) LOG4CPLUS_WARN(logger(), "the help file " << _helpFile << " cannot be opened: " << answer);
}

// Sends clicks to their handlers by control id. What is not handled here, such as the OK button,
// goes on to CDialog.
BOOL CWandGen2UserConfigDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_RADIO_TEST: case IDC_RADIO_OSP: case IDC_RADIO_PROBE:
                checkOneOf({IDC_RADIO_PROBE, IDC_RADIO_OSP, IDC_RADIO_TEST}, id);
                showPage(id);
                return TRUE;
            case IDC_SUCCESS: case IDC_FAILED: case IDC_APPEAR: case IDC_DISAPPEAR:
                checkOneOf({IDC_SUCCESS, IDC_FAILED, IDC_APPEAR, IDC_DISAPPEAR}, id);
                showSequence();
                return TRUE;
            case IDC_ADD: onAdd(); return TRUE;
            case IDC_DEL: onDel(); return TRUE;
            // Clears the sequence in memory only; the saved one changes when "Set OSP Buzz" is
            // clicked.
            case IDC_CLEAR: current().clear(); showSequence(); return TRUE;
            case IDC_SET_OSP_BUZZ: onSetOspBuzz(); return TRUE;
            case IDC_HELP_BUTTON: onHelp(); return TRUE;
            case IDC_BUTTON_CONNECT:
                onConnect();
                return TRUE;
            case IDC_PROBESTAT:
                onStatus();
                return TRUE;
            case IDC_ASSOCIATE:
                onAssociate();
                return TRUE;
            case IDC_BUZZ:
                onBuzz();
                return TRUE;
            case IDC_TEST_SEQUENCE:
                playSequence();
                return TRUE;
            case IDC_SET_LOW_BATTERY:
                onSetLowBattery();
                return TRUE;
            case IDC_SET_DEFAULT:
                onSetDefault();
                return TRUE;
            default: break;
        }
    }
    // The duration can be typed as well as set by its slider. The typed number is taken when the
    // field loses the focus, fitted into the slider's range and written back, so slider and field
    // agree again.
    if (id == IDC_DURATION && code == EN_KILLFOCUS) {
        if (UpdateData(TRUE)) {
            _duration = stylusprefs::clampInto(_duration, static_cast<UINT>(_sliderDuration.GetRangeMin()),
                                               static_cast<UINT>(_sliderDuration.GetRangeMax()));
            _sliderDuration.SetPos(static_cast<int>(_duration));
            UpdateData(FALSE);
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Steps through the sequence with the spin control. The notification comes before the control
// moves, so the new position is worked out from the old one and the step.
BOOL CWandGen2UserConfigDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->idFrom == IDC_SPIN && hdr->code == UDN_DELTAPOS) {
        const auto* n = reinterpret_cast<const NMUPDOWN*>(lParam);
        // The sum is formed in 64 bits, so it cannot overflow. From position 2 a step of -1 gives
        // 1 and shows element 0; from 3 of 3 a step of +1 gives 4 and shows nothing new.
        const long long next = static_cast<long long>(n->iPos) + n->iDelta;
        if (next >= 1 && next <= static_cast<long long>(current().size())) showElement(static_cast<std::size_t>(next - 1));
        *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// Maps a value field to its slider. Any id not listed gives the period slider, so callers pass
// only the five value fields.
CSliderCtrl& CWandGen2UserConfigDlg::sliderOf(int field)
{
    switch (field) {
        case IDC_FREQUENCY: return _sliderFrequency;
        case IDC_INTENSITY: return _sliderIntensity;
        case IDC_DURATION: return _sliderDuration;
        case IDC_THRESHOLD: return _sliderThreshold;
        default: return _sliderPeriod;
    }
}

void CWandGen2UserConfigDlg::OnHScroll(UINT code, UINT, CScrollBar* bar)
{
    // The messages sent while the thumb is dragged are skipped, so the field changes when the drag
    // ends and not at each step.
    if (!bar || code == TB_THUMBPOSITION || code == TB_THUMBTRACK) return;
    // The trackbar arrives as a CScrollBar pointer, so it is recognised by its window handle. Only
    // the text of its field is set; the member follows at the next UpdateData(TRUE).
    const HWND h = bar->GetSafeHwnd();
    for (int field : {IDC_FREQUENCY, IDC_INTENSITY, IDC_DURATION, IDC_THRESHOLD, IDC_PERIOD}) {
        CSliderCtrl& slider = sliderOf(field);
        if (slider.GetSafeHwnd() != h) continue;
        SetDlgItemText(field, std::to_string(slider.GetPos()).c_str());
        return;
    }
}

// Closes through OnCancel(), which does not read the fields, so an entry that fails the checks
// cannot keep the dialog open.
void CWandGen2UserConfigDlg::OnOK() { CDialog::OnCancel(); }
