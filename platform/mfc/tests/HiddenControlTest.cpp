// A control made without WS_VISIBLE stays hidden when its dialog, made
// hidden, is shown later.
#include <gtest/gtest.h>

#include "platform/mfc/Afx.h"
#include "testing/GuiTestSupport.h"

TEST(HiddenControl, AHiddenControlOfAHiddenDialogStaysHiddenWhenTheDialogShows)
{
    afx::DialogTemplate t;
    t.caption = "Hidden";
    t.rect = {0, 0, 120, 60};
    t.style = WS_POPUP;  // not visible at creation
    t.items.push_back({"BUTTON", 21, {10, 10, 60, 30}, WS_CHILD | BS_PUSHBUTTON, "Hidden"});
    t.items.push_back({"BUTTON", 22, {70, 10, 110, 30}, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, "Shown"});
    afx::registerDialogTemplate(9902, t);
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(9902, nullptr));
    dialog.ShowWindow(SW_SHOW);
    HWND hidden = ::GetDlgItem(dialog.m_hWnd, 21), shown = ::GetDlgItem(dialog.m_hWnd, 22);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_TRUE(IsWindowVisible(shown));
    const QImage image = testsupport::grabWindow(dialog.m_hWnd);
    RECT r;
    GetWindowRect(hidden, &r);
    POINT inside{r.left + 4, r.top + 4};
    ScreenToClient(dialog.m_hWnd, &inside);
    // The dialog's face, not a button's white surface or its face.
    const COLORREF face = testsupport::pixelAt(image, 2, 2);
    EXPECT_EQ(testsupport::pixelAt(image, inside.x, inside.y), face);
    GetWindowRect(shown, &r);
    POINT edge{r.left, r.top};
    ScreenToClient(dialog.m_hWnd, &edge);
    EXPECT_NE(testsupport::pixelAt(image, edge.x, edge.y), face);  // the shown button's raised edge
    ShowWindow(hidden, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(hidden));
    dialog.DestroyWindow();
}
