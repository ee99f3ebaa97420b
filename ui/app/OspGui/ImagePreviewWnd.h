#pragma once

#include <cstdint>
#include <memory>

#include "platform/mfc/Afx.h"

class CustomButton;

// The small control panel of the image preview at the top-right corner of
// the screen, while the server shows the camera images in windows of its
// own: images or detected targets, reflectors, close and help. It switches
// measuring in the probe detection window off and on. Its receiver
// (OspImagePreviewToUCB) owns it; a close request of the system does what
// the close button does and never destroys it.
class ImagePreviewWnd {
public:
    enum ControlId { closeId = 0, visibleId = 1, targetId = 2, reflectorsId = 3, helpId = 4 };

    // Throws OmbrelServerPanelError when the window class cannot be looked
    // up or registered.
    explicit ImagePreviewWnd(win::HWND parent);
    ~ImagePreviewWnd();
    ImagePreviewWnd(const ImagePreviewWnd&) = delete;
    ImagePreviewWnd& operator=(const ImagePreviewWnd&) = delete;

    void show(bool bShow);
    void computeSize();
    void createControls();
    // The image choice, reflectors off, measuring off, onVisible sent.
    void reset();

    win::HWND hwnd() const { return _hWnd; }
    int width() const { return _nWidth; }
    int height() const { return _nHeight; }
    bool targetMode() const { return _bTargetMode != 0; }
    CustomButton* closeButton() const { return _pCloseButton.get(); }
    afx::CButton& visibleRadio() { return _visibleRadio; }
    afx::CButton& targetRadio() { return _targetRadio; }
    afx::CButton& reflectorsCheck() { return _reflectorsCheck; }
    afx::CButton& helpButton() { return _helpButton; }

    static constexpr const char* kClassName = "ImagePreviewWndClass";

private:
    static win::LRESULT windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT handle(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void onCommand(int id);
    void openHelp();
    void restoreFocus();

    std::unique_ptr<CustomButton> _pCloseButton;
    afx::CButton _visibleRadio;
    afx::CButton _targetRadio;
    afx::CButton _reflectorsCheck;
    afx::CButton _helpButton;
    win::HBRUSH _brush = nullptr;
    afx::CWnd _wnd;
    int _nWidth = 100;
    int _nHeight = 100;
    std::int32_t _bTargetMode = 0;
    win::HWND _hWnd = nullptr;
    win::HWND _hFocus = nullptr;
};
