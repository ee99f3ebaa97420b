#pragma once

#include <functional>

// Desktop metrics: the size of the primary screen and the work area of the
// desktop (the screen less task bars), in pixels. Values come from a provider
// that the user interface may install; without one a headless desktop of
// 1920 x 1080 whose work area is the whole screen is reported.
namespace win {

struct DesktopRect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
};

struct DesktopMetrics {
    int screenWidth = 0;
    int screenHeight = 0;
    DesktopRect workArea;
};

using DesktopMetricsProvider = std::function<DesktopMetrics()>;

// Installs a provider; an empty function restores the headless default.
void setDesktopMetricsProvider(DesktopMetricsProvider provider);

DesktopMetrics desktopMetrics();

}  // namespace win
