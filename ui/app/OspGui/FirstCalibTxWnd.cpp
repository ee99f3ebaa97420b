/*
 * Runs the window of a calibration taken at two bar positions, between the receiver's events and
 * the operator's buttons. Events such as onProgress, onSuspended and onDone rewrite the labels,
 * lamp and target views, and most of them swap the set of buttons. A click travels from windowProc
 * through handle to onButton, which passes it to the weakly held coder; the answer returns as
 * another event. _bControlsPresent ties the handlers together: onCompute takes the acquisition
 * display down, onResetDone brings it back, and progress or bar events arriving between the two
 * must leave the line labels alone.
 */
#include "ui/app/OspGui/FirstCalibTxWnd.h"

#include <log4cplus/loggingmacros.h>

#include <cstdio>

#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "platform/mfc/Afx.h"
#include "platform/widgetry/FireWnd.h"
#include "platform/widgetry/MsgWnd.h"
#include "platform/win/LastError.h"
#include "support/lang/TxtData.h"
#include "ui/app/OspGui/CalibWindowTools.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/TargetsViewer.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace {

constexpr win::COLORREF kGrey = win::RGB(160, 160, 160);
constexpr win::COLORREF kBlack = win::RGB(0, 0, 0);
// The line labels and the marker are placed from the same two heights, so a line and its ">" stay
// level.
constexpr int kLine1Y = 140;
constexpr int kLine2Y = 180;
constexpr std::size_t kFlaggedTargets = 4;

std::string calibText(unsigned id) { return TxtData::getInstance().gettext(id); }

// Takes the pointer by reference so that the member itself becomes null. A null control is
// accepted, so a control may be destroyed twice or before it was made.
void destroyControl(ColorStatic*& control)
{
    if (!control) return;
    win::DestroyWindow(control->GetHandle());  // the label goes with its window
    control = nullptr;
}

// The fallback to 96 keeps the result positive: the constructor divides by it.
int screenDpi()
{
    const win::HDC dc = win::GetDC(nullptr);
    const int dpi = win::GetDeviceCaps(dc, win::LOGPIXELSY);
    win::ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

// Gives one flag per target, as the viewer takes a list beside its targets. With ok, 6 targets
// give four true and two false, and 3 targets give three true; without ok every flag is false.
std::vector<bool> firstFlagged(std::size_t count, bool ok)
{
    std::vector<bool> flags(count, false);
    if (ok)
        for (std::size_t i = 0; i < count && i < kFlaggedTargets; ++i) flags[i] = true;
    return flags;
}

}  // namespace

FirstCalibTxWnd::FirstCalibTxWnd(win::HWND parent)
{
    win::WNDCLASSEX wc;
    // The class may still be registered from an earlier window. A lookup that fails because the
    // class does not exist is the normal first run; another error is thrown.
    if (!win::GetClassInfoEx(g_hInstance, kClassName, &wc)) {
        const win::DWORD lookup = win::GetLastError();
        if (lookup != win::ERROR_CLASS_DOES_NOT_EXIST)
            throw KorvoError(__LINE__, "FirstCalibTxWnd", win::FormatMessage(lookup));
        wc = win::WNDCLASSEX();
        wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
        wc.lpfnWndProc = &FirstCalibTxWnd::windowProc;
        wc.hInstance = g_hInstance;
        wc.hIcon = win::LoadIcon(nullptr, IDI_APPLICATION);
        wc.hCursor = win::LoadCursor(nullptr, IDC_ARROW);
        // A hollow brush erases nothing, so the background comes from the WM_PAINT case in handle.
        wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::HOLLOW_BRUSH));
        wc.lpszClassName = kClassName;
        if (!win::RegisterClassEx(&wc)) throw KorvoError(__LINE__, "FirstCalibTxWnd", win::FormatMessage(win::GetLastError()));
    }
    // The full screen stands in if the work area cannot be read. A work area of 1920 x 1040 puts
    // the window at 510, 120.
    win::RECT work{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    _hWnd = win::CreateWindowEx(0, kClassName, calibText(24).c_str(), win::WS_CAPTION | win::WS_THICKFRAME,
                                (work.right - kWidth) / 2, (work.bottom - kHeight) / 2, kWidth, kHeight, parent,
                                nullptr, g_hInstance, nullptr);
    if (!_hWnd) throw KorvoError(__LINE__, "FirstCalibTxWnd", win::FormatMessage(win::GetLastError()));
    // Until this is set, windowProc finds no object and gives the messages of the creation to the
    // default procedure.
    win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    const int dpi = screenDpi();
    // Integer divisions that shrink the fonts as the resolution grows: 96 dpi gives 20, 12 and 14,
    // and 120 dpi gives 16, 9 and 11. They must come before the first label or button, which read
    // them.
    _nBigFont = 1920 / dpi;
    _nSmallFont = 1152 / dpi;
    _nButtonFont = 1344 / dpi;
    LOG4CPLUS_INFO(g_logger, "CalibTx : Create Acquisition Controls");
    // Made apart from the line labels because it outlives them: texts are still shown during and
    // after the computation.
    _pMessage = makeStatic(20, 620, 860, 40, _nBigFont);
    createLineControls();
    setButtons(suspendedSet);
    _pProgress = new ProgressBar(_hWnd, 20, 250, 850, 30, 0, 100);
    _pProgress->SetFrontColor(win::RGB(0, 0, 255));
    _pProgress->SetBackColor(win::RGB(255, 255, 255));
    _pLamp.reset(new FireWnd(_hWnd, 412, 375, 76, 150));
    // Comparing the address of the member picks the side. The views cover x 20 to 390 and 500 to
    // 870, which leaves the gap where the lamp stands, 412 to 488.
    for (TargetsViewer** view : {&_pLeft, &_pRight}) {
        *view = new TargetsViewer(_hWnd, view == &_pLeft ? 20 : 500, 300, 370, 300);
        (*view)->setBounds(0, 0, 1, 1);
        (*view)->setRadius(6);
    }
    _bControlsPresent = true;
    // Forgets the button that setButtons has just remembered; giveFocusBack then does nothing
    // until a new set is made or a deactivation records a focused child.
    _hFocus = nullptr;
    win::ShowWindow(_hWnd, win::SW_HIDE);
    win::UpdateWindow(_hWnd);
    win::SetForegroundWindow(_hWnd);
    _bRestartPending = false;
    _bComputing = false;
}

// The children go before the window. The button objects are dropped only after their windows are
// destroyed, as in removeButtons.
FirstCalibTxWnd::~FirstCalibTxWnd()
{
    _pBarMsg.reset();
    _pLamp.reset();
    for (auto& b : _buttons) win::DestroyWindow(b.second->GetHandle());
    _buttons.clear();
    if (win::IsWindow(_hWnd)) {
        // Cleared first, so that the messages sent during the destruction do not reach handle on
        // an object that is being taken apart.
        win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, 0);
        win::DestroyWindow(_hWnd);
    }
    // Windows refuses this while another window of the class exists; otherwise the next
    // constructor registers the class again.
    win::UnregisterClass(kClassName, g_hInstance);
    _pCoder.reset();
}

void FirstCalibTxWnd::show(bool bShow)
{
    win::ShowWindow(_hWnd, bShow ? win::SW_SHOWNORMAL : win::SW_HIDE);
    // Shown, it is the active window: the remembered button has the focus.
    if (bShow) giveFocusBack();
}

// Both must hold: a handler that clears the flag ends the wait, and so does a bar that has left 0.
bool FirstCalibTxWnd::isRestartPending() const { return _bRestartPending && _pProgress && _pProgress->GetPos() == 0; }

void FirstCalibTxWnd::markRestart()
{
    // _bComputing stays set from onCompute through the result and the saving until onResetDone, so
    // a restart notice cannot replace those texts.
    if (_bComputing) return;
    _bRestartPending = true;
    setMessage(13);
    if (_pProgress) _pProgress->SetPos(0);
}

// The map keeps the ownership: the pointer is valid only until the next removeButtons or
// setButtons.
CustomButton* FirstCalibTxWnd::button(int id) const
{
    const auto it = _buttons.find(id);
    return it == _buttons.end() ? nullptr : it->second.get();
}

ColorStatic* FirstCalibTxWnd::makeStatic(int x, int y, int width, int height, int points)
{
    auto* label = new ColorStatic(_hWnd, x, y, width, height);
    label->SetFontHeight(points);
    return label;
}

void FirstCalibTxWnd::createLineControls()
{
    _pTitle = makeStatic(300, 20, 300, 30, _nSmallFont);
    _pTitle->SetBkgndColor(kBlack);
    _pTitle->SetTextColor(win::RGB(255, 255, 255));
    _pTitle->SetFontBold(true);
    _pTitle->SetText(calibText(88), false);
    _pBarName = makeStatic(300, 50, 300, 30, _nSmallFont);
    _pBarName->SetFontBold(true);
    _pBarName->SetFrameColor(kBlack);
    _pBarName->EnableFrame(true);
    _pLine1 = makeStatic(40, kLine1Y, 840, 30, _nBigFont);
    _pLine1->SetAlignment(ColorStatic::left);
    _pLine1->SetText(calibText(90), false);
    _pLine2 = makeStatic(40, kLine2Y, 840, 30, _nBigFont);
    _pLine2->SetAlignment(ColorStatic::left);
    _pLine2->SetTextColor(kGrey);
    _pLine2->SetText(calibText(91), false);
    setMarker(1);
}

void FirstCalibTxWnd::destroyLineControls()
{
    // Addresses of the members, so that each one is nulled and not a copy of it. The message label
    // is left out on purpose of the list: onCompute still writes to it.
    for (ColorStatic** c : {&_pLine1, &_pLine2, &_pTitle, &_pBarName, &_pMarker}) destroyControl(*c);
}

void FirstCalibTxWnd::setMarker(int line)
{
    destroyControl(_pMarker);
    _pMarker = makeStatic(20, line == 2 ? kLine2Y : kLine1Y, 20, 30, _nBigFont);
    _pMarker->SetAlignment(ColorStatic::right);
    _pMarker->SetText(">", false);
}

void FirstCalibTxWnd::setMessage(unsigned textId)
{
    if (_pMessage) _pMessage->SetText(calibText(textId), false);
}

// The new label is empty, so the caller has to set a text or wait for an event that does. Its
// width leaves a margin of 20 on both sides.
void FirstCalibTxWnd::rebuildMessage(int y, int height)
{
    destroyControl(_pMessage);
    win::RECT client;
    win::GetClientRect(_hWnd, &client);
    _pMessage = makeStatic(20, y, client.right - 40, height, _nBigFont);
}

void FirstCalibTxWnd::removeButtons()
{
    LOG4CPLUS_INFO(g_logger, "CalibTx : Destroy buttons");
    // The button's destructor leaves its window; a click is posted, so no
    // handler of the button runs after this.
    for (auto& b : _buttons) win::DestroyWindow(b.second->GetHandle());
    _buttons.clear();
    // The handle belonged to a destroyed button, and Windows may give the same value to another
    // window later.
    _hFocus = nullptr;
}

void FirstCalibTxWnd::setButtons(ButtonSet set)
{
    struct Spec {
        int id;
        unsigned text;
        int x, y;
    };
    // Each set lists its buttons and then the one that takes the focus. That identifier must be in
    // the same list: button returns null for a missing one and the code below uses the result
    // unchecked. A set without an entry makes at() throw.
    static const std::map<ButtonSet, std::pair<std::vector<Spec>, int>> kSets = {
        {suspendedSet, {{{abortId, 7, 340, 695}, {resumeId, 22, 450, 735}, {resetId, 21, 560, 695}}, resumeId}},
        {runningSet, {{{suspendId, 23, 450, 735}}, suspendId}},
        {computedSet, {{{saveId, 6, 320, 695}, {abortId, 7, 560, 695}}, saveId}},
        {failedSet, {{{retryId, 28, 320, 695}, {abortFailedId, 7, 560, 695}}, retryId}},
        {notSavedSet, {{{saveAgainId, 28, 340, 695}, {abortUnsavedId, 7, 560, 695}}, saveAgainId}},
        {cancelSet, {{{abortId, 7, 340, 695}}, abortId}},
    };
    removeButtons();
    const auto& entry = kSets.at(set);
    for (const Spec& s : entry.first) {
        std::unique_ptr<CustomButton> b(new CustomButton(_hWnd, s.x, s.y, s.id, calibText(s.text)));
        b->SetFontHeight(_nButtonFont);
        b->Redraw();
        _buttons[s.id] = std::move(b);
    }
    CustomButton* focus = button(entry.second);
    focus->SetFocus();
    // Remembered here so that giveFocusBack finds the new button even if the window was inactive
    // when the set was made.
    _hFocus = focus->GetHandle();
}

void FirstCalibTxWnd::clearViews()
{
    _pLeft->clear();
    _pRight->clear();
}

void FirstCalibTxWnd::onProgress(int percent, bool ok, std::vector<Vector>& first, std::vector<Vector>& second,
                                 bool all)
{
    // A good measure shows that the bar is in place, so the message about it goes, even when the
    // display is down.
    if (ok) _pBarMsg.reset();
    _bRestartPending = false;
    if (!_bControlsPresent) return;  // computing: the acquisition display is gone
    if (ok) {
        _pProgress->SetPos(percent);
        _pLamp->SetColor(2);
    } else {
        _pLamp->SetColor(1);
    }
    // The lists are crossed: the second one belongs to the left view and the first one to the
    // right.
    _pLeft->setTargets(second, firstFlagged(second.size(), ok), all);
    _pRight->setTargets(first, firstFlagged(first.size(), ok), all);
    if (ok && percent < 0) {
        _pProgress->SetPos(0);
        _pLamp->SetColor(0);
        clearViews();
        setMessage(13);
        setMarker(2);
        _pLine1->SetTextColor(kGrey);
        _pLine2->SetTextColor(kBlack);
        setButtons(suspendedSet);
    }
    // Redraws at once instead of waiting for the message loop to deliver the paint messages.
    _pLeft->update();
    _pRight->update();
    _pProgress->doUpdateWindow();
    win::UpdateWindow(_pLamp->GetHandle());
    win::UpdateWindow(_hWnd);
}

// Also the answer to a press of suspend or resume: its button set replaces the lone Cancel that
// onButton left. When running, the lamp keeps its colour until the next onProgress.
void FirstCalibTxWnd::onSuspended(bool suspended)
{
    if (suspended) {
        setMessage(15);
        _pLamp->SetColor(0);
        clearViews();
        setButtons(suspendedSet);
    } else {
        setMessage(14);
        setButtons(runningSet);
    }
}

void FirstCalibTxWnd::onChangeBar(std::string bar, int step)
{
    _bRestartPending = false;
    if (!_bControlsPresent) return;
    // Keeps what stands before the first dash: "A12-3" shows "A12". Without a dash find gives npos
    // and the whole name is shown.
    _pBarName->SetText(bar.substr(0, bar.find('-')), false);
    _pLine1->SetTextColor(step == 0 ? kBlack : kGrey);
    _pLine2->SetTextColor(step == 1 ? kBlack : kGrey);
    setMarker(step == 1 ? 2 : 1);
    if (step > 0) {
        win::LOGFONT font{};
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Verdana");
        const win::HDC dc = win::GetDC(nullptr);
        // A negative height asks for the character height in pixels: 14 points at 96 dpi give -18.
        font.lfHeight = -_nButtonFont * win::GetDeviceCaps(dc, win::LOGPIXELSY) / 72;
        win::ReleaseDC(nullptr, dc);
        font.lfWeight = win::FW_NORMAL;
        // Emptied first, so that the old message window is gone before the new one is created.
        _pBarMsg.reset();
        _pBarMsg.reset(new MsgWnd(calibText(115), font, win::RGB(255, 150, 0), kBlack, _hWnd));
        // Centred over the lines.
        win::RECT r;
        win::GetWindowRect(_pBarMsg->GetSafeHwnd(), &r);
        win::RECT client;
        win::GetClientRect(_hWnd, &client);
        // Only the width of r is used, since r is in screen coordinates. A client width of 880 and
        // a message of 400 give x = 240; the two zeros are ignored because of SWP_NOSIZE.
        win::SetWindowPos(_pBarMsg->GetSafeHwnd(), nullptr, (client.right - (r.right - r.left)) / 2, 90, 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOZORDER);
    }
}

// The bar, lamp and views are only hidden, but the line labels are destroyed, so the flag must
// drop with them: onProgress and onChangeBar would otherwise use null labels. No button remains,
// so only the system's close can abort here.
void FirstCalibTxWnd::onCompute()
{
    _bComputing = true;
    _bRestartPending = false;
    _pProgress->Show(false);
    _pLamp->Show(false);
    _pLeft->show(false);
    _pRight->show(false);
    destroyLineControls();
    _bControlsPresent = false;
    removeButtons();
    rebuildMessage(50, 100);
    setMessage(16);
    win::UpdateWindow(_hWnd);
}

// The third value is not shown. After a failure neither value is read, which lets onFailed pass
// zeros.
void FirstCalibTxWnd::onDone(bool ok, double value, double)
{
    _bRestartPending = false;
    removeButtons();
    if (ok) {
        const std::string name = calibText(99), unit = calibText(158);
        char text[512];
        // A longer text is cut at the buffer's end; a value of 0.126 reads 0.13.
        std::snprintf(text, sizeof text, "%s  : %.2f %s", name.c_str(), value, unit.c_str());
        if (_pMessage) _pMessage->SetText(text, false);
        setButtons(computedSet);
    } else {
        setMessage(18);
        setButtons(failedSet);
    }
}

void FirstCalibTxWnd::onFailed() { onDone(false, 0.0, 0.0); }

// A successful save leaves no button, as nothing remains to be chosen; a failed one offers another
// try or the way out.
void FirstCalibTxWnd::onSaved(bool ok)
{
    _bRestartPending = false;
    if (ok) {
        setMessage(26);
        removeButtons();
    } else {
        setMessage(27);
        setButtons(notSavedSet);
    }
}

// Undoes onCompute, but a reset can also be asked while the display is still up. The test on the
// flag then prevents a second set of labels over the first.
void FirstCalibTxWnd::onResetDone(bool suspended)
{
    setMessage(13);
    _pProgress->Show(true);
    _pProgress->SetPos(0);
    _pLamp->Show(true);
    _pLeft->show(true);
    _pRight->show(true);
    if (!_bControlsPresent) {
        createLineControls();
        _bControlsPresent = true;
    }
    _bComputing = false;
    _bRestartPending = false;
    // Comes last because it chooses the text and the buttons for the state the server reports.
    onSuspended(suspended);
}

// From here on lock() gives nothing, and onButton logs a press and drops it.
void FirstCalibTxWnd::onEnd() { _pCoder.reset(); }

void FirstCalibTxWnd::onServerLost()
{
    _pBarMsg.reset();
    if (_pLamp) _pLamp->SetColor(0);
    if (_pMessage) {
        setMessage(32);
    } else {
        rebuildMessage(620, 40);
        setMessage(32);
    }
    // With the connection gone, a press of this Cancel ends in leaveActionWithoutServer and not in
    // the coder.
    setButtons(cancelSet);
    win::UpdateWindow(_hWnd);
}

void FirstCalibTxWnd::onButton(int id)
{
    // Refused here because an unknown identifier would fall into the default case below and abort
    // the calibration.
    if (id == 4 || id > 10 || id < 0) return;
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (ctrl && !ctrl->serverConnected()) {
        // Nothing can be asked: the only way is out.
        ctrl->leaveActionWithoutServer();
        return;
    }
    // The local pointer keeps the coder alive for the whole call, and with it the receiver and
    // this window.
    const boost::shared_ptr<oisa::UforStereoCalibDoorCoder> coder = _pCoder.lock();
    if (!coder) {
        LOG4CPLUS_INFO(g_logger, "CalibTx : button " << id << " after the end, nothing sent");
        return;
    }
    switch (id) {
    case resetId: coder->onReset(); break;
    // A press that waits for the server's answer leaves Cancel.
    case resumeId:
    // The buttons change before the call: an answer arriving during it sets its own buttons, which
    // must not be overwritten. Both presses make the same request, and onSuspended tells which
    // state came of it.
    case suspendId:
        setButtons(cancelSet);
        coder->onSuspend();
        break;
    case saveId:
    case saveAgainId:
        _bRestartPending = false;
        setMessage(109);
        setButtons(cancelSet);
        coder->onSave(true);
        break;
    case retryId:
        // onCompute had moved the message to the top; it returns to its place below the views,
        // empty until onResetDone.
        rebuildMessage(620, 40);
        coder->onReset();
        break;
    default:  // 2, 6, 8, 10
        setButtons(cancelSet);
        coder->onAbort();
        break;
    }
}

// Calls onButton directly, so unlike a click it does not ask the pacer first.
void FirstCalibTxWnd::abortByClose()
{
    onButton(abortId);
    show(false);
}

void FirstCalibTxWnd::giveFocusBack()
{
    if (_hFocus && win::IsWindow(_hFocus)) win::SetFocus(_hFocus);
}

win::LRESULT FirstCalibTxWnd::handle(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_COMMAND:
        // A click while a result is held shows what waits behind it first.
        if (HIWORD(wParam) == 0 && !_pacer.operatorActs()) onButton(LOWORD(wParam));
        return 0;
    case win::WM_PAINT: calibwnd::paintBackground(_hWnd); return 0;
    case win::WM_ACTIVATE:
        if (LOWORD(wParam) == win::WA_INACTIVE) {
            const win::HWND focus = win::GetFocus();
            // Only a child is remembered, so a focus elsewhere does not replace the last button.
            if (focus && win::IsChild(_hWnd, focus)) _hFocus = focus;
        } else {
            giveFocusBack();
        }
        return 0;
    case win::WM_SETFOCUS: giveFocusBack(); return 0;
    // Leaves the switch with break because the default procedure still has to decide on the
    // activation.
    case win::WM_MOUSEACTIVATE: giveFocusBack(); break;
    case win::WM_SYSCOMMAND:
        // The receiver owns the window: the system's close does what the
        // abort button does and hides it.
        if ((wParam & 0xFFF0) != win::SC_CLOSE) break;
        abortByClose();
        return 0;
    case win::WM_CLOSE: abortByClose(); return 0;
    default: break;
    }
    return win::DefWindowProc(_hWnd, message, wParam, lParam);
}

// Without an object, during creation or after the destructor has cleared it, the default procedure
// answers.
win::LRESULT FirstCalibTxWnd::windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    auto* self = reinterpret_cast<FirstCalibTxWnd*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (self && self->_hWnd == hwnd) return self->handle(message, wParam, lParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}
