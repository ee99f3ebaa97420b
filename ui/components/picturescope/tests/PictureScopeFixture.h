#pragma once

#include <boost/shared_ptr.hpp>

#include <vector>

#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "ui/components/picturescope/PictureScope.h"
#include "ui/components/picturescope/PictureScopeEvtCB.h"
#include "ui/components/picturescope/Shapes2D.h"

// A visible popup viewer at (0, 0) whose client area is width x height
// (popups have no frame), and helpers to read its pixels.
struct ViewerFixture {
    boost::shared_ptr<imgv::PictureScope> viewer{new imgv::PictureScope};

    explicit ViewerFixture(int width = 64, int height = 48)
    {
        viewer->create(nullptr, 0, 0, width, height, WS_POPUP | WS_VISIBLE);
        testsupport::settleGui();
    }
    ~ViewerFixture()
    {
        viewer->setEvtCB(nullptr);
        imgv::PictureScope::isCentralCrossDrawn() ? viewer->drawCentralCross(false) : void();
    }
    HWND hwnd() const { return viewer->getHwnd(); }
    QImage shot()
    {
        viewer->invalidate();
        return testsupport::grabWindow(hwnd());
    }
    // The cursor over client point (x, y).
    static void cursorAt(int x, int y) { SetCursorPos(x, y); }
};

// An image of w x h whose levels differ between neighbours.
inline std::vector<unsigned char> rampImage(int w, int h)
{
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>((x * 5 + y * 23) & 0xFF);
    return px;
}

inline COLORREF grey(int v)
{
    return RGB(v, v, v);
}
