#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/win/WinTypes.h"
#include "ui/app/OspGui/ResultPacer.h"

class ColorStatic;
class CustomButton;
class Euler;
class FireWnd;
class ProgressBar;
class TipCalib3DView;

// The window of the tip-position calibration: it covers the work area and
// shows the instruction, a lamp telling whether the server accepts the
// probe's pose, the progress and the buttons of the calibration's state.
// Its buttons send the requests of the service; its receiver
// (OspTipPosCalibToUCB) owns it and forwards the server's events to it.
class CalibTipWnd {
public:
    enum ButtonId { resetId = 0, resumeId = 1, abortId = 2, suspendId = 3, saveId = 5, retryId = 6 };

    // The positions computed from the work area, in pixels of the screen.
    struct Point {
        int x, y;
    };
    struct Layout {
        win::RECT message;  // left, top, right, bottom
        win::RECT view;
        win::RECT progress;
        win::RECT lamp;
        Point buttons[3];  // left, middle, right centres
    };
    static Layout computeLayout(const win::RECT& workArea);

    // Hidden, with the suspended buttons, text 13 and the lamp. Throws
    // OmbrelServerPanelError when the window class cannot be looked up or
    // registered.
    explicit CalibTipWnd(win::HWND parent);
    ~CalibTipWnd();
    CalibTipWnd(const CalibTipWnd&) = delete;
    CalibTipWnd& operator=(const CalibTipWnd&) = delete;

    void show(bool bShow);
    // Guided: the orientation view replaces the message and the lamp; false
    // when the view cannot be built (the calibration is then aborted).
    bool setViewMode(bool guided);
    void onProgress(int percent, bool accepted, bool second, const Euler& first, const Euler& other);
    void onSuspended(bool suspended);
    void onCompute();
    void onDone(bool ok, double value);
    void onSaved(bool ok);
    void onResetDone(bool suspended);
    // The server is lost: text 32 and Cancel alone, which leaves the
    // calibration.
    void onServerLost();

    win::HWND hwnd() const { return _hWnd; }
    const Layout& layout() const { return _layout; }
    bool guided() const { return _bGuided; }
    ColorStatic* message() const { return _pMessage.get(); }
    FireWnd* lamp() const { return _pLamp.get(); }
    ProgressBar* progress() const { return _pProgress.get(); }
    TipCalib3DView* view() const { return _pView.get(); }
    // <data path>/data/cad files/probe.x
    static std::string meshFile();
    // The button of an identifier, or null.
    CustomButton* button(int id) const;

    static constexpr const char* kClassName = "CalibTipWndClass";

    // Holds the results shown: the receiver's events go through it.
    ResultPacer& pacer() { return _pacer; }

private:
    // The cancel set: Cancel alone (where the suspended set has it), while a
    // press waits for the server's answer and once the server is lost.
    enum Set { suspendedSet, runningSet, computedSet, failedSet, savedSet, notSavedSet, cancelSet };

    static win::LRESULT windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT handle(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void onCommand(int id);
    void createButtons(Set set);
    void removeButtons();
    // The message (created when absent) shows the text and is shown.
    void showMessage(const std::string& text);
    void removeMessage();
    void removeLamp();
    bool buildView();
    void repaint();
    void restoreFocus();

    Layout _layout{};
    std::unique_ptr<ColorStatic> _pMessage;
    std::unique_ptr<FireWnd> _pLamp;
    std::unique_ptr<ProgressBar> _pProgress;
    std::unique_ptr<TipCalib3DView> _pView;
    std::array<std::unique_ptr<CustomButton>, 7> _buttons;
    bool _bGuided = false;
    win::HWND _hWnd = nullptr;
    ResultPacer _pacer;
    win::HWND _hFocus = nullptr;
};
