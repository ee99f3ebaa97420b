#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <map>
#include <memory>

#include "comm/doortalk/StereoCalibToUCB.h"
#include "platform/win/WinTypes.h"
#include "ui/app/OspGui/ResultPacer.h"

class ColorStatic;
class CustomButton;
class FireWnd;
class MsgWnd;
class ProgressBar;
class TargetsViewer;

namespace oisa {
class UforStereoCalibDoorCoder;
}

// The free-volume stereo calibration window: the two bar positions, the
// bar's name, progress, a lamp and the targets of each camera; its buttons
// drive the calibration through the coder the receiver hands it. The
// receiver owns it; the system close command does what the abort button
// does and only hides the window.
class FirstCalibTxWnd : public oisa::StereoCalibToUCB {
public:
    enum ButtonId { resetId = 0, resumeId = 1, abortId = 2, suspendId = 3, saveId = 5, saveAgainId = 7,
                    abortUnsavedId = 8, retryId = 9, abortFailedId = 10 };
    static constexpr const char* kClassName = "FirstCalibTxWndClass";
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 800;

    // Hidden when it returns; KorvoError when the class cannot be registered.
    explicit FirstCalibTxWnd(win::HWND parent);
    ~FirstCalibTxWnd() override;
    FirstCalibTxWnd(const FirstCalibTxWnd&) = delete;
    FirstCalibTxWnd& operator=(const FirstCalibTxWnd&) = delete;

    void show(bool bShow);
    void setCoder(const boost::shared_ptr<oisa::UforStereoCalibDoorCoder>& coder) { _pCoder = coder; }
    // A code 0 error is shown once per restart: pending until progress.
    bool isRestartPending() const;
    void markRestart();

    void onProgress(int percent, bool ok, std::vector<Vector>& first, std::vector<Vector>& second, bool all) override;
    void onSuspended(bool suspended) override;
    void onChangeBar(std::string bar, int step) override;
    void onCompute() override;
    void onDone(bool ok, double value, double second) override;
    void onFailed() override;
    void onSaved(bool ok) override;
    void onResetDone(bool suspended) override;
    void onEnd() override;
    // The server is lost: text 32 and Cancel alone, which leaves the
    // calibration.
    void onServerLost();

    win::HWND hwnd() const { return _hWnd; }
    ColorStatic* message() const { return _pMessage; }
    ColorStatic* titleBox() const { return _pTitle; }
    ColorStatic* barNameBox() const { return _pBarName; }
    ColorStatic* line1() const { return _pLine1; }
    ColorStatic* line2() const { return _pLine2; }
    ColorStatic* marker() const { return _pMarker; }
    ProgressBar* progress() const { return _pProgress; }
    FireWnd* lamp() const { return _pLamp.get(); }
    TargetsViewer* leftView() const { return _pLeft; }
    TargetsViewer* rightView() const { return _pRight; }
    MsgWnd* barMessage() const { return _pBarMsg.get(); }
    // The button of an identifier, or null.
    CustomButton* button(int id) const;
    win::HWND rememberedFocus() const { return _hFocus; }
    int bigFont() const { return _nBigFont; }
    int smallFont() const { return _nSmallFont; }
    int buttonFont() const { return _nButtonFont; }
    bool computing() const { return _bComputing; }
    bool controlsPresent() const { return _bControlsPresent; }
    boost::shared_ptr<oisa::UforStereoCalibDoorCoder> coder() const { return _pCoder.lock(); }

    // Holds the results shown: the receiver's events go through it.
    ResultPacer& pacer() { return _pacer; }

private:
    // The cancel set: Cancel alone (where the suspended set has it), while a
    // press waits for the server's answer and once the server is lost.
    enum ButtonSet { suspendedSet, runningSet, computedSet, failedSet, notSavedSet, cancelSet };

    static win::LRESULT windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT handle(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void onButton(int id);
    void abortByClose();
    void createLineControls();
    void destroyLineControls();
    ColorStatic* makeStatic(int x, int y, int width, int height, int points);
    void setMarker(int line);
    void setMessage(unsigned textId);
    void rebuildMessage(int y, int height);
    void removeButtons();
    void setButtons(ButtonSet set);
    void clearViews();
    void giveFocusBack();

    win::HWND _hWnd = nullptr;
    ResultPacer _pacer;
    win::HWND _hFocus = nullptr;
    // The labels, the progress bar and the views go with their windows.
    ColorStatic* _pMessage = nullptr;
    ColorStatic* _pTitle = nullptr;
    ColorStatic* _pBarName = nullptr;
    ColorStatic* _pLine1 = nullptr;
    ColorStatic* _pLine2 = nullptr;
    ColorStatic* _pMarker = nullptr;
    ProgressBar* _pProgress = nullptr;
    TargetsViewer* _pLeft = nullptr;
    TargetsViewer* _pRight = nullptr;
    std::unique_ptr<FireWnd> _pLamp;
    std::map<int, std::unique_ptr<CustomButton>> _buttons;
    std::unique_ptr<MsgWnd> _pBarMsg;
    int _nBigFont = 20;
    int _nSmallFont = 12;
    int _nButtonFont = 14;
    bool _bRestartPending = false;
    bool _bComputing = false;
    bool _bControlsPresent = false;
    // Not owned: the coder owns the receiver, which owns the window.
    boost::weak_ptr<oisa::UforStereoCalibDoorCoder> _pCoder;
};
