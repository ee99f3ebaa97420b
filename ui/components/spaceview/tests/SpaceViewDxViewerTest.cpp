/*
 * Tests how the viewer window reacts to device states and window messages. Each test sets a
 * simulated Direct3D state, sends messages straight to msgProc or through the window, and then
 * compares the counted hook calls, the message boxes and, in places, the presented frame. The
 * simulated faults are global, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <memory>
#include <thread>

#include "platform/d3d/Faults.h"
#include "platform/gl/WindowFrame.h"
#include "platform/timekeep/Clock.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "testing/GlTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/components/spaceview/DxViewer.h"

using namespace v3ddx;

namespace {

// Counts the hooks the window calls.
struct CountingViewer : DxViewer {
    // The 80 x 60 rectangle is also the back-buffer size that the resize test expects at first.
    CountingViewer(win::HWND parent) : DxViewer(parent, win::WS_CHILD | win::WS_VISIBLE, {0, 0, 80, 60}, true) {}
    // The overrides only count and do not call the base class, so the tests see when a hook runs
    // and not what it would do.
    void onLostDevice() override { ++lost; }
    void onResetDevice() override { ++reset; }
    void drawScene() override { ++drawn; }
    int lost = 0, reset = 0, drawn = 0;
};

// Presents a green frame at each paint; shows its back-buffer size.
struct PresentingViewer : CountingViewer {
    using CountingViewer::CountingViewer;
    void drawScene() override
    {
        // Keeps the inherited count going, so the same checks work for both viewers.
        CountingViewer::drawScene();
        _pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
        _pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    std::pair<win::UINT, win::UINT> backBuffer() const { return {_pp.BackBufferWidth, _pp.BackBufferHeight}; }
};

// Takes the quit message posted on the calling thread, if any.
bool quitPosted()
{
    win::MSG msg;
    // Removes the message it finds, so a second call reports only a quit posted since.
    return win::PeekMessage(&msg, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE) != 0;
}

class DxViewerTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early. The responder captures this fixture, so it must
    // not stay installed after it.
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
            // Answers at once, so no box waits for a user.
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
    // One sum covers all three hooks: without a device, neither painting nor resizing may reach
    // any of them.
    EXPECT_EQ(v.drawn + v.lost + v.reset, 0);
}

TEST_F(DxViewerTest, DeviceStatesAtPaintAndResets)
{
    recordBoxes();
    CountingViewer v(parent.hwnd());
    ASSERT_TRUE(v.initDirect3D());
    v.msgProc(win::WM_PAINT, 0, 0);
    EXPECT_EQ(v.drawn, 1);

    // A device that is ready for reset is handled within one paint: lost, reset, then drawn, which
    // takes the draw count from 1 to 2.
    d3d::setDeviceState(D3DERR_DEVICENOTRESET);
    v.msgProc(win::WM_PAINT, 0, 0);
    EXPECT_EQ(v.lost, 1);
    EXPECT_EQ(v.reset, 1);
    EXPECT_EQ(v.drawn, 2);

    d3d::setDeviceState(D3DERR_DRIVERINTERNALERROR);
    v.msgProc(win::WM_PAINT, 0, 0);
    // Still 2, as the paint shows the error instead of a frame.
    EXPECT_EQ(v.drawn, 2);
    EXPECT_EQ(shown, std::vector<std::string>{"Internal Driver Error...Exiting"});
    d3d::setDeviceState(D3D_OK);

    // The reset count stands at 1 here. Minimising adds none, the first restore makes it 2, and
    // the second restore finds nothing to do.
    v.msgProc(win::WM_SIZE, win::SIZE_MINIMIZED, 0);
    v.msgProc(win::WM_SIZE, win::SIZE_RESTORED, win::MAKELPARAM(80, 60));
    v.msgProc(win::WM_SIZE, win::SIZE_RESTORED, win::MAKELPARAM(80, 60));
    EXPECT_EQ(v.reset, 2) << "minimise then restore resets once";
}

TEST_F(DxViewerTest, LostDeviceSleepsOnTheClockAndDrawsNothingUntilItIsReset)
{
    timekeep::ManualClock clock(1000);
    CountingViewer v(parent.hwnd());
    ASSERT_TRUE(v.initDirect3D());
    d3d::setDeviceState(D3DERR_DEVICELOST);
    // The paint's 20 ms sleep ends when the clock passes it.
    std::thread advancer([&] {
        // Waits until the paint is asleep with its end at 1020. Advancing earlier would start the
        // sleep at 1020, and nothing would then move the clock to its end. A second thread is
        // needed because msgProc blocks this one.
        timekeep::Clock::instance().awaitWait(timekeep::fromMs(1020));
        clock.advance(20);
    });
    EXPECT_EQ(v.msgProc(win::WM_PAINT, 0, 0), 0);
    advancer.join();
    EXPECT_EQ(clock.nowMs(), 1020);
    EXPECT_EQ(v.drawn, 0);
    // A lost device cannot be reset yet, so neither hook is called.
    EXPECT_EQ(v.lost + v.reset, 0);

    // Ready to be reset: one reset, then paints as usual.
    d3d::setDeviceState(D3DERR_DEVICENOTRESET);
    v.msgProc(win::WM_PAINT, 0, 0);
    // Only the first paint resets; the second one finds a working device and just draws.
    v.msgProc(win::WM_PAINT, 0, 0);
    EXPECT_EQ(v.lost, 1);
    EXPECT_EQ(v.reset, 1);
    EXPECT_EQ(v.drawn, 2);
    // The clock has not moved, so these paints did not sleep.
    EXPECT_EQ(clock.nowMs(), 1020);
}

TEST_F(DxViewerTest, InternalDriverErrorShowsItsMessageAndPostsQuit)
{
    recordBoxes();
    CountingViewer v(parent.hwnd());
    ASSERT_TRUE(v.initDirect3D());
    // Discards a quit message left on this thread by an earlier test, which would make the check
    // below pass by itself.
    quitPosted();
    d3d::setDeviceState(D3DERR_DRIVERINTERNALERROR);
    // The query alone shows the box and posts the quit; no paint message is sent.
    EXPECT_TRUE(v.isDeviceLost());
    EXPECT_EQ(shown, std::vector<std::string>{"Internal Driver Error...Exiting"});
    EXPECT_TRUE(quitPosted());
    EXPECT_EQ(v.drawn, 0);
}

TEST_F(DxViewerTest, DragResizeResetsOnceAtItsEndWithTheNewSize)
{
    PresentingViewer v(parent.hwnd());
    ASSERT_TRUE(v.initDirect3D());
    EXPECT_EQ(v.backBuffer(), std::make_pair(80u, 60u)) << "the client area";
    // Every step of the drag resizes the window; none resets.
    for (int w : {90, 110, 130}) win::MoveWindow(v.getHwnd(), 0, 0, w, w - 50, 1);
    testsupport::settleGui();
    EXPECT_EQ(v.reset, 0);
    v.msgProc(win::WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(v.lost, 1);
    EXPECT_EQ(v.reset, 1);
    EXPECT_EQ(v.backBuffer(), std::make_pair(130u, 80u));
    v.msgProc(win::WM_PAINT, 0, 0);
    const auto frame = wingl::windowFrame(v.getHwnd());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 130);
    EXPECT_EQ(frame->height, 80);
    // The last pixel of a 130 x 80 frame: green here means the picture fills the new size and is
    // not the old 80 x 60 one.
    EXPECT_EQ(frame->pixel(129, 79), testsupport::rgba(0, 255, 0));

    // Maximise resets at once; the restore after it once more.
    v.msgProc(win::WM_SIZE, win::SIZE_MAXIMIZED, win::MAKELPARAM(160, 120));
    EXPECT_EQ(v.reset, 2);
    v.msgProc(win::WM_SIZE, win::SIZE_RESTORED, win::MAKELPARAM(130, 80));
    // The repeated restore must not count, so the total goes from 2 to 3 and no further.
    v.msgProc(win::WM_SIZE, win::SIZE_RESTORED, win::MAKELPARAM(130, 80));
    EXPECT_EQ(v.reset, 3);
}

TEST_F(DxViewerTest, ViewersShareTheirWindowClassAndOutliveEachOther)
{
    const char* kClass = "SpaceView_DxViewerWndClass";
    win::WNDCLASSEX cls;
    testsupport::LogCapture log("SpaceView");
    // Held by pointers so that the windows can be destroyed in a chosen order.
    auto first = std::make_unique<CountingViewer>(parent.hwnd());
    EXPECT_TRUE(DxViewer::_bWndClassRegistered);
    EXPECT_TRUE(win::GetClassInfoEx(nullptr, kClass, &cls));
    auto second = std::make_unique<CountingViewer>(parent.hwnd());
    EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty()) << "registered once";
    ASSERT_TRUE(second->initDirect3D());

    // The class stays while the second window uses it, and serves it.
    const win::HWND firstWindow = first->getHwnd();
    first.reset();
    EXPECT_FALSE(win::IsWindow(firstWindow));
    EXPECT_TRUE(win::GetClassInfoEx(nullptr, kClass, &cls));
    testsupport::settleGui();
    // Forgets the paints made so far, so the 1 below comes from the invalidate call.
    second->drawn = 0;
    second->invalidate();
    testsupport::settleGui();
    EXPECT_EQ(second->drawn, 1);

    second.reset();
    // The last viewer takes the window class with it, and the next one has to register it again.
    EXPECT_FALSE(win::GetClassInfoEx(nullptr, kClass, &cls));
    CountingViewer third(parent.hwnd());
    EXPECT_TRUE(win::IsWindow(third.getHwnd()));
    EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
}
