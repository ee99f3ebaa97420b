/*
 * Shows a topmost panel at the right edge of the work area, where the operator switches the
 * preview between visible and target mode and turns the reflectors on or off. A click goes from
 * windowProc through handle to onCommand, which sets the marks, allows or forbids measuring in the
 * detection window and sends the request to the coder. Controller and coder are looked up at each
 * use and may be absent; the panel then still changes its own state. The constructor must measure
 * the texts before it places the window and creates the controls, since both depend on the size.
 */
#include "ui/app/OspGui/ImagePreviewWnd.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>

#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "platform/win/LastError.h"
#include "support/lang/TxtData.h"
#include "ui/app/OspGui/CalibWindowTools.h"
#include "ui/app/KorvoError.h"
#include "ui/app/HelpDocument.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/TrovixApp.h"
#include "ui/components/tools/CustomButton.h"

namespace {

constexpr win::COLORREF kPanelBackground = win::RGB(221, 227, 228);
// Counts a closing zero, so panelClassFailure keeps at most 259 characters: a text of 300 loses
// its last 41.
constexpr win::DWORD kPanelMaxMessage = 260;

std::string panelText(unsigned id) { return TxtData::getInstance().gettext(id); }

[[noreturn]] void panelClassFailure(int line, win::DWORD error)
{
    std::string message = win::FormatMessage(error);
    if (message.size() > kPanelMaxMessage - 1) message.resize(kPanelMaxMessage - 1);
    throw OmbrelServerPanelError(line, "ImagePreviewWnd", message);
}

// Measuring on or off in the probe detection window.
void setPanelMeasuring(bool on)
{
    // Without a controller or a detection window the request is dropped silently.
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (ctrl && ctrl->detectionWindow()) ctrl->detectionWindow()->SetMeasureEnabled(on);
}

// Gives an empty pointer when there is no controller, so callers test the result before use.
boost::shared_ptr<oisa::UforImagePreviewDoorCoder> panelCoder()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    return ctrl ? ctrl->imagePreviewCoder() : boost::shared_ptr<oisa::UforImagePreviewDoorCoder>();
}

}  // namespace

ImagePreviewWnd::ImagePreviewWnd(win::HWND parent)
{
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::ImagePreviewWnd begin");
    win::WNDCLASSEX wc;
    if (!win::GetClassInfoEx(g_hInstance, kClassName, &wc)) {
        const win::DWORD lookup = win::GetLastError();
        // A missing class is expected for the first panel; a different error ends the
        // construction.
        if (lookup != win::ERROR_CLASS_DOES_NOT_EXIST) panelClassFailure(__LINE__, lookup);
        wc = win::WNDCLASSEX();
        wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
        wc.lpfnWndProc = &ImagePreviewWnd::windowProc;
        wc.hInstance = g_hInstance;
        wc.hIcon = win::LoadIcon(nullptr, IDI_APPLICATION);
        wc.hCursor = win::LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::HOLLOW_BRUSH));
        wc.lpszClassName = kClassName;
        if (!win::RegisterClassEx(&wc)) panelClassFailure(__LINE__, win::GetLastError());
    }
    win::RECT work{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    // A provisional size: the font and the frame can only be measured on an existing window.
    _hWnd = win::CreateWindowEx(0, kClassName, panelText(223).c_str(), win::WS_CAPTION, 0, 0, 100, 100, parent, nullptr,
                                g_hInstance, nullptr);
    if (!_hWnd) panelClassFailure(__LINE__, win::GetLastError());
    // The radio buttons, the check box and the help button need an MFC parent, and computeSize
    // uses the same wrapper to add the frame.
    _wnd.Attach(_hWnd);
    computeSize();
    // With a work area ending at 1920 and a width of 300, the panel starts at x = 1620. SWP_NOSIZE
    // keeps the size computeSize has set.
    win::SetWindowPos(_hWnd, win::HWND_TOPMOST, work.right - _nWidth, 0, 0, 0, win::SWP_NOSIZE);
    win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    createControls();
    _hFocus = nullptr;
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::ImagePreviewWnd end");
}

ImagePreviewWnd::~ImagePreviewWnd()
{
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::~ImagePreviewWnd begin");
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    // Returns measuring to what the controller permits, undoing the panel's own switching; left
    // out at shutdown.
    if (ctrl && !ctrl->isShuttingDown()) setPanelMeasuring(ctrl->canMeasure());
    _pCloseButton.reset();
    // Cuts the link to the object first, so that the messages of the destruction go to the default
    // procedure. The wrapper is detached before the window is destroyed, so it no longer refers to
    // it.
    if (win::IsWindow(_hWnd)) win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, 0);
    _wnd.Detach();
    // The buttons' windows go with the panel's; their objects after them.
    if (win::IsWindow(_hWnd)) win::DestroyWindow(_hWnd);
    win::UnregisterClass(kClassName, g_hInstance);
    // Deleted after the window, whose controls are painted with it. It is null if the close
    // command has already deleted it.
    if (_brush) win::DeleteObject(_brush);
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::~ImagePreviewWnd end");
}

void ImagePreviewWnd::show(bool bShow)
{
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::show (bShow = " << bShow << ")");
    win::ShowWindow(_hWnd, bShow ? win::SW_SHOW : win::SW_HIDE);
}

void ImagePreviewWnd::computeSize()
{
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::computeSize begin");
    win::HGDIOBJ font = reinterpret_cast<win::HGDIOBJ>(win::SendMessage(_hWnd, win::WM_GETFONT, 0, 0));
    // A window that was never given a font answers null, which means the system font.
    if (!font) font = win::GetStockObject(win::SYSTEM_FONT);
    win::LOGFONT lf{};
    // Leaves the size members as they were when the font cannot be read.
    if (!win::GetObject(font, sizeof lf, &lf)) return;
    int wNe = 0, hNe = 0;
    computeTextSize(_hWnd, "Ne", &lf, wNe, hNe);
    int width = 0, height = 0;
    // The widest of the four texts decides the width, while their heights add up. A widest text of
    // 180 gives a client width of 280.
    for (unsigned id : {181u, 224u, 225u, 226u}) {
        int w = 0, h = 0;
        computeTextSize(_hWnd, panelText(id), &lf, w, h);
        width = std::max(width, w);
        height += h;
    }
    afx::CRect r(0, 0, width + 100, height + 4 * wNe + 20);
    // Turns the client size into the size of the whole window, with caption and borders.
    _wnd.CalcWindowRect(&r);
    _nWidth = r.Width();
    _nHeight = r.Height();
    win::SetWindowPos(_hWnd, win::HWND_TOPMOST, 0, 0, _nWidth, _nHeight, win::SWP_NOMOVE);
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::computeSize end (" << _nWidth << " x " << _nHeight << ")");
}

// Lays the rows out in tenths of the window's height. A height of 200 gives h = 20: the rows start
// at 20, 60 and 100, and the close button stands at 150.
void ImagePreviewWnd::createControls()
{
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::createControls begin");
    const int w = _nWidth, h = _nHeight / 10;
    _pCloseButton.reset(new CustomButton(_hWnd, w / 2, static_cast<int>(7.5 * h), closeId, panelText(181)));
    const win::DWORD child = win::WS_CHILD | win::WS_VISIBLE;
    // These styles do not change their own mark on a click, so onCommand and reset have to set
    // every mark.
    _visibleRadio.Create(panelText(224).c_str(), child | win::BS_RADIOBUTTON, afx::CRect(20, h, w - 40, 2 * h), &_wnd,
                         visibleId);
    _targetRadio.Create(panelText(225).c_str(), child | win::BS_RADIOBUTTON, afx::CRect(20, 3 * h, w - 40, 4 * h), &_wnd,
                        targetId);
    _reflectorsCheck.Create(panelText(226).c_str(), child | win::BS_CHECKBOX, afx::CRect(20, 5 * h, w - 40, 6 * h), &_wnd,
                            reflectorsId);
    _helpButton.Create("?", child | win::BS_PUSHBUTTON, afx::CRect(w - 40, 20, w - 20, 40), &_wnd, helpId);
    _brush = win::CreateSolidBrush(kPanelBackground);
    _pCloseButton->SetFocus();
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::createControls end");
}

// Puts the panel in its starting state. Setting a mark sends no command, so measuring and the
// coder are handled here explicitly, in step with the visibleId case.
void ImagePreviewWnd::reset()
{
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::reset begin");
    _visibleRadio.SetCheck(win::BST_CHECKED);
    _targetRadio.SetCheck(win::BST_UNCHECKED);
    _reflectorsCheck.SetCheck(win::BST_UNCHECKED);
    setPanelMeasuring(false);
    if (const auto c = panelCoder()) c->onVisible(_nWidth);
    _bTargetMode = 0;
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::reset end");
}

void ImagePreviewWnd::onCommand(int id)
{
    LOG4CPLUS_TRACE(g_logger, "ImagePreviewWnd::onCommand (id = " << id << ")");
    const auto c = panelCoder();
    switch (id) {
    case closeId:
        setPanelMeasuring(true);
        // The button posted its click: its window and object may go now.
        if (_pCloseButton) {
            // The handle is read before the object goes, because the window is destroyed after it.
            const win::HWND button = _pCloseButton->GetHandle();
            _pCloseButton.reset();
            if (win::IsWindow(button)) win::DestroyWindow(button);
        }
        if (_brush) win::DeleteObject(_brush);
        // Nulled so that the destructor does not delete it again and handle stops giving it to the
        // controls.
        _brush = nullptr;
        if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef(); ctrl && !ctrl->serverConnected()) {
            // No server to end the preview: it ends here.
            ctrl->leaveActionWithoutServer();
            break;
        }
        if (c) c->onAbort();
        break;
    case visibleId:
        // In visible mode measuring depends on the reflectors: on while they are shown, off
        // otherwise. Target mode allows it in both cases.
        setPanelMeasuring(_reflectorsCheck.GetCheck() == win::BST_CHECKED);
        _visibleRadio.SetCheck(win::BST_CHECKED);
        _targetRadio.SetCheck(win::BST_UNCHECKED);
        if (c) c->onVisible(_nWidth);
        _bTargetMode = 0;
        break;
    case targetId:
        setPanelMeasuring(true);
        _visibleRadio.SetCheck(win::BST_UNCHECKED);
        _targetRadio.SetCheck(win::BST_CHECKED);
        if (c) c->onTarget(_nWidth);
        _bTargetMode = 1;
        break;
    case reflectorsId:
        // The mark still shows the state before the click, so an empty box means that the
        // reflectors are to be turned on.
        if (_reflectorsCheck.GetCheck() != win::BST_CHECKED) {
            setPanelMeasuring(true);
            _reflectorsCheck.SetCheck(win::BST_CHECKED);
            if (c) c->onShowReflectors(true);
        } else {
            _reflectorsCheck.SetCheck(win::BST_UNCHECKED);
            // Target mode keeps measuring on without the reflectors; only visible mode loses it.
            if (!_bTargetMode) setPanelMeasuring(false);
            if (c) c->onShowReflectors(false);
        }
        break;
    case helpId: openHelp(); break;
    default: break;
    }
}

void ImagePreviewWnd::openHelp()
{
    // The lambda only builds the path: a root R and the language "en" give
    // R/lang/en/ImagePreview.chm.
    korvo::openLanguageDocument(_hWnd, "image preview help", [](const std::string& root, const std::string& language) {
        return root + "/lang/" + language + "/ImagePreview.chm";
    });
}

void ImagePreviewWnd::restoreFocus()
{
    // The remembered control may be the close button, which onCommand destroys, so the handle is
    // tested first.
    if (_hFocus && win::IsWindow(_hFocus)) win::SetFocus(_hFocus);
}

win::LRESULT ImagePreviewWnd::handle(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_COMMAND:
        if (HIWORD(wParam) == 0) onCommand(LOWORD(wParam));
        return 0;
    case win::WM_PAINT: calibwnd::paintBackground(_hWnd); return 0;
    case win::WM_CTLCOLORBTN:
    case win::WM_CTLCOLORSTATIC:
    case win::WM_CTLCOLORMSGBOX:
    case win::WM_CTLCOLORDLG:
        // After the close command there is no brush, and the controls get their default colours.
        if (!_brush) break;
        win::SetBkColor(reinterpret_cast<win::HDC>(wParam), kPanelBackground);
        win::SetBkMode(reinterpret_cast<win::HDC>(wParam), win::OPAQUE);
        // Windows paints the control's background with the returned brush but does not take it
        // over; it stays the panel's to delete.
        return reinterpret_cast<win::LRESULT>(_brush);
    case win::WM_ACTIVATE:
        // A null focus may be stored here, and restoreFocus then does nothing.
        if (LOWORD(wParam) == win::WA_INACTIVE)
            _hFocus = win::GetFocus();
        else
            restoreFocus();
        return 0;
    case win::WM_SETFOCUS: restoreFocus(); return 0;
    case win::WM_MOUSEACTIVATE:
        // The focus is returned first, then the default procedure answers whether the click
        // activates the panel.
        restoreFocus();
        break;
    case win::WM_SYSCOMMAND:
        // The receiver owns the panel: the system's close request (Alt+F4)
        // ends the preview as the close button does. The receiver's own
        // WM_CLOSE destroys the window.
        if ((wParam & 0xFFF0) != win::SC_CLOSE) break;
        onCommand(closeId);
        return 0;
    default: break;
    }
    return win::DefWindowProc(_hWnd, message, wParam, lParam);
}

// The stored pointer is used only when it belongs to this very window; before it is set and after
// the destructor clears it, the default procedure answers.
win::LRESULT ImagePreviewWnd::windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    auto* self = reinterpret_cast<ImagePreviewWnd*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (self && self->_hWnd == hwnd) return self->handle(message, wParam, lParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}
