/*
 * Checks text measuring, the coloured label and the two custom buttons on real child windows. A
 * parent window records the notification codes and counts its paints, while the tests send mouse,
 * key and focus messages straight to the control. Looks are judged from screenshots by finding the
 * box around all pixels of one colour. Hold times run on a manual clock, so no test waits in real
 * time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/Windows.h"
#include "platform/timekeep/Clock.h"
#include "testing/GuiTestSupport.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"

namespace {

// The box of the pixels of one colour, or an empty box.
struct Box {
    // The start values lie outside any screenshot used here, so the first matching pixel replaces
    // all four. A right edge still at -1 means that none was found.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// The edges of the result are inclusive: a single pixel at (4, 7) gives left = right = 4 and top =
// bottom = 7.
Box boxOf(const QImage& image, COLORREF colour)
{
    Box b;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (testsupport::pixelAt(image, x, y) == colour) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

SIZE extentIn(HWND hwnd, const LOGFONT& lf, const char* text)
{
    HDC dc = GetDC(hwnd);
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &s);
    // The font has to leave the DC before it is deleted, and the DC is released last.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(hwnd, dc);
    return s;
}

// WM_COMMAND notification codes a parent received.
struct Parent {
    // The counters are declared before the window, whose handler writes to them: they exist before
    // it is created and outlive it. The handler captures this, so a Parent must stay where it was
    // constructed.
    std::vector<int> codes;
    int paints = 0;
    // Erases in white, as a dialog would.
    testsupport::HandlerWindow window{300, 120, [this](HWND hwnd, UINT m, WPARAM w, LPARAM) {
                                          // The high word of wParam is the notification code; the
                                          // low word, the control id, is not recorded.
                                          if (m == WM_COMMAND) codes.push_back(HIWORD(w));
                                          if (m == WM_PAINT) ++paints;
                                          if (m == WM_ERASEBKGND) {
                                              RECT r;
                                              GetClientRect(hwnd, &r);
                                              // For WM_ERASEBKGND, wParam is the DC to erase in.
                                              FillRect(reinterpret_cast<HDC>(w), &r,
                                                       static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                                              return true;
                                          }
                                          return false;
                                      }};
};

}  // namespace

// Here a line end does start a further line, even at the end of the text: "\n" has two lines and
// "cdefgh\n\n" three. Lines without text count as one blank wide, and the empty text alone
// measures 0 x 0.
TEST(ComputeTextSize, LinesAndBlanks)
{
    testsupport::HandlerWindow w(100, 100);
    LOGFONT lf{};
    lf.lfHeight = -16;
    std::strcpy(lf.lfFaceName, "Verdana");
    const SIZE blank = extentIn(w.hwnd(), lf, " "), wide = extentIn(w.hwnd(), lf, "cdefgh");
    struct Case {
        const char* text;
        int width, height;
    } cases[] = {{"", 0, 0},
                 {"\n", blank.cx, 2 * blank.cy},
                 {"ab\ncdefgh", wide.cx, 2 * wide.cy},
                 {"cdefgh\n\n", wide.cx, 3 * wide.cy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Started at -1, so a result that is not written differs from the expected 0 of the empty
        // text.
        int width = -1, height = -1;
        computeTextSize(w.hwnd(), c.text, &lf, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(ColorStatic, FontSizeAndVerticalCentring)
{
    Parent parent;
    // Not deleted in this test: the label belongs to its window and goes away with it.
    auto* label = new ColorStatic(parent.window.hwnd(), 10, 10, 200, 100);
    ASSERT_NE(label->GetHandle(), nullptr);
    LOGFONT lf;
    label->DefaultFont(lf);
    EXPECT_EQ(lf.lfHeight, -26);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_STREQ(lf.lfFaceName, "Verdana");

    // Adapt false never shrinks; adapt true takes the measured size.
    label->SetText("Two\nlines", false);
    RECT r = label->GetRect();
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 100);
    label->SetBkgndColor(RGB(255, 255, 0));
    label->SetTextColor(RGB(0, 0, 255));
    label->EnableFrame(true);
    QImage shot = testsupport::grabWindow(label->GetHandle());
    testsupport::saveScreenshot(shot);
    const Box text = boxOf(shot, RGB(0, 0, 255));
    ASSERT_FALSE(text.empty());
    // The label is 100 high, so its last row is 99. The gap above the text and the gap below may
    // differ by up to 12 pixels.
    EXPECT_NEAR(text.top - 0, 99 - text.bottom, 12);  // glyph boxes sit inside the line boxes
    EXPECT_EQ(testsupport::pixelAt(shot, 0, 50), RGB(0, 0, 0));       // frame
    EXPECT_EQ(testsupport::pixelAt(shot, 3, 50), RGB(255, 255, 0));   // background

    int width = 0, height = 0;
    // Measured with the font read at the start of the test, which is also the one the label must
    // use for the adapted size to agree.
    computeTextSize(label->GetHandle(), "Two\nlines", &lf, width, height);
    label->SetText("Two\nlines", true);
    r = label->GetRect();
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
    RECT client;
    // Window and client have the same size although the frame is on, so the frame is painted
    // inside the client area and takes no room from the text.
    GetClientRect(label->GetHandle(), &client);
    EXPECT_EQ(client.right, width);
    EXPECT_EQ(client.bottom, height);
    label->SetText("a", false);  // smaller text: the label keeps its size
    r = label->GetRect();
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
}

// Covers both orders of destruction. If the window goes first, it deletes the object; if the
// object goes first, it clears the window's user data, so later messages find no object.
TEST(ColorStatic, WindowOwnsTheObjectAndForgetsAFreedOne)
{
    Parent parent;
    auto* owned = new ColorStatic(parent.window.hwnd(), 0, 0, 50, 20);
    HWND first = owned->GetHandle();
    DestroyWindow(first);  // deletes the object (leak checkers see it otherwise)
    auto* freed = new ColorStatic(parent.window.hwnd(), 0, 0, 50, 20);
    HWND second = freed->GetHandle();
    delete freed;
    EXPECT_EQ(GetWindowLongPtr(second, GWLP_USERDATA), 0);
    // Forces a paint while the window has no object any more.
    InvalidateRect(second, nullptr, TRUE);
    testsupport::settleGui();
    DestroyWindow(second);  // deletes nothing a second time
}

// The caption stands 3 pixels up and left of its shadow and drops onto it
// while pressed; the colour follows the state.
TEST(CustomButton, CaptionShadowAndColoursByState)
{
    // Unlike the label above, the button is a local object and is destroyed at the end of the
    // test, before its parent.
    Parent parent;
    CustomButton button(parent.window.hwnd(), 150, 60, 7, "Start");
    HWND hwnd = button.GetHandle();
    ASSERT_NE(hwnd, nullptr);
    RECT r;
    GetWindowRect(hwnd, &r);
    // This constructor takes the centre of the button, here (150, 60), and works out the size
    // itself. The tolerance of 1 covers odd sizes.
    EXPECT_NEAR((r.left + r.right) / 2, 150, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 60, 1);
    const COLORREF shadow = CustomButton::_shadowColor;
    struct Case {
        const char* name;
        CustomButton::State state;
        COLORREF front;
        bool shadowed;
    } cases[] = {{"normal", CustomButton::normal, CustomButton::_enabledColor, true},
                 {"focused", CustomButton::focused, CustomButton::_focusedColor, true},
                 {"pressed", CustomButton::pressed, CustomButton::_focusedColor, false},
                 {"disabled", CustomButton::disabled, CustomButton::_disabledColor, true}};
    Box shadowBox;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.state == CustomButton::focused) SendMessage(hwnd, WM_SETFOCUS, 0, 0);
        if (c.state == CustomButton::pressed) SendMessage(hwnd, WM_LBUTTONDOWN, 0, 0);
        if (c.state == CustomButton::disabled) {
            SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
            button.Enable(false);
        }
        ASSERT_EQ(button.GetState(), c.state);
        // Cut out of the parent's picture by the button's screen rectangle, which works as long as
        // the parent's picture starts at the screen origin.
        const QImage shot = testsupport::grabWindow(parent.window.hwnd()).copy(r.left, r.top, r.right - r.left,
                                                                                   r.bottom - r.top);
        testsupport::saveScreenshot(shot, c.name);
        const Box front = boxOf(shot, c.front), back = boxOf(shot, shadow);
        ASSERT_FALSE(front.empty());
        if (c.shadowed) {
            ASSERT_FALSE(back.empty());
            EXPECT_EQ(front.left + 3, back.left);
            EXPECT_EQ(front.top + 3, back.top);
            EXPECT_EQ(front.right + 3, back.right);
            // Kept for the pressed case, which has no shadow of its own to compare with.
            shadowBox = back;
        } else {
            EXPECT_TRUE(back.empty());
            // Pressed, the caption stands where the shadow was, 3 pixels right of and below its
            // usual place.
            EXPECT_EQ(front.left, shadowBox.left);
            EXPECT_EQ(front.top, shadowBox.top);
        }
    }
    // Code 0 is BN_CLICKED. Focusing, pressing and disabling must send nothing.
    EXPECT_EQ(parent.codes, std::vector<int>{0});  // the release after the press
}

TEST(CustomButton, ReturnNotifiesAndEnableRedrawsOnce)
{
    Parent parent;
    CustomButton button(parent.window.hwnd(), 10, 10, 100, 30, 9, "Go");
    // Focus comes first, and the button has to be back in the focused state after the key.
    SendMessage(button.GetHandle(), WM_SETFOCUS, 0, 0);
    SendMessage(button.GetHandle(), WM_KEYDOWN, VK_RETURN, 0);
    testsupport::settleGui();
    EXPECT_EQ(parent.codes, std::vector<int>{0});
    EXPECT_EQ(button.GetState(), CustomButton::focused);
    // Restarted here, so the paints caused by creation and focus do not count.
    parent.paints = 0;
    button.Enable(false);
    testsupport::settleGui();
    EXPECT_EQ(parent.paints, 1);
    // Disabling a disabled button changes nothing, so the parent must not paint again.
    button.Enable(false);
    testsupport::settleGui();
    EXPECT_EQ(parent.paints, 1);
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_FALSE(IsWindowEnabled(button.GetHandle()));
    button.Enable(true);
    // The focus from before does not come back: enabling leads to the normal state.
    EXPECT_EQ(button.GetState(), CustomButton::normal);
}

// Held for 200 ms, the button sends just code 0, on release. Held for 700 ms, it sends code 2 when
// 500 ms have passed and code 3 on release, but no 0.
TEST(CustomPushButton, ClickOrHoldByTheClock)
{
    struct Case {
        int heldMs;
        std::vector<int> atHalfSecond, atRelease;
    } cases[] = {{200, {}, {0}}, {700, {2}, {2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldMs);
        // Stands in for the running time and is declared first, so it outlives the button.
        timekeep::ManualClock clock;
        Parent parent;
        CustomPushButton button(parent.window.hwnd(), 10, 10, 100, 30, 4, "Hold");
        SendMessage(button.GetHandle(), WM_LBUTTONDOWN, 0, 0);
        // The longer hold is split in two, so the codes can be read at exactly 500 ms; for 700 the
        // remaining step is 200.
        if (c.heldMs > 500) {
            clock.advance(500);
            testsupport::settleGui();
            EXPECT_EQ(parent.codes, c.atHalfSecond);
            clock.advance(c.heldMs - 500);
        } else {
            clock.advance(c.heldMs);
        }
        testsupport::settleGui();
        SendMessage(button.GetHandle(), WM_LBUTTONUP, 0, 0);
        // Another second after the release shows that no late hold code follows.
        clock.advance(1000);
        testsupport::settleGui();
        EXPECT_EQ(parent.codes, c.atRelease);
        EXPECT_EQ(button.GetState(), CustomPushButton::focused);
    }
}
