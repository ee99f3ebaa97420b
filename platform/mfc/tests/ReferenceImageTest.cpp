#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/mfc/tests/GuiWindowFixture.h"

namespace {

// Compares with the reference whatever TRACKER_UPDATE_REFERENCE says.
class ComparingAlways {
public:
    ComparingAlways()
    {
        if (const char* v = std::getenv("TRACKER_UPDATE_REFERENCE")) _saved = v;
        ::unsetenv("TRACKER_UPDATE_REFERENCE");
    }
    ~ComparingAlways()
    {
        if (_saved) ::setenv("TRACKER_UPDATE_REFERENCE", _saved->c_str(), 1);
    }

private:
    std::optional<std::string> _saved;
};

QImage framedSquare()
{
    GuiTestWindow parent(WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 40, 24, 0, colorBrush(COLOR_HIGHLIGHT));
    GuiTestWindow child(WS_CHILD | WS_VISIBLE, 10, 6, 12, 8, 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0,
                        parent.hwnd());
    return testsupport::grabWindow(parent.hwnd());
}

}  // namespace

// The comparison with a reference image holds within its tolerance and fails
// for one pixel past it, for another size and for a missing reference.
TEST(ReferenceImage, OnePixelPastTheToleranceFails)
{
    const QImage image = framedSquare();
    testsupport::expectMatchesReference(image, "framed-square", {0, 0});
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) return;
    ComparingAlways comparing;
    const auto shifted = [&](int by) {
        QImage changed = image.copy();
        const QRgb c = changed.pixel(15, 10);  // on the black square
        changed.setPixel(15, 10, qRgb(qRed(c), qGreen(c) + by, qBlue(c)));
        return changed;
    };
    testsupport::expectMatchesReference(shifted(8), "framed-square", {0, 8});
    testsupport::expectMatchesReference(shifted(9), "framed-square", {1, 8});
    EXPECT_NONFATAL_FAILURE(testsupport::expectMatchesReference(shifted(9), "framed-square", {0, 8}),
                            "1 pixels differ by more than 8");
    EXPECT_NONFATAL_FAILURE(testsupport::expectMatchesReference(image.copy(0, 0, 40, 23), "framed-square", {100, 255}),
                            "40 x 23, reference 40 x 24");
    EXPECT_NONFATAL_FAILURE(testsupport::expectMatchesReference(image, "no-such-reference", {0, 0}),
                            "TRACKER_UPDATE_REFERENCE=1 writes it");
}
