/*
 * Shows the course of a scale-bar calibration and turns button presses into requests. The
 * constructor lays out and fills the window; afterwards event methods such as onSuspended, onDone
 * and onResetDone set the message and buttons of the state reported, while OnNewMeasure feeds the
 * views. Clicks pass through windowProc and handle to onButton, which sends them through _door, a
 * weak reference that onEnd drops. _bComputing, set by onCompute and cleared by onResetDone, and
 * _bRestartPending decide whether the display may be restarted. Quitting only hides the window;
 * the destructor destroys it.
 */
#include "ui/app/OspGui/CalibTxWnd.h"

#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <cstdio>

#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "comm/doortalk/UtoStereoCalibCB.h"
#include "platform/mfc/Afx.h"
#include "platform/win/LastError.h"
#include "support/lang/TxtData.h"
#include "ui/app/OspGui/CalibWindowTools.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/OspGui/CalibTxGuide3DView.h"
#include "ui/app/OspGui/DXSBView.h"
#include "ui/app/TrovixApp.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace {

constexpr win::COLORREF kGuidedBlack = win::RGB(0, 0, 0);

std::string guidedText(unsigned id) { return TxtData::getInstance().gettext(id); }

// Takes the pointer by reference and nulls it, because the other methods test these members for
// null before they use them.
void destroyGuidedStatic(ColorStatic*& control)
{
    if (!control) return;
    win::DestroyWindow(control->GetHandle());  // the static goes with its window
    control = nullptr;
}

// The result is used as a divisor for the font sizes, so a failed query falls back to 96 rather
// than 0.
int guidedDpi()
{
    const win::HDC dc = win::GetDC(nullptr);
    const int dpi = win::GetDeviceCaps(dc, win::LOGPIXELSY);
    win::ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

win::RECT guidedRect(int left, int top, int right, int bottom) { return win::RECT{left, top, right, bottom}; }

Vector guidedZero3() { return Vector(3, Vector::ZERO); }

// Exact comparison of the first three components: it is meant to recognise a repeated measure, not
// a close one.
bool sameGuidedVector(const Vector& a, const Vector& b)
{
    for (int i = 0; i < 3; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

CalibTxWnd::Layout CalibTxWnd::computeLayout(int w, int h, const win::RECT& work)
{
    const double H = 2000.0 * (work.bottom - work.top) / (work.right - work.left);
    const double sx = w * 0.0005, sy = h / H;
    const auto X = [&](double u) { return static_cast<int>(u * sx); };
    const auto Y = [&](double u) { return static_cast<int>(u * sy); };
    const auto trunc = [](double v) { return static_cast<int>(v); };
    Layout l{};
    l.xyView = guidedRect(X(10), X(10), X(10) + X(1170), Y(H - 330) + X(10));
    l.xzView = guidedRect(X(1990) - X(800), X(10), X(1990), Y(H - 330) + X(10));
    const int gb = Y(H - 310) + Y(300);
    l.guideView = guidedRect(X(1190), Y(H - 310), X(1190) + X(800), gb);
    const int r0 = Y(H - 310), r1 = trunc(r0 + 30 * sy), r2 = trunc(r1 + 30 * sy);
    l.label1 = guidedRect(X(90), r0, trunc(X(90) + 400 * sx), r1);
    l.value1 = guidedRect(X(90), r1, trunc(X(90) + 400 * sx), r2);
    l.label2 = guidedRect(X(690), r0, trunc(X(690) + 400 * sx), r1);
    l.value2 = guidedRect(X(690), r1, trunc(X(690) + 400 * sx), r2);
    const int b3y = trunc(gb - 15 * sy);
    // Shares the height left between the values and the buttons into three equal gaps: above the
    // message, between message and progress bar, and below the bar. The 70 units are the message's
    // 40 and the bar's 30. For 1920 x 1080, r2 is 838 and b3y 1055, so g is 134.8 / 3, cut to 44;
    // the message starts at 882 and the bar at 964.
    const int g = trunc((b3y - 15 - r2 - 70 * sy) / 3);
    l.lowerMessage = guidedRect(X(10), r2 + g, X(10) + X(1160), r2 + g + Y(40));
    const int cy = trunc((H - 40) * sy / 2);
    l.centredMessage = guidedRect(X(10), cy, X(10) + X(1970), cy + Y(40));
    const int p = trunc(2 * g + r2 + 40 * sy);
    l.progress = guidedRect(X(10), p, X(10) + X(1170) - X(10), trunc(p + 30 * sy));
    // setButtons puts the pair at once and three times this value, units 500 and 1500 of the 2000.
    l.pairX = X(500);
    l.pairY = Y(H - 25);
    // Multiples 1 to 3 are used; the fourth would be unit 1190, the left edge of the guide view,
    // so the row is spread evenly beside it.
    l.rowX = X(297.5);
    l.rowY = b3y;
    return l;
}

// Picks the axis along which the two ends differ most: 1 for x, 2 for y, otherwise z, where the
// sign of the summed y chooses 3 or 4. Ends (0, -600, 100) and (0, -580, 500) differ by 0, 20 and
// 400 and sum to -1180 in y, which gives 4. The comparisons are strict, so a tie for the largest
// falls to the z case, and two equal points do too. The result is never 0, which the reset relies
// on.
int CalibTxWnd::orientation(const Vector& b1, const Vector& b2)
{
    const double dx = std::fabs(b2[0] - b1[0]), dy = std::fabs(b2[1] - b1[1]), dz = std::fabs(b2[2] - b1[2]);
    if (dx > dy && dx > dz) return 1;
    if (dy > dx && dy > dz) return 2;
    return b1[1] + b2[1] >= 0 ? 3 : 4;
}

CalibTxWnd::CalibTxWnd(double* volumeMin, double* volumeMax, win::HWND parent)
    : _heldBrick1(guidedZero3()), _heldBrick2(guidedZero3())
{
    // The caller's arrays are changed in place: the lower z becomes -300 and the upper z grows by
    // 500, so 1500 turns into 2000. buildViews receives the changed bounds.
    volumeMin[2] = -300;
    volumeMax[2] = volumeMax[2] + 500;
    win::WNDCLASSEX wc;
    // The class is registered only when the lookup says it does not exist; any other lookup error
    // is thrown.
    if (!win::GetClassInfoEx(g_hInstance, kClassName, &wc)) {
        const win::DWORD lookup = win::GetLastError();
        if (lookup != win::ERROR_CLASS_DOES_NOT_EXIST)
            throw KorvoError(__LINE__, "CalibTxWnd", win::FormatMessage(lookup));
        wc = win::WNDCLASSEX();
        wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
        wc.lpfnWndProc = &CalibTxWnd::windowProc;
        wc.hInstance = g_hInstance;
        wc.hIcon = win::LoadIcon(nullptr, IDI_APPLICATION);
        wc.hCursor = win::LoadCursor(nullptr, IDC_ARROW);
        // A hollow brush erases nothing; the background is painted on WM_PAINT in handle.
        wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::HOLLOW_BRUSH));
        wc.lpszClassName = kClassName;
        if (!win::RegisterClassEx(&wc)) throw KorvoError(__LINE__, "CalibTxWnd", win::FormatMessage(win::GetLastError()));
    }
    // The whole screen is the fallback should the work area query leave the rectangle untouched.
    win::RECT work{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    _hWnd = win::CreateWindowEx(0, kClassName, guidedText(24).c_str(), win::WS_POPUP, work.left, work.top,
                                work.right, work.bottom, parent, nullptr, g_hInstance, nullptr);
    if (!_hWnd) throw KorvoError(__LINE__, "CalibTxWnd", win::FormatMessage(win::GetLastError()));
    // Messages sent during creation come before this pointer is set, so windowProc gives them the
    // default handling.
    win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    // The sizes must be known before makeLabels and setButtons use them. At 96 dpi they are 20, 12
    // and 14.
    const int dpi = guidedDpi();
    _nBigFont = 1920 / dpi;
    _nLabelFont = 1152 / dpi;
    _nButtonFont = 1344 / dpi;
    win::RECT client;
    win::GetClientRect(_hWnd, &client);
    _layout = computeLayout(client.right, client.bottom, work);

    const win::RECT& m = _layout.lowerMessage;
    _pMessage = new ColorStatic(_hWnd, m.left, m.top, m.right - m.left, m.bottom - m.top);
    const win::RECT& p = _layout.progress;
    _pProgress = new ProgressBar(_hWnd, p.left, p.top, p.right - p.left, p.bottom - p.top, 0, 100);
    _pProgress->SetFrontColor(win::RGB(0, 0, 255));
    makeLabels();
    setButtons(suspendedSet);
    buildViews(volumeMin, volumeMax);
    _bComputing = false;
    _bRestartPending = false;
    _hFocus = nullptr;
    win::UpdateWindow(_hWnd);
    win::SetForegroundWindow(_hWnd);
    // Both scale-bar views are required: without either one the user is told and the coder is
    // asked to abort, though the object is still fully constructed. A missing guide view is
    // tolerated.
    if (!_xyView || !_xzView) {
        const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
        if (ctrl) {
            ctrl->msgBox(guidedText(310), 0, 200, MsgWnd::MSG_INFO, "", nullptr);
            if (const auto coder = ctrl->stereoCalibCoder()) coder->onAbort();
        }
    }
}

void CalibTxWnd::buildViews(double* volumeMin, double* volumeMax)
{
    // The viewers take the focus; the button that had it keeps it.
    const win::HWND focus = win::GetFocus();
    const v3ddx::Vec3D lo(volumeMin[0], volumeMin[1], volumeMin[2]), hi(volumeMax[0], volumeMax[1], volumeMax[2]);
    // Each view is built under its own handler, so one failure leaves that pointer null and the
    // other view is still tried. Later uses test the pointers.
    for (auto* view : {&_xyView, &_xzView}) {
        const bool front = view == &_xyView;
        try {
            view->reset(new DXSBView(_hWnd, win::WS_CHILD, front ? _layout.xyView : _layout.xzView));
            (*view)->initVolume(lo, hi, front ? 0 : 2);
            (*view)->show(true);
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(g_logger, "CalibTxWnd: no scale-bar view " << (front ? 0 : 2) << " (" << e.what() << ")");
            view->reset();
        }
    }
    try {
        const boost::shared_ptr<OSPSettings>& store = theApp.settingsStore();
        const std::string meshes = (store ? store->dataPath() : std::string()) + "/data/cad files";
        _guideView.reset(new CalibTxGuide3DView(_hWnd, win::WS_CHILD, _layout.guideView, meshes));
        _guideView->show(true);
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_logger, "CalibTxWnd: no guide view (" << e.what() << ")");
        _guideView.reset();
    }
    if (focus && win::IsWindow(focus)) win::SetFocus(focus);
}

CalibTxWnd::~CalibTxWnd()
{
    // The child views go before the parent, whose destruction would take their windows with it.
    _guideView.reset();
    _xzView.reset();
    _xyView.reset();
    for (auto& b : _buttons) win::DestroyWindow(b.second->GetHandle());
    _buttons.clear();
    if (win::IsWindow(_hWnd)) {
        // Detaches the object first, so that messages sent while the window is being destroyed no
        // longer reach handle.
        win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, 0);
        win::DestroyWindow(_hWnd);
    }
    // The class can only be unregistered once no window of it is left, hence after DestroyWindow.
    win::UnregisterClass(kClassName, g_hInstance);
    _door.reset();
}

void CalibTxWnd::show(bool bShow)
{
    win::ShowWindow(_hWnd, bShow ? win::SW_SHOWNORMAL : win::SW_HIDE);
    if (bShow) giveFocusBack();
}

// True from a restart of the display until a measure, a bar change or a new state clears the flag,
// provided the bar still stands at 0. onError uses it to avoid repeating its box.
bool CalibTxWnd::isRestartPending() const { return _bRestartPending && _pProgress && _pProgress->GetPos() == 0; }

void CalibTxWnd::restartDisplay()
{
    // During the computation the views are hidden and the message is the computing one, so a
    // restart must not touch them.
    if (_bComputing) return;
    _bRestartPending = true;
    resetViews();
}

void CalibTxWnd::resetViews()
{
    setMessage(13);
    if (_pProgress) _pProgress->SetPos(0);
    if (_xyView) _xyView->OnReset();
    LOG4CPLUS_DEBUG(g_logger, "CalibTxWnd::OnNewMeasure : _xyView OnReset");
    if (_xzView) _xzView->OnReset();
    LOG4CPLUS_DEBUG(g_logger, "CalibTxWnd::OnNewMeasure : _xzView OnReset");
}

CustomButton* CalibTxWnd::button(int id) const
{
    const auto it = _buttons.find(id);
    return it == _buttons.end() ? nullptr : it->second.get();
}

ColorStatic* CalibTxWnd::makeStatic(const win::RECT& r, int points)
{
    auto* label = new ColorStatic(_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top);
    label->SetFontHeight(points);
    return label;
}

// Builds two title and value pairs. The values start without text: onChangeBar fills the first and
// onInfo the second.
void CalibTxWnd::makeLabels()
{
    const auto label = [&](const win::RECT& r, unsigned text) {
        ColorStatic* s = makeStatic(r, _nLabelFont);
        s->SetBkgndColor(kGuidedBlack);
        s->SetTextColor(win::RGB(255, 255, 255));
        s->SetFontBold(true);
        s->SetText(guidedText(text), false);
        return s;
    };
    const auto value = [&](const win::RECT& r) {
        ColorStatic* s = makeStatic(r, _nLabelFont);
        s->SetFontBold(true);
        s->EnableFrame(true);
        s->SetFrameColor(kGuidedBlack);
        return s;
    };
    _pLabel1 = label(_layout.label1, 88);
    _pValue1 = value(_layout.value1);
    _pLabel2 = label(_layout.label2, 328);
    _pValue2 = value(_layout.value2);
}

void CalibTxWnd::showLabels(bool visible)
{
    for (ColorStatic* s : {_pLabel1, _pValue1, _pLabel2, _pValue2})
        if (s) s->Show(visible);
}

void CalibTxWnd::destroyLabels()
{
    // Goes through the addresses of the members so that they end up null and showLabels, onInfo
    // and onChangeBar skip them afterwards.
    for (ColorStatic** s : {&_pLabel1, &_pValue1, &_pLabel2, &_pValue2}) destroyGuidedStatic(*s);
}

void CalibTxWnd::setMessage(unsigned textId)
{
    if (_pMessage) _pMessage->SetText(guidedText(textId), false);
}

// Moves the message by replacing its control. The text is not carried over, so a caller must set
// it afterwards; on a retry that is left to onResetDone.
void CalibTxWnd::rebuildMessage(const win::RECT& r)
{
    destroyGuidedStatic(_pMessage);
    _pMessage = makeStatic(r, _nBigFont);
}

void CalibTxWnd::removeButtons()
{
    for (auto& b : _buttons) win::DestroyWindow(b.second->GetHandle());
    _buttons.clear();
    // The remembered handle may belong to a button just destroyed.
    _hFocus = nullptr;
}

// Replaces the whole set of buttons and gives the focus to the main one. Row buttons stand at
// multiples of rowX: with a client width of 1920 that is 285, 570 and 855. Suspend takes the
// middle place that Resume has in the suspended set.
void CalibTxWnd::setButtons(ButtonSet set)
{
    struct Spec {
        int id;
        unsigned text;
        int x, y;
    };
    const int rx = _layout.rowX, ry = _layout.rowY, px = _layout.pairX, py = _layout.pairY;
    std::vector<Spec> specs;
    specs.reserve(3);
    int focus = 0;
    switch (set) {
    case suspendedSet:
        specs = {{abortId, 7, rx, ry}, {resumeId, 22, 2 * rx, ry}, {resetId, 21, 3 * rx, ry}};
        focus = resumeId;
        break;
    case runningSet:
        specs = {{suspendId, 23, 2 * rx, ry}};
        focus = suspendId;
        break;
    case doneSet:
        specs = {{saveId, 6, px, py}, {abortId, 7, 3 * px, py}};
        focus = saveId;
        break;
    case failedSet:
        specs = {{retryId, 28, px, py}, {abortFailedId, 7, 3 * px, py}};
        focus = retryId;
        break;
    case notSavedSet:
        specs = {{saveAgainId, 28, px, py}, {abortUnsavedId, 7, 3 * px, py}};
        focus = saveAgainId;
        break;
    case cancelSet:
        specs = {{abortId, 7, rx, ry}};
        focus = abortId;
        break;
    }
    removeButtons();
    for (const Spec& s : specs) {
        std::unique_ptr<CustomButton> b(new CustomButton(_hWnd, s.x, s.y, s.id, guidedText(s.text)));
        b->SetFontHeight(_nButtonFont);
        b->Redraw();
        _buttons[s.id] = std::move(b);
    }
    // Not tested for null: each case names a focus button from its own list, and a new case must
    // do the same.
    CustomButton* focused = button(focus);
    focused->SetFocus();
    _hFocus = focused->GetHandle();
}

void CalibTxWnd::onStart() { show(true); }

void CalibTxWnd::onError(StereoCalibData::Error error)
{
    const int code = static_cast<int>(error);
    unsigned id = 0;
    switch (code) {
    case 0: id = 103; break;
    case 1:
    case 2: id = 104; break;
    case 3: id = 212; break;
    case 4: id = 136; break;
    case 5: id = 135; break;
    case 6: id = 134; break;
    case 9: id = 313; break;
    default: break;
    }
    // A repeated error 0 is dropped while the restarted display is still untouched. The first one
    // shows its box, sets the flag and puts the bar to 0; a second one before the next measure
    // ends here.
    if (code == 0 && isRestartPending()) return;
    // The program's queue owns the box and deletes it once closed.
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance())
        ctrl->msgBox(id ? guidedText(id) : std::string(), 0, 0, MsgWnd::MSG_INFO, "", nullptr);
    // While computing, the box is shown but the display is left alone.
    if (code == 0 && !_bComputing) {
        _bRestartPending = true;
        resetViews();
    }
}

void CalibTxWnd::onInfo(double value)
{
    char text[512];
    std::snprintf(text, sizeof text, "%.2f %s", value, guidedText(158).c_str());
    if (_pValue2) _pValue2->SetText(text, false);
}

void CalibTxWnd::OnNewMeasure(bool detected, unsigned int calibPercent, unsigned int brickPercent, bool in1,
                              const Vector& brick1, double size1, bool in2, const Vector& brick2, double size2,
                              Vector a, Vector b, Vector c, Vector d, bool dazzled)
{
    ++_nMeasures;
    LOG4CPLUS_DEBUG(g_logger, "CalibTxWnd::OnNewMeasure : before deleteInform");
    LOG4CPLUS_DEBUG(g_logger, "CalibTxWnd::OnNewMeasure : before setpos");
    _bRestartPending = false;
    // Only a measure with both ends accepted moves the progress; otherwise the bar keeps its last
    // position.
    const bool valid = detected && in1 && in2;
    if (valid && _pProgress) _pProgress->SetPos(static_cast<int>(std::min(calibPercent, 100u)));
    const int orient = orientation(brick1, brick2);
    // Compares with the values stored by an earlier call, so it must run before they are replaced
    // further down.
    const bool same = orient == _nHeldOrientation && sameGuidedVector(brick1, _heldBrick1) &&
                      sameGuidedVector(brick2, _heldBrick2) && size1 == _heldSize1 && size2 == _heldSize2;
    // A valid measure is held. An invalid one ends the hold unless it merely repeats the held
    // values; the views then get the last held ends for as long as the orientation matches. For
    // example, a valid measure along x followed by an invalid one still along x passes the first
    // one's ends as held values, while an invalid one along y does not.
    if (!same && !valid) _bHeld = false;
    if (!_bHeld && valid) _bHeld = true;
    const bool showHeld = !_bHeld && orient == _nHeldOrientation;
    LOG4CPLUS_DEBUG(g_logger, "CalibTxWnd::OnNewMeasure : _xyView OnNewMeasure");
    if (_xyView)
        _xyView->OnNewMeasure(detected, brickPercent, in1, brick1, size1, in2, brick2, size2, a, b, c, d, dazzled,
                              showHeld, _heldBrick1, _heldSize1, _heldBrick2, _heldSize2);
    LOG4CPLUS_DEBUG(g_logger, "CalibTxWnd::OnNewMeasure : _xzView OnNewMeasure");
    if (_xzView)
        _xzView->OnNewMeasure(detected, brickPercent, in1, brick1, size1, in2, brick2, size2, a, b, c, d, dazzled,
                              showHeld, _heldBrick1, _heldSize1, _heldBrick2, _heldSize2);
    if (_guideView) {
        // A new orientation shows its bar and restarts the turning, which also drops an earlier
        // stop request. If both ends are already in place, the stop is requested at once and the
        // camera still completes one turn.
        if (orient != _guideView->step()) {
            _guideView->setStep(orient);
            _guideView->startAnimation(kTurnPeriod);
        }
        if (_guideView->isTurning() && in1 && in2) _guideView->stopAnimation(false);
    }
    LOG4CPLUS_DEBUG(g_logger, "CalibTxWnd::OnNewMeasure : UpdateWindow");
    win::UpdateWindow(_hWnd);
    // Stored only while held, so an invalid measure leaves the last good ends available to the
    // views.
    if (_bHeld) {
        _nHeldOrientation = orient;
        _heldBrick1 = brick1;
        _heldBrick2 = brick2;
        _heldSize1 = size1;
        _heldSize2 = size2;
    }
    // Clicks and repaints between measures; a further event waiting is
    // handled in here too. A quit request is left to the program's loop.
    win::MSG msg;
    // Handlers dispatched here can run onButton, quit or another event of this window, so members
    // may have changed when the loop ends.
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) {
            // PeekMessage has already removed the quit message, so it is posted again for the
            // outer loop to find.
            win::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        win::DispatchMessage(&msg);
    }
}

// Also replaces the lone Cancel button that onButton leaves after a press of Resume or Suspend.
void CalibTxWnd::onSuspended(bool suspended)
{
    if (suspended) {
        setMessage(15);
        setButtons(suspendedSet);
    } else {
        setMessage(14);
        setButtons(runningSet);
    }
}

void CalibTxWnd::onChangeBar(std::string name, int)
{
    _bRestartPending = false;
    // Keeps the part before the first hyphen: "A-12" gives "A". Without a hyphen find returns npos
    // and the whole name is shown.
    if (_pValue1) _pValue1->SetText(name.substr(0, name.find('-')), false);
}

// Hides the measuring display rather than destroying it, because onResetDone shows the same
// controls again. The message is rebuilt in the centre and no button remains until the result
// arrives.
void CalibTxWnd::onCompute()
{
    if (_bComputing) return;  // already the computing display
    _bComputing = true;
    _bRestartPending = false;
    if (_pProgress) _pProgress->Show(false);
    if (_xyView) _xyView->show(false);
    if (_xzView) _xzView->show(false);
    if (_guideView) _guideView->show(false);
    showLabels(false);
    rebuildMessage(_layout.centredMessage);
    setMessage(16);
    removeButtons();
}

// _bComputing stays set after either result, so the hidden views are not restarted before
// onResetDone brings them back. On failure the message control stays where it is and only its text
// changes.
void CalibTxWnd::onDone(bool ok, double result, double)
{
    _bRestartPending = false;
    if (ok) {
        rebuildMessage(_layout.centredMessage);
        const std::string name = guidedText(99), unit = guidedText(158);
        char text[512];
        std::snprintf(text, sizeof text, "%s  : %.2f %s", name.c_str(), result, unit.c_str());
        _pMessage->SetText(text, false);
        setButtons(doneSet);
    } else {
        setMessage(18);
        setButtons(failedSet);
    }
}

void CalibTxWnd::onFailed()
{
    setMessage(18);
    setButtons(failedSet);
}

void CalibTxWnd::onSaved(bool ok)
{
    if (ok) {
        setMessage(26);
        removeButtons();
    } else {
        setMessage(27);
        setButtons(notSavedSet);
    }
}

// Undoes onCompute: progress, views and labels come back cleared, and onSuspended then chooses the
// final text and buttons.
void CalibTxWnd::onResetDone(bool suspended)
{
    setMessage(13);
    if (_pProgress) {
        _pProgress->Show(true);
        _pProgress->SetPos(0);
    }
    if (_xyView) {
        _xyView->OnReset();
        _xyView->show(true);
    }
    LOG4CPLUS_DEBUG(g_logger, "CalibTxWnd::OnNewMeasure : _xyView OnReset");
    if (_xzView) {
        _xzView->OnReset();
        _xzView->show(true);
    }
    showLabels(true);
    if (_guideView) {
        // orientation never returns 0, so the held ends match no new measure, and step 0 makes the
        // next measure start the guide's turning afresh.
        _nHeldOrientation = 0;
        _guideView->setStep(0);
        if (_guideView->isTurning()) _guideView->stopAnimation(false);
        _guideView->show(true);
    }
    _bComputing = false;
    _bRestartPending = false;
    onSuspended(suspended);
}

// From here on lock returns null, so presses are logged and nothing is sent.
void CalibTxWnd::onEnd() { _door.reset(); }

void CalibTxWnd::onServerLost()
{
    if (_guideView && _guideView->isTurning()) _guideView->stopAnimation(false);
    if (!_pMessage) rebuildMessage(_layout.lowerMessage);
    setMessage(32);
    // Leaves one way out: with the server gone, onButton answers a press with quit.
    setButtons(cancelSet);
    win::UpdateWindow(_hWnd);
}

void CalibTxWnd::onButton(int id)
{
    LOG4CPLUS_DEBUG(g_logger, "CalibTxWnd BN_CLICKED " << id);
    if (id < 0 || id > 10 || id == 4) return;
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (ctrl && !ctrl->serverConnected()) {
        // Nothing can be asked: the only way is out.
        quit();
        return;
    }
    // The locked pointer keeps the service object alive for the length of the request.
    const boost::shared_ptr<oisa::UtoStereoCalibCB> door = _door.lock();
    if (!door) {
        LOG4CPLUS_INFO(g_logger, "CalibTxWnd : button " << id << " after the end, nothing sent");
        return;
    }
    switch (id) {
    case resetId: door->onReset(); break;
    // A press that waits for the server's answer leaves Cancel.
    case resumeId:
    case suspendId:
        // The buttons change before the request is made, so an answer arriving during the call can
        // put up its own set without being overwritten. Resume and Suspend send the same request;
        // the state reported to onSuspended decides what is shown next.
        setButtons(cancelSet);
        door->onSuspend();
        break;
    case saveId:
    case saveAgainId:
        setButtons(cancelSet);
        door->onSave(true);
        break;
    case retryId:
        // Brings the message down from the centre, where the views will reappear after the reset.
        rebuildMessage(_layout.lowerMessage);
        door->onReset();
        break;
    case 2:
    case 6:
    case 8:
    case 10: quit(); break;
    default: break;
    }
}

// Hides the window and asks for the abort, or leaves the action locally when no server is
// connected to answer. The labels are destroyed and nulled here, so a second call finds nothing
// left to destroy.
void CalibTxWnd::quit()
{
    destroyLabels();
    win::ShowWindow(_hWnd, win::SW_HIDE);
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (ctrl && !ctrl->serverConnected()) {
        ctrl->leaveActionWithoutServer();
        return;
    }
    if (const boost::shared_ptr<oisa::UtoStereoCalibCB> door = _door.lock())
        door->onAbort();
    else
        LOG4CPLUS_INFO(g_logger, "CalibTxWnd : quit after the end, nothing sent");
}

void CalibTxWnd::giveFocusBack()
{
    // The window may have been destroyed since its handle was stored.
    if (_hFocus && win::IsWindow(_hFocus)) win::SetFocus(_hFocus);
}

win::LRESULT CalibTxWnd::handle(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    // A high word of 0 is a button click; other notifications are ignored.
    case win::WM_COMMAND:
        // A click while a result is held shows what waits behind it first.
        if (HIWORD(wParam) == 0 && !_pacer.operatorActs()) onButton(LOWORD(wParam));
        return 0;
    case win::WM_PAINT: calibwnd::paintBackground(_hWnd); return 0;
    // On deactivation the focused child is remembered, and on activation it gets the focus back,
    // so the keyboard stays on the same button.
    case win::WM_ACTIVATE:
        if (LOWORD(wParam) == win::WA_INACTIVE) {
            const win::HWND focus = win::GetFocus();
            if (focus && win::IsChild(_hWnd, focus)) _hFocus = focus;
        } else {
            giveFocusBack();
        }
        break;
    case win::WM_SETFOCUS: giveFocusBack(); break;
    case win::WM_MOUSEACTIVATE: giveFocusBack(); break;
    // The system uses the low four bits of wParam itself, so they are masked off before the
    // comparison.
    case win::WM_SYSCOMMAND:
        // The receiver owns the window: the system's close quits as the
        // abort buttons do and only hides it.
        if ((wParam & 0xFFF0) != win::SC_CLOSE) break;
        quit();
        return 0;
    // Returning without the default handling matters: that would destroy the window while its
    // object still uses it.
    case win::WM_CLOSE: quit(); return 0;
    default: break;
    }
    return win::DefWindowProc(_hWnd, message, wParam, lParam);
}

win::LRESULT CalibTxWnd::windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    auto* self = reinterpret_cast<CalibTxWnd*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    // The pointer is null during creation and once the destructor has cleared it; the default
    // procedure then takes the message.
    if (self && self->_hWnd == hwnd) return self->handle(message, wParam, lParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}
