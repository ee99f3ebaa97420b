/*
 * Gives the window tests a common start and end and short ways to act on the window and read it.
 * SetUp resets the state shared between tests, open() builds a window and connects its callbacks
 * to the record in calls(), and TearDown destroys it. In between, a test feeds measurements,
 * clicks through handlers and moves the clock. The helpers that use the window need a prior
 * open().
 */
#pragma once

// A creation window on the manual clock with its four callbacks recorded.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "platform/timekeep/Clock.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "ui/components/bodyforge/BodyCreator.h"
#include "ui/components/bodyforge/BodyForgeByVisionWnd.h"
#include "ui/components/bodyforge/BodyForgeLibrary.h"
#include "ui/components/bodyforge/CustomEditBox.h"
#include "ui/components/bodyforge/CustomListBox.h"
#include "ui/components/bodyforge/tests/BodyForgeTexts.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace bodyforgetest {

inline Vector v3(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    return Vector(p, 3);
}

// What the callbacks received (plain function pointers: one window at a time).
struct Calls {
    std::vector<int> statuses;
    int quits = 0;
    int imports = 0;
    std::vector<std::vector<Vector>> created;
};
// The callbacks are lambdas without captures and cannot reach the fixture, so they write to this
// one object. Because the function is inline, all source files that include it share the object.
inline Calls& calls()
{
    static Calls c;
    return c;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useShippedTexts();
        calls() = Calls();
        // Sample count and probe distance are static in the window class, so a value set by one
        // test would carry over to the next.
        BodyForgeByVisionWnd::setNbSamples(30);
        BodyForgeByVisionWnd::setProbeDistance(100.0);
        testsupport::settleGui();
    }
    void TearDown() override
    {
        wnd.reset();
        mfc::setPopupMenuResponder(nullptr);
        testsupport::settleGui();
    }
    void open(bool byVision, int width = 1000, int height = 700)
    {
        // The new window is built before the assignment destroys the old one, so a test that opens
        // twice should call wnd.reset() first. Callbacks are connected after construction and miss
        // anything reported during it.
        wnd = std::make_unique<BodyForgeByVisionWnd>(nullptr, 0, 0, width, height, byVision);
        wnd->setCBQuit([] { ++calls().quits; });
        wnd->setCBStatus([](unsigned short code) { calls().statuses.push_back(code); });
        wnd->setCBCreateRB([](const std::vector<Vector>& p) { calls().created.push_back(p); });
        wnd->setCBImportRBReq([](win::HWND) { ++calls().imports; });
        testsupport::settleGui();
    }
    // One measurement without the probe.
    void update(const std::vector<Vector>& live, std::vector<unsigned short> classes = {})
    {
        // Without classes, each live target gets class 0, so both lists have the same length.
        if (classes.empty()) classes.assign(live.size(), 0);
        wnd->Update(false, v3(0, 0, 0), v3(0, 0, 1), live, classes);
    }
    void updateWithProbe(const Vector& tip, const std::vector<Vector>& live)
    {
        wnd->Update(true, tip, v3(0, 0, 1), live, std::vector<unsigned short>(live.size(), 0));
    }
    // Adds the free live target `key` of the last update to the body.
    void pickAndAdd(unsigned long key)
    {
        wnd->onTargetPicked(key);
        wnd->onAddButtonClicked();
    }
    bool shown(int id) const
    {
        CustomButton* b = wnd->button(id);
        return b && b->IsVisible();
    }
    bool enabled(int id) const
    {
        CustomButton* b = wnd->button(id);
        return b && b->IsEnabled();
    }
    bool mainButtonsShown() const { return shown(4) && shown(5) && shown(6) && shown(7); }
    // Not the opposite of mainButtonsShown(): with some of the four visible, both are false. A
    // button that does not exist counts as hidden.
    bool mainButtonsHidden() const { return !shown(4) && !shown(5) && !shown(6) && !shown(7); }
    std::string status() const { return wnd->statusText()->GetText(); }
    void advance(long ms)
    {
        // Moving the clock is followed by settling the GUI, so that what has become due is handled
        // before the test looks.
        clock.advance(ms);
        testsupport::settleGui();
    }
    std::vector<std::string> listEntries() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < wnd->list()->getCount(); ++i) {
            std::string t;
            wnd->list()->getText(i, t);
            out.push_back(t);
        }
        return out;
    }

    // Declared before the window, so it exists first and is destroyed last.
    timekeep::ManualClock clock;
    std::unique_ptr<BodyForgeByVisionWnd> wnd;
    testsupport::InputDriver input;
};

}  // namespace bodyforgetest
