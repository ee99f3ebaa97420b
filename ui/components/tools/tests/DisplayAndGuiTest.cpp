/*
 * Checks drawing code by its pixels and edit-box helpers by their texts and sizes. The drawing
 * tests paint into a white 32-bit memory bitmap and compare single pixels with expected colours,
 * so no visible window is needed for the comparison. The colour button is drawn by calling its
 * DrawItem with a hand-made item, which lets each test choose the state. The edit-box tests work
 * on a real child window and read back its text and rectangle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "platform/mfc/AfxExt.h"
#include "testing/GuiTestSupport.h"
#include "ui/components/tools/ClrButton.h"
#include "ui/components/tools/Display.h"
#include "ui/components/tools/GuiUtils.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A white memory bitmap to draw on.
struct DisplayCanvas {
    // Declared before the bitmap, so the bitmap is destroyed first; by then the destructor body
    // has already taken it out of the DC.
    CDC dc;
    CBitmap bitmap;
    // The bitmap the DC held at creation, kept so that it can be put back.
    CBitmap* old = nullptr;
    int w, h;
    DisplayCanvas(int width, int height) : w(width), h(height)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(width, height, 1, 32, nullptr);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, kWhite);
    }
    // GDI does not delete a bitmap that is selected into a DC, so the old one goes back before the
    // members are destroyed.
    ~DisplayCanvas() { dc.SelectObject(old); }
    // Collects the coordinates of the pixels that drawing has changed. Comparing whole sets
    // catches stray pixels as well as absent ones. The mask drops the top byte, which carries no
    // colour.
    std::set<std::pair<int, int>> nonWhite()
    {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((dc.GetPixel(x, y) & 0xFFFFFF) != kWhite) s.insert({x, y});
        return s;
    }
};

using Pixels = std::set<std::pair<int, int>>;

TEST(Display, PointMarkersDrawTheirPixels)
{
    struct Case {
        int mode;
        Pixels expected;
    };
    Pixels upright, diagonal;
    // Size 2 gives arms from -2 to 2, 5 pixels each. The set keeps the shared centre once, so each
    // marker has 5 + 5 - 1 = 9 pixels, and the two together have 9 + 9 - 1 = 17.
    for (int i = -2; i <= 2; ++i) {
        upright.insert({10 + i, 10});
        upright.insert({10, 10 + i});
        diagonal.insert({10 + i, 10 + i});  // (8, 8) to (13, 13) without the end
        diagonal.insert({10 + i, 10 - i});  // (8, 12) to (13, 7) without the end
    }
    Pixels both = upright;
    both.insert(diagonal.begin(), diagonal.end());
    // Mode 3 stands for a mode without a marker: the canvas has to stay white. A new canvas per
    // case keeps the pixels of one mode out of the next.
    for (const Case& c : {Case{0, upright}, Case{1, diagonal}, Case{2, both}, Case{3, {}}}) {
        DisplayCanvas canvas(24, 24);
        CDisplay::SetPoint(&canvas.dc, CPoint(10, 10), c.mode, 2);
        EXPECT_EQ(canvas.nonWhite(), c.expected) << "mode " << c.mode;
    }
}

TEST(Display, PensHaveTheTableColoursAndWidthsAndAreSelectedBack)
{
    CDisplay display;
    // Both tables are indexed by pen number, so a new or moved pen needs its entry in each of them
    // at the same place.
    const int widths[14] = {1, 1, 1, 1, 1, 1, 2, 2, 4, 1, 1, 1, 1, 1};
    const COLORREF colours[14] = {RGB(255, 128, 0),   RGB(192, 192, 192), RGB(0, 255, 0),   RGB(0, 0, 255),
                                  RGB(255, 0, 0),     RGB(0, 0, 0),       RGB(255, 0, 255), RGB(0, 0, 255),
                                  RGB(192, 192, 192), RGB(255, 255, 0),   RGB(120, 48, 216), RGB(184, 224, 64),
                                  RGB(20, 117, 146),  RGB(188, 152, 90)};
    // Each pen draws a vertical line of its colour and width.
    for (int i = 0; i < 14; ++i) {
        DisplayCanvas canvas(30, 30);
        display.segment(&canvas.dc, CPoint(15, 5), CPoint(15, 25), i);
        int width = 0;
        // Counts the matching pixels across row 15, halfway down the line, where the shape of the
        // line's ends has no influence. Each comparison adds 0 or 1.
        for (int x = 0; x < 30; ++x) width += (canvas.dc.GetPixel(x, 15) & 0xFFFFFF) == colours[i];
        EXPECT_EQ(width, widths[i]) << i;
    }
    // The pens tested above are 0 to 13; 14 is the first number past them and has to yield a pen
    // without a GDI object.
    EXPECT_EQ(display.pinceau(14)->m_hObject, nullptr);

    // Drawn as the RGB; the DC's pen is put back.
    DisplayCanvas canvas(20, 20);
    // The raw handle is compared, so an equal-looking pen would not pass for the one selected
    // before.
    HGDIOBJ before = GetCurrentObject(canvas.dc.m_hDC, OBJ_PEN);
    display.segment(&canvas.dc, CPoint(2, 5), CPoint(15, 5), CDisplay::Rouge);
    EXPECT_EQ(canvas.dc.GetPixel(8, 5) & 0xFFFFFF, RGB(255, 0, 0));
    EXPECT_EQ(GetCurrentObject(canvas.dc.m_hDC, OBJ_PEN), before);

    // A second initialisation makes a new header of the new size.
    display.Init_BitmapInfo(64, 32);
    EXPECT_EQ(display.bitmapInfo8()->bmiHeader.biWidth, 64);
    EXPECT_EQ(display.bitmapInfo24().biBitCount, 24);
    // Entry 77 samples the grey ramp of the 8-bit palette, in which an index and its grey level
    // are equal.
    EXPECT_EQ(display.bitmapInfo8()->bmiColors[77].rgbGreen, 77);
    DisplayCanvas again(30, 30);
    // The pens have to survive the second initialisation: this one still draws 4 pixels of grey
    // 192.
    display.segment(&again.dc, CPoint(15, 5), CPoint(15, 25), CDisplay::Gris4);
    int width = 0;
    for (int x = 0; x < 30; ++x) width += (again.dc.GetPixel(x, 15) & 0xFFFFFF) == RGB(192, 192, 192);
    EXPECT_EQ(width, 4);
}

// Rows 0, 1 and 2 are stored as 10, 110 and 210. The plain call shows 210, 110, 10 from the top,
// the flipped one 10, 110, 210. The middle row is the same in both, so rows 0 and 2 are what tells
// the directions apart. A width of 4 bytes fills whole 32-bit units, so the stored rows need no
// padding.
TEST(Display, AfficheShowsGreyRowsAndANegativeSourceHeightFlips)
{
    CDisplay display;
    // 4 x 3 bottom-up: stored row r has the grey 10 + 100 r.
    std::vector<BYTE> bits(12);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 4; ++x) bits[static_cast<std::size_t>(r * 4 + x)] = static_cast<BYTE>(10 + 100 * r);
    display.Set_BitmapInfo(4, 3, 1);

    DisplayCanvas plain(4, 3);
    display.Affiche(&plain.dc, bits.data(), 0, 0, 4, 3, 0, 0, 4, 3);
    DisplayCanvas flipped(4, 3);
    // The source starts at row 3, one past the last, and runs back over 3 rows.
    display.Affiche(&flipped.dc, bits.data(), 0, 3, 4, -3, 0, 0, 4, 3);
    for (int y = 0; y < 3; ++y) {
        const int g = (plain.dc.GetPixel(1, y) & 0xFF);
        const int f = (flipped.dc.GetPixel(1, y) & 0xFF);
        EXPECT_EQ(g, 10 + 100 * (2 - y)) << y;  // bottom-up: the last row on top
        EXPECT_EQ(f, 10 + 100 * y) << y;
    }
}

// A parent with one owner-drawn colour button.
struct ClrButtonFixture {
    // Declared before the button, so the button object is destroyed first.
    CWnd parent;
    CClrButton button;
    ClrButtonFixture()
    {
        parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                        nullptr);
        button.Create("Go", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 110, 50), &parent, 5);
    }
    // The button drawn into a canvas with that state.
    void draw(DisplayCanvas& canvas, UINT state)
    {
        // DrawItem is called directly instead of waiting for a paint message, so the state drawn
        // is exactly the one passed and the target is the canvas, not the window.
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.hwndItem = button.m_hWnd;
        item.hDC = canvas.dc.m_hDC;
        item.rcItem = RECT{0, 0, canvas.w, canvas.h};
        item.itemState = state;
        button.DrawItem(&item);
    }
};

// The canvas is 100 x 40, so its last column is 99 and its last row 39. The probes lie at the
// middle of the sides, since at the corners two colours meet. The outer ring is read on all four
// sides, the inner ring on the top and on the right.
TEST(ClrButton, FramesOfTheThreeStyles)
{
    ClrButtonFixture f;
    const COLORREF hi = GetSysColor(COLOR_3DHILIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF light = GetSysColor(COLOR_3DLIGHT), shadow = GetSysColor(COLOR_3DSHADOW);
    f.button.SetColor(RGB(0, 0, 128), RGB(200, 220, 240));
    struct Case {
        UINT state;
        COLORREF outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    };
    const Case cases[] = {
        {0, hi, dark, light, shadow},                      // raised
        {ODS_SELECTED, dark, dark, shadow, shadow},        // sunken
        {ODS_DEFAULT, RGB(0, 0, 0), RGB(0, 0, 0), hi, dark},  // black outline, then raised
    };
    for (const Case& c : cases) {
        DisplayCanvas canvas(100, 40);
        f.draw(canvas, c.state);
        auto px = [&](int x, int y) { return canvas.dc.GetPixel(x, y) & 0xFFFFFF; };
        EXPECT_EQ(px(50, 0), c.outerTopLeft) << c.state;
        EXPECT_EQ(px(0, 20), c.outerTopLeft) << c.state;
        EXPECT_EQ(px(50, 39), c.outerBottomRight) << c.state;
        EXPECT_EQ(px(99, 20), c.outerBottomRight) << c.state;
        EXPECT_EQ(px(50, 1), c.innerTopLeft) << c.state;
        EXPECT_EQ(px(98, 20), c.innerBottomRight) << c.state;
        // A point inside the frame has to show the background given to SetColor, whatever the
        // state.
        EXPECT_EQ(px(10, 5), RGB(200, 220, 240)) << c.state;
    }
}

TEST(ClrButton, DisabledCaptionIsEmbossedAndEnabledUsesTheTextColour)
{
    ClrButtonFixture f;
    // The third colour is the background while disabled. RGB(90, 90, 90) is neither white nor grey
    // 128, so background pixels enter neither count below.
    f.button.SetColor(RGB(0, 0, 128), RGB(200, 220, 240), RGB(90, 90, 90));
    DisplayCanvas disabled(100, 40);
    f.draw(disabled, ODS_DISABLED);
    // Every grey caption pixel has white (or grey) one pixel right and below.
    int grey = 0, white = 0, embossed = 0;
    // A margin of 3 leaves out the two frame rings, whose highlight could be counted as white. It
    // also keeps the probe at x + 1, y + 1 inside the canvas.
    for (int y = 3; y < 37; ++y)
        for (int x = 3; x < 97; ++x) {
            const COLORREF c = disabled.dc.GetPixel(x, y) & 0xFFFFFF;
            if (c == RGB(128, 128, 128)) {
                ++grey;
                const COLORREF below = disabled.dc.GetPixel(x + 1, y + 1) & 0xFFFFFF;
                if (below == kWhite || below == RGB(128, 128, 128)) ++embossed;
            }
            if (c == kWhite) ++white;
        }
    EXPECT_GT(grey, 10);
    EXPECT_GT(white, 10);
    // Four fifths is enough, because some neighbours may have another colour: with 50 grey pixels,
    // at least 41 need a white or grey one below right.
    EXPECT_GT(embossed, grey * 8 / 10);
    EXPECT_EQ(disabled.dc.GetPixel(10, 5) & 0xFFFFFF, RGB(90, 90, 90));

    DisplayCanvas enabled(100, 40);
    // The colours are not set again, so the enabled drawing also shows that the disabled one left
    // the text colour unchanged.
    f.draw(enabled, 0);
    int text = 0;
    for (int y = 3; y < 37; ++y)
        for (int x = 3; x < 97; ++x) text += (enabled.dc.GetPixel(x, y) & 0xFFFFFF) == RGB(0, 0, 128);
    EXPECT_GT(text, 10);

    // The screenshot is taken from the window itself, so it has to be repainted with the colours
    // set above before they are reset.
    f.button.Invalidate();
    testsupport::saveScreenshot(testsupport::grabWindow(f.parent.m_hWnd));
    f.button.ResetColour();
    DisplayCanvas reset(100, 40);
    f.draw(reset, 0);
    EXPECT_EQ(reset.dc.GetPixel(10, 5) & 0xFFFFFF, GetSysColor(COLOR_BTNFACE));
}

struct GuiEditFixture {
    CWnd parent;
    CEdit edit;
    GuiEditFixture()
    {
        parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                        nullptr);
        // ES_MULTILINE lets the box hold the texts with line ends, and 7 is the control id that
        // adaptToText is given later.
        edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 110, 30), &parent, 7);
    }
    std::string text()
    {
        CString t;
        edit.GetWindowText(t);
        // Copied into the returned string before the local CString goes away.
        return static_cast<const char*>(t);
    }
};

TEST(GuiUtils, NumbersIntoAndOutOfEditBoxes)
{
    EXPECT_EQ(std::GUI::toString(1.23456, 2), "1.23");
    // The sign survives rounding: -0.5 without decimals gives "-0", not "0" or "-1".
    EXPECT_EQ(std::GUI::toString(-0.5, 0), "-0");
    GuiEditFixture f;
    struct Case {
        double value;
        std::GUI::GuiFormat format;
        const char* text;
    };
    // These values are doubles. Even with Integer, 2.5 keeps two decimals, so that format does not
    // round a fraction away.
    for (const Case& c : {Case{2.5, std::GUI::Padded, "2.500"}, Case{2.5, std::GUI::General, "2.50"},
                          Case{2.5, std::GUI::Integer, "2.50"}}) {
        std::GUI::set(&f.edit, c.value, c.format);
        EXPECT_EQ(f.text(), c.text);
    }
    // The literals 42 and 7 are ints, unlike the doubles above, and here Integer writes no
    // decimals.
    std::GUI::set(&f.edit, 42, std::GUI::Integer);
    EXPECT_EQ(f.text(), "42");
    EXPECT_EQ(std::GUI::get(&f.edit), 42);
    std::GUI::set(&f.edit, 42, std::GUI::General);
    EXPECT_EQ(f.text(), "42.0000");
    std::GUI::set(&f.edit, 7, std::GUI::Padded);
    EXPECT_EQ(f.text(), "07.00");
    // Text without a number reads as 0, so a caller cannot tell it from a typed 0.
    for (const char* none : {"", "abc", "  "}) {
        f.edit.SetWindowText(none);
        EXPECT_EQ(std::GUI::get(&f.edit), 0) << none;
    }
    // Reading stops at the first character that does not belong to the number; the rest is
    // ignored.
    f.edit.SetWindowText("-17 apples");
    EXPECT_EQ(std::GUI::get(&f.edit), -17);
}

TEST(GuiUtils, TextSizesAndFittingAControl)
{
    GuiEditFixture f;
    CClientDC dc(&f.parent);
    // No font has been set on the parent, so the extents measured with the DC's own font serve as
    // the expected ones.
    CFont* font = f.parent.GetFont();
    SIZE one{}, wide{};
    GetTextExtentPoint32(dc.m_hDC, "ab", 2, &one);
    GetTextExtentPoint32(dc.m_hDC, "abcdef", 6, &wide);
    struct Case {
        const char* text;
        LONG width, height;
    };
    // The width is that of the longest line and the height a whole number of lines. A final line
    // end adds no further line: "ab\n" is one line high and "\n\n" two. The computeTextSize cases
    // in LabelsAndButtonsTest.cpp count differently, with "\n" giving two lines.
    for (const Case& c : {Case{"", 0, 0}, Case{"ab", one.cx, one.cy}, Case{"ab\n", one.cx, one.cy},
                          Case{"ab\nabcdef", wide.cx, 2 * one.cy}, Case{"\n\n", 0, 2 * one.cy}}) {
        const CRect r = std::GUI::getTextSize(c.text, font, &dc);
        EXPECT_EQ(r.Width(), c.width) << c.text;
        EXPECT_EQ(r.Height(), c.height) << c.text;
    }

    CRect before;
    f.edit.GetWindowRect(&before);
    // 9 and 5 are added to the measured width and height; true keeps the control centred where it
    // was.
    std::GUI::adaptToText(&f.parent, 7, "abcdef\nab", 9, 5, true);
    CRect after;
    f.edit.GetWindowRect(&after);
    EXPECT_EQ(f.text(), "abcdef\nab");
    EXPECT_EQ(after.Width(), wide.cx + 9);
    EXPECT_EQ(after.Height(), 2 * one.cy + 5);
    // The sum of two opposite edges is twice the centre, which avoids halves. When the size
    // changes by an odd number the centre cannot stay exact, hence the tolerance of 1.
    EXPECT_LE(std::abs((after.left + after.right) - (before.left + before.right)), 1);
    EXPECT_LE(std::abs((after.top + after.bottom) - (before.top + before.bottom)), 1);

    // With false the left edge stays instead of the centre, and an empty text leaves just the
    // added 4 x 3.
    std::GUI::adaptToText(&f.parent, 7, "", 4, 3, false);
    CRect empty;
    f.edit.GetWindowRect(&empty);
    EXPECT_EQ(empty.left, after.left);
    EXPECT_EQ(empty.Width(), 4);
    EXPECT_EQ(empty.Height(), 3);
}

}  // namespace
