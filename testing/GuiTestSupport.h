#pragma once

// Helpers of the GUI tests (programs on the GUI test main, linking Mfc and
// Qt6::Widgets): settling the GUI thread, grabbing a window's pixels,
// keeping screenshots under <build>/screenshots/ and comparing images with
// reference images.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/MfcQt.h"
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

// On a real display: whether the screen shows the window's own pixels where
// the window stands, so that nothing covers it.
inline bool shownOnScreen(win::HWND hwnd)
{
    win::RECT r;
    if (!win::GetWindowRect(hwnd, &r)) return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QImage shown =
        screen->grabWindow(0, r.left, r.top, r.right - r.left, r.bottom - r.top).toImage().convertToFormat(QImage::Format_RGB32);
    return !shown.isNull() && shown == grabWindow(hwnd);
}

// The pixel as a COLORREF-like triple, for comparisons with RGB().
inline win::COLORREF pixelAt(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return win::RGB(qRed(c), qGreen(c), qBlue(c));
}

// The one screenshot writer of the tests: screenshots/<Suite>.<Test>[-<tag>].png
// under the build folder (a tag without ".png"); answers the path written.
inline std::string saveScreenshot(const QImage& image, const std::string& tag = {})
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "screenshot";
    if (!tag.empty()) name += "-" + tag;
    QDir().mkpath(TRACKER_SCREENSHOT_DIR);
    const std::string path = std::string(TRACKER_SCREENSHOT_DIR) + "/" + name + ".png";
    image.save(QString::fromStdString(path));
    return path;
}

// How far an image may stray from its reference: at most `pixels` pixels
// whose red, green or blue differs by more than `channel`.
struct ImageTolerance {
    int pixels = 0;
    int channel = 0;
};

// The mean absolute channel difference of `image` from the reference
// data/reference/<name>.png (0 when there is none of its size yet).
inline double referenceMeanDifference(const QImage& image, const std::string& name)
{
    const QImage reference =
        QImage(QString::fromStdString("data/reference/" + name + ".png")).convertToFormat(QImage::Format_RGB32);
    if (reference.isNull() || reference.size() != image.size()) return 0.0;
    const QImage a = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = reference.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Compares `image` with the reference data/reference/<name>.png of the
// calling test program's tests/ folder (its working directory) and saves it
// as the test's screenshot tagged <name>. A mismatch fails the test and
// saves the differing pixels in red as <name>-diff. With
// TRACKER_UPDATE_REFERENCE=1 the image becomes the reference instead (look
// at it before committing it). Font rendering differs between platforms, so
// only the offscreen platform compares.
inline void expectMatchesReference(const QImage& image, const std::string& name, ImageTolerance tolerance)
{
    const QImage actual = image.convertToFormat(QImage::Format_RGB32);
    saveScreenshot(actual, name);
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) return;
    const QString path = QString::fromStdString("data/reference/" + name + ".png");
    const char* update = std::getenv("TRACKER_UPDATE_REFERENCE");
    if (update && std::string(update) == "1") {
        QDir().mkpath("data/reference");
        EXPECT_TRUE(actual.save(path)) << "cannot write " << path.toStdString();
        std::cout << "reference rewritten: " << QDir::current().absoluteFilePath(path).toStdString() << "\n";
        return;
    }
    const QImage reference = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (reference.isNull()) {
        ADD_FAILURE() << "no reference " << QDir::current().absoluteFilePath(path).toStdString()
                      << " (TRACKER_UPDATE_REFERENCE=1 writes it)";
        return;
    }
    if (reference.size() != actual.size()) {
        ADD_FAILURE() << name << ": " << actual.width() << " x " << actual.height() << ", reference "
                      << reference.width() << " x " << reference.height();
        return;
    }
    QImage diff = actual.copy();
    int differing = 0, worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), b = reference.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            worst = std::max(worst, d);
            if (d <= tolerance.channel) continue;
            if (differing++ == 0) firstX = x, firstY = y;
            diff.setPixel(x, y, qRgb(255, 0, 0));
        }
    if (differing > tolerance.pixels) {
        const std::string diffPath = saveScreenshot(diff, name + "-diff");
        ADD_FAILURE() << name << ": " << differing << " pixels differ by more than " << tolerance.channel
                      << " (allowed " << tolerance.pixels << "), the first at (" << firstX << ", " << firstY
                      << "), the largest difference " << worst << "; differing pixels in red: " << diffPath;
    }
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
