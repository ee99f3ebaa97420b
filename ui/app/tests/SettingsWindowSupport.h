#pragma once

// What the settings window's tests share: the level passwords and their
// codes in userOSP.cfg, the title of a tab, and the comparison of a window
// drawn by GDI with its reference image.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/mfc/TabControl.h"
#include "settings/Settings.h"
#include "settings/UserSettings.h"
#include "testing/GuiTestSupport.h"
#include "tools/prefpages/GuiOspPassword.h"

namespace korvotest {

// The password of a user level; level 0 has no code of its own.
inline std::string levelPassword(int level) { return "level" + std::to_string(level) + "pass"; }

// userOSP.cfg whose levels 1 to 4 have the codes of their passwords.
inline void writeLevelCodes(const std::string& userFile)
{
    GuiOspPassword coder;
    UserSettings user;
    for (int level = 1; level <= 4; ++level) user.setUserLevel(level, coder.codeString(levelPassword(level)));
    std::ofstream os(userFile, std::ios::binary | std::ios::trunc);
    save(os, BINARY_ARCHIVE, &user);
}

inline std::string tabTitle(afx::CTabCtrl& tabs, int tab)
{
    char text[128] = {};
    win::TCITEM item;
    item.mask = win::TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!tabs.GetItem(tab, &item)) return "<no tab " + std::to_string(tab) + ">";
    return text;
}

// The reference comparison of the program's windows drawn by GDI: at most
// 0.2 % of the pixels differ by more than 16 in a channel, and the mean
// absolute difference of the channels is at most 0.5.
inline void expectMatchesGdiReference(const QImage& image, const std::string& name)
{
    const QImage actual = image.convertToFormat(QImage::Format_RGB32);
    const int pixels = actual.width() * actual.height();
    testsupport::expectMatchesReference(actual, name, {pixels / 500, 16});
    const QImage reference = QImage(QString::fromStdString("data/reference/" + name + ".png"))
                                 .convertToFormat(QImage::Format_RGB32);
    const char* update = std::getenv("TRACKER_UPDATE_REFERENCE");
    if (reference.size() != actual.size() || (update && std::string(update) == "1") ||
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    double sum = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), b = reference.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LE(sum / (3.0 * pixels), 0.5) << name << ": mean absolute difference";
}

}  // namespace korvotest
