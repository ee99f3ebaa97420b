#pragma once

// Helpers of the GUI tests (programs on the GUI test main, linking Mfc and
// Qt6::Widgets): settling the GUI thread, grabbing a window's pixels and
// keeping screenshots under <build>/screenshots/.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

#include "platform/mfc/Gui.h"
#include "platform/mfc/MfcQt.h"
#include "platform/mfc/Windows.h"

namespace testsupport {

// Every pending Qt event and window message of the GUI thread handled.
inline int settleGui()
{
    return mfc::processGuiEvents();
}

// The pixels of a window, non-client area included (QWidget::grab of its
// window rectangle), after the GUI thread settled.
inline QImage grabWindow(win::HWND hwnd)
{
    settleGui();
    QWidget* widget = mfc::detail::widgetOf(hwnd);
    if (!widget) return QImage();
    return widget->grab(QRect(QPoint(0, 0), widget->size())).toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixel as a COLORREF-like triple, for comparisons with RGB().
inline win::COLORREF pixelAt(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return win::RGB(qRed(c), qGreen(c), qBlue(c));
}

// Writes screenshots/<suite>.<test>[-<tag>].png under the build folder.
inline void saveScreenshot(const QImage& image, const std::string& tag = {})
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "screenshot";
    if (!tag.empty()) name += "-" + tag;
    QDir().mkpath(TRACKER_SCREENSHOT_DIR);
    image.save(QString::fromStdString(std::string(TRACKER_SCREENSHOT_DIR) + "/" + name + ".png"));
}

// A visible popup window (client area = window rectangle) of a class of its
// own without a background brush, at (0, 0); messages go to `handler` first
// (true: handled), else to the default procedure. Made and used on the GUI
// thread.
class HandlerWindow {
public:
    using Handler = std::function<bool(win::HWND, win::UINT, win::WPARAM, win::LPARAM)>;

    HandlerWindow(int width, int height, Handler handler = {}) : _handler(std::move(handler))
    {
        static int count = 0;
        _class = "HandlerWindow" + std::to_string(++count);
        win::WNDCLASSEX cls;
        cls.lpfnWndProc = &HandlerWindow::proc;
        cls.lpszClassName = _class.c_str();
        win::RegisterClassEx(&cls);
        s_creating = this;
        _hwnd = win::CreateWindowEx(0, _class.c_str(), "Frames", win::WS_POPUP | win::WS_VISIBLE,
                                    0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
        s_creating = nullptr;
    }
    ~HandlerWindow()
    {
        if (win::IsWindow(_hwnd)) win::DestroyWindow(_hwnd);
        win::UnregisterClass(_class.c_str(), nullptr);
    }
    HandlerWindow(const HandlerWindow&) = delete;
    HandlerWindow& operator=(const HandlerWindow&) = delete;

    win::HWND hwnd() const { return _hwnd; }
    void setHandler(Handler handler) { _handler = std::move(handler); }

private:
    static win::LRESULT proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
    {
        auto* self = reinterpret_cast<HandlerWindow*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
        if (!self && s_creating) {
            self = s_creating;
            win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(self));
        }
        if (self && self->_handler && self->_handler(hwnd, message, wParam, lParam)) return 0;
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }

    static inline HandlerWindow* s_creating = nullptr;
    Handler _handler;
    std::string _class;
    win::HWND _hwnd = nullptr;
};

}  // namespace testsupport
