#include "platform/win/Desktop.h"

#include <gtest/gtest.h>

TEST(Desktop, HeadlessDefaultAndInstalledProvider)
{
    win::DesktopMetrics m = win::desktopMetrics();
    EXPECT_EQ(1920, m.screenWidth);
    EXPECT_EQ(1080, m.screenHeight);
    EXPECT_EQ(0, m.workArea.left);
    EXPECT_EQ(1920, m.workArea.right);

    win::setDesktopMetricsProvider([] {
        win::DesktopMetrics d;
        d.screenWidth = 1600;
        d.screenHeight = 1200;
        d.workArea = {0, 30, 1600, 1170};
        return d;
    });
    m = win::desktopMetrics();
    EXPECT_EQ(1600, m.screenWidth);
    EXPECT_EQ(30, m.workArea.top);

    win::setDesktopMetricsProvider({});
    EXPECT_EQ(1920, win::desktopMetrics().screenWidth);
}
