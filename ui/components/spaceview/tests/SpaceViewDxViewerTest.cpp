#include <gtest/gtest.h>

#include "platform/d3d/Faults.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "ui/components/spaceview/DxViewer.h"

using namespace v3ddx;

namespace {

// Counts the hooks the window calls.
struct CountingViewer : DxViewer {
    CountingViewer(win::HWND parent) : DxViewer(parent, win::WS_CHILD | win::WS_VISIBLE, {0, 0, 80, 60}, true) {}
    void onLostDevice() override { ++lost; }
    void onResetDevice() override { ++reset; }
    void drawScene() override { ++drawn; }
    int lost = 0, reset = 0, drawn = 0;
};

class DxViewerTest : public ::testing::Test {
protected:
    ~DxViewerTest() override
    {
        d3d::setDeviceState(D3D_OK);
        d3d::failDirect3DCreate(false);
        mfc::setMessageBoxResponder({});
    }
    testsupport::HandlerWindow parent{160, 120};
    std::vector<std::string> shown;
    void recordBoxes()
    {
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            shown.push_back(r.text);
            return win::IDOK;
        });
    }
};

}  // namespace

TEST_F(DxViewerTest, WithoutDirect3DItWarnsAndPaintResizeDoNothing)
{
    recordBoxes();
    d3d::failDirect3DCreate(true);
    CountingViewer v(parent.hwnd());
    EXPECT_FALSE(v.initDirect3D());
    EXPECT_EQ(shown, std::vector<std::string>{"Direct3DCreate9 FAILED"});
    EXPECT_TRUE(v.isDeviceLost());
    EXPECT_EQ(v.msgProc(win::WM_PAINT, 0, 0), 0);
    EXPECT_EQ(v.msgProc(win::WM_SIZE, win::SIZE_MAXIMIZED, win::MAKELPARAM(50, 40)), 0);
    EXPECT_EQ(v.msgProc(win::WM_EXITSIZEMOVE, 0, 0), 0);
    EXPECT_EQ(v.drawn + v.lost + v.reset, 0);
}

TEST_F(DxViewerTest, DeviceStatesAtPaintAndResets)
{
    recordBoxes();
    CountingViewer v(parent.hwnd());
    ASSERT_TRUE(v.initDirect3D());
    v.msgProc(win::WM_PAINT, 0, 0);
    EXPECT_EQ(v.drawn, 1);

    d3d::setDeviceState(D3DERR_DEVICENOTRESET);
    v.msgProc(win::WM_PAINT, 0, 0);
    EXPECT_EQ(v.lost, 1);
    EXPECT_EQ(v.reset, 1);
    EXPECT_EQ(v.drawn, 2);

    d3d::setDeviceState(D3DERR_DRIVERINTERNALERROR);
    v.msgProc(win::WM_PAINT, 0, 0);
    EXPECT_EQ(v.drawn, 2);
    EXPECT_EQ(shown, std::vector<std::string>{"Internal Driver Error...Exiting"});
    d3d::setDeviceState(D3D_OK);

    v.msgProc(win::WM_SIZE, win::SIZE_MINIMIZED, 0);
    v.msgProc(win::WM_SIZE, win::SIZE_RESTORED, win::MAKELPARAM(80, 60));
    v.msgProc(win::WM_SIZE, win::SIZE_RESTORED, win::MAKELPARAM(80, 60));
    EXPECT_EQ(v.reset, 2) << "minimise then restore resets once";
}
