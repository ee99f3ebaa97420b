#include <QImage>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "server/conductor/controls/TransSlider.h"
#include "server/conductor/controls/TransStatic.h"
#include "testing/GuiTestSupport.h"

namespace {

constexpr int kParentWidth = 320;
constexpr int kParentHeight = 200;

// What the parent paints: no pixel black or pure green.
COLORREF patternAt(int x, int y)
{
    return RGB((x * 3) & 0xFF, (y * 5) & 0xFF, 200);
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    bool empty() const { return right < left; }
};

// The box of the pixels of `ink` colour.
Box inkBox(const QImage& image, COLORREF ink)
{
    Box b;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (testsupport::pixelAt(image, x, y) == ink) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// A visible parent window whose client area holds the pattern; the
// slider's notifications that it receives are kept.
class TransControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::settleGui();
        paintPattern();
    }
    void TearDown() override { mfc::setScreenDpi(0); }

    void paintPattern()
    {
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(kParentWidth * kParentHeight * 4));
        for (int y = 0; y < kParentHeight; ++y)
            for (int x = 0; x < kParentWidth; ++x) {
                const COLORREF c = patternAt(x, y);
                std::uint8_t* p = &bits[static_cast<std::size_t>((y * kParentWidth + x) * 4)];
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
                p[3] = 0;
            }
        BITMAPINFO info;
        info.bmiHeader.biWidth = kParentWidth;
        info.bmiHeader.biHeight = -kParentHeight;
        info.bmiHeader.biBitCount = 32;
        HDC dc = GetDC(parent.hwnd());
        SetDIBitsToDevice(dc, 0, 0, kParentWidth, kParentHeight, 0, 0, 0, kParentHeight, bits.data(),
                          &info, DIB_RGB_COLORS, bits.size());
        ReleaseDC(parent.hwnd(), dc);
    }
    QImage grab() { return testsupport::grabWindow(parent.hwnd()); }
    QImage patternImage() const
    {
        QImage image(kParentWidth, kParentHeight, QImage::Format_RGB32);
        for (int y = 0; y < kParentHeight; ++y)
            for (int x = 0; x < kParentWidth; ++x) {
                const COLORREF c = patternAt(x, y);
                image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
            }
        return image;
    }
    // Pixels where the two images differ (0 when they are equal).
    static int differences(const QImage& a, const QImage& b, QPoint* first)
    {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0) *first = QPoint(x, y);
        return n;
    }
    // The control's window at a point of the parent's client area.
    HWND childAt(int x, int y) { return ChildWindowFromPoint(parent.hwnd(), POINT{x, y}); }

    std::vector<std::pair<WPARAM, LPARAM>> posted;
    testsupport::HandlerWindow parent{kParentWidth, kParentHeight,
                                      [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
                                          if (message != TransSlider::_nMsgPosUpdated) return false;
                                          posted.emplace_back(wParam, lParam);
                                          return true;
                                      }};
};

void fill(QImage& image, int left, int top, int right, int bottom, QRgb colour)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (image.rect().contains(x, y)) image.setPixel(x, y, colour);
}

// The track on the middle row (3 pixels high), the cursor 3 pixels wide from
// mid - 3 to mid + 2 at left + (pos - min) * width / (max - min); the rest is
// the parent's.
TEST_F(TransControlsTest, SliderDrawsTrackAndCursorOverTheParentsPixels)
{
    struct Case {
        int min, max, pos;
        int x, y, width, height;
        int cursorX;
    };
    const Case cases[] = {
        {0, 100, 0, 40, 30, 200, 20, 40},       {0, 100, 25, 40, 30, 200, 20, 90},
        {0, 100, 100, 40, 30, 200, 21, 240},    {-100, 100, -50, 10, 100, 200, 30, 60},
        {0, 3, 1, 20, 60, 200, 10, 86},          // 200 / 3 truncated
        {10, 10, 10, 40, 30, 200, 20, 40},      // equal limits: the left end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " pos " << c.pos);
        paintPattern();
        TransSlider slider(parent.hwnd());
        slider.setLimits(c.min, c.max);
        slider.setPos(c.pos);
        slider.setPos(static_cast<unsigned>(c.x), static_cast<unsigned>(c.y));
        slider.setSize(static_cast<unsigned>(c.width), static_cast<unsigned>(c.height));
        slider.show(true);
        slider.draw();
        const QImage shot = grab();
        testsupport::saveScreenshot(shot, std::to_string(c.min) + "_" + std::to_string(c.max) + "_" +
                                              std::to_string(c.pos));
        QImage expected = patternImage();
        const int mid = c.y + c.height / 2;
        const QRgb green = qRgb(0, 255, 0);
        fill(expected, c.x, mid - 1, c.x + c.width - 1, mid + 1, green);
        fill(expected, c.cursorX - 1, mid - 3, c.cursorX + 1, mid + 2, green);
        QPoint first;
        EXPECT_EQ(differences(shot, expected, &first), 0) << "first at " << first.x() << ", " << first.y();
    }
}

// Nothing is drawn before the owner asks; a hidden control draws all the same.
TEST_F(TransControlsTest, ControlsDrawOnlyWhenAsked)
{
    TransSlider slider(parent.hwnd());
    TransStatic label(parent.hwnd());
    EXPECT_FALSE(slider.isVisible());
    EXPECT_FALSE(label.isVisible());
    slider.setPos(10u, 10u);
    slider.setSize(100, 20);
    slider.setLimits(0, 10);
    slider.setPos(5);
    label.setPos(10u, 100u);
    label.setSize(200, 50);
    label.setText("Idle");
    slider.show(true);
    label.show(true);
    EXPECT_TRUE(slider.isVisible());
    EXPECT_TRUE(label.isVisible());
    QPoint first;
    EXPECT_EQ(differences(grab(), patternImage(), &first), 0);
    slider.show(false);
    EXPECT_FALSE(slider.isVisible());
    slider.draw();
    EXPECT_EQ(testsupport::pixelAt(grab(), 60, 20), RGB(0, 255, 0));
}

// A click at x = 50 of a 200-pixel slider posts the id and the value to the
// parent; a move posts only with the left button held; nothing is drawn.
TEST_F(TransControlsTest, MouseSetsTheValueAndNotifiesTheParent)
{
    struct Case {
        int min, max;
        int expected;
    };
    const Case cases[] = {{0, 100, 25}, {-100, 100, -50}, {7, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        posted.clear();
        TransSlider slider(parent.hwnd());
        slider.setId(42);
        slider.setLimits(c.min, c.max);
        slider.setPos(20u, 40u);
        slider.setSize(200, 20);
        slider.show(true);
        HWND hwnd = childAt(30, 50);
        ASSERT_NE(hwnd, parent.hwnd());
        ASSERT_NE(hwnd, nullptr);
        SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(150, 5));
        win::pumpMessages();
        EXPECT_TRUE(posted.empty());
        EXPECT_EQ(slider.getPos(), c.min);
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
        EXPECT_TRUE(posted.empty());  // posted, not sent
        win::pumpMessages();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].first, 42u);
        EXPECT_EQ(posted[0].second, c.expected);
        EXPECT_EQ(slider.getPos(), c.expected);
        SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
        win::pumpMessages();
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(posted[1].second, c.max);
        QPoint first;
        EXPECT_EQ(differences(grab(), patternImage(), &first), 0);
    }
}

// A slider of no width gives its lower limit; the id is 0 until set.
TEST_F(TransControlsTest, ClickOnZeroWidthSliderGivesTheLowerLimit)
{
    TransSlider slider(parent.hwnd());
    slider.setLimits(-5, 5);
    slider.onLButtonDown(MK_LBUTTON, POINT{3, 0});
    win::pumpMessages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, 0u);
    EXPECT_EQ(posted[0].second, -5);
    slider.setPos(3);
    slider.notifyPosUpdated();
    win::pumpMessages();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].second, 3);
}

TEST_F(TransControlsTest, SliderLimitsAndPositions)
{
    TransSlider slider(parent.hwnd());
    int min = -1, max = -1;
    slider.getLimits(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 100);
    EXPECT_EQ(slider.getPos(), 0);
    slider.setPos(100);
    EXPECT_EQ(slider.getPos(), 100);
    EXPECT_TRUE(testsupport::raises([&] { slider.setPos(101); }, "pos is out of limits"));
    EXPECT_TRUE(testsupport::raises([&] { slider.setPos(-1); }, "pos is out of limits"));
    EXPECT_EQ(slider.getPos(), 100);
    slider.setLimits(10, 10);
    slider.getLimits(min, max);
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 10);
    EXPECT_EQ(slider.getPos(), 10);
    EXPECT_TRUE(testsupport::raises([&] { slider.setLimits(11, 10); }, "min can't be greater than max"));
    slider.getLimits(min, max);
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 10);
    EXPECT_EQ(slider.getPos(), 10);
}

// The class stays while a window of it exists and is found again; a control
// whose parent went first is destroyed harmlessly; copies share the window.
TEST_F(TransControlsTest, WindowClassOutlivesEachControl)
{
    {
        TransSlider a(parent.hwnd());
        TransSlider b(parent.hwnd());
        TransStatic label(parent.hwnd());
        TransSlider copy(a);
        copy.setPos(30u, 30u);
        copy.setSize(50, 10);
        a.show(true);
        EXPECT_TRUE(copy.isVisible());
    }
    TransSlider again(parent.hwnd());
    again.setSize(10, 10);
    again.show(true);
    EXPECT_TRUE(again.isVisible());
    auto later = std::make_unique<TransSlider>(parent.hwnd());
    {
        testsupport::HandlerWindow other(50, 50);
        TransStatic inside(other.hwnd());
        DestroyWindow(other.hwnd());
    }
    later.reset();
    TransStatic label(parent.hwnd());
    label.show(true);
    EXPECT_TRUE(label.isVisible());
}

struct LabelCase {
    TSTextAlignment alignment;
    int dpi;
    int points;
    int pixelHeight;  // the font's character height
};

// The label's text pixels, in the text colour, match those of the same text
// drawn with a font of the expected height at a known place, shifted to the
// label's: its cell centred vertically on the rectangle's middle line (within
// a pixel) and placed horizontally by the alignment. Nothing else changes.
TEST_F(TransControlsTest, LabelTextPlacedByAlignmentOverTheParentsPixels)
{
    const LabelCase cases[] = {
        {TSAlignCenter, 96, 20, 26}, {TSAlignLeft, 96, 20, 26},   {TSAlignRight, 96, 20, 26},
        {TSAlignCenter, 120, 20, 33}, {TSAlignLeft, 96, 9, 12},   {static_cast<TSTextAlignment>(7), 96, 20, 26},
    };
    const std::string text = "Hello, Mg";
    const RECT area{20, 50, 300, 150};  // 100 pixels high, middle line 100
    const COLORREF ink = RGB(0, 0, 0);
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << ", " << c.dpi << " dpi, "
                                        << c.points << " pt");
        mfc::setScreenDpi(c.dpi);

        // The reference: the text at the parent's origin.
        paintPattern();
        HDC dc = GetDC(parent.hwnd());
        HFONT font = CreateFont(-c.pixelHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                                FIXED_PITCH, "Verdana");
        HGDIOBJ previous = SelectObject(dc, font);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        SIZE extent{};
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ink);
        TextOut(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
        SelectObject(dc, previous);
        DeleteObject(font);
        ReleaseDC(parent.hwnd(), dc);
        const Box reference = inkBox(grab(), ink);
        ASSERT_FALSE(reference.empty());

        paintPattern();
        TransStatic label(parent.hwnd());
        label.setText(text);
        label.setFontHeight(c.points);
        label.setTextColor(ink);
        label.setTextAlignment(c.alignment);
        label.setPos(static_cast<unsigned>(area.left), static_cast<unsigned>(area.top));
        label.setSize(static_cast<unsigned>(area.right - area.left),
                      static_cast<unsigned>(area.bottom - area.top));
        label.show(true);
        label.draw();
        const QImage shot = grab();
        testsupport::saveScreenshot(shot, std::to_string(c.alignment) + "_" + std::to_string(c.dpi) +
                                              "_" + std::to_string(c.points));
        const Box drawn = inkBox(shot, ink);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.right - drawn.left, reference.right - reference.left);
        EXPECT_EQ(drawn.bottom - drawn.top, reference.bottom - reference.top);

        const int cellTop = drawn.top - reference.top;
        const int cellLeft = drawn.left - reference.left;
        EXPECT_LE(std::abs(cellTop + tm.tmHeight / 2 - (area.top + area.bottom) / 2), 1);
        int expectedLeft = area.left;
        if (c.alignment == TSAlignCenter)
            expectedLeft = (area.left + area.right - extent.cx) / 2;
        else if (c.alignment == TSAlignRight)
            expectedLeft = area.right - extent.cx;
        EXPECT_LE(std::abs(cellLeft - expectedLeft), 1);

        // Every other pixel is the parent's.
        QImage expected = patternImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (testsupport::pixelAt(shot, x, y) == ink) expected.setPixel(x, y, qRgb(0, 0, 0));
        QPoint first;
        EXPECT_EQ(differences(shot, expected, &first), 0) << "first at " << first.x() << ", " << first.y();
    }
}

// A copy takes the text and font name over; the source keeps the rest, draws
// nothing and is destroyed harmlessly.
TEST_F(TransControlsTest, CopyingALabelMovesItsText)
{
    auto source = std::make_unique<TransStatic>(parent.hwnd());
    EXPECT_EQ(source->getFontHeight(), 20);
    EXPECT_EQ(source->getTextAlignment(), TSAlignLeft);
    source->setText("Ready");
    source->setFontHeight(12);
    source->setTextColor(RGB(1, 2, 3));
    source->setTextAlignment(TSAlignRight);
    source->setPos(10u, 10u);
    source->setSize(200, 40);

    TransStatic copy(*source);
    std::string text = "x";
    copy.getText(text);
    EXPECT_EQ(text, "Ready");
    source->getText(text);
    EXPECT_EQ(text, "");
    COLORREF colour = 0;
    source->getTextColor(colour);
    EXPECT_EQ(colour, RGB(1, 2, 3));
    EXPECT_EQ(source->getFontHeight(), 12);
    EXPECT_EQ(copy.getFontHeight(), 12);
    EXPECT_EQ(copy.getTextAlignment(), TSAlignRight);
    source->draw();
    QPoint first;
    EXPECT_EQ(differences(grab(), patternImage(), &first), 0);

    TransStatic assigned(parent.hwnd());
    assigned = copy;
    assigned.getText(text);
    EXPECT_EQ(text, "Ready");
    copy.getText(text);
    EXPECT_EQ(text, "");
    assigned.draw();
    EXPECT_FALSE(inkBox(grab(), RGB(1, 2, 3)).empty());
    source.reset();
}

}  // namespace
