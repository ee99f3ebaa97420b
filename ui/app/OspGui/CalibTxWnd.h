#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <map>
#include <memory>

#include "comm/doortalk/StereoCalibToUCB.h"
#include "platform/win/WinTypes.h"
#include "ui/app/OspGui/ResultPacer.h"

class CalibTxGuide3DView;
class ColorStatic;
class CustomButton;
class DXSBView;
class ProgressBar;

namespace oisa {
class UtoStereoCalibCB;
}

// The guided stereo calibration window, over the whole work area: a front
// (x, y) and a top (x, z) view of the bricks the server asks for, the guide
// view of how to hold the bar, progress, the bar's name and the information
// value, a message line and the buttons that drive the calibration through
// the door the receiver hands it. The receiver owns it; the system close
// command does what the quit buttons do and only hides the window.
class CalibTxWnd : public oisa::StereoCalibToUCB {
public:
    enum ButtonId { resetId = 0, resumeId = 1, abortId = 2, suspendId = 3, saveId = 5, saveAgainId = 7,
                    abortUnsavedId = 8, retryId = 9, abortFailedId = 10 };
    static constexpr const char* kClassName = "CalibTxWndClass";
    static constexpr double kTurnPeriod = 5000.0;

    // The design's rectangles in pixels (left, top, right, bottom).
    struct Layout {
        win::RECT xyView, xzView, guideView, label1, value1, label2, value2, lowerMessage, centredMessage,
            progress;
        int pairX, pairY;  // X(500), Y(H - 25)
        int rowX, rowY;    // X(297.5), b3y
    };
    static Layout computeLayout(int clientWidth, int clientHeight, const win::RECT& workArea);

    // The volume's corners are widened in place (z from -300 to its maximum
    // + 500). Hidden when it returns; KorvoError when the class cannot be
    // registered. Without a scale-bar view the program says so (text 310)
    // and the calibration is aborted.
    CalibTxWnd(double* volumeMin, double* volumeMax, win::HWND parent);
    ~CalibTxWnd() override;
    CalibTxWnd(const CalibTxWnd&) = delete;
    CalibTxWnd& operator=(const CalibTxWnd&) = delete;

    void setDoor(const boost::shared_ptr<oisa::UtoStereoCalibCB>& door) { _door = door; }
    void show(bool bShow);
    bool isRestartPending() const;
    void restartDisplay();

    void onStart() override;
    void onError(StereoCalibData::Error error) override;
    void onInfo(double value) override;
    void OnNewMeasure(bool detected, unsigned int calibPercent, unsigned int brickPercent, bool in1,
                      const Vector& brick1, double size1, bool in2, const Vector& brick2, double size2, Vector a,
                      Vector b, Vector c, Vector d, bool dazzled) override;
    void onSuspended(bool suspended) override;
    void onChangeBar(std::string name, int step) override;
    void onCompute() override;
    void onDone(bool ok, double result, double second) override;
    void onFailed() override;
    void onSaved(bool ok) override;
    void onResetDone(bool suspended) override;
    void onEnd() override;
    // The server is lost: text 32 and Cancel alone, which leaves the
    // calibration.
    void onServerLost();

    win::HWND hwnd() const { return _hWnd; }
    const Layout& layout() const { return _layout; }
    ColorStatic* message() const { return _pMessage; }
    ColorStatic* label1() const { return _pLabel1; }
    ColorStatic* value1() const { return _pValue1; }
    ColorStatic* label2() const { return _pLabel2; }
    ColorStatic* value2() const { return _pValue2; }
    ProgressBar* progress() const { return _pProgress; }
    DXSBView* xyView() const { return _xyView.get(); }
    DXSBView* xzView() const { return _xzView.get(); }
    CalibTxGuide3DView* guideView() const { return _guideView.get(); }
    CustomButton* button(int id) const;
    win::HWND rememberedFocus() const { return _hFocus; }
    int bigFont() const { return _nBigFont; }
    int labelFont() const { return _nLabelFont; }
    int buttonFont() const { return _nButtonFont; }
    bool computing() const { return _bComputing; }
    bool held() const { return _bHeld; }
    int heldOrientation() const { return _nHeldOrientation; }
    // Measure events handled so far.
    unsigned int measures() const { return _nMeasures; }
    boost::shared_ptr<oisa::UtoStereoCalibCB> door() const { return _door.lock(); }
    // 1 along x, 2 along y, else 3 (y sum >= 0) or 4.
    static int orientation(const Vector& brick1, const Vector& brick2);

    // Holds the results shown: the receiver's events go through it.
    ResultPacer& pacer() { return _pacer; }

private:
    // The cancel set: Cancel alone (where the suspended set has it), while a
    // press waits for the server's answer and once the server is lost.
    enum ButtonSet { suspendedSet, runningSet, doneSet, failedSet, notSavedSet, cancelSet };

    static win::LRESULT windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT handle(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void onButton(int id);
    void quit();
    ColorStatic* makeStatic(const win::RECT& r, int points);
    void makeLabels();
    void showLabels(bool visible);
    void destroyLabels();
    void setMessage(unsigned textId);
    void rebuildMessage(const win::RECT& r);
    void removeButtons();
    void setButtons(ButtonSet set);
    void resetViews();
    void giveFocusBack();
    void buildViews(double* volumeMin, double* volumeMax);

    win::HWND _hWnd = nullptr;
    ResultPacer _pacer;
    win::HWND _hFocus = nullptr;
    Layout _layout{};
    // The statics and the bar go with their windows.
    ColorStatic* _pMessage = nullptr;
    ColorStatic* _pLabel1 = nullptr;
    ColorStatic* _pValue1 = nullptr;
    ColorStatic* _pLabel2 = nullptr;
    ColorStatic* _pValue2 = nullptr;
    ProgressBar* _pProgress = nullptr;
    std::map<int, std::unique_ptr<CustomButton>> _buttons;
    std::unique_ptr<DXSBView> _xyView;
    std::unique_ptr<DXSBView> _xzView;
    std::unique_ptr<CalibTxGuide3DView> _guideView;
    int _nBigFont = 20;
    int _nLabelFont = 12;
    int _nButtonFont = 14;
    bool _bRestartPending = false;
    bool _bComputing = false;
    int _nHeldOrientation = 0;
    Vector _heldBrick1;
    Vector _heldBrick2;
    double _heldSize1 = 0.0;
    double _heldSize2 = 0.0;
    bool _bHeld = false;
    unsigned int _nMeasures = 0;
    // Not owned: the coder owns the receiver, which owns the window.
    boost::weak_ptr<oisa::UtoStereoCalibCB> _door;
};
