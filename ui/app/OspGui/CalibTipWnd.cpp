/*
 * Drives a window over the work area for a tip calibration, with either a message and a coloured
 * lamp or, when guided, a 3D orientation view. setViewMode picks the view and sets _bGuided, which
 * the event handlers read to decide what to touch. Events lead from suspended or running through
 * onCompute and onDone to onSaved, and onResetDone leads back to measuring; along the way
 * createButtons swaps the button set. Clicks pass through windowProc, handle and onCommand to the
 * coder, and the following events update the window.
 */
#include "ui/app/OspGui/CalibTipWnd.h"

#include <log4cplus/loggingmacros.h>

#include <cstdio>

#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "platform/mfc/Afx.h"
#include "platform/widgetry/FireWnd.h"
#include "platform/win/LastError.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "library/processing/math/Euler.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/OspGui/TipCalib3DView.h"
#include "ui/app/TrovixApp.h"
#include "ui/app/OspGui/CalibWindowTools.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace {

using calibwnd::text;

// The cast drops the fraction toward zero, so 928.8 becomes 928.
int truncToInt(double v) { return static_cast<int>(v); }

}  // namespace

// Places everything on a virtual screen 1000 units high and VW wide, then scales to pixels. A work
// area of 1920 x 1080 from the origin gives VW of about 1777.8 and both scales about 1.08, so left
// and top are 21 and B is 928.
CalibTipWnd::Layout CalibTipWnd::computeLayout(const win::RECT& work)
{
    const double W = work.right - work.left, H = work.bottom - work.top;
    const double VW = 1000.0 * W / H;
    const double sx = work.right / VW, sy = work.bottom * 0.001;
    Layout l;
    const int left = truncToInt(20 * sx), top = truncToInt(20 * sy);
    const int B = truncToInt(860 * sy);
    l.message = win::RECT{left, top, left + truncToInt((0.8 * VW - 10) * sx), top + B};
    l.view = win::RECT{left, top, truncToInt((VW - 20) * sx), B};
    // The progress bar starts where the message area ends. In the 1920 x 1080 example P is 949 and
    // Q is 981.
    const int P = B + top, Q = P + truncToInt(30 * sy);
    l.progress = win::RECT{left, P, truncToInt((VW - 20) * sx), Q};
    // The lamp stands in the right margin, 2.1 times as high as it is wide, centred on c. In the
    // example it runs from 1810 to 1898 across and from 360 to 545 down.
    const int L = truncToInt((0.9375 * VW + 10) * sx), R = truncToInt((VW - 20) * sx), w = R - L;
    const int c = (B - top) / 2;
    l.lamp = win::RECT{L, truncToInt(c - 1.05 * w), R, truncToInt(c + 1.05 * w)};
    // Buttons sit halfway between the progress bar and the bottom edge, near one, two and three
    // quarters of the width: y is 1030 in the example, and x close to 480, 960 and 1440.
    const int y = truncToInt((work.bottom + Q) * 0.5);
    for (int i = 0; i < 3; ++i) l.buttons[i] = Point{truncToInt((i + 1) * 0.25 * sx * VW), y};
    return l;
}

CalibTipWnd::CalibTipWnd(win::HWND parent)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::CalibTipWnd begin");
    calibwnd::registerClass(kClassName, &CalibTipWnd::windowProc, "CalibTipWnd");
    const win::RECT work = calibwnd::workArea();
    _hWnd = win::CreateWindowEx(0, kClassName, calibwnd::title().c_str(), win::WS_POPUP, work.left, work.top,
                                work.right, work.bottom, parent, nullptr, g_hInstance, nullptr);
    if (!_hWnd) calibwnd::classFailure(__LINE__, "CalibTipWnd", win::GetLastError());
    win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    // The layout must be ready before the first control is made, because the progress bar,
    // createButtons and setViewMode all take their places from it.
    _layout = computeLayout(work);
    const win::RECT& p = _layout.progress;
    _pProgress.reset(new ProgressBar(_hWnd, p.left, p.top, p.right - p.left, p.bottom - p.top, 0, 100));
    _pProgress->SetFrontColor(win::RGB(0, 0, 255));
    _pProgress->SetBackColor(win::RGB(255, 255, 255));
    createButtons(suspendedSet);
    win::ShowWindow(_hWnd, win::SW_HIDE);
    win::UpdateWindow(_hWnd);
    // createButtons has just stored the resume button here. Clearing it makes restoreFocus do
    // nothing until a new button set or a deactivation stores a handle.
    _hFocus = nullptr;
    setViewMode(false);
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::CalibTipWnd end");
}

CalibTipWnd::~CalibTipWnd()
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::~CalibTipWnd begin");
    // The view and the controls are children of _hWnd, so they are released while it still exists.
    // The user data is cleared before DestroyWindow to keep its messages away from this object.
    _pView.reset();
    removeButtons();
    removeMessage();
    removeLamp();
    calibwnd::destroyControl(_pProgress);
    if (win::IsWindow(_hWnd)) {
        win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, 0);
        win::DestroyWindow(_hWnd);
    }
    win::UnregisterClass(kClassName, g_hInstance);
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::~CalibTipWnd end");
}

void CalibTipWnd::show(bool bShow)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::show (bShow = " << bShow << ")");
    win::ShowWindow(_hWnd, bShow ? win::SW_SHOWNORMAL : win::SW_HIDE);
}

// The id is also the index into _buttons, so an id outside the array gives null.
CustomButton* CalibTipWnd::button(int id) const
{
    if (id < 0 || id >= static_cast<int>(_buttons.size())) return nullptr;
    return _buttons[static_cast<std::size_t>(id)].get();
}

// Returns false only when the guided view cannot be built. _bGuided then stays true with no
// _pView, which is why the handlers test both.
bool CalibTipWnd::setViewMode(bool guided)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::setViewMode (guided = " << guided << ")");
    _bGuided = guided;
    if (guided) {
        removeMessage();
        removeLamp();
        return buildView();
    }
    _pView.reset();
    showMessage(text(13));
    repaint();
    removeLamp();
    const win::RECT& r = _layout.lamp;
    _pLamp.reset(new FireWnd(_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top));
    _pLamp->m_round = 1;
    _pLamp->Show(true);
    return true;
}

// Without a settings store the data path is empty and the result starts at "/data".
std::string CalibTipWnd::meshFile()
{
    const boost::shared_ptr<OSPSettings>& store = theApp.settingsStore();
    return (store ? store->dataPath() : std::string()) + "/data/cad files/probe.x";
}

// On failure the calibration cannot go on in this mode, so the coder is asked to abort and the
// operator gets text 310. The abort has its own try block, so a KorvoError there does not suppress
// the message box.
bool CalibTipWnd::buildView()
{
    try {
        // The viewer takes the focus; the button that had it keeps it.
        const win::HWND focus = win::GetFocus();
        _pView.reset(new TipCalib3DView(_hWnd, win::WS_CHILD, _layout.view, meshFile()));
        if (focus && win::IsWindow(focus)) win::SetFocus(focus);
        return true;
    } catch (const std::exception& e) {
        _pView.reset();
        LOG4CPLUS_ERROR(g_logger, "tip calibration: the orientation view cannot be built: " << e.what());
    }
    try {
        if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) {
            if (const auto coder = ctrl->tipPosCalibCoder()) coder->onAbort();
        }
    } catch (const KorvoError& e) {
        LOG4CPLUS_ERROR(g_logger, "tip calibration: no abort sent: " << e.what());
    }
    if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef())
        ctrl->msgBox(text(310), 0, 200, MsgWnd::MSG_INFO, "", nullptr);
    return false;
}

void CalibTipWnd::onProgress(int percent, bool accepted, bool second, const Euler& first, const Euler& other)
{
    _pProgress->SetPos(percent);
    // Colour 2 marks an accepted position and 1 a refused one; onSuspended uses 0.
    if (!_bGuided && _pLamp) _pLamp->SetColor(accepted ? 2 : 1);
    if (_bGuided && _pView) _pView->showOrientations(accepted, second, first, other);
    // The screen follows the events: what waits is handled now. The
    // controller keeps a closed service's objects until this returns.
    win::MSG msg;
    // The loop dispatches messages for all windows of this thread, clicks included, so onCommand
    // can run inside this call and replace buttons. No member is used after the loop; keep it that
    // way, since the state may have changed.
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::onProgress end");
}

// Also serves as the answer to a suspend or resume press: the new set replaces the lone Cancel
// button left by onCommand. On resuming, the lamp keeps its colour until the next onProgress.
void CalibTipWnd::onSuspended(bool suspended)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::onSuspended (suspended = " << suspended << ")");
    if (!_bGuided) {
        showMessage(text(suspended ? 15 : 14));
        if (suspended && _pLamp) _pLamp->SetColor(0);
        repaint();
    }
    createButtons(suspended ? suspendedSet : runningSet);
}

// Progress bar, view and lamp are hidden, not destroyed, so onResetDone can show them again. With
// the buttons removed there is nothing to press until the result arrives.
void CalibTipWnd::onCompute()
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::onCompute");
    _pProgress->Show(false);
    if (_bGuided && _pView) win::ShowWindow(_pView->getHwnd(), win::SW_HIDE);
    if (!_bGuided && _pLamp) _pLamp->Show(false);
    removeButtons();
    showMessage(text(16));
    repaint();
}

void CalibTipWnd::onDone(bool ok, double value)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::onDone (ok = " << ok << ", value = " << value << ")");
    _pProgress->Show(false);
    if (!_bGuided && _pLamp) _pLamp->Show(false);
    removeButtons();
    if (ok) {
        const std::string first = text(17), unit = text(326);
        // A value of 0.1234 appears as 0.123 between the two texts. If a huge number outgrows the
        // 64 spare bytes, snprintf cuts the text and does not write past the buffer.
        std::vector<char> buffer(first.size() + unit.size() + 64);
        std::snprintf(buffer.data(), buffer.size(), "%s %.3f %s", first.c_str(), value, unit.c_str());
        showMessage(buffer.data());
    } else {
        showMessage(text(18));
    }
    repaint();
    createButtons(ok ? computedSet : failedSet);
}

void CalibTipWnd::onSaved(bool ok)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::onSaved (ok = " << ok << ")");
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    const bool bent = ctrl && ctrl->activeTipFlag();
    // A failed save shows text 27 whatever the tip flag says; the flag only chooses between the
    // two success texts. Without a controller it counts as false.
    showMessage(text(!ok ? 27 : bent ? 176 : 177));
    repaint();
    createButtons(ok ? savedSet : notSavedSet);
}

void CalibTipWnd::onResetDone(bool suspended)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::onResetDone (suspended = " << suspended << ")");
    if (_bGuided) {
        if (_pMessage) _pMessage->Show(false);
        if (_pView) {
            // Clears the orientations of the previous run before the view becomes visible again.
            _pView->showOrientations(false, false, Euler(), Euler());
            win::ShowWindow(_pView->getHwnd(), win::SW_SHOW);
        } else if (!buildView()) {
            // buildView has already requested the abort and told the operator, so the progress bar
            // and buttons are not brought back.
            return;
        }
    } else {
        if (_pLamp) _pLamp->Show(true);
        if (_pMessage) _pMessage->Show(true);
    }
    _pProgress->SetPos(0);
    _pProgress->Show(true);
    // Ends the reset by setting the button set and, outside the guided mode, the message for the
    // state the server reports.
    onSuspended(suspended);
}

void CalibTipWnd::onServerLost()
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::onServerLost");
    _pProgress->Show(false);
    // The loss can come at any step and in either mode, so the controls are tested by themselves
    // and not through _bGuided.
    if (_pLamp) _pLamp->Show(false);
    if (_pView) win::ShowWindow(_pView->getHwnd(), win::SW_HIDE);
    showMessage(text(32));
    repaint();
    createButtons(cancelSet);
}

// Each entry gives a place, an id and a caption number. failedSet, for example, puts retryId on
// the left and abortId on the right, leaves the middle free and focuses retryId. The focus id must
// be one of the set's own ids, because its slot is used below without a test.
void CalibTipWnd::createButtons(Set set)
{
    struct Spec {
        int position;  // 0 left, 1 middle, 2 right
        int id;
        unsigned caption;
    };
    std::vector<Spec> specs;
    specs.reserve(3);
    int focus = 0;
    switch (set) {
    case suspendedSet: specs = {{0, abortId, 7}, {1, resumeId, 22}, {2, resetId, 21}}, focus = resumeId; break;
    case runningSet: specs = {{1, suspendId, 23}}, focus = suspendId; break;
    case computedSet: specs = {{1, saveId, 6}}, focus = saveId; break;
    case failedSet: specs = {{0, retryId, 28}, {2, abortId, 7}}, focus = retryId; break;
    // The button after a successful save carries abortId, so confirming leaves the calibration
    // through the coder's onAbort.
    case savedSet: specs = {{1, abortId, 6}}, focus = abortId; break;
    case notSavedSet: specs = {{0, saveId, 28}, {2, abortId, 7}}, focus = saveId; break;
    case cancelSet: specs = {{0, abortId, 7}}, focus = abortId; break;
    }
    removeButtons();
    for (const Spec& s : specs) {
        const Point& at = _layout.buttons[s.position];
        _buttons[static_cast<std::size_t>(s.id)].reset(
            new CustomButton(_hWnd, at.x, at.y, static_cast<win::UINT>(s.id), text(s.caption)));
    }
    CustomButton* focused = _buttons[static_cast<std::size_t>(focus)].get();
    focused->SetFocus();
    _hFocus = focused->GetHandle();
}

void CalibTipWnd::removeButtons()
{
    for (auto& b : _buttons) calibwnd::destroyControl(b);
}

void CalibTipWnd::showMessage(const std::string& message)
{
    const win::RECT& r = _layout.message;
    // Created on demand, because setViewMode removes the message in guided mode while onCompute
    // and later steps still need one.
    if (!_pMessage) _pMessage.reset(new ColorStatic(_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top));
    _pMessage->SetText(calibwnd::wrapText(*_pMessage, message, r.right - r.left), false);
    _pMessage->Show(true);
    _pMessage->Redraw();
}

void CalibTipWnd::removeMessage() { calibwnd::destroyControl(_pMessage); }

void CalibTipWnd::removeLamp() { calibwnd::destroyControl(_pLamp); }

// RDW_UPDATENOW paints before the call returns, so the new state is visible even if the thread
// does not get back to its message loop soon.
void CalibTipWnd::repaint() { win::RedrawWindow(_hWnd, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW); }

void CalibTipWnd::onCommand(int id)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipWnd::onCommand (id = " << id << ")");
    if (id == 4 || id > retryId || id < 0) return;
    try {
        // The local shared pointers keep the controller and the coder alive until the press has
        // been handled, even if the call leads to their release elsewhere.
        const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
        if (!ctrl) return;
        if (!ctrl->serverConnected()) {
            // Nothing can be asked: the only way is out.
            ctrl->leaveActionWithoutServer();
            return;
        }
        const boost::shared_ptr<oisa::UforTipPosCalibDoorCoder> coder = ctrl->tipPosCalibCoder();
        if (!coder) return;
        // A press that waits for the server's answer leaves Cancel.
        switch (id) {
        case resetId:
        case retryId: coder->onReset(); break;
        // Both ids make the same request; which state results is learned from the next
        // onSuspended. The Cancel set goes up before the call, so buttons set by an answer during
        // the call are not overwritten.
        case resumeId:
        case suspendId:
            createButtons(cancelSet);
            coder->onSuspend();
            break;
        case abortId:
            createButtons(cancelSet);
            coder->onAbort();
            break;
        case saveId:
            createButtons(cancelSet);
            coder->onSave(true);
            showMessage(text(109));
            break;
        default: break;
        }
    } catch (const KorvoError& e) {
        LOG4CPLUS_ERROR(g_logger, "tip calibration: button " << id << " ignored: " << e.what());
    }
}

void CalibTipWnd::restoreFocus()
{
    // The remembered button may have been replaced since, so the handle is checked before use.
    if (_hFocus && win::IsWindow(_hFocus)) win::SetFocus(_hFocus);
}

win::LRESULT CalibTipWnd::handle(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    // Only notification code 0, a button click, counts. When operatorActs returns true the click
    // is used up and no command follows.
    case win::WM_COMMAND:
        // A click while a result is held shows what waits behind it first.
        if (HIWORD(wParam) == 0 && !_pacer.operatorActs()) onCommand(LOWORD(wParam));
        return 0;
    case win::WM_PAINT: calibwnd::paintBackground(_hWnd); return 0;
    case win::WM_ACTIVATE:
        if (LOWORD(wParam) == win::WA_INACTIVE)
            _hFocus = win::GetFocus();
        else
            restoreFocus();
        return 0;
    case win::WM_SETFOCUS: restoreFocus(); return 0;
    // Breaks out and does not return, so DefWindowProc still decides whether the click activates
    // the window.
    case win::WM_MOUSEACTIVATE: restoreFocus(); break;
    case win::WM_SYSCOMMAND:
        // The receiver owns the window: the system's close request (Alt+F4)
        // aborts as the abort button does and only hides it.
        if ((wParam & 0xFFF0) != win::SC_CLOSE) break;
        onCommand(abortId);
        show(false);
        return 0;
    default: break;
    }
    return win::DefWindowProc(_hWnd, message, wParam, lParam);
}

win::LRESULT CalibTipWnd::windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    auto* self = reinterpret_cast<CalibTipWnd*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    // Messages that arrive before the object is linked or after it is detached get the default
    // handling.
    if (self && self->_hWnd == hwnd) return self->handle(message, wParam, lParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}
