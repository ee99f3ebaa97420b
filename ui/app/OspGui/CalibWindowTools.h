#pragma once

// What the tip calibration windows share: their texts, the window class,
// the work area, the title and the controls they destroy themselves.
#include <memory>
#include <string>

#include "platform/win/Window.h"

class ColorStatic;
class ProgressBar;

namespace calibwnd {

std::string text(unsigned id);
// Text 12, " : " and the active tip's name.
std::string title();
// The screen without the task bar.
win::RECT workArea();
// Registers the class when it is not yet (OmbrelServerPanelError with the
// system's text, named after `source`, when that fails).
void registerClass(const char* className, win::WNDPROC proc, const char* source);
[[noreturn]] void classFailure(int line, const char* source, win::DWORD error);
// The text broken into lines at spaces so that each fits `width` pixels in
// the text control's font (a single word wider than that keeps its line).
std::string wrapText(const ColorStatic& control, const std::string& text, int width);
// Fills the client area with the windows' background (221, 227, 228):
// the calibration windows' and the image preview panel's.
void paintBackground(win::HWND hwnd);

// The control's window goes first (it still reaches its object), then the
// object.
template <class T>
void destroyControl(std::unique_ptr<T>& control)
{
    if (!control) return;
    const win::HWND hwnd = control->GetHandle();
    if (hwnd && win::IsWindow(hwnd)) win::DestroyWindow(hwnd);
    control.reset();
}

// The windows of a text and of a bar delete their objects when destroyed.
void destroyControl(std::unique_ptr<ColorStatic>& control);
void destroyControl(std::unique_ptr<ProgressBar>& control);

}  // namespace calibwnd
