#pragma once

// Helpers of the GUI tests (programs on the GUI test main, linking Mfc and
// Qt6::Widgets): settling the GUI thread, grabbing a window's pixels and
// keeping screenshots under <build>/screenshots/.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <string>

#include "platform/mfc/Gui.h"
#include "platform/mfc/MfcQt.h"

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

}  // namespace testsupport
