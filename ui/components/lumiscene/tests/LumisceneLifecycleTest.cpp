// Views that fail while being built, whose init fails, or that are deleted
// while their window lives.

#include "platform/gl/Faults.h"
#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/components/lumiscene/CustomGLWnd.h"
#include "ui/components/lumiscene/LumisceneError.h"

namespace {

// Returning 0 from initGL makes init() fail although the constructor has already succeeded and the
// window exists.
class FailingInitView : public CustomGLWnd {
public:
    using CustomGLWnd::CustomGLWnd;

protected:
    int initGL() override { return 0; }
};

class ViewLifecycleTest : public ::testing::Test {
protected:
    ViewLifecycleTest() : parent(120, 90) { testsupport::settleGui(); }
    // Runs after each test body, even one that failed. The simulated fault is switched off first
    // so that it cannot reach the next test; then no entity and no display list may be left over.
    ~ViewLifecycleTest() override
    {
        wingl::simulateMissingDisplay(false);
        EXPECT_EQ(GLEntity::entityInstanceCount(), 0u);
        EXPECT_EQ(GLEntity::displayListCount(), 0u);
    }
    testsupport::HandlerWindow parent;
    win::RECT rect{0, 0, 120, 90};
};

TEST_F(ViewLifecycleTest, FailingContextThrowsAndLeavesNothing)
{
    wingl::simulateMissingDisplay(true);
    // The object being built is freed once, by the throw.
    EXPECT_TRUE(testsupport::raises<LumisceneError>(
        [&] { new CustomGLWnd(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE, rect, true); },
        "Can't Find A Suitable PixelFormat"));
    wingl::simulateMissingDisplay(false);
    // Afterwards views build as usual.
    auto* view = new CustomGLWnd(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE, rect, false);
    view->init();
    const win::HWND hwnd = view->getHWnd();
    // Deleting the view while its window lives must take the window with it, which the handle
    // saved above is used to check.
    delete view;
    EXPECT_FALSE(win::IsWindow(hwnd));
}

TEST_F(ViewLifecycleTest, FailedInitLeavesTheObjectToItsCaller)
{
    auto* view = new FailingInitView(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE, rect, false);
    const win::HWND hwnd = view->getHWnd();
    // init() must destroy the window before the exception gets out but leave the object alone, so
    // the delete below frees it exactly once.
    EXPECT_TRUE(testsupport::raises<LumisceneError>([&] { view->init(); }, "Initialization Failed"));
    EXPECT_FALSE(win::IsWindow(hwnd));
    delete view;
}

}  // namespace
