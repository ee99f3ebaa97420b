/*
 * Reports desktop metrics from an installed provider, or fixed headless values when there is none.
 */
#include "platform/win/Desktop.h"

#include <mutex>

namespace win {

namespace {

std::mutex g_mutex;
DesktopMetricsProvider g_provider;

DesktopMetrics headless()
{
    DesktopMetrics m;
    m.screenWidth = 1920;
    m.screenHeight = 1080;
    m.workArea = DesktopRect{0, 0, 1920, 1080};
    return m;
}

}  // namespace

void setDesktopMetricsProvider(DesktopMetricsProvider provider)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_provider = std::move(provider);
}

DesktopMetrics desktopMetrics()
{
    DesktopMetricsProvider provider;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Copied so that the provider runs unlocked and may itself call setDesktopMetricsProvider
        // without a deadlock.
        provider = g_provider;
    }
    return provider ? provider() : headless();
}

}  // namespace win
