/*
 * Opens a 200 by 150 view inside a parent window for each test and records the messages the view
 * sends to that parent. A test fills the view through addSphere or entities(), takes a picture
 * with shot() and finds the pixel to look at with project(). The destructor closes the view and
 * then expects no entity and no display list to be left.
 */
#pragma once

// A scene view on a window of the GUI layer, for the view, rectangle, text
// and navigation tests.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "ui/components/lumiscene/CustomGLWnd.h"
#include "ui/components/lumiscene/GLSphere.h"

namespace lumiscenetest {

constexpr int kViewW = 200;
constexpr int kViewH = 150;

class SceneViewTest : public ::testing::Test {
protected:
    SceneViewTest() : parent(kViewW, kViewH)
    {
        testsupport::settleGui();
        win::RECT rect{0, 0, kViewW, kViewH};
        view = new CustomGLWnd(parent.hwnd(), win::WS_CHILD | win::WS_VISIBLE, rect, false);
        view->init();
        view->setMsgReceiver(parent.hwnd());
        // lParam carries the name of the picked entity, and posted keeps the messages in order of
        // arrival.
        parent.setHandler([this](win::HWND, win::UINT message, win::WPARAM, win::LPARAM lParam) {
            if (message == 0x8001 || message == 0x8002) {
                posted.push_back({message, static_cast<int>(lParam)});
                return true;
            }
            return false;
        });
    }
    // Runs after the test's own handles are gone and while parent still exists. The view must go
    // before the counts are read, as its collection holds references.
    ~SceneViewTest() override
    {
        if (view && win::IsWindow(view->getHWnd())) win::DestroyWindow(view->getHWnd());
        EXPECT_EQ(GLEntity::entityInstanceCount(), 0u);
        EXPECT_EQ(GLEntity::displayListCount(), 0u);
    }
    // The returned pointer is borrowed: it stays valid while the view's collection holds the
    // sphere.
    GLSphere* addSphere(int name, double x, double y, double z, double r)
    {
        GLEntityPtr p(&GLSphere::classGLSphere);
        auto* s = static_cast<GLSphere*>(p.entity());
        s->setName(name);
        s->setPos(x, y, z);
        s->setRadius(r);
        view->entities().insert(p);
        return s;
    }
    QImage shot()
    {
        view->invalidate();
        return testsupport::grabWindow(view->getHWnd());
    }
    // Window pixel of a world point under the view's camera, computed apart.
    static void project(const double eye[3], const double target[3], const double up[3], double x,
                        double y, double z, double& px, double& py)
    {
        double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
        const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (double& c : f) c /= fl;
        // Right is forward × up: (0, 0, 1) × (0, 1, 0) = (-1, 0, 0), so +x points left on screen.
        double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
        const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (double& c : s) c /= sl;
        const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
        const double d[3] = {x - eye[0], y - eye[1], z - eye[2]};
        const double ex = s[0] * d[0] + s[1] * d[1] + s[2] * d[2];
        const double ey = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
        const double ez = f[0] * d[0] + f[1] * d[1] + f[2] * d[2];
        const double t = std::tan(45.0 / 2 * M_PI / 180);
        const double aspect = double(kViewW) / kViewH;
        // ez must be positive, that is, the point must lie in front of the eye.
        const double nx = ex / (ez * t * aspect), ny = ey / (ez * t);
        px = (nx + 1) / 2 * kViewW;
        py = (1 - ny) / 2 * kViewH;
    }

    testsupport::HandlerWindow parent;
    CustomGLWnd* view = nullptr;
    std::vector<std::pair<unsigned, int>> posted;
};

}  // namespace lumiscenetest
