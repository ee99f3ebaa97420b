#pragma once

#include <memory>

#include "platform/win/WinTypes.h"
#include "ui/app/OspGui/ResultPacer.h"

class ColorStatic;
class CustomButton;

// The window of the tip-axis calibration: an instruction, a shot counter
// that later carries the result, and the buttons that take a shot, cancel
// the last one, abort and save. Its receiver (OspTipDirCalibToUCB) owns it
// and forwards the server's events to it.
class CalibTipAxisWnd {
public:
    enum ButtonId { cancelShotId = 0, shotId = 1, abortId = 2, finishId = 3, saveAgainId = 4 };

    // Shown at once, top-most, centred in the work area, at 0 of 3 shots.
    // Throws OmbrelServerPanelError when the window class cannot be looked
    // up or registered.
    explicit CalibTipAxisWnd(win::HWND parent);
    ~CalibTipAxisWnd();
    CalibTipAxisWnd(const CalibTipAxisWnd&) = delete;
    CalibTipAxisWnd& operator=(const CalibTipAxisWnd&) = delete;

    void show(bool bShow);
    void onShotState(int shots, int required);
    void onDone(bool ok);
    void onSaved(bool ok);
    // The server is lost: text 32 and Cancel alone, which leaves the
    // calibration.
    void onServerLost();

    win::HWND hwnd() const { return _hWnd; }
    ColorStatic* instruction() const { return _pInstruction.get(); }
    ColorStatic* counter() const { return _pCounter.get(); }
    CustomButton* firstButton() const { return _pFirst.get(); }
    CustomButton* mainButton() const { return _pMain.get(); }
    CustomButton* thirdButton() const { return _pThird.get(); }

    static constexpr const char* kClassName = "CalibTipAxisWndClass";

    // Holds the results shown: the receiver's events go through it.
    ResultPacer& pacer() { return _pacer; }

private:
    static win::LRESULT windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT handle(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void onCommand(int id);
    void setCounter(const std::string& text);
    // Replaces `slot` by a button centred on (x, y); `focus` gives it the
    // keyboard focus and makes it the remembered focus.
    void makeButton(std::unique_ptr<CustomButton>& slot, int x, int y, int id, unsigned caption, bool focus);
    void restoreFocus();

    std::unique_ptr<ColorStatic> _pInstruction;
    std::unique_ptr<ColorStatic> _pCounter;
    std::unique_ptr<CustomButton> _pFirst;
    std::unique_ptr<CustomButton> _pMain;
    std::unique_ptr<CustomButton> _pThird;
    win::HWND _hWnd = nullptr;
    ResultPacer _pacer;
    win::HWND _hFocus = nullptr;
};
