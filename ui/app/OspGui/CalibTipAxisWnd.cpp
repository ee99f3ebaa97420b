/*
 * Drives the window that takes the operator through the shots of a tip-axis calibration. Events
 * arrive as onShotState, onDone, onSaved and onServerLost, which rewrite the counter text and swap
 * buttons through makeButton. Clicks travel the other way: windowProc finds the object, handle
 * filters the message and onCommand passes the press to the coder obtained from OSPCtrl. onCommand
 * itself changes no control; the next event does. makeButton and handle share _hFocus to keep the
 * keyboard on a button.
 */
#include "ui/app/OspGui/CalibTipAxisWnd.h"

#include <log4cplus/loggingmacros.h>

#include <cstdio>
#include <vector>

#include "comm/doortalk/UforTipDirCalibDoorCoder.h"
#include "platform/mfc/Afx.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CalibWindowTools.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"

namespace {

using calibwnd::text;

constexpr int kWidth = 800, kHeight = 700, kTextWidth = 765;

// The 64 extra bytes hold the separators, two ints of up to 11 characters and the final zero, so
// nothing is cut. With shots 1 and of 3, the caption is followed by "1 / 3".
std::string counterText(int shots, int of)
{
    const std::string first = text(157);
    std::vector<char> buffer(first.size() + 64);
    std::snprintf(buffer.data(), buffer.size(), "%s %d / %d", first.c_str(), shots, of);
    return buffer.data();
}

}  // namespace

CalibTipAxisWnd::CalibTipAxisWnd(win::HWND parent)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipAxisWnd::CalibTipAxisWnd begin");
    calibwnd::registerClass(kClassName, &CalibTipAxisWnd::windowProc, "CalibTipAxisWnd");
    const win::RECT work = calibwnd::workArea();
    _hWnd = win::CreateWindowEx(0, kClassName, calibwnd::title().c_str(), win::WS_CAPTION, (work.right - kWidth) / 2,
                                (work.bottom - kHeight) / 2, kWidth, kHeight, parent, nullptr, g_hInstance, nullptr);
    if (!_hWnd) calibwnd::classFailure(__LINE__, "CalibTipAxisWnd", win::GetLastError());
    // From here on windowProc can find the object. Messages sent during CreateWindowEx still went
    // to DefWindowProc, because the user data was null.
    win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    makeButton(_pFirst, 510, 595, cancelShotId, 7, false);
    makeButton(_pMain, 400, 635, shotId, 92, false);
    makeButton(_pThird, 290, 595, abortId, 53, false);
    _pInstruction.reset(new ColorStatic(_hWnd, 20, 100, kTextWidth, 180));
    _pInstruction->SetText(calibwnd::wrapText(*_pInstruction, text(156), kTextWidth), false);
    _pInstruction->Show(true);
    setCounter(counterText(0, 3));
    win::ShowWindow(_hWnd, win::SW_SHOWNORMAL);
    win::SetWindowPos(_hWnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    win::UpdateWindow(_hWnd);
    win::SetWindowPos(_hWnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    // Showing the window can already bring activation messages to handle. With a null handle
    // restoreFocus does nothing until a focused button is made or a deactivation stores a handle.
    _hFocus = nullptr;
    LOG4CPLUS_TRACE(g_logger, "CalibTipAxisWnd::CalibTipAxisWnd end");
}

CalibTipAxisWnd::~CalibTipAxisWnd()
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipAxisWnd::~CalibTipAxisWnd begin");
    // The controls go before their parent, since destroying the parent also destroys its child
    // windows while the wrapper objects still hold them.
    for (auto* b : {&_pFirst, &_pMain, &_pThird}) calibwnd::destroyControl(*b);
    calibwnd::destroyControl(_pInstruction);
    calibwnd::destroyControl(_pCounter);
    // The window may already be gone with its owner. Clearing the user data first sends the
    // messages of DestroyWindow to DefWindowProc and not into a half-destroyed object.
    if (win::IsWindow(_hWnd)) {
        win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, 0);
        win::DestroyWindow(_hWnd);
    }
    // A class cannot be unregistered while a window of it exists, so this follows DestroyWindow.
    win::UnregisterClass(kClassName, g_hInstance);
    LOG4CPLUS_TRACE(g_logger, "CalibTipAxisWnd::~CalibTipAxisWnd end");
}

void CalibTipAxisWnd::show(bool bShow)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipAxisWnd::show (bShow = " << bShow << ")");
    win::ShowWindow(_hWnd, bShow ? win::SW_SHOWNORMAL : win::SW_HIDE);
}

// The counter runs to required - 1. With required 4, two shots show "2 / 3" and keep the shot
// button; the third shows text 311 and puts the focused finish button in the same slot. Falling
// back to two shots brings the shot button back.
void CalibTipAxisWnd::onShotState(int shots, int required)
{
    setCounter(shots == required - 1 ? text(311) : counterText(shots, required - 1));
    if (shots >= 3)
        makeButton(_pMain, 390, 635, finishId, 6, true);
    else
        makeButton(_pMain, 390, 635, shotId, 92, false);
}

// A failed result leaves the main slot empty, while the first and third buttons stay as they were.
void CalibTipAxisWnd::onDone(bool ok)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipAxisWnd::onDone (ok = " << ok << ")");
    setCounter(text(ok ? 17 : 18));
    calibwnd::destroyControl(_pMain);
    if (ok) makeButton(_pMain, 390, 635, finishId, 6, true);
}

void CalibTipAxisWnd::onSaved(bool ok)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipAxisWnd::onSaved (ok = " << ok << ")");
    setCounter(text(ok ? 177 : 27));
    calibwnd::destroyControl(_pInstruction);
    for (auto* b : {&_pFirst, &_pMain, &_pThird}) calibwnd::destroyControl(*b);
    if (ok) {
        // After a successful save the remaining button carries abortId, so pressing it ends the
        // calibration through the coder's onAbort.
        makeButton(_pMain, 390, 635, abortId, 6, true);
    } else {
        makeButton(_pFirst, 290, 595, saveAgainId, 28, true);
        makeButton(_pMain, 390, 635, abortId, 7, false);
    }
}

void CalibTipAxisWnd::onServerLost()
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipAxisWnd::onServerLost");
    setCounter(text(32));
    for (auto* b : {&_pFirst, &_pMain, &_pThird}) calibwnd::destroyControl(*b);
    // With the connection down, onCommand turns this press into leaveActionWithoutServer and does
    // not reach the coder.
    makeButton(_pMain, 390, 635, abortId, 7, true);
}

void CalibTipAxisWnd::setCounter(const std::string& counter)
{
    // The control is made on first use and then kept; it must exist before wrapText, which takes
    // it as an argument.
    if (!_pCounter) _pCounter.reset(new ColorStatic(_hWnd, 20, 300, kTextWidth, 80));
    _pCounter->SetText(calibwnd::wrapText(*_pCounter, counter, kTextWidth), false);
    _pCounter->Show(true);
    _pCounter->Redraw();
}

void CalibTipAxisWnd::makeButton(std::unique_ptr<CustomButton>& slot, int x, int y, int id, unsigned caption,
                                 bool focus)
{
    // The old button goes first, so the slot's old and new windows never stand on top of each
    // other. Without focus, _hFocus keeps its former value, which may name a destroyed button;
    // restoreFocus checks for that.
    calibwnd::destroyControl(slot);
    slot.reset(new CustomButton(_hWnd, x, y, static_cast<win::UINT>(id), text(caption)));
    if (!focus) return;
    slot->SetFocus();
    _hFocus = slot->GetHandle();
}

void CalibTipAxisWnd::onCommand(int id)
{
    LOG4CPLUS_TRACE(g_logger, "CalibTipAxisWnd::onCommand (id = " << id << ")");
    // Control ids come from the low word of WM_COMMAND, so a number outside 0 to 4 is dropped
    // before the default case could take it for a save.
    if (id < cancelShotId || id > saveAgainId) return;
    try {
        const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
        if (!ctrl) return;
        if (!ctrl->serverConnected()) {
            // Nothing can be asked: the only way is out.
            ctrl->leaveActionWithoutServer();
            return;
        }
        const boost::shared_ptr<oisa::UforTipDirCalibDoorCoder> coder = ctrl->tipDirCalibCoder();
        if (!coder) return;
        switch (id) {
        case cancelShotId: coder->onCancelLastShot(); break;
        case shotId: coder->onShot(); break;
        case abortId: coder->onAbort(); break;
        // finishId and saveAgainId both land here: a repeated save is the same request as the
        // first.
        default: coder->onSave(true); break;
        }
    } catch (const KorvoError& e) {
        LOG4CPLUS_ERROR(g_logger, "tip-axis calibration: button " << id << " ignored: " << e.what());
    }
}

void CalibTipAxisWnd::restoreFocus()
{
    if (_hFocus && win::IsWindow(_hFocus)) win::SetFocus(_hFocus);
}

win::LRESULT CalibTipAxisWnd::handle(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_COMMAND:
        // A click while a result is held shows what waits behind it first.
        if (HIWORD(wParam) == 0 && !_pacer.operatorActs()) onCommand(LOWORD(wParam));
        return 0;
    case win::WM_PAINT: calibwnd::paintBackground(_hWnd); return 0;
    // Deactivation records which control had the focus and activation gives it back. Returning 0
    // skips the default handling, which would put the focus on the window itself.
    case win::WM_ACTIVATE:
        if (LOWORD(wParam) == win::WA_INACTIVE)
            _hFocus = win::GetFocus();
        else
            restoreFocus();
        return 0;
    case win::WM_SETFOCUS: restoreFocus(); return 0;
    case win::WM_MOUSEACTIVATE: restoreFocus(); break;
    case win::WM_SYSCOMMAND:
        // The receiver owns the window: the system's close request (Alt+F4)
        // aborts and only hides it.
        if ((wParam & 0xFFF0) != win::SC_CLOSE) break;
        // This calls onCommand directly, past _pacer, so a held result does not swallow the abort.
        // Returning 0 below keeps DefWindowProc from sending WM_CLOSE, which would destroy the
        // window.
        onCommand(abortId);
        show(false);
        return 0;
    default: break;
    }
    return win::DefWindowProc(_hWnd, message, wParam, lParam);
}

win::LRESULT CalibTipAxisWnd::windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // The user data is null before the constructor sets it and after the destructor clears it;
    // both cases fall through to DefWindowProc.
    auto* self = reinterpret_cast<CalibTipAxisWnd*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (self && self->_hWnd == hwnd) return self->handle(message, wParam, lParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}
