#pragma once

// Windows for the 3D stand-ins in tests: hidden windows of the message core
// with a device context each and client sizes the test sets, served through
// the window host of platform/gl; frame pixels and screenshots. Tests that
// include this link WinGl and run on the GUI test main.

#include <QImage>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gl/WindowFrame.h"
#include "platform/gl/WindowHost.h"
#include "testing/GuiTestSupport.h"
#include "testing/WinTestSupport.h"

namespace testsupport {

// Installs itself as the window host for its lifetime (the previous one is
// put back after). Its windows belong to the thread that adds them.
class GlWindowHost : public wingl::WindowHost {
public:
    GlWindowHost() : _previous(wingl::windowHost()) { wingl::setWindowHost(this); }
    ~GlWindowHost() override
    {
        wingl::setWindowHost(_previous);
        std::lock_guard<std::mutex> lock(_m);
        _windows.clear();
    }
    GlWindowHost(const GlWindowHost&) = delete;
    GlWindowHost& operator=(const GlWindowHost&) = delete;

    // A new window with the given client size.
    win::HWND addWindow(int width, int height)
    {
        auto w = std::make_unique<Entry>();
        w->window = std::make_unique<RecordingWindow>();
        w->width = width;
        w->height = height;
        w->dc = reinterpret_cast<win::HDC>(++_lastDc);
        const win::HWND hwnd = w->window->hwnd();
        std::lock_guard<std::mutex> lock(_m);
        _windows[hwnd] = std::move(w);
        return hwnd;
    }
    // The window's device context (one per window, as with CS_OWNDC).
    win::HDC dc(win::HWND hwnd) const
    {
        std::lock_guard<std::mutex> lock(_m);
        auto it = _windows.find(hwnd);
        return it == _windows.end() ? nullptr : it->second->dc;
    }
    // Destroys the window; its device context is then unknown.
    void destroyWindow(win::HWND hwnd)
    {
        std::unique_ptr<Entry> gone;
        {
            std::lock_guard<std::mutex> lock(_m);
            auto it = _windows.find(hwnd);
            if (it == _windows.end()) return;
            gone = std::move(it->second);
            _windows.erase(it);
        }
    }
    // Changes the client size and tells the GL stand-in, as the window layer
    // does before WM_SIZE; `announce` false leaves it unannounced.
    void resize(win::HWND hwnd, int width, int height, bool announce = true)
    {
        {
            std::lock_guard<std::mutex> lock(_m);
            auto it = _windows.find(hwnd);
            if (it == _windows.end()) return;
            it->second->width = width;
            it->second->height = height;
        }
        if (announce) wingl::clientSizeChanged(hwnd);
    }
    int framesStored(win::HWND hwnd) const
    {
        std::lock_guard<std::mutex> lock(_m);
        auto it = _windows.find(hwnd);
        return it == _windows.end() ? 0 : it->second->frames;
    }

    win::HWND windowFromDC(win::HDC dc) override
    {
        std::lock_guard<std::mutex> lock(_m);
        for (const auto& [hwnd, w] : _windows)
            if (w->dc == dc) return hwnd;
        return nullptr;
    }
    bool clientSize(win::HWND hwnd, int& width, int& height) override
    {
        std::lock_guard<std::mutex> lock(_m);
        auto it = _windows.find(hwnd);
        if (it == _windows.end()) return false;
        width = it->second->width;
        height = it->second->height;
        return true;
    }
    void frameStored(win::HWND hwnd) override
    {
        std::lock_guard<std::mutex> lock(_m);
        auto it = _windows.find(hwnd);
        if (it != _windows.end()) ++it->second->frames;
    }

private:
    struct Entry {
        std::unique_ptr<RecordingWindow> window;
        win::HDC dc = nullptr;
        int width = 0;
        int height = 0;
        int frames = 0;
    };
    wingl::WindowHost* _previous = nullptr;  // put back when this one goes
    mutable std::mutex _m;
    std::map<win::HWND, std::unique_ptr<Entry>> _windows;
    std::uintptr_t _lastDc = 0x1000;
};

// An RGBA colour as Frame::pixel answers it.
constexpr std::uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255)
{
    return r | g << 8 | b << 16 | a << 24;
}

// The frame as an opaque image, as a window shows it.
inline QImage frameImage(const wingl::Frame& frame)
{
    if (frame.width <= 0 || frame.height <= 0) return QImage();
    return QImage(frame.rgba.data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBX8888)
        .convertToFormat(QImage::Format_RGB32);
}

// Saves the frame as the test's screenshot <Suite>.<Test>-<tag>.png.
inline void saveScreenshot(const wingl::Frame& frame, const std::string& tag)
{
    saveScreenshot(frameImage(frame), tag);
}

}  // namespace testsupport
