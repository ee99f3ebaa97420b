#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "platform/mfc/AfxExt.h"

class CPanel;
class CSystemTrayNotificationReceiver;

// The main window: a small always-on-top frame in the lower-right corner of
// the work area showing the system's state in coloured panels, either the
// big panel alone (connection, server start, not ready) or the four status
// lines. It pops up when a line changes and hides into the tray 2000 ms
// later (timer 0). Its companion receiver owns the tray icon's notices.
class CMainWindow : public CFrameWnd {
public:
    // The tray icon's identifier.
    static constexpr UINT kTrayIconId = 1;
    // The only timer: hides the window.
    static constexpr UINT_PTR kHideTimer = 0;
    static constexpr UINT kHideDelayMs = 2000;

    CMainWindow();
    ~CMainWindow() override;

    void showStatusLines();
    void showConnectionFailed();
    void showConnectionLost();
    void showServerStarting();
    void showNotReady(bool scaleBarsAvailable, bool sensorAvailable);
    void setTipName(const std::string& name);
    void setTipCalibrated(bool calibrated);
    void setWarmingMinutes(int minutes);
    int warmingMinutes() const { return _nWarmingMinutes; }
    void showForAWhile();

    // --- the status lines the status events drive ------------------------
    // Line 0 for the text id of the sensor's state (the label, the blank and
    // the colour go by the key); nothing without line 0.
    void showSensorLine(unsigned key);
    // The advice line: text 308 for flag 1, 209 otherwise.
    void showAdviceLine(unsigned short flag);
    // Line 0 for a sensor status (1 to 3 and 5 to 20; 4 and the others show
    // nothing).
    void showSensorStatus(int status);
    // Line 1 for a probe status; 0 also empties lines 2 and 3 and restores.
    void showProbeLine(int status);
    void showWarming(int minutes);
    void refreshWarmingColour();
    void endWarming(bool ok);
    void showWarmingAgain();
    CSystemTrayNotificationReceiver* getTrayReceiver() const { return _pTrayReceiver.get(); }

    // Places every existing panel for the client size.
    void layout();

    CPanel* bigPanel() const { return _pBigPanel.get(); }
    // Line 0 sensor, 1 probe, 2 tip, 3 tip state; null when absent.
    CPanel* line(int i) const { return i >= 0 && i < 4 ? _pLines[i].get() : nullptr; }
    // Whether the tray took the icon (without one the window never hides).
    bool hasTrayIcon() const { return _bTrayIcon; }

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;
    void OnTimer(UINT_PTR id) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void onSizing(UINT edge, RECT* rect);
    void onDropFiles(HDROP drop);
    // A line text changed: shown and left shown while the status must stay
    // visible, else shown for a while.
    void announce();
    void restore();
    void hideToTray();
    // The big panel at (20, 20, width - 25, height - 19) when absent.
    void ensureBigPanel();
    void deleteLines();
    void setLine(int i, const std::string& text, int state);

    boost::shared_ptr<CSystemTrayNotificationReceiver> _pTrayReceiver;
    bool _bTrayIcon = false;
    std::unique_ptr<CPanel> _pLines[4];
    std::unique_ptr<CPanel> _pBigPanel;
    int _nDesignWidth = 0;
    int _nDesignHeight = 0;
    int _nWarmingMinutes = -1;
};
