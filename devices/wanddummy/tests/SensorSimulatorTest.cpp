#include <gtest/gtest.h>

#include "devices/wanddummy/EyeMockDlg.h"
#include "devices/wanddummy/WandDummy.h"
#include "testing/GuiTestSupport.h"

TEST(EyeMockDlg, Smoke)
{
    EyeMockDlg dialog;
    ASSERT_TRUE(dialog.m_hWnd);
    testsupport::saveScreenshot(testsupport::grabWindow(dialog.m_hWnd));
}
