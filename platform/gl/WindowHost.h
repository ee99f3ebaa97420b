#pragma once

#include "platform/win/WinTypes.h"

// What the 3D stand-ins need of the window layer: which window a device
// context draws on, and the size of a window's client area. The window layer
// installs a host; tests install their own.
namespace wingl {

class WindowHost {
public:
    virtual ~WindowHost();
    // The window of a device context; null for one that is not (or no longer)
    // a live window's.
    virtual win::HWND windowFromDC(win::HDC dc) = 0;
    // The client area in pixels; false for a window the host does not know.
    virtual bool clientSize(win::HWND hwnd, int& width, int& height) = 0;
    // A new frame was stored for the window (platform/gl/WindowFrame.h), on
    // the thread that stored it: the window shows it at its next paint.
    virtual void frameStored(win::HWND hwnd);
};

// Installs the host (not owned; null: no windows, every call on a device
// context fails). Install before any window draws; the host must outlive its
// use.
void setWindowHost(WindowHost* host);
WindowHost* windowHost();

// The host of the GUI layer's windows (platform/mfc), installed when this
// library is loaded: `windowFromDC` knows every DC of a window (GetDC,
// GetDCEx, BeginPaint), client sizes are the window layer's, and a stored
// frame is painted into the window's client area (GDI drawn after it lands on
// top). The window layer calls clientSizeChanged before each WM_SIZE.
WindowHost* guiWindowHost();

// The window layer calls this on the window's thread when the client area of
// a window changed size, before it sends WM_SIZE: the framebuffer of the
// context current on the calling thread follows at once, others when they
// are next made current or swapped.
void clientSizeChanged(win::HWND hwnd);

}  // namespace wingl
