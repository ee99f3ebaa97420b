/*
 * Sends mouse, wheel and key input to a viewer's window and checks what the event receiver makes
 * of it: panning, zoom, palette changes, the overlay and picks. The viewer owns the receiver
 * passed to setEvtCB(), while the receiver holds a shared pointer back to the viewer. That cycle
 * keeps both alive until setEvtCB(nullptr) is called, which the fixture's destructor does. The
 * last test follows this ownership step by step.
 */
#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include "platform/timekeep/Clock.h"
#include "testing/InputDriver.h"
#include "testing/TestSupport.h"
#include "ui/components/picturescope/tests/PictureScopeFixture.h"

namespace {

// Counts its picks and its own destruction.
class CountingReceiver : public imgv::PictureScopeEvtCB {
public:
    CountingReceiver(boost::shared_ptr<imgv::PictureScope> v, int* destroyed)
        : imgv::PictureScopeEvtCB(std::move(v)), _destroyed(destroyed)
    {
    }
    ~CountingReceiver() override
    {
        // The counter is optional; the fixture below passes null.
        if (_destroyed) ++*_destroyed;
    }
    void onEntityPicked(unsigned int id, bool control) override { picks.emplace_back(id, control); }
    std::vector<std::pair<unsigned int, bool>> picks;

private:
    int* _destroyed;
};

struct ReceiverFixture : ViewerFixture {
    // The base class is built first, so viewer already exists here. The raw pointer belongs to the
    // viewer once setEvtCB() has taken it and must not be deleted by the test.
    CountingReceiver* receiver = new CountingReceiver(viewer, nullptr);
    testsupport::InputDriver input;
    std::vector<unsigned char> px = rampImage(200, 150);

    ReceiverFixture() : ViewerFixture(64, 48)
    {
        viewer->setEvtCB(receiver);
        viewer->setImg(px.data(), 200, 150);
        // At zoom 2 the image measures 400 x 300 window pixels, far more than the window, which
        // leaves room to pan.
        viewer->setZoomFactor(2);
        viewer->centerImgOnPoint(100, 75);
    }
    double camX() const
    {
        double x, y;
        viewer->getCamPos(x, y);
        return x;
    }
};

}  // namespace

TEST(PictureScopeEvtCB, NullViewerIsRefused)
{
    EXPECT_TRUE(testsupport::raises([] { imgv::PictureScopeEvtCB cb{boost::shared_ptr<imgv::PictureScope>()}; },
                                    "Viewer is null!"));
}

TEST(PictureScopeEvtCB, DragPansByWindowPixelsOverZoom)
{
    ReceiverFixture f;
    f.input.drag(f.hwnd(), POINT{20, 20}, POINT{30, 20});
    // The image follows the mouse: 10 window pixels to the right are 5 image pixels at zoom 2, so
    // the camera moves left from 100 to 95.
    EXPECT_DOUBLE_EQ(f.camX(), 95);
    // Near the left edge the view is clamped: image column -0.5 at window 0.
    f.viewer->centerImgOnPoint(18, 75);
    f.input.drag(f.hwnd(), POINT{20, 20}, POINT{30, 20});
    // The drag alone would give 18 - 5 = 13. Half the window is 16 image pixels, so 16 is the
    // smallest camera position without a margin on the left.
    EXPECT_DOUBLE_EQ(f.camX(), 16);
    EXPECT_DOUBLE_EQ(f.viewer->fromWndToImg_X(0), -0.5);
    // The mouse capture must be released when the drag ends, or later input would keep going to
    // this window.
    EXPECT_EQ(GetCapture(), nullptr);
    // Moving without a button does not pan.
    f.input.move(f.hwnd(), POINT{40, 30});
    EXPECT_DOUBLE_EQ(f.camX(), 16);
}

TEST(PictureScopeEvtCB, WheelZoomsOrChangesThePalette)
{
    ReceiverFixture f;
    f.input.wheel(f.hwnd(), POINT{32, 24}, -1, Qt::ControlModifier);
    EXPECT_EQ(f.viewer->getContrast(), 10u);  // 5 is refused
    f.input.wheel(f.hwnd(), POINT{32, 24}, 1, Qt::ControlModifier);
    // A wheel step with Control changes the contrast by 5, from 10 to 15. With Shift it changes
    // the luminance by 5, and without a modifier it doubles or halves the zoom.
    EXPECT_EQ(f.viewer->getContrast(), 15u);
    f.input.wheel(f.hwnd(), POINT{32, 24}, -1, Qt::ShiftModifier);
    EXPECT_EQ(f.viewer->getLuminance(), -5);
    f.input.wheel(f.hwnd(), POINT{32, 24}, 1);
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 4);
    f.input.wheel(f.hwnd(), POINT{32, 24}, -1);
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 2);
    EXPECT_TRUE(f.viewer->isDisplayingPaletteParams());
}

TEST(PictureScopeEvtCB, KeysFitToggleAndZoom)
{
    ReceiverFixture f;
    f.viewer->setContrast(40);
    f.input.key(Qt::Key_Home);
    // 64 / 200 and 48 / 150 are both 0.32, so the whole image fits exactly in both directions.
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 64.0 / 200);
    EXPECT_EQ(f.viewer->getContrast(), 10u);
    f.viewer->setZoomFactor(2);
    // Up zooms out and Down zooms in, each by a factor of two.
    f.input.key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 1);
    f.input.key(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 2);
    // The flag belongs to the class and not to one viewer, so the test compares with the value it
    // finds. The two toggles restore it.
    const bool before = imgv::PictureScope::isCentralCrossDrawn();
    f.input.key(Qt::Key_V, Qt::NoModifier, "v");
    EXPECT_NE(imgv::PictureScope::isCentralCrossDrawn(), before);
    f.input.key(Qt::Key_V, Qt::ShiftModifier, "V");
    EXPECT_EQ(imgv::PictureScope::isCentralCrossDrawn(), before);
    f.input.key(Qt::Key_Plus, Qt::NoModifier, "+");
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 4);
    // A double click fits and resets too.
    f.viewer->setLuminance(50);
    f.input.doubleClick(f.hwnd(), POINT{10, 10});
    EXPECT_DOUBLE_EQ(f.viewer->getZoomFactor(), 64.0 / 200);
    EXPECT_EQ(f.viewer->getLuminance(), 0);
}

// Any key shows the parameter overlay for 800 ms of the platform clock.
TEST(PictureScopeEvtCB, KeyShowsTheOverlayFor800ms)
{
    // Declared before the fixture, so the clock outlives the viewer that depends on it.
    timekeep::ManualClock clock;
    ReceiverFixture f;
    f.viewer->setAdditionalInfo("camera 1");
    f.input.key(Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_TRUE(f.viewer->isDisplayingPaletteParams());
    const QImage shot = testsupport::grabWindow(f.hwnd());
    testsupport::saveScreenshot(shot);
    // Counts the overlay's green pixels. A lower bound is enough to show that text was drawn,
    // without depending on its exact shapes.
    int green = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) green += testsupport::pixelAt(shot, x, y) == RGB(0, 255, 0);
    EXPECT_GT(green, 20);
    // One millisecond short of the limit the overlay must remain; the next advance reaches 800
    // exactly and it must go.
    clock.advance(799);
    testsupport::settleGui();
    EXPECT_TRUE(f.viewer->isDisplayingPaletteParams());
    clock.advance(1);
    testsupport::settleGui();
    EXPECT_FALSE(f.viewer->isDisplayingPaletteParams());
}

TEST(PictureScopeEvtCB, RightClickPicksTheClosestPoint)
{
    ReceiverFixture f;
    for (unsigned int id : {1u, 2u}) {
        auto* p = new imgv::Point2D(id);
        // The points are one image pixel apart, two window pixels at zoom 2. The click lands on id
        // 2, which must win although id 1 was added first.
        p->setPos(id == 1 ? 100 : 101, 75);
        f.viewer->addEntity(TCountedPtr<imgv::Entity2D>(p));
    }
    const int X = static_cast<int>(f.viewer->fromImgToVP_X(101)), Y = static_cast<int>(f.viewer->fromImgToVP_Y(75));
    f.input.click(f.hwnd(), POINT{X, Y}, Qt::RightButton, Qt::ControlModifier);
    ASSERT_EQ(f.receiver->picks.size(), 1u);
    EXPECT_EQ(f.receiver->picks[0], std::make_pair(2u, true));
    // Nothing under the cursor: no pick, but the view is repainted.
    f.viewer->clearEntities();
    testsupport::settleGui();
    SetCursorPos(X, Y);
    // Calls the handler directly, so the update region can be read before a repaint clears it.
    f.receiver->onRButtonDown(0, X, Y);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(f.hwnd(), &update, FALSE));
    EXPECT_EQ(f.receiver->picks.size(), 1u);
}

// The receiver shares the viewer, which owns the receiver: setEvtCB(null)
// breaks the cycle and frees both.
TEST(PictureScopeEvtCB, BreakingTheCycleFreesBoth)
{
    int destroyed = 0;
    // Watches the viewer without owning it, so expired() tells when the last shared pointer has
    // gone.
    boost::weak_ptr<imgv::PictureScope> watch;
    {
        boost::shared_ptr<imgv::PictureScope> v(new imgv::PictureScope);
        watch = v;
        v->setEvtCB(new CountingReceiver(v, &destroyed));
        v->setEvtCB(new CountingReceiver(v, &destroyed));  // the first is deleted
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(watch.expired());
        v->setEvtCB(nullptr);
        EXPECT_EQ(destroyed, 2);
        EXPECT_FALSE(watch.expired());  // still held here
    }
    EXPECT_TRUE(watch.expired());
    // Without the holder's pointer, the receiver's is the last one.
    {
        boost::shared_ptr<imgv::PictureScope> v(new imgv::PictureScope);
        watch = v;
        imgv::PictureScope* raw = v.get();
        raw->setEvtCB(new CountingReceiver(v, &destroyed));
        v.reset();
        EXPECT_FALSE(watch.expired());
        // Deletes the receiver and with it the last pointer to the viewer, so the viewer dies
        // through this call and raw must not be used afterwards.
        raw->setEvtCB(nullptr);
    }
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(watch.expired());
}
