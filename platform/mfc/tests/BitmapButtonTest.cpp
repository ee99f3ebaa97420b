// Bitmap resources by name and the bitmap button drawn from them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/Afx.h"
#include "platform/mfc/AfxExt.h"
#include "testing/GuiTestSupport.h"

namespace {

COLORREF pixelOf(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF p = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return p;
}

std::vector<DWORD> filled(int w, int h, DWORD colour) { return std::vector<DWORD>(std::size_t(w) * h, colour); }

}  // namespace

// A name finds its bitmap whatever its case; ids and names never meet; the
// bitmap goes with its registration.
TEST(AfxBitmap, BitmapsRegisteredByName)
{
    static char libraryTag;
    const auto library = reinterpret_cast<HINSTANCE>(&libraryTag);
    const std::vector<DWORD> red = filled(2, 3, 0xFF0000), blue = filled(1, 1, 0x0000FF);
    {
        ::win::BitmapResourceRegistration named(library, "PictureU", 2, 3, red.data());
        ::win::BitmapResourceRegistration numbered(library, 77, 1, 1, blue.data());
        HBITMAP b = ::win::LoadBitmap(library, "PICTUREu");
        ASSERT_NE(b, nullptr);
        BITMAP bm{};
        GetObject(b, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, 2);
        EXPECT_EQ(bm.bmHeight, 3);
        EXPECT_EQ(pixelOf(b, 1, 2), RGB(255, 0, 0));
        DeleteObject(b);
        SetLastError(0);
        EXPECT_EQ(::win::LoadBitmap(library, "77"), nullptr);  // a name is no number
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
        EXPECT_EQ(::win::LoadBitmap(library, "Picture"), nullptr);
        EXPECT_EQ(::win::LoadBitmap(AfxGetInstanceHandle(), "PictureU"), nullptr);
        b = ::win::LoadBitmap(library, MAKEINTRESOURCE(77));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(pixelOf(b, 0, 0), RGB(0, 0, 255));
        DeleteObject(b);

        CBitmap fromLibrary;
        ASSERT_TRUE(fromLibrary.LoadBitmap("pictureu"));
        EXPECT_EQ(pixelOf(fromLibrary, 0, 0), RGB(255, 0, 0));
        {
            ::win::BitmapResourceRegistration inProgram(AfxGetInstanceHandle(), "PictureU", 1, 1, blue.data());
            CBitmap fromProgram;
            ASSERT_TRUE(fromProgram.LoadBitmap("PictureU"));
            EXPECT_EQ(pixelOf(fromProgram, 0, 0), RGB(0, 0, 255));
        }
        CBitmap missing;
        EXPECT_FALSE(missing.LoadBitmap("NoSuchPicture"));
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    }
    EXPECT_EQ(::win::LoadBitmap(library, "PictureU"), nullptr);
}

// The button shows the picture of its state: down while pressed, focused
// while it has the focus, disabled while disabled, else up; a state without
// a picture shows the up one. SizeToContent takes the up picture's size.
TEST(AfxBitmapButton, DrawnFromThePictureOfItsState)
{
    const HINSTANCE program = AfxGetInstanceHandle();
    const std::vector<DWORD> up = filled(30, 20, 0xC00000), down = filled(30, 20, 0x00C000);
    const std::vector<DWORD> focused = filled(30, 20, 0x0000C0), disabled = filled(30, 20, 0x808080);
    ::win::BitmapResourceRegistration r1(program, "BUTTONU", 30, 20, up.data());
    ::win::BitmapResourceRegistration r2(program, "BUTTOND", 30, 20, down.data());
    ::win::BitmapResourceRegistration r3(program, "BUTTONF", 30, 20, focused.data());
    ::win::BitmapResourceRegistration r4(program, "BUTTONX", 30, 20, disabled.data());

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, colorBrush(COLOR_WINDOW)), "Owner",
                                WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr));
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, "BUTTON", "other", WS_CHILD | WS_VISIBLE, 80, 50, 30, 20, parent.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(6))));
    CBitmapButton button;
    ASSERT_TRUE(button.Create("B", WS_CHILD | WS_VISIBLE, CRect(10, 10, 70, 50), &parent, 5));
    button.SetButtonStyle(BS_PUSHLIKE | BS_OWNERDRAW);
    EXPECT_EQ(button.GetButtonStyle(), BS_PUSHLIKE | BS_OWNERDRAW);
    EXPECT_TRUE(button.GetStyle() & WS_VISIBLE);  // the window styles stay
    ASSERT_TRUE(button.LoadBitmaps("ButtonU", "ButtonD", "ButtonF", "ButtonX"));
    button.SizeToContent();
    CRect r;
    button.GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(30, 20));

    const auto shown = [&] { return testsupport::pixelAt(testsupport::grabWindow(parent.m_hWnd), 25, 20); };
    other.SetFocus();
    EXPECT_EQ(shown(), RGB(0xC0, 0, 0));
    button.SetState(TRUE);
    EXPECT_EQ(shown(), RGB(0, 0xC0, 0));
    button.SetState(FALSE);
    button.SetFocus();
    EXPECT_EQ(shown(), RGB(0, 0, 0xC0));
    button.EnableWindow(FALSE);
    EXPECT_EQ(shown(), RGB(0x80, 0x80, 0x80));
    testsupport::saveScreenshot(testsupport::grabWindow(parent.m_hWnd), "disabled");

    // Only the up picture: every state shows it; a missing picture is reported.
    EXPECT_FALSE(button.LoadBitmaps("ButtonU", "NoSuchPicture"));
    EXPECT_TRUE(button.m_bitmap.m_hObject);
    button.Invalidate();
    EXPECT_EQ(shown(), RGB(0xC0, 0, 0));
    button.EnableWindow(TRUE);
    button.SetState(TRUE);
    EXPECT_EQ(shown(), RGB(0xC0, 0, 0));
    EXPECT_FALSE(button.LoadBitmaps("NoSuchPicture", "ButtonD"));
    EXPECT_FALSE(button.m_bitmapSel.m_hObject);
}
