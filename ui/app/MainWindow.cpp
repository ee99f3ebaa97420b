/*
 * Creates and drives the small status frame: its panels and their scaling, the tray icon, the hide
 * timer and dropped files. Status calls write into panels that are built and dropped on demand, so
 * a panel has to be checked for null before use. The window is then either restored to stay or
 * shown with the timer running, which sends it to the tray. The controller comes from OSPCtrl when
 * needed and may be null as well.
 */
#include "ui/app/MainWindow.h"

#include <log4cplus/loggingmacros.h>

#include <chrono>
#include <thread>

#include "platform/mfc/ShlObj.h"
#include "platform/mfc/Windows.h"
#include "platform/win/Module.h"
#include "support/admin/FileTools.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OmbrelServerPanelApp.h"
#include "ui/app/Panel.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/TextFormat.h"

namespace {

constexpr COLORREF kBackground = 0xE4E3DD;
constexpr UINT kIconId = 128;
constexpr int kWidth = 500, kHeight = 300;

std::string panelText(unsigned id) { return TxtData::getInstance().gettext(id); }

// The panels' rows of the layout, in design units: big panel, lines 0 to 3.
constexpr int kRows[5][2] = {{20, -19}, {20, 70}, {90, 140}, {140, 190}, {190, 240}};

}  // namespace

CMainWindow::CMainWindow()
{
    RECT work{};
    ::win::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // For a work area of 1920 x 1040 this gives (1420, 710) to (1920, 1010): 500 by 300, flush
    // right and 30 above the bottom.
    const RECT frame{work.right - kWidth, work.bottom - 330, work.right, work.bottom - 30};
    Create(nullptr, "No title Yet", WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, frame);

    // The icon is the program's own resource.
    HICON icon = ::win::LoadIcon(::win::GetModuleHandle(nullptr), MAKEINTRESOURCE(kIconId));
    SetIcon(icon, TRUE);
    ::win::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);

    _pTrayReceiver.reset(new CSystemTrayNotificationReceiver(this));
    // The global panel object shares the receiver from here on; the destructor takes that share
    // back.
    if (g_pServerPanel) g_pServerPanel->_pTrayNotifyWnd = _pTrayReceiver;
    ::win::NOTIFYICONDATA tray;
    tray.hWnd = _pTrayReceiver->m_hWnd;
    tray.uID = kTrayIconId;
    tray.uFlags = NIF_MESSAGE | NIF_ICON;
    tray.uCallbackMessage = CSystemTrayNotificationReceiver::kTrayMessage;
    tray.hIcon = icon;
    _bTrayIcon = ::win::Shell_NotifyIcon(NIM_ADD, &tray) != FALSE;
    if (!_bTrayIcon) LOG4CPLUS_INFO(g_logger, "no system tray: the main window stays shown");

    CRect client;
    GetClientRect(&client);
    // The client size at creation becomes the design size from which layout() scales, so it has to
    // be stored before layout() is called below.
    _nDesignWidth = client.Width();
    _nDesignHeight = client.Height();
    const RECT big{20, 20, client.Width() - 19, client.Height() - 19};
    _pBigPanel.reset(new CPanel(&big, this));
    _pBigPanel->setState(0);
    _pBigPanel->setText(panelText(29));
    _pBigPanel->Invalidate(TRUE);
    _pBigPanel->EnableWindow(FALSE);
    layout();
    _nWarmingMinutes = -1;
    ::win::DragAcceptFiles(m_hWnd, TRUE);
}

CMainWindow::~CMainWindow()
{
    // The shell identifies the icon by window handle and uID, so it is removed while the
    // receiver's window still exists.
    if (_pTrayReceiver) {
        ::win::NOTIFYICONDATA tray;
        tray.hWnd = _pTrayReceiver->m_hWnd;
        tray.uID = kTrayIconId;
        ::win::Shell_NotifyIcon(NIM_DELETE, &tray);
    }
    _pBigPanel.reset();
    deleteLines();
    // Cleared only if it still points to this receiver, so one set by somebody else stays.
    if (g_pServerPanel && g_pServerPanel->_pTrayNotifyWnd == _pTrayReceiver) g_pServerPanel->_pTrayNotifyWnd.reset();
    _pTrayReceiver.reset();
    if (m_hWnd && ::win::IsWindow(m_hWnd)) DestroyWindow();
}

void CMainWindow::layout()
{
    // WM_SIZE already arrives during Create(), before the constructor has stored the design size;
    // without this return the scaling would divide by zero.
    if (_nDesignWidth <= 0 || _nDesignHeight <= 0) return;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    // Multiplying before dividing keeps the integer result exact enough: with a design width of
    // 480 and a client width of 960, left is 20 * 960 / 480 = 40 and right is 461 * 960 / 480 =
    // 922.
    const int left = 20 * w / _nDesignWidth, right = (_nDesignWidth - 19) * w / _nDesignWidth;
    const auto place = [&](CPanel* panel, int row) {
        if (!panel) return;
        const int top = kRows[row][0] * h / _nDesignHeight;
        // A negative bottom counts back from the design height: -19 with a height of 260 means
        // 241, scaled like the others.
        const int bottom = (kRows[row][1] < 0 ? _nDesignHeight + kRows[row][1] : kRows[row][1]) * h / _nDesignHeight;
        panel->SetWindowPos(nullptr, left, top, right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(_pBigPanel.get(), 0);
    for (int i = 0; i < 4; ++i) place(_pLines[i].get(), i + 1);
}

void CMainWindow::restore()
{
    // A hide still pending from showForAWhile() would otherwise take away a window that is now
    // meant to stay.
    KillTimer(kHideTimer);
    // Shown in its last size and place without taking the activation: a
    // status change never takes the keys from the window the operator
    // types into.
    ShowWindow(SW_SHOWNOACTIVATE);
}

void CMainWindow::hideToTray()
{
    ShowWindow(SW_MINIMIZE);
    UpdateWindow();
    ShowWindow(SW_HIDE);
    KillTimer(kHideTimer);
}

void CMainWindow::showForAWhile()
{
    restore();
    // Without a tray icon nothing could bring the window back.
    if (_bTrayIcon) SetTimer(kHideTimer, kHideDelayMs);
}

void CMainWindow::announce()
{
    // Without a controller the window is only shown for a while.
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (ctrl && ctrl->keepStatusVisible())
        restore();
    else
        showForAWhile();
}

void CMainWindow::ensureBigPanel()
{
    if (_pBigPanel) return;
    CRect client;
    GetClientRect(&client);
    const RECT big{20, 20, client.Width() - 25, client.Height() - 19};
    _pBigPanel.reset(new CPanel(&big, this));
    _pBigPanel->EnableWindow(FALSE);
}

void CMainWindow::deleteLines()
{
    for (auto& line : _pLines) line.reset();
}

void CMainWindow::setLine(int i, const std::string& lineText, int state)
{
    // The caller has to make sure that line i exists; there is no null check here.
    _pLines[i]->setText(lineText);
    _pLines[i]->setState(state);
}

void CMainWindow::showStatusLines()
{
    _pBigPanel.reset();
    // The lines are created with an empty rectangle and get their real place from layout() at the
    // end.
    const RECT none{0, 0, 0, 0};
    for (auto& line : _pLines) {
        line.reset(new CPanel(&none, this));
        line->EnableWindow(FALSE);
    }
    setLine(0, korvo::format("%s: %s", {panelText(36), panelText(297)}), 2);
    setLine(1, panelText(298), 2);
    setTipName("");
    setTipCalibrated(false);
    layout();
}

void CMainWindow::showConnectionFailed()
{
    // Once the big panel has given way to the status lines, a failed connection changes nothing
    // here. The same text again does not pop the window up a second time.
    if (!_pBigPanel) return;
    if (_pBigPanel->setText(panelText(31))) announce();
    _pBigPanel->setState(2);
}

void CMainWindow::showConnectionLost()
{
    restore();
    deleteLines();
    ensureBigPanel();
    _pBigPanel->setText(panelText(32));
    _pBigPanel->setState(2);
    _pBigPanel->EnableWindow(FALSE);
}

void CMainWindow::showServerStarting()
{
    restore();
    deleteLines();
    ensureBigPanel();
    _pBigPanel->setText(panelText(73));
    _pBigPanel->setState(0);
    // RDW_UPDATENOW paints before the call returns, so the message is on screen even if the caller
    // then keeps the message loop waiting.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CMainWindow::showNotReady(bool scaleBarsAvailable, bool sensorAvailable)
{
    if (scaleBarsAvailable && sensorAvailable) {
        restore();
        for (auto& line : _pLines)
            if (line) line->ShowWindow(SW_SHOW);
        _pBigPanel.reset();
        return;
    }
    // The lines are hidden, not deleted, so their texts survive until both parts are available and
    // the branch above shows them again.
    for (auto& line : _pLines)
        if (line) line->ShowWindow(SW_HIDE);
    ensureBigPanel();
    std::string message = panelText(315);
    // With only the scale bars missing the panel reads text 315, a line break and text 316; with
    // both missing, text 317 follows on a third line.
    if (!scaleBarsAvailable) message += "\n" + panelText(316);
    if (!sensorAvailable) message += "\n" + panelText(317);
    if (_pBigPanel->setText(message)) restore();
    _pBigPanel->setState(0);
}

void CMainWindow::setTipName(const std::string& name)
{
    if (!_pLines[2]) return;
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    // An empty name shows "?", in state 2 while the probe status is not 0 and in state 1
    // otherwise, also without a controller.
    if (name.empty())
        setLine(2, korvo::format("%s: ?", {panelText(66)}), ctrl && ctrl->probeStatus() != 0 ? 2 : 1);
    else
        setLine(2, korvo::format("%s: %s", {panelText(66), name}), 1);
    if (ctrl && ctrl->probeAndTipReady()) showForAWhile();
}

void CMainWindow::setTipCalibrated(bool calibrated)
{
    if (!_pLines[3]) return;
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (calibrated)
        setLine(3, korvo::format("%s: %s", {panelText(70), panelText(67)}), 1);
    else
        setLine(3, korvo::format("%s: %s", {panelText(70), panelText(69)}), ctrl && ctrl->probeStatus() != 0 ? 2 : 1);
    if (ctrl && ctrl->probeAndTipReady()) showForAWhile();
}

void CMainWindow::setWarmingMinutes(int minutes)
{
    // Zero and negative values leave the last stored number in place.
    if (minutes > 0) _nWarmingMinutes = minutes;
}

BOOL CMainWindow::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kBackground);
    return TRUE;
}

void CMainWindow::OnGetMinMaxInfo(MINMAXINFO* info)
{
    info->ptMinTrackSize.y = 150;
    // 150 * 500 / 300 = 250, so the smallest size has the same ratio that onSizing() keeps.
    info->ptMinTrackSize.x = 150 * kWidth / kHeight;
}

// The 500 : 300 ratio, in integers (truncated toward zero).
void CMainWindow::onSizing(UINT edge, RECT* r)
{
    // The dragged edge decides which side leads. On the left or right edge the width leads, so 600
    // wide becomes 360 high; on the others the height leads, so 240 high becomes 400 wide. With
    // the top edges the right side stays put and the left one moves.
    switch (edge) {
        case WMSZ_LEFT:
        case WMSZ_RIGHT: r->bottom = r->top + (r->right - r->left) * kHeight / kWidth; break;
        case WMSZ_TOP:
        case WMSZ_TOPLEFT:
        case WMSZ_TOPRIGHT: r->left = r->right - (r->bottom - r->top) * kWidth / kHeight; break;
        case WMSZ_BOTTOM:
        case WMSZ_BOTTOMLEFT:
        case WMSZ_BOTTOMRIGHT: r->right = r->left + (r->bottom - r->top) * kWidth / kHeight; break;
        default: break;
    }
}

void CMainWindow::OnSize(UINT type, int cx, int cy)
{
    CFrameWnd::OnSize(type, cx, cy);
    layout();
}

void CMainWindow::OnClose()
{
    // The server is told first, then the thread waits 300 ms before the quit message is posted.
    // The base handler is not called, so the window is not destroyed here.
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) ctrl->shutdownServer();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::win::PostQuitMessage(0);
}

void CMainWindow::OnTimer(UINT_PTR id)
{
    if (id != kHideTimer) return;
    if (_bTrayIcon)
        hideToTray();
    else
        KillTimer(kHideTimer);
}

void CMainWindow::OnRButtonDown(UINT, CPoint)
{
    if (_pTrayReceiver) _pTrayReceiver->openPopupMenu();
}

void CMainWindow::onDropFiles(HDROP drop)
{
    // The index 0xFFFFFFFF asks for the number of files; a drop of none or of several is ignored.
    if (::win::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0) != 1) return;
    // The length excludes the terminating null, hence the extra character in the buffer and the
    // resize() that removes it again.
    const UINT length = ::win::DragQueryFile(drop, 0, nullptr, 0);
    std::string path(length + 1, '\0');
    ::win::DragQueryFile(drop, 0, &path[0], length + 1);
    path.resize(length);
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    ctrl->askSendFile(path);
    // checkFile() reports an unusable file by throwing; askSendFile() has then already had the
    // path and is called again with an empty one.
    try {
        admin::checkFile(path);
    } catch (const std::exception& e) {
        LOG4CPLUS_WARN(g_logger, "the file " << path << " cannot be sent: " << e.what());
        ctrl->askSendFile("");
    }
}

void CMainWindow::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == 'V' && (::win::GetKeyState(VK_CONTROL) & 0x8000) && ::win::IsClipboardFormatAvailable(CF_HDROP)) {
        if (::win::OpenClipboard(m_hWnd)) {
            // This handle stays the clipboard's property, so there is no DragFinish() here, unlike
            // for WM_DROPFILES.
            if (HDROP drop = static_cast<HDROP>(::win::GetClipboardData(CF_HDROP))) onDropFiles(drop);
            ::win::CloseClipboard();
        }
        return;
    }
    CFrameWnd::OnKeyDown(key, repeat, flags);
}

BOOL CMainWindow::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    // The registered number is known only at run time, which rules out a switch. Messages taken in
    // this chain do not reach the base class, so a minimise command goes to the tray or is
    // dropped.
    if (message == g_uInterfaceEndMsg) {
        if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance())
            ctrl->checkInterfaceEnd(static_cast<int>(wParam));
    } else if (message == WM_SIZING) {
        onSizing(static_cast<UINT>(wParam), reinterpret_cast<RECT*>(lParam));
        r = TRUE;
    } else if (message == WM_QUERYENDSESSION) {
        r = TRUE;
    } else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE) {
        // Without a tray icon the window stays shown.
        if (_bTrayIcon) hideToTray();
    } else if (message == WM_DROPFILES) {
        const auto drop = reinterpret_cast<HDROP>(wParam);
        onDropFiles(drop);
        ::win::DragFinish(drop);
    } else {
        return CFrameWnd::OnWndMsg(message, wParam, lParam, result);
    }
    if (result) *result = r;
    return TRUE;
}
