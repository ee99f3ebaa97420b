// Static controls with SS_BITMAP and buttons with BS_BITMAP show their image.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/Afx.h"
#include "testing/GuiTestSupport.h"

namespace {

// A bitmap of 20 x 20: blue with a red top-left quarter.
std::vector<DWORD> quartered()
{
    std::vector<DWORD> pixels(400, 0x0000FF);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) pixels[std::size_t(y) * 20 + x] = 0xFF0000;
    return pixels;
}

// A window's pixel at a point of its client area (the popup has no frame).
COLORREF clientPixel(HWND hwnd, HWND child, int x, int y)
{
    RECT r;
    GetWindowRect(child, &r);
    POINT pt{r.left + x, r.top + y};
    ScreenToClient(hwnd, &pt);
    return testsupport::pixelAt(testsupport::grabWindow(hwnd), pt.x, pt.y);
}

}  // namespace

// A template static naming a bitmap shows it at its own size; a radio
// button with BS_BITMAP shows its image in place of its text, and the
// images travel through STM_/BM_ SETIMAGE and GETIMAGE.
TEST(ImageControls, TemplateBitmapStaticAndBitmapRadioButtonShowTheirImages)
{
    const std::vector<DWORD> pixels = quartered();
    ::win::BitmapResourceRegistration picture(AfxGetInstanceHandle(), 901, 20, 20, pixels.data());
    afx::DialogTemplate t;
    t.caption = "Images";
    t.rect = {0, 0, 160, 80};
    t.style = WS_POPUP | WS_VISIBLE;
    t.items.push_back({"STATIC", 11, {10, 10, 12, 12}, WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_NOTIFY, "#901"});
    t.items.push_back({"BUTTON", 12, {60, 10, 120, 40}, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, "Text"});
    afx::registerDialogTemplate(9901, t);
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(9901, nullptr));
    HWND stat = ::GetDlgItem(dialog.m_hWnd, 11), radio = ::GetDlgItem(dialog.m_hWnd, 12);

    RECT r;
    GetWindowRect(stat, &r);
    EXPECT_EQ(r.right - r.left, 20);
    EXPECT_EQ(r.bottom - r.top, 20);
    const HBITMAP own = reinterpret_cast<HBITMAP>(SendMessage(stat, STM_GETIMAGE, IMAGE_BITMAP, 0));
    EXPECT_NE(own, nullptr);
    EXPECT_EQ(clientPixel(dialog.m_hWnd, stat, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(clientPixel(dialog.m_hWnd, stat, 15, 15), RGB(0, 0, 255));

    // Without BS_BITMAP the radio button shows its text, not the image.
    HBITMAP image = ::win::LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(901));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(SendMessage(radio, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)), 0);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessage(radio, BM_GETIMAGE, IMAGE_BITMAP, 0)), image);
    GetClientRect(radio, &r);
    const int cx = 17 + (r.right - 17) / 2, cy = r.bottom / 2;
    EXPECT_NE(clientPixel(dialog.m_hWnd, radio, cx + 5, cy + 5), RGB(0, 0, 255));
    SendMessage(radio, BM_SETSTYLE, BS_AUTORADIOBUTTON | BS_BITMAP, TRUE);
    EXPECT_EQ(clientPixel(dialog.m_hWnd, radio, cx - 5, cy - 5), RGB(255, 0, 0));
    EXPECT_EQ(clientPixel(dialog.m_hWnd, radio, cx + 5, cy + 5), RGB(0, 0, 255));
    // The round box stays on the left, outside the image.
    for (int x : {2, 6, 10}) {
        EXPECT_NE(clientPixel(dialog.m_hWnd, radio, x, cy), RGB(255, 0, 0));
        EXPECT_NE(clientPixel(dialog.m_hWnd, radio, x, cy), RGB(0, 0, 255));
    }

    // A bitmap set on the static replaces the one it loaded (given back as
    // null: that one was the control's own).
    EXPECT_EQ(SendMessage(stat, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)), 0);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessage(stat, STM_GETIMAGE, IMAGE_BITMAP, 0)), image);
    dialog.DestroyWindow();
    DeleteObject(image);
}
